#include "map/legend/LegendEvent.h"
#include "map/legend/LegendItem.h"
#include "protocol/events/PropertyChangeEvent.h"
#include "protocol/net/XmlAnswer.h"

#include <QtTest>

// Legend entries read from the server's legend elements.
class TestLegendItem : public QObject {
    Q_OBJECT

private:
    // The parsed document is gone when this returns, so the tests read an item whose element no
    // longer exists. The constructor therefore has to take what it needs from the element at once.
    static LegendItemPtr itemOf(const QByteArray& xml)
    {
        pugi::xml_document doc;
        doc.load_string(xml.constData(), XmlAnswer::PARSE_OPTIONS);
        return std::make_shared<LegendItem>(doc.document_element());
    }

private slots:
    // These are the values an item keeps when nothing is read. The icon size of 16 and the upper
    // bound of 10000000000000 come back below for elements that leave them out.
    void defaultsWithoutElement()
    {
        LegendItem item;
        QCOMPARE(item.type(), LegendItemType::LAYER);
        QCOMPARE(item.layerType(), LegendItemLayerType::LAYER);
        QCOMPARE(item.state(), CheckTreeType::CHECKED);
        QCOMPARE(item.properties()->iconWidth(), 16);
        QCOMPARE(item.properties()->zoomMax(), 10000000000000.0);
        QVERIFY(item.properties()->canTick());
        QVERIFY(!item.hasChildren());
    }

    void readFromElement_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("layerType");
        // The expected tick. The rows show that it follows iVisible and that an element without
        // that attribute reads unchecked.
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("visibleLegend");
        QTest::addColumn<bool>("canBeDeleted");

        QTest::newRow("texte replaces libelle")
            << QByteArray("<COUCHE libelle=\"Routes\" texte=\"Les routes\"><STYLE iVisible=\"1\"/></COUCHE>")
            << "Les routes" << LegendItemType::LAYER << LegendItemLayerType::LAYER << CheckTreeType::CHECKED << true
            << false;
        // An empty texte counts as absent, so the label stays "Routes". This row also turns
        // iVisible to 0, which unticks the item but leaves it shown in the legend.
        QTest::newRow("empty texte keeps libelle")
            << QByteArray("<COUCHE libelle=\"Routes\" texte=\"\"><STYLE iVisible=\"0\"/></COUCHE>") << "Routes"
            << LegendItemType::LAYER << LegendItemLayerType::LAYER << CheckTreeType::UNCHECKED << true << false;
        // A COUCHE with the same STYLE is shown in the legend by default, as the first row has it.
        // A WEB_SERVICE without iVisibleLegende is not, although it is ticked.
        QTest::newRow("service needs iVisibleLegende outright")
            << QByteArray("<WEB_SERVICE libelle=\"Ortho\"><STYLE iVisible=\"1\"/></WEB_SERVICE>") << "Ortho"
            << LegendItemType::WEB_SERVICE << LegendItemLayerType::LAYER << CheckTreeType::CHECKED << false << false;
        // A group needs both an ITEM and visible details to count as one with children. Here the
        // details are on but there is no ITEM; the next row has the ITEM with the details off, and
        // both give the same type.
        QTest::newRow("group without ITEM has no children")
            << QByteArray("<GROUPE libelle=\"G\"><STYLE iDetailVisibleLegende=\"1\"/></GROUPE>") << "G"
            << LegendItemType::GROUP_WITH_NO_CHILDREN << LegendItemLayerType::LAYER << CheckTreeType::UNCHECKED
            << true << false;
        QTest::newRow("group with hidden details has no children")
            << QByteArray("<GROUPE libelle=\"G\"><STYLE iDetailVisibleLegende=\"0\"/><ITEM/></GROUPE>") << "G"
            << LegendItemType::GROUP_WITH_NO_CHILDREN << LegendItemLayerType::LAYER << CheckTreeType::UNCHECKED
            << true << false;
        // Without a STYLE nothing hides the details, so the ITEM is enough and the type is the
        // plain LAYER. The absent STYLE also leaves the group unticked and out of the legend.
        QTest::newRow("group with items") << QByteArray("<GROUPE libelle=\"G\"><ITEM/></GROUPE>") << "G"
                                          << LegendItemType::LAYER << LegendItemLayerType::LAYER
                                          << CheckTreeType::UNCHECKED << false << false;
        // The typeObj value makes the layer an analysis and lets it be deleted. The class in the
        // next row has the analysis layer type too, yet cannot be deleted.
        QTest::newRow("analysis layer can be deleted")
            << QByteArray("<COUCHE libelle=\"A\" typeObj=\"analyse\"/>") << "A" << LegendItemType::LAYER
            << LegendItemLayerType::ANALYSIS << CheckTreeType::UNCHECKED << false << true;
        // checkAnalysis="0" outweighs iVisible="1" for the tick, while the class still appears in
        // the legend.
        QTest::newRow("untickable class reads unchecked")
            << QByteArray("<ITEMANALYSE libelle=\"Classe 1\" checkAnalysis=\"0\" iVisible=\"1\"/>") << "Classe 1"
            << LegendItemType::LAYER << LegendItemLayerType::ANALYSIS << CheckTreeType::UNCHECKED << true << false;
    }

    void readFromElement()
    {
        QFETCH(QByteArray, xml);
        const LegendItemPtr item = itemOf(xml);
        QTEST(item->label(), "label");
        QTEST(item->type(), "type");
        QTEST(item->layerType(), "layerType");
        QTEST(item->state(), "state");
        QTEST(item->properties()->visibleLegend(), "visibleLegend");
        QTEST(item->properties()->canBeDeleted(), "canBeDeleted");
    }

    void untickableClassStaysVisible()
    {
        const LegendItemPtr item = itemOf("<ITEMANALYSE libelle=\"C\" checkAnalysis=\"0\" iVisible=\"1\"/>");
        QVERIFY(item->properties()->visible());
        QVERIFY(!item->properties()->canTick());
        // The setter must refuse the tick, not just the reading: an item that cannot be ticked
        // stays unchecked whatever it is given.
        item->setState(CheckTreeType::CHECKED);
        QCOMPARE(item->state(), CheckTreeType::UNCHECKED);
    }

    void iconFromStyle_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");

        // Each size has its own source: width="24" beats iconWidth="16", whereas the height falls
        // back to iconHeight="12" because the style has no height.
        QTest::newRow("gif wins, width wins")
            << QByteArray("<COUCHE><STYLE pathIcon=\"a.png\" gif=\"b.gif\" width=\"24\" iconWidth=\"16\" iconHeight=\"12\"/></COUCHE>")
            << "b.gif" << 24 << 12;
        // A STYLE that gives no size sets both to 0. The default of 16 survives only when the
        // STYLE itself is absent, as in the next row.
        QTest::newRow("no size in the style") << QByteArray("<COUCHE><STYLE pathIcon=\"a.png\"/></COUCHE>") << "a.png"
                                              << 0 << 0;
        QTest::newRow("no style keeps the defaults") << QByteArray("<COUCHE/>") << QString() << 16 << 16;
    }

    void iconFromStyle()
    {
        QFETCH(QByteArray, xml);
        const LegendItemPtr item = itemOf(xml);
        QFETCH(QString, path);
        // Checks emptiness on both sides first, so the row without a path needs no comparison of
        // null and empty strings.
        QCOMPARE(item->properties()->iconPath().isEmpty(), path.isEmpty());
        if (!path.isEmpty())
            QCOMPARE(item->properties()->iconPath(), path);
        QTEST(item->properties()->iconWidth(), "width");
        QTEST(item->properties()->iconHeight(), "height");
    }

    void tmsServiceZoomBounds()
    {
        const LegendItemPtr item = itemOf(
            "<WEB_SERVICE libelle=\"Plan\" type=\"TMS\" projection=\"EPSG:3857\" url=\"http://t/\"><STYLE iVisible=\"1\" dblZoomMax=\"5000\" dblZoomMin=\"10\"/></WEB_SERVICE>");
        QCOMPARE(item->layerType(), LegendItemLayerType::TMS);
        QCOMPARE(item->state(), CheckTreeType::CHECKED);
        // The style asks for 10 and 5000, but a TMS service does not take them and keeps the
        // default range, so it shows at every scale.
        QCOMPARE(item->properties()->zoomMin(), 0.0);
        QCOMPARE(item->properties()->zoomMax(), 10000000000000.0);
        QCOMPARE(item->projection(), QStringLiteral("EPSG:3857"));
        QCOMPARE(item->url(), QStringLiteral("http://t/"));
    }

    void layerZoomBounds_data()
    {
        QTest::addColumn<QByteArray>("style");
        QTest::addColumn<double>("zoomMin");
        QTest::addColumn<double>("zoomMax");
        QTest::newRow("numbers") << QByteArray("dblZoomMin=\"250.5\" dblZoomMax=\"5000\"") << 250.5 << 5000.0;
        QTest::newRow("absent") << QByteArray() << 0.0 << 10000000000000.0;
        // A bound that is no number would hide the layer at every scale.
        QTest::newRow("not numbers keep the bounds") << QByteArray("dblZoomMin=\"x\" dblZoomMax=\"y\"") << 0.0
                                                     << 10000000000000.0;
    }

    void layerZoomBounds()
    {
        QFETCH(QByteArray, style);
        // The row's attributes are put into the STYLE, so the "absent" row still has a STYLE, just
        // one without bounds.
        const LegendItemPtr item = itemOf("<COUCHE libelle=\"R\"><STYLE " + style + "/></COUCHE>");
        QTEST(item->properties()->zoomMin(), "zoomMin");
        QTEST(item->properties()->zoomMax(), "zoomMax");
    }

    void startupAnalysisByFirstChild()
    {
        auto layer = std::make_shared<LegendItem>();
        QVERIFY(!layer->isStartupAnalysis());
        auto analysisClass = itemOf("<ITEMANALYSE libelle=\"C\"/>");
        // The order of the children decides: the analysis class in first place makes the layer a
        // startup analysis, and the same class in second place, below, does not.
        layer->setChildren({analysisClass, std::make_shared<LegendItem>()});
        QVERIFY(layer->isStartupAnalysis());
        layer->setChildren({std::make_shared<LegendItem>(), analysisClass});
        QVERIFY(!layer->isStartupAnalysis());
    }

    void settersAnnounceChanges()
    {
        LegendItem item;
        QStringList changed;
        item.addEventListener(PropertyChangeEvent::PROPERTY_CHANGE, [&changed](Event& e) {
            // The cast relies on PROPERTY_CHANGE being sent with a PropertyChangeEvent.
            changed << static_cast<PropertyChangeEvent&>(e).property();
        });
        item.setLabel(QStringLiteral("Routes"));
        // Setting the same label again must stay silent. Three calls therefore give two names,
        // "label" and "state"; the state counts because a new item starts out checked.
        item.setLabel(QStringLiteral("Routes"));
        item.setState(CheckTreeType::UNCHECKED);
        QCOMPARE(changed, (QStringList{"label", "state"}));
    }

    void eventCarriesTheValueOfItsType()
    {
        auto item = std::make_shared<LegendItem>();
        // The third argument is a bool here and a double below, and each fills its own value. The
        // other keeps its default: opacity 1.0 here, no Ctrl key below.
        LegendEvent toggle(LegendEvent::ON_TOGGLE_VISIBILITY, item, true);
        QVERIFY(toggle.ctrlPressed());
        QCOMPARE(toggle.opacityValue(), 1.0);
        LegendEvent opacity(LegendEvent::ON_LAYER_OPACITY_SET, item, 0.4);
        QCOMPARE(opacity.opacityValue(), 0.4);
        QVERIFY(!opacity.ctrlPressed());
        const std::unique_ptr<Event> copy = opacity.clone();
        // The copy comes back as a plain Event, so the cast proves that clone kept the full type
        // along with its opacity.
        auto* typed = dynamic_cast<LegendEvent*>(copy.get());
        QVERIFY(typed);
        QCOMPARE(typed->opacityValue(), 0.4);
        // The pointers are compared, so the copy must refer to the same item and not to a
        // duplicate.
        QCOMPARE(typed->legendItem(), item);
    }
};

QTEST_MAIN(TestLegendItem)
#include "tst_LegendItem.moc"

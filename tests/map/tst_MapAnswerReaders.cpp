// The map's readers of server answers (the first extent and its legend, the
// start-up visibility, the services) fed answers of any shape: nested to any
// depth, a million attributes, cut at every byte, mutated. None may crash.
#include "../protocol/AnswerFuzz.h"

#include "map/build/MapBuildSteps.h"
#include "map/build/MapBuilder.h"
#include "map/build/MapManager.h"
#include "mapcore/layers/LayerManager.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/vector/BasicVectorLayer.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/layers/MapTypeOptions.h"
#include "protocol/util/XMLUtils.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/XmlAnswer.h"

#include <QGraphicsScene>
#include <QTest>

namespace {

// The layer "Ecoles" sits in a group between the two services, so the order read from this legend
// is Plan, OrvikID, Ortho: the server layer takes the place of the first COUCHE.
const QByteArray LEGEND = "<LEGENDE><LEGENDE_34><WEB_SERVICE libelle=\"Plan\" type=\"TMS\"><STYLE iVisible=\"1\" "
                          "opacity=\"40\"/></WEB_SERVICE><GROUPE libelle=\"g\"><ITEM/><COUCHE libelle=\"Ecoles\">"
                          "<STYLE dblZoomMin=\"0\" dblZoomMax=\"5000\"/></COUCHE></GROUPE><WEB_SERVICE "
                          "libelle=\"Ortho\"><STYLE iVisible=\"0\"/></WEB_SERVICE></LEGENDE_34></LEGENDE>";
// The extent is a square of 1000 units, the same as the `head` of the extreme rows, so all of them
// are read at one scale and only the legend makes the results differ.
const QByteArray FIRST_EXTENT = "<MAP><LEFT>0</LEFT><RIGHT>1000</RIGHT><TOP>1000</TOP><BOTTOM>0</BOTTOM>" + LEGEND
                                + "</MAP>";
const QByteArray SERVICES = "<SERVICES><TileMapService><TileMap title=\"Plan\"/><TileMap title=\"Ortho\"/>"
                            "</TileMapService><GMapsServices><layers><layer>MAP</layer><layer>SATELLITE</layer>"
                            "</layers></GMapsServices></SERVICES>";

// A legend whose service sits `depth` groups down, with a layer after it.
QByteArray deepLegend(int depth)
{
    // Plan is hidden at the bottom of the groups and Ecoles follows once they are all closed. A
    // reader that gives up on the way down leaves Plan shown, and one that does not come back up
    // misses the layer.
    return "<LEGENDE>"
        + XmlMutator::nested(depth, "<WEB_SERVICE libelle=\"Plan\"><STYLE iVisible=\"0\" opacity=\"50\"/></WEB_SERVICE>",
                             "GROUPE")
        + "<COUCHE libelle=\"Ecoles\"><STYLE dblZoomMin=\"-5\" dblZoomMax=\"-2\"/></COUCHE></LEGENDE>";
}

// What the readers made of one answer, or what went wrong.
struct Reading {
    QStringList order;
    bool planShown = true;
    // The start value lies outside the range -1 to 2 that the mutation test accepts, so a reading
    // that was never filled in cannot pass.
    int visibleAtScale = -2;
    QStringList services;
};

} // namespace

// The fixed shapes have one exact result per row. The cut and mutated answers go through the same
// two helpers in loops, with a fresh map or manager for each answer.
class TestMapAnswerReaders : public QObject {
    Q_OBJECT
private slots:
    // QTest calls this before each test function and before each data row. The answers of a loop
    // inside one test share what the logger gathers.
    void init() { DebugLogger::reset(); }

    void firstExtentsOfExtremeShape_data();
    void firstExtentsOfExtremeShape();
    void firstExtentCutAtEveryByte();
    void mutatedFirstExtents();
    void servicesOfExtremeShape_data();
    void servicesOfExtremeShape();
    void servicesCutAtEveryByteAndMutated();

private:
    // The first extent through the manager, then the start-up visibility on a
    // map holding the layer "Plan".
    static Reading readFirstExtent(const QByteArray& answer)
    {
        Reading reading;
        // The scene owns the map once it is added. It is declared before the manager, so on return
        // the manager is destroyed first, while the map it was given still exists.
        QGraphicsScene scene;
        auto* map = new MapContainer(200, 200);
        scene.addItem(map);
        MapTypeOptions options;
        options.put(MapTypeOptions::MAPID, QStringLiteral("Plan"));
        IMapLayer* plan = new BasicVectorLayer(map, options);
        plan->setId(QStringLiteral("Plan"));
        // The layer is announced by hand, with its pointer in the event, so no tile service has to
        // answer. This comes before the manager gets the map.
        MapEvent ready(MapEvent::INITIALIZED, {QVariant::fromValue(plan)});
        map->dispatchEvent(ready);
        MapManager manager(nullptr);
        manager.setMapContainer(map);
        // Bytes that are not valid UTF-8 become replacement characters here, so a mutated answer
        // still reaches the parser as text.
        manager.getFirstExtentHandler(XmlAnswer::parseText(QString::fromUtf8(answer)), false);
        reading.order = manager.legendOrder();
        // This has to follow the handler, which provides the initial legend. No theme legend is
        // given, so the STYLE of the service alone decides.
        MapBuildSteps::applyStartupVisibility(map, manager.initialLegend(), QString());
        reading.planShown = plan->isVisible();
        reading.visibleAtScale = manager.isLayerVisibleAtCurrentScale(QStringLiteral("Ecoles"));
        return reading;
    }
    // The services kept once filtered down to "Plan" and Google, then the
    // Google map types the build reads from them.
    static QStringList readServices(const QByteArray& answer)
    {
        // Neither the manager nor the builder gets a map, as both only read the answer here and no
        // layer is created.
        MapManager manager(nullptr);
        manager.setServiceNamesToLoad({QStringLiteral("Plan"), MapManagerBase::GOOGLE_MAPS_SERVICE_ORVIK_ID});
        manager.getServicesHandler(XmlAnswer::parseText(QString::fromUtf8(answer)), false);
        QStringList titles;
        // The search goes through all levels, so a title is found however deep the filter left it.
        for (const pugi::xml_node& map : XMLUtils::descendants(manager.services(), "TileMap"))
            titles << QString::fromUtf8(map.attribute("title").value());
        // The filtered services are written out as text and parsed again, so a very deep tree has
        // to survive the writing as well as the reading.
        const XmlAnswer kept = XmlAnswer::parseText(XmlAnswer::nodeText(manager.services()));
        MapBuilder builder(nullptr, std::nullopt, kept, {});
        // The marker tells an answer without a Google service from one whose map types were read.
        // The sample gives Plan, MAP, SATELLITE.
        return titles + builder.getGMapsLayers().value_or(QStringList{"no Google"});
    }
};

void TestMapAnswerReaders::firstExtentsOfExtremeShape_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<bool>("planShown");
    QTest::addColumn<int>("visibleAtScale");
    const QByteArray head = "<MAP><LEFT>0</LEFT><RIGHT>1000</RIGHT><TOP>1000</TOP><BOTTOM>0</BOTTOM>";
    const QStringList planFirst{"Plan", "OrvikID"};
    QTest::newRow("sample") << FIRST_EXTENT << QStringList{"Plan", "OrvikID", "Ortho"} << true << 2;
    QTest::newRow("legend nested 100000 deep") << head + deepLegend(100000) + "</MAP>" << planFirst << false << 1;
    QTest::newRow("legend nested a million deep") << head + deepLegend(1000000) + "</MAP>" << planFirst << false << 1;
    // The document is never closed, so it is not read: the order falls back to the server layer
    // alone, and Plan stays as it was.
    QTest::newRow("a million groups left open") << head + "<LEGENDE>" + QByteArray("<GROUPE>").repeated(1000000)
                                                << QStringList{"OrvikID"} << true << -1;
    // The label comes after all the other attributes. There is no COUCHE, so OrvikID is missing
    // from the order, and no STYLE, so Plan is hidden.
    QTest::newRow("a service with a million attributes")
        << head + "<LEGENDE>" + XmlMutator::manyAttributes("WEB_SERVICE", 1000000, " libelle=\"Plan\"/>")
               + "</LEGENDE></MAP>"
        << QStringList{"Plan"} << false << -1;
    QTest::newRow("a million attributes, never closed")
        << head + "<LEGENDE>" + XmlMutator::manyAttributes("WEB_SERVICE", 1000000, "") << QStringList{"OrvikID"}
        << true << -1;
}

void TestMapAnswerReaders::firstExtentsOfExtremeShape()
{
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, order);
    QFETCH(bool, planShown);
    QFETCH(int, visibleAtScale);
    const Reading reading = readFirstExtent(answer);
    QCOMPARE(reading.order, order);
    QCOMPARE(reading.planShown, planShown);
    QCOMPARE(reading.visibleAtScale, visibleAtScale);
}

void TestMapAnswerReaders::firstExtentCutAtEveryByte()
{
    // The whole sample is read first, to show that the default order found below comes from the
    // cut and not from a sample that cannot be read.
    const Reading whole = readFirstExtent(FIRST_EXTENT);
    QCOMPARE(whole.order, (QStringList{"Plan", "OrvikID", "Ortho"}));
    // The loop starts with an empty answer and stops one byte short of the whole, where the last
    // tag reads "</MAP" without its bracket.
    for (int length = 0; length < FIRST_EXTENT.size(); ++length) {
        const Reading cut = readFirstExtent(FIRST_EXTENT.left(length));
        // A cut answer is not read at all: nothing of it reaches the map.
        QCOMPARE(cut.order, QStringList{"OrvikID"});
        QVERIFY(cut.planShown);
    }
}

void TestMapAnswerReaders::mutatedFirstExtents()
{
    XmlMutator mutator(FIRST_EXTENT);
    for (int i = 0; i < 400; ++i) {
        const Reading reading = readFirstExtent(mutator.next());
        // The result of a mutation cannot be foretold, so only what holds for any answer is
        // checked: an order with at least one id and a visibility within its range.
        QVERIFY(!reading.order.isEmpty());
        QVERIFY(reading.visibleAtScale >= -1 && reading.visibleAtScale <= 2);
    }
}

void TestMapAnswerReaders::servicesOfExtremeShape_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("sample") << SERVICES << QStringList{"Plan", "MAP", "SATELLITE"};
    // Dropping Ortho has to remove its million levels with it, including the title "In" at the
    // bottom.
    QTest::newRow("a dropped service nested a million deep")
        << "<SERVICES><TileMapService><TileMap title=\"Ortho\">" + XmlMutator::nested(1000000, "<TileMap title=\"In\"/>")
               + "</TileMap><TileMap title=\"Plan\"/></TileMapService></SERVICES>"
        << QStringList{"Plan", "no Google"};
    QTest::newRow("a kept service nested a million deep")
        << "<SERVICES><TileMapService>" + XmlMutator::nested(1000000, "<TileMap title=\"Plan\"/>")
               + "</TileMapService></SERVICES>"
        << QStringList{"Plan", "no Google"};
    // The types are listed in document order, the deep MAP before HYBRID. Neither sits in a layers
    // element, and the TileMap is kept without a TileMapService around it.
    QTest::newRow("Google types nested a million deep")
        << "<SERVICES><GMapsServices>" + XmlMutator::nested(1000000, "<layer>MAP</layer>")
               + "<layer>HYBRID</layer></GMapsServices><TileMap title=\"Plan\"/></SERVICES>"
        << QStringList{"Plan", "MAP", "HYBRID"};
    QTest::newRow("a service with a million attributes")
        << "<SERVICES>" + XmlMutator::manyAttributes("TileMap", 1000000, " title=\"Plan\"/>") + "</SERVICES>"
        << QStringList{"Plan", "no Google"};
}

void TestMapAnswerReaders::servicesOfExtremeShape()
{
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, kept);
    QCOMPARE(readServices(answer), kept);
}

void TestMapAnswerReaders::servicesCutAtEveryByteAndMutated()
{
    // The full length is included: Ortho must be absent both when the answer is refused and when
    // it is read and filtered.
    for (int length = 0; length <= SERVICES.size(); ++length) {
        const QStringList kept = readServices(SERVICES.left(length));
        QVERIFY(!kept.contains(QStringLiteral("Ortho")));
    }
    XmlMutator mutator(SERVICES);
    for (int i = 0; i < 400; ++i)
        QVERIFY(!readServices(mutator.next()).contains(QStringLiteral("Ortho")));
}

QTEST_MAIN(TestMapAnswerReaders)
#include "tst_MapAnswerReaders.moc"

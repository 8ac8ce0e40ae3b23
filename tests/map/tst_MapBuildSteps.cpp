/*
 * Checks two steps of the map build on short XML texts: drawing the order of layer ids from a
 * legend, and adding the Google entry to such an order. Each _data function supplies answers with
 * their expected results, and the function of the same name runs once per row. The steps are
 * called directly on parsed nodes, so no map, scene or server is involved.
 */
#include "map/build/IMapBuilder.h"
#include "map/build/MapBuildSteps.h"
#include "protocol/net/XmlAnswer.h"

#include <QTest>

class TestMapBuildSteps : public QObject {
    Q_OBJECT
private slots:
    void legendOrder_data();
    void legendOrder();
    void legendOrderTellsWhetherACouchePlacedTheServerLayer();
    void googleEntry_data();
    void googleEntry();
};

void TestMapBuildSteps::legendOrder_data()
{
    QTest::addColumn<QString>("legend");
    QTest::addColumn<QStringList>("order");

    QTest::newRow("no legend") << QString() << QStringList{"OrvikID"};
    // A group without layers and loose text place nothing, so the result is the same as without a
    // legend.
    QTest::newRow("nothing to walk") << "<LEGENDE><GROUPE libelle=\"g\"/>text</LEGENDE>" << QStringList{"OrvikID"};
    // The two layers of the group give a single OrvikID, at the place of the first one.
    QTest::newRow("service, group of layers, service")
        << "<LEGENDE><WEB_SERVICE libelle=\"A\"/><GROUPE><COUCHE libelle=\"c1\"/><COUCHE libelle=\"c2\"/></GROUPE>"
           "<WEB_SERVICE libelle=\"B\"/></LEGENDE>"
        << QStringList{"A", "OrvikID", "B"};
    QTest::newRow("services without layers give no server layer")
        << "<LEGENDE><WEB_SERVICE libelle=\"A\"/><WEB_SERVICE libelle=\"B\"/></LEGENDE>" << QStringList{"A", "B"};
    // A parent comes before the service nested in it, and a repeated label is kept, so A appears
    // twice. A COUCHE needs no label to place the server layer.
    QTest::newRow("nested service right after its parent, label twice")
        << "<LEGENDE><WEB_SERVICE libelle=\"A\"><WEB_SERVICE libelle=\"N\"/></WEB_SERVICE><COUCHE/>"
           "<WEB_SERVICE libelle=\"A\"/></LEGENDE>"
        << QStringList{"A", "N", "OrvikID", "A"};
    // Only the first layer counts, however deep it sits. The COUCHE after B adds no second entry.
    QTest::newRow("deep first layer places the server layer")
        << "<LEGENDE><GROUPE><GROUPE><COUCHE/></GROUPE></GROUPE><WEB_SERVICE libelle=\"B\"/><COUCHE/></LEGENDE>"
        << QStringList{"OrvikID", "B"};
}

void TestMapBuildSteps::legendOrder()
{
    QFETCH(QString, legend);
    QFETCH(QStringList, order);
    const XmlAnswer answer = XmlAnswer::parseText(legend);
    QCOMPARE(MapBuildSteps::legendOrder(answer.root()), order);
}

void TestMapBuildSteps::legendOrderTellsWhetherACouchePlacedTheServerLayer()
{
    // The flag starts as true, so the first call has to write false itself. It then goes into the
    // second call as false and has to come back true.
    bool placed = true;
    const XmlAnswer empty = XmlAnswer::parseText("<LEGENDE/>");
    // The order is OrvikID with or without a COUCHE, so only the flag tells the default from a
    // real place in the legend.
    QCOMPARE(MapBuildSteps::legendOrder(empty.root(), &placed), QStringList{"OrvikID"});
    QVERIFY(!placed);
    const XmlAnswer layered = XmlAnswer::parseText("<LEGENDE><COUCHE/></LEGENDE>");
    MapBuildSteps::legendOrder(layered.root(), &placed);
    QVERIFY(placed);
}

void TestMapBuildSteps::googleEntry_data()
{
    QTest::addColumn<QString>("services");
    QTest::addColumn<bool>("exclude");
    QTest::addColumn<bool>("appended");

    const QString google = "<R><GMapsServices><key>k</key><layers><layer>MAP</layer></layers></GMapsServices></R>";
    QTest::newRow("google offered") << google << false << true;
    QTest::newRow("google excluded") << google << true << false;
    QTest::newRow("no google service") << "<R><TileMapService/></R>" << false << false;
    // Only the first layers element is looked at, so the type in the second one does not count.
    QTest::newRow("first layers child empty")
        << "<R><GMapsServices><layers/><layers><layer>MAP</layer></layers></GMapsServices></R>" << false << false;
    // A type directly under the service does not count here, while getGMapsLayers reads types at
    // any depth.
    QTest::newRow("layer outside layers") << "<R><GMapsServices><layer>MAP</layer></GMapsServices></R>" << false
                                          << false;
}

void TestMapBuildSteps::googleEntry()
{
    QFETCH(QString, services);
    QFETCH(bool, exclude);
    QFETCH(bool, appended);
    const XmlAnswer answer = XmlAnswer::parseText(services);
    QStringList order{"A"};
    // The document and its root element read the same.
    MapBuildSteps::appendGoogleEntry(order, *answer.document(), exclude);
    // Both calls work on the same list and the step does not look for an existing entry, so an
    // offered service ends up in it twice.
    MapBuildSteps::appendGoogleEntry(order, answer.root(), exclude);
    QCOMPARE(order, appended ? QStringList({"A", "GoogleLayer", "GoogleLayer"}) : QStringList{"A"});
}

// Nothing here draws, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(TestMapBuildSteps)
#include "tst_MapBuildSteps.moc"

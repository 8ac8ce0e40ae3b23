/*
 * Drives the base builder through whole builds and checks the order, the skipping and the waiting.
 * The builder takes the ids of the legend order one after the other: a layer described inline is
 * ready within the call, while one whose descriptor must be fetched holds the build until it
 * answers, fails or runs out of time. The helpers compose the services answer for this, with A
 * inline and B fetched, and the local Builder counts the announced ends. The last tests cover
 * start-up visibility, geometry layers and Google map types.
 */
#include "../layers/TestRequestHandler.h"
#include "../mapcore/LogCapture.h"

#include "FakeServer.h"
#include "FakeTileService.h"
#include "map/build/MapBuildSteps.h"
#include "map/build/MapBuilderBase.h"
#include "map/build/MapBuilderEvent.h"
#include "mapcore/layers/LayerManager.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/layers/MapType.h"
#include "mapcore/render/RendererConstants.h"
#include "mapcore/vector/VectorLayerFactory.h"
#include "protocol/net/RequestManager.h"
#include "protocol/net/XmlAnswer.h"

#include <QGraphicsItem>
#include <QTest>

namespace {
// The base builder with a server layer handler of the tests.
class Builder : public MapBuilderBase {
public:
    using MapBuilderBase::MapBuilderBase;
    // Counted by the listener that the builder() helper adds. It must end at 1, as 0 is a stuck
    // build and 2 an end announced twice.
    int built = 0;
    // The handler as carried by the event, not owned here. It has to be the same object that
    // requestHandler() returns.
    IRequestHandler* carried = nullptr;
    bool handlerLockedAtBuild = false;

protected:
    // The base class asks for this handler when it builds the server layer, and takes ownership of
    // it. An order without OrvikID leaves the builder with no handler.
    std::unique_ptr<IRequestHandler> getRequestHandler(MapContainer* container) override
    {
        return std::make_unique<TestRequestHandler>(container);
    }
};

// The extent is 512 units each way on a map of 512 by 512 pixels, so one unit is one pixel.
const MapExtent FIRST_EXTENT(0, 512, 512, 0);
}

class TestMapBuilderBase : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void layersFollowTheLegendOrderFirstUppermost();
    void unusableIdsAreSkippedWithAWarning_data();
    void unusableIdsAreSkippedWithAWarning();
    void aLayerThatNeverAnswersIsGivenUp();
    void aSecondAnnouncementMovesTheBuildOnOnce();
    void vectorLayersAddedMeanwhileDoNotMoveTheBuildOn();
    void startupVisibility_data();
    void startupVisibility();
    void geometryLayers();
    void googleMapTypes_data();
    void googleMapTypes();

private:
    // A services answer: TileMap A given inline, B fetched from its href, the
    // Google service with two map types, the server's projection.
    QString services(const QString& tileMaps = QString(), bool google = true) const;
    QString inlineTileMap(const QString& title) const;
    QString fetchedTileMap(const QString& title) const;
    std::unique_ptr<Builder> builder(const QStringList& order, const QString& servicesText);
    int stackIndex(const QString& id) const;

    std::unique_ptr<FakeServer> server;
    std::unique_ptr<FakeTileService> tilesA;
    std::unique_ptr<FakeTileService> tilesB;
    std::unique_ptr<MapContainer> map;
};

void TestMapBuilderBase::init()
{
    server = std::make_unique<FakeServer>(FakeServer::sampleRoot());
    QVERIFY(server->listen());
    // Two tile services with paths of their own let a test delay the descriptor of B without
    // touching A.
    tilesA = std::make_unique<FakeTileService>(*server, 3, QStringLiteral("a"));
    tilesB = std::make_unique<FakeTileService>(*server, 3, QStringLiteral("b"));
    map = std::make_unique<MapContainer>(512, 512);
    // The online flag and the projection code are static and shared by all tests, so they are set
    // here and put back in cleanup.
    RequestManager::IS_ONLINE = true;
    MapContainer::EPSG_CODE = QString();
}

void TestMapBuilderBase::cleanup()
{
    // The map goes before the tile services and the server, which its layers may still be asking
    // for tiles.
    map.reset();
    tilesA.reset();
    tilesB.reset();
    server.reset();
    RequestManager::IS_ONLINE = false;
    // One test shortens the waiting time to 300 ms, which must not carry over to the next.
    MapBuilderBase::setLayerTimeout(0);
    MapContainer::EPSG_CODE = QString();
}

// Turns the real descriptor of service A into an element of the services answer. As its content is
// already there, the builder has nothing to fetch, and a build with only such layers ends within
// instanciateLayers().
QString TestMapBuilderBase::inlineTileMap(const QString& title) const
{
    QString descriptor = QString::fromUtf8(tilesA->descriptor());
    // An XML declaration may only stand at the start of a document, and this text goes inside
    // another one.
    descriptor.remove(QRegularExpression(QStringLiteral("<\\?xml[^>]*\\?>")));
    // The space after the name matters: without it, a tag such as <TileMapService> would match
    // too. Both values go in through one arg call, so a percent sign in the title is not taken for
    // a place marker.
    return descriptor.replace(QStringLiteral("<TileMap "), QStringLiteral("<TileMap title=\"%1\" href=\"%2\" ")
                                                                  .arg(title, tilesA->descriptorUrl().toString()));
}

// The element has a title and an address but no content, so the builder has to request the
// descriptor and the build waits for the answer.
QString TestMapBuilderBase::fetchedTileMap(const QString& title) const
{
    return QStringLiteral("<TileMap title=\"%1\" href=\"%2\"/>").arg(title, tilesB->descriptorUrl().toString());
}

// The default is chosen by isNull, not by isEmpty: a call without tile maps gives A and B, while
// an empty but non-null text gives a TileMapService without entries.
QString TestMapBuilderBase::services(const QString& tileMaps, bool google) const
{
    QString text = QStringLiteral("<SERVICES><OrvikService epsg=\"EPSG:2154\"/><TileMapService>")
                   + (tileMaps.isNull() ? inlineTileMap("A") + fetchedTileMap("B") : tileMaps)
                   + QStringLiteral("</TileMapService>");
    // SATELLITE comes before MAP, so a test can tell that the order of the answer is kept.
    if (google)
        text += QStringLiteral("<GMapsServices><key>k</key><layers><layer>SATELLITE</layer><layer>MAP</layer>"
                               "</layers></GMapsServices>");
    return text + QStringLiteral("</SERVICES>");
}

std::unique_ptr<Builder> TestMapBuilderBase::builder(const QStringList& order, const QString& servicesText)
{
    auto b = std::make_unique<Builder>(map.get(), FIRST_EXTENT, XmlAnswer::parseText(servicesText), order);
    // The listener keeps a plain pointer, because the unique_ptr moves to the caller while the
    // object stays where it is. The listener belongs to that same object, so it is not called
    // after its end.
    Builder* raw = b.get();
    b->addEventListener(MapBuilderEvent::MAP_BUILT, [raw](Event& e) {
        ++raw->built;
        raw->carried = static_cast<MapBuilderEvent&>(e).requestHandler();
    });
    return b;
}

// Child items come in stacking order, so a higher index lies further up. A layer that is not on
// the map gives -1.
int TestMapBuilderBase::stackIndex(const QString& id) const
{
    IMapLayer* layer = map->layerManager()->getLayerById(id);
    return layer ? int(map->childItems().indexOf(layer->getMapSprite())) : -1;
}

void TestMapBuilderBase::layersFollowTheLegendOrderFirstUppermost()
{
    auto b = builder({"A", "OrvikID", "B", "GoogleLayer"}, services());
    b->instanciateLayers();
    // B's descriptor is fetched: the build waits for it.
    QCOMPARE(b->built, 0);
    QVERIFY(b->isBuilding());
    // The event loop has to run here, as the descriptor of B comes over the network. The further
    // 50 ms leave time for a second announcement, which would break the count of 1.
    QVERIFY(QTest::qWaitFor([&] { return b->built > 0; }, 5000));
    QTest::qWait(50);
    QCOMPARE(b->built, 1);
    QCOMPARE(b->carried, b->requestHandler());
    QVERIFY(b->requestHandler());
    // The builder takes each id off its list as it gets to it, so a finished build leaves the list
    // empty.
    QVERIFY(b->legendOrder().isEmpty());

    const int a = stackIndex("A"), orvik = stackIndex("OrvikID"), tmsB = stackIndex("B"),
              google = stackIndex("GoogleLayer");
    // The comparisons form a chain from the lowest layer up, so this bound on Google also rules
    // out the -1 of a missing layer for the other three.
    QVERIFY(google > 0);
    QVERIFY2(a > orvik && orvik > tmsB && tmsB > google, qPrintable(QStringLiteral("%1 %2 %3 %4")
                                                                        .arg(a).arg(orvik).arg(tmsB).arg(google)));
    QCOMPARE(MapContainer::EPSG_CODE, QStringLiteral("EPSG:2154"));
    // The server layer is placed at the first extent; the tile services start hidden.
    QVERIFY(map->layerManager()->getLayerById("OrvikID")->isVisible());
    QVERIFY(!map->layerManager()->getLayerById("A")->isVisible());
    QVERIFY(!map->layerManager()->getLayerById("B")->isVisible());
    // Google maps: the first map type of the answer is the default one.
    QCOMPARE(b->getGMapsLayers(), std::optional<QStringList>(QStringList{"SATELLITE", "MAP"}));
}

void TestMapBuilderBase::unusableIdsAreSkippedWithAWarning_data()
{
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QString>("servicesText");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QStringList>("layers");

    QTest::newRow("title not among the tile services")
        << QStringList{"Missing", "A"} << QStringLiteral("@SERVICES@") << MapBuilderBase::NO_LAYER_CONFIG + "Missing" << QStringList{"A"};
    // Without the service, the Google layer is not even tried, which gives another warning than a
    // layer that fails. The server layer before it is kept.
    QTest::newRow("google without its service")
        << QStringList{"OrvikID", "GoogleLayer"} << QStringLiteral("@SERVICES_WITHOUT_GOOGLE@")
        << MapBuilderBase::NO_GOOGLE_CONFIG + "GoogleLayer" << QStringList{"OrvikID"};
    // The server layer needs no entry in the services, so it is built even from an empty answer,
    // while A has no configuration and is skipped.
    QTest::newRow("services answer without children")
        << QStringList{"A", "OrvikID"} << QStringLiteral("<SERVICES/>") << MapBuilderBase::NO_LAYER_CONFIG + "A"
        << QStringList{"OrvikID"};
    // The service is there but has no key, so the layer is started and fails. The next id, A, must
    // still get its turn.
    QTest::newRow("google key empty: the layer fails, the build goes on")
        << QStringList{"GoogleLayer", "A"}
        << QStringLiteral("<SERVICES><TileMapService>@INLINE_A@</TileMapService><GMapsServices><layers>"
                          "<layer>MAP</layer></layers></GMapsServices></SERVICES>")
        << MapBuilderBase::LAYER_ERROR << QStringList{"A"};
}

void TestMapBuilderBase::unusableIdsAreSkippedWithAWarning()
{
    QFETCH(QStringList, order);
    QFETCH(QString, servicesText);
    QFETCH(QString, warning);
    QFETCH(QStringList, layers);
    // The tile services exist only once the server runs.
    servicesText.replace("@SERVICES@", services())
        .replace("@SERVICES_WITHOUT_GOOGLE@", services(QString(), false))
        .replace("@INLINE_A@", inlineTileMap("A"));
    // The capture starts before the build, so that the warnings logged during the call are in it.
    LogCapture log;
    auto b = builder(order, servicesText);
    // The full services also offer B, but no row has it in its order, so its descriptor is never
    // requested.
    b->instanciateLayers();
    // Nothing to fetch: the build ends within the call.
    QCOMPARE(b->built, 1);
    QVERIFY2(log.has("WARN", warning), qPrintable(log.lines.join('\n')));
    QStringList ids;
    // The map's own component layer does not come from the legend order and is left out of the
    // comparison.
    for (IMapLayer* layer : map->layerManager()->getLayers())
        if (layer->id() != MapContainer::COMPONENT_LAYER_ID)
            ids.prepend(layer->id());
    QCOMPARE(ids, layers);
    QCOMPARE(b->requestHandler() != nullptr, layers.contains("OrvikID"));
    // The server layer sets the projection code; an answer without one keeps it.
    QCOMPARE(MapContainer::EPSG_CODE.isEmpty(), !(layers.contains("OrvikID") && servicesText.contains("epsg")));
}

void TestMapBuilderBase::aLayerThatNeverAnswersIsGivenUp()
{
    // The answer would take 60 seconds and the test waits at most 5, so only the limit of 300 ms
    // can move the build on.
    server->failPath(tilesB->descriptorPath(), FakeFault::delay(60000));
    MapBuilderBase::setLayerTimeout(300);
    LogCapture log;
    // B comes first, so A is reached only if the builder gives up on B.
    auto b = builder({"B", "A"}, services());
    b->instanciateLayers();
    QVERIFY(QTest::qWaitFor([&] { return b->built > 0; }, 5000));
    QVERIFY(log.has("WARN", MapBuilderBase::LAYER_SILENT + "B"));
    QVERIFY(!map->layerManager()->getLayerById("B"));
    QVERIFY(map->layerManager()->getLayerById("A"));
    QTest::qWait(100);
    QCOMPARE(b->built, 1);
}

void TestMapBuilderBase::aSecondAnnouncementMovesTheBuildOnOnce()
{
    // The descriptor of B stays out for the whole test, so the failures announced by hand are what
    // ends the wait for it.
    server->failPath(tilesB->descriptorPath(), FakeFault::delay(60000));
    LogCapture log;
    auto b = builder({"B", "A", "OrvikID"}, services());
    b->instanciateLayers();
    // B has left the list but is still waited for. What remains are the ids whose turn has not
    // come.
    QCOMPARE(b->legendOrder(), (QStringList{"A", "OrvikID"}));
    // B is announced failed, then once more.
    MapEvent failed(MapEvent::ERROR_INITIALIZING);
    // The event names no layer, so the builder takes it for the one it is waiting for.
    map->dispatchEvent(failed);
    MapEvent again(MapEvent::ERROR_INITIALIZING);
    // If this second event counted as well, it would use up the turn of an id that has not been
    // built, and that layer would be missing below.
    map->dispatchEvent(again);
    QVERIFY(QTest::qWaitFor([&] { return b->built > 0; }, 5000));
    QTest::qWait(50);
    QCOMPARE(b->built, 1);
    // No id was skipped for the extra announcement.
    QVERIFY(map->layerManager()->getLayerById("A"));
    QVERIFY(map->layerManager()->getLayerById("OrvikID"));
    QVERIFY(log.count(MapBuilderBase::EXTRA_ANNOUNCEMENT) > 0);
    // After the build, announcements are not heard any more.
    MapEvent late(MapEvent::ERROR_INITIALIZING);
    // The list is empty by now, so an event that was still heard could announce the end a second
    // time.
    map->dispatchEvent(late);
    QCOMPARE(b->built, 1);
}

void TestMapBuilderBase::vectorLayersAddedMeanwhileDoNotMoveTheBuildOn()
{
    // The delay of 400 ms keeps B pending while the two vector layers are added, yet lets it
    // answer well within the 5 seconds.
    server->failPath(tilesB->descriptorPath(), FakeFault::delay(400));
    auto b = builder({"B", "A"}, services());
    b->instanciateLayers();
    b->addDrawLayerOnTop("mesure");
    QVERIFY(map->layerManager()->getLayerById("mesure"));
    // Nor does a vector layer another part adds meanwhile.
    MapTypeOptions selection;
    selection.put(MapTypeOptions::MAPID, QStringLiteral("selection_x"));
    VectorLayerFactory::createFactory()->createNewMapLayer(map.get(), MapType::DRAW_VECTOR, selection);
    QVERIFY(map->layerManager()->getLayerById("selection_x"));
    // A is still on the list, so neither vector layer was mistaken for B. Otherwise the builder
    // would already have gone on to A.
    QCOMPARE(b->legendOrder(), QStringList{"A"});
    QVERIFY(QTest::qWaitFor([&] { return b->built > 0; }, 5000));
    // B was waited for, not given up for the drawing layer.
    QVERIFY(map->layerManager()->getLayerById("B"));
    QVERIFY(map->layerManager()->getLayerById("A"));
}

void TestMapBuilderBase::startupVisibility_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("themeLegend");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<double>("opacity");

    QTest::newRow("visible, opacity 40") << "<STYLE iVisible=\"1\" opacity=\"40\"/>" << QString() << true << 0.4;
    // Items are separated by @ and the first one for a label wins: A=0 hides the layer in spite of
    // iVisible="1" and of the later A=1.
    QTest::newRow("theme hides it") << "<STYLE iVisible=\"1\"/>" << "x=1@A=0@A=1" << false << 1.0;
    // The item "junk" has no equals sign and is passed over. The theme then overrules
    // iVisible="0".
    QTest::newRow("theme shows it, items without = skipped")
        << "<STYLE iVisible=\"0\"/>" << "junk@A=1=2@A=1" << true << 1.0;
    // Visibility and opacity are set separately, so the layer counts as visible while being fully
    // transparent.
    QTest::newRow("opacity 0") << "<STYLE iVisible=\"1\" opacity=\"0\"/>" << QString() << true << 0.0;
    // Text that is not a number reads as 0, not as the default of 1 that holds when the attribute
    // is absent.
    QTest::newRow("opacity not a number") << "<STYLE iVisible=\"1\" opacity=\"abc\"/>" << QString() << true << 0.0;
    QTest::newRow("no style: hidden") << QString() << QString() << false << 1.0;
}

void TestMapBuilderBase::startupVisibility()
{
    QFETCH(QString, style);
    QFETCH(QString, themeLegend);
    QFETCH(bool, shown);
    QFETCH(double, opacity);
    auto b = builder({"A", "OrvikID"}, services());
    b->instanciateLayers();
    QCOMPARE(b->built, 1);
    // A sits inside a group, so the walk has to go down. "Absent" has no layer on the map and must
    // be passed over, and the COUCHE with the id of the server layer must not hide it, as only
    // services are handled.
    const XmlAnswer legend = XmlAnswer::parseText(
        "<LEGENDE><GROUPE><WEB_SERVICE libelle=\"A\">" + style
        + "</WEB_SERVICE></GROUPE><WEB_SERVICE libelle=\"Absent\"><STYLE iVisible=\"1\"/></WEB_SERVICE>"
          "<COUCHE libelle=\"OrvikID\"><STYLE iVisible=\"0\"/></COUCHE></LEGENDE>");
    LogCapture log;
    MapBuildSteps::applyStartupVisibility(map.get(), legend.root(), themeLegend);
    IMapLayer* a = map->layerManager()->getLayerById("A");
    QCOMPARE(a->isVisible(), shown);
    QCOMPARE(a->opacity(), opacity);
    // Exactly one line is logged for A, also in the rows where the theme names it more than once.
    QCOMPARE(log.count("Couche TMS: A" + (shown ? MapBuildSteps::TMS_VISIBLE : MapBuildSteps::TMS_HIDDEN)), 1);
    // The server layer is not touched.
    QVERIFY(map->layerManager()->getLayerById("OrvikID")->isVisible());
}

void TestMapBuilderBase::geometryLayers()
{
    // The order is empty and the build is not started: geometry layers are put on the map
    // directly, independent of the legend.
    auto b = builder({}, services());
    const XmlAnswer geometry = XmlAnswer::parseText(
        "<r><emprise x0=\"100\" y0=\"200\" w=\"50\" h=\"40\"/>"
        "<couche><nom>Voirie</nom><o id=\"1\" c=\"0,0\"><s orig=\"0,0\"/></o></couche>"
        "<couche><nom>Vide</nom></couche></r>");

    const QList<MapTypeOptions> drawn = b->addXMLGeometryLayer("dessin", geometry.root());
    // Each couche gives one set of options, even "Vide", which has no objects. Both sets carry the
    // same layer id.
    QCOMPARE(drawn.size(), 2);
    for (const MapTypeOptions& options : drawn) {
        QCOMPARE(options.getValue(MapTypeOptions::MAPID).toString(), QStringLiteral("dessin"));
        QCOMPARE(options.getValue(MapTypeOptions::OPACITY).toDouble(), 0.6);
        QCOMPARE(options.getValue(MapTypeOptions::MOD_GEOM_LAYER).toBool(), false);
        // No geometry types were passed, so the key is left out altogether and not set to an empty
        // list.
        QVERIFY(!options.containsKey(MapTypeOptions::GEOMETRY_TYPES));
        QCOMPARE(options.getValue(MapTypeOptions::RENDERER).toString(), RendererConstants::EVENT_RENDERER);
    }
    QVERIFY(map->layerManager()->getLayerById("dessin"));

    // The edit layer differs from the drawing layer in three ways: it is marked as such, has no
    // opacity of its own and carries the geometry types 0 and 2 as a list of variants.
    const QList<MapTypeOptions> edited = b->addXMLGeometryLayer("edition", geometry.root(), true, QList<int>{0, 2});
    QCOMPARE(edited.size(), 2);
    QCOMPARE(edited.first().getValue(MapTypeOptions::MOD_GEOM_LAYER).toBool(), true);
    QVERIFY(!edited.first().containsKey(MapTypeOptions::OPACITY));
    QCOMPARE(edited.first().getValue(MapTypeOptions::GEOMETRY_TYPES).toList(), (QVariantList{0, 2}));

    // A broken answer adds nothing.
    QVERIFY(b->addXMLGeometryLayer("rien", XmlAnswer::parseText("<r/>").root()).isEmpty());
    QVERIFY(!map->layerManager()->getLayerById("rien"));

    b->addSnapLayer("snap", geometry.root());
    QVERIFY(map->layerManager()->getLayerById("snap"));
}

void TestMapBuilderBase::googleMapTypes_data()
{
    QTest::addColumn<QString>("servicesText");
    QTest::addColumn<std::optional<QStringList>>("types");
    // A missing service gives no value at all, which is not the same as a service with an empty
    // list of types.
    QTest::newRow("no google service") << "<S/>" << std::optional<QStringList>();
    // The type directly under the service counts as well and comes first, in document order.
    QTest::newRow("types at any depth, in order")
        << "<S><GMapsServices><layer>MAP</layer><layers><layer>HYBRID</layer></layers></GMapsServices></S>"
        << std::optional<QStringList>(QStringList{"MAP", "HYBRID"});
}

void TestMapBuilderBase::googleMapTypes()
{
    QFETCH(QString, servicesText);
    QFETCH(std::optional<QStringList>, types);
    // The types are read straight from the answer, so the builder can be a temporary that never
    // builds anything.
    QCOMPARE(builder({}, servicesText)->getGMapsLayers(), types);
}

QTEST_MAIN(TestMapBuilderBase)
#include "tst_MapBuilderBase.moc"

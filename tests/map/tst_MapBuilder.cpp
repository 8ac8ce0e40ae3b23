/*
 * Builds maps with MapBuilder against a fake server and checks what ends up on the map, which
 * requests go out and which stores are opened. Each test starts from a new server, fake images and
 * an empty map, and builds either from a bare services element or from the sample's own answer. A
 * build reports its end through MAP_BUILT, which carries the handler of the server layer. Several
 * settings are static and outlive a test, so cleanup puts them back.
 */
#include "../app/ExtrasTestSupport.h"
#include "../storage/StorageTestSupport.h"

#include "FakeCommandAnswers.h"
#include "FakeMapImages.h"
#include "FakeTileService.h"
#include "FakeServer.h"
#include "app/config/CapabilitiesConfig.h"
#include "app/shell/OrvikMobileGP.h"
#include "layers/providers/ICacheableMapProvider.h"
#include "layers/tiles/SQLLiteMapCacheManager.h"
#include "map/build/MapBuilder.h"
#include "map/build/MapBuilderEvent.h"
#include "map/build/RequestHandler.h"
#include "mapcore/layers/LayerManager.h"
#include "mapcore/view/MapContainer.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/RequestManager.h"
#include "protocol/net/XmlAnswer.h"
#include "storage/stores/ModifGeomPersistorManager.h"

#include <QTest>

namespace {
// Shows the hooks the build takes its options from.
class OpenBuilder : public MapBuilder {
public:
    using MapBuilder::MapBuilder;
    using MapBuilder::getMapTypeOptionsForOrvik;
    using MapBuilder::getMapTypeOptionsForTC;
};
}

// OpenBuilder stands in for MapBuilder where a test reads the layer options directly, without
// building any layer.
class TestMapBuilder : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void serverLayerAsksForImagesOnlyOnceUnlockedEvenAfterTheBuilderIsGone();
    void sampleServicesBuildThePlanAndTheServerLayer();
    void tileServicesGetACacheUnlessTheThemeDisablesIt_data();
    void tileServicesGetACacheUnlessTheThemeDisablesIt();
    void editLayerFeaturesAreStoredOnlyOnline_data();
    void editLayerFeaturesAreStoredOnlyOnline();

private:
    // The fixture is set up before the other members are created and torn down after they are
    // gone.
    StorageFixture f;
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<FakeMapImages> images;
    std::unique_ptr<MapContainer> map;
};

void TestMapBuilder::init()
{
    f.setUp();
    server = std::make_unique<FakeServer>(FakeServer::sampleRoot());
    QVERIFY(server->listen());
    // The images keep to this server, so it has to be listening before them and must outlive them.
    images = std::make_unique<FakeMapImages>(*server);
    images->install();
    useFakeServer(*server);
    map = std::make_unique<MapContainer>(400, 300);
}

void TestMapBuilder::cleanup()
{
    // The map goes first, so that none of its layers is left when the images and the server behind
    // them are destroyed.
    map.reset();
    images.reset();
    server.reset();
    RequestManager::resetInstance();
    // The row that disables storage sets this static to false. QTest also runs cleanup after a
    // failed test, so the next one starts with storage enabled.
    CapabilitiesConfig::autoStorageEnabled = true;
    MapContainer::EPSG_CODE = QString();
    f.tearDown();
}

void TestMapBuilder::serverLayerAsksForImagesOnlyOnceUnlockedEvenAfterTheBuilderIsGone()
{
    // The sides of the extent are 600 and 800 units long, which fits the map of 400 by 300 pixels
    // at 2 units per pixel.
    auto builder = std::make_unique<OpenBuilder>(map.get(), MapExtent(6860600, 6860000, 650800, 650000),
                                                 XmlAnswer::parseText("<S/>"), QStringList{"OrvikID"});
    // This pointer owns nothing. It is used after the builder is destroyed, and stays valid
    // because the server layer on the map keeps the handler.
    IRequestHandler* carried = nullptr;
    builder->addEventListener(MapBuilderEvent::MAP_BUILT,
                              [&](Event& e) { carried = static_cast<MapBuilderEvent&>(e).requestHandler(); });
    builder->instanciateLayers();
    QVERIFY(dynamic_cast<RequestHandler*>(carried));
    QVERIFY(carried->mapLayer());
    // Scale bar at the bottom left, in the map style.
    const MapTypeOptions options = builder->getMapTypeOptionsForOrvik();
    QCOMPARE(options.getValue(MapTypeOptions::SCALE_TYPE).toString(), QStringLiteral("Vector Gmaps Style"));
    QCOMPARE(options.getValue(MapTypeOptions::SCALE_POSITION_CORNER).toString(), QStringLiteral("bottomleft"));
    QCOMPARE(options.getValue(MapTypeOptions::SCALE_POSITION_PADDING).toString(), QStringLiteral("15 15 15 10"));
    QCOMPARE(options.getValue(MapTypeOptions::COPYRIGHTS_POSITION_PADDING).toString(), QStringLiteral("0 20 0 0"));

    // Until the map manager unlocks it, no image is asked for.
    map->resetExtent();
    // The wait runs the event loop, so a request sent in spite of the lock would have time to
    // reach the server and be counted.
    QTest::qWait(200);
    QVERIFY(server->commands("BuildMap").isEmpty());
    // The server layer keeps its handler after the builder is gone.
    builder.reset();
    carried->unlock();
    map->resetExtent();
    // One request is expected although the extent was reset twice: the reset made under the lock
    // is not caught up on afterwards.
    QTRY_COMPARE(server->commands("BuildMap").size(), 1);
}

void TestMapBuilder::sampleServicesBuildThePlanAndTheServerLayer()
{
    FakeCommandAnswers::install(*server);
    // The images are installed again after the command answers, so that theirs are the last ones
    // set on the server.
    images->install();
    // The tile service is a local that must live until the build has ended, since the Plan layer
    // gets its answers from it.
    FakeTileService plan(*server, 4, QStringLiteral("plan"), QStringLiteral("/demo"));
    XmlAnswer services;
    RequestManager::getInstance()->sendRequest(FormatterFactory::getInstance()->createGetServices(),
                                               [&](const XmlAnswer& answer) { services = answer; });
    // The answer arrives through the event loop. The empty services object is not XML, so this
    // waits until the callback has replaced it.
    QTRY_VERIFY(services.isXml());

    MapBuilder builder(map.get(), MapExtent(6860600, 6860000, 650800, 650000), services,
                       {"Plan", "OrvikID", "GoogleLayer"});
    int built = 0;
    builder.addEventListener(MapBuilderEvent::MAP_BUILT, [&](Event&) { ++built; });
    builder.instanciateLayers();
    // Three ids are handed in and one of them fails, yet the end of the build is announced once.
    QTRY_COMPARE(built, 1);
    QVERIFY(map->layerManager()->getLayerById("Plan"));
    QVERIFY(map->layerManager()->getLayerById("OrvikID"));
    // The sample's Google service has no key: it fails and the map is built without it.
    QVERIFY(!map->layerManager()->getLayerById("GoogleLayer"));
    QCOMPARE(MapContainer::EPSG_CODE, QStringLiteral("EPSG:2154"));
    // The map types are read from the services answer itself, so they are there even though the
    // Google layer failed.
    QCOMPARE(builder.getGMapsLayers(), std::optional<QStringList>(QStringList{"MAP", "SATELLITE"}));
}

void TestMapBuilder::tileServicesGetACacheUnlessTheThemeDisablesIt_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::newRow("automatic storage") << true;
    QTest::newRow("disabled by the theme") << false;
}

void TestMapBuilder::tileServicesGetACacheUnlessTheThemeDisablesIt()
{
    QFETCH(bool, enabled);
    CapabilitiesConfig::autoStorageEnabled = enabled;
    // There is neither an extent nor an order, as only the options of a tile layer are asked for.
    OpenBuilder builder(map.get(), std::nullopt, XmlAnswer::parseText("<S/>"), {});
    const MapCacheManagerPtr cache
        = ICacheableMapProvider::cacheManagerFrom(builder.getMapTypeOptionsForTC(QStringLiteral("Plan")));
    // The cast gives null both for a missing cache and for one of another class, so the disabled
    // row accepts either.
    QCOMPARE(bool(std::dynamic_pointer_cast<SQLLiteMapCacheManager>(cache)), enabled);
}

// A store needs both conditions, being online and an edit layer. The second and third rows each
// take one of them away.
void TestMapBuilder::editLayerFeaturesAreStoredOnlyOnline_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("modGeom");
    QTest::addColumn<bool>("stored");
    QTest::newRow("edit layer online") << true << true << true;
    QTest::newRow("edit layer offline") << false << true << false;
    QTest::newRow("drawing layer online") << true << false << false;
}

void TestMapBuilder::editLayerFeaturesAreStoredOnlyOnline()
{
    QFETCH(bool, online);
    QFETCH(bool, modGeom);
    QFETCH(bool, stored);
    RequestManager::IS_ONLINE = online;
    OrvikMobileGP application;
    ModifGeomPersistorManager editStores;
    application.modifGeomPersistorManager = &editStores;
    OpenBuilder builder(map.get(), std::nullopt, XmlAnswer::parseText("<S/>"), {});
    builder.setApplication(&application);
    // The answer holds a single couche, hence the one set of options expected below. The layer
    // itself is added in every row, stored or not.
    const XmlAnswer geometry = XmlAnswer::parseText(
        "<r><emprise x0=\"100\" y0=\"200\" w=\"50\" h=\"40\"/>"
        "<couche><nom>Voirie</nom><o id=\"1\" c=\"0,0\"><s orig=\"0,0\"/></o></couche></r>");
    const QList<MapTypeOptions> used = builder.addXMLGeometryLayer("edition", geometry.root(), modGeom);
    QCOMPARE(used.size(), 1);
    QVERIFY(map->layerManager()->getLayerById("edition"));
    QCOMPARE(editStores.persistor(ModifGeomPersistorManager::format("edition")) != nullptr, stored);
    // The store is left to finish its work before editStores goes out of scope.
    if (stored)
        QVERIFY(StorageFixture::waitIdle(*editStores.persistor("edition")));
    // editStores is declared after the application and so destroyed before it. The pointer is
    // cleared so that the application does not end with a dangling one.
    application.modifGeomPersistorManager = nullptr;
}

QTEST_MAIN(TestMapBuilder)
#include "tst_MapBuilder.moc"

/*
 * Runs UntiledLayerFactory and the WMS layer on a new 400 by 300 map for each test, with pictures
 * coming from a local fake server shared by the tests. The factory tests listen to the map's
 * events, call the factory, then compare what was announced with the state of the map. The WMS
 * tests set an extent, read the request URL at once, and let the event loop run to see which
 * pictures arrive. The map must be deleted and the subscriptions cleared between tests, or
 * listeners would carry over.
 */
#include "../mapcore/LogCapture.h"
#include "FakeMapImages.h"
#include "FakeServer.h"

#include "layers/overlays/ComponentLayer.h"
#include "layers/images/NotStaticImage.h"
#include "layers/images/UntiledLayerFactory.h"
#include "layers/images/VYServerImageLayer.h"
#include "layers/images/WMSImageLayer.h"
#include "mapcore/layers/IRequestHandler.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "protocol/net/LoaderEvent.h"
#include "mapcore/layers/MapType.h"
#include "protocol/events/EventBroker.h"

#include <QUrlQuery>
#include <QtTest>

namespace {
// Collects what the map announces, because createNewMapLayer hands back null even when it makes a
// layer. The listeners capture this, so an instance must be built before the factory call and stay
// in place while the map can raise either event.
struct Announcements {
    explicit Announcements(MapContainer* map)
    {
        map->addEventListener(MapEvent::INITIALIZED, [this](Event& e) {
            auto& m = static_cast<MapEvent&>(e);
            layers << m.mapLayer;
            indexes << m.index;
        });
        map->addEventListener(MapEvent::ERROR_INITIALIZING, [this](Event&) { ++errors; });
    }
    QList<IMapLayer*> layers;
    QStringList indexes;
    int errors = 0;
};

}

class TestUntiledLayerFactory : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void createsTheLayerOfEachType_data();
    void createsTheLayerOfEachType();
    void unknownTypeEndsInErrorInitializing();
    void initialExtentIsAppliedBeforeTheLayerIsMade();

    void wmsRequestCarriesTheViewAndTheOptions();
    void wmsNewExtentSupersedesTheLoadInProgress();
    void wmsPanDuringLoadShowsNothingUntilTheNextExtent();

private:
    // A WMS layer in the map's stack, loading the current view, counting its pictures.
    WMSImageLayer& addWmsLayer(int& loaded)
    {
        auto* layer = new WMSImageLayer(map, MapTypeOptions(QVariantMap{{"url", m_server->url("/wms").toString()}}));
        map->addLayerAt(layer);
        // Listening starts before setExtent, so no picture of that load can be missed. The counter
        // is held by reference and belongs to the calling test.
        layer->notStaticImage()->addEventListener(NotStaticImage::IMAGE_LOADED, [&loaded](Event&) { ++loaded; });
        layer->setExtent(map->getExtent());
        return *layer;
    }

    std::unique_ptr<FakeServer> m_server;
    MapContainer* map = nullptr;
};

void TestUntiledLayerFactory::initTestCase()
{
    ComponentLayer::registerKind();
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    // One flat colour lets a single pixel prove that the picture came from the server. It is
    // stored under the path, so requests with different BBOX values get the same picture.
    QImage green(400, 300, QImage::Format_RGB32);
    green.fill(QColor(10, 200, 30));
    m_server->setFile("/wms", FakeMapImages::png(green), "image/png");
}

void TestUntiledLayerFactory::init()
{
    map = new MapContainer(400, 300);
    // The arguments are north, south, east, west. This view is 800 by 600 units on 400 by 300
    // pixels, which makes 2 units per pixel on both axes.
    map->setExtent(MapExtent(600, 0, 800, 0));
}

void TestUntiledLayerFactory::cleanup()
{
    delete map;
    EventBroker::clearAllSubscriptions();
}

void TestUntiledLayerFactory::createsTheLayerOfEachType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QVariantMap>("options");
    QTest::addColumn<double>("opacity");
    QTest::addColumn<QString>("index");
    // With neither opacity nor Index in the options, the expected values are the defaults, 1.0 and
    // TOP.
    QTest::newRow("server image") << MapType::VY_SERVER_IMAGE << "VYServerImageLayer"
                                  << QVariantMap{{"mapId", "OrvikID"}} << 1.0 << "TOP";
    QTest::newRow("wms image with opacity and index")
        << MapType::WMS_IMAGE << "VYWMSImageLayer"
        << QVariantMap{{"mapId", "wms"}, {"opacity", 0.4}, {"Index", "BOTTOM"}, {"url", "http://127.0.0.1:1/wms"}}
        << 0.4 << "BOTTOM";
    QTest::newRow("static raster") << MapType::STATIC_RASTER << "StaticRasterMapLayer"
                                   << QVariantMap{{"mapId", "plan"}, {"Raster Image Path", "http://127.0.0.1:1/plan.png"}}
                                   << 1.0 << "TOP";
}

void TestUntiledLayerFactory::createsTheLayerOfEachType()
{
    QFETCH(QString, type);
    QFETCH(QString, label);
    QFETCH(QVariantMap, options);
    QFETCH(double, opacity);
    QFETCH(QString, index);
    Announcements heard(map);
    auto factory = UntiledLayerFactory::createFactory();
    // Checked first so that the same question after the call proves the factory switched the
    // projection.
    QVERIFY(!map->isLinearProjection());
    QCOMPARE(factory->createNewMapLayer(map, type, MapTypeOptions(options)), nullptr);
    QCOMPARE(heard.layers.size(), 1);
    QCOMPARE(heard.errors, 0);
    IMapLayer* layer = heard.layers.first();
    QCOMPARE(layer->getLabel(), label);
    QCOMPARE(layer->id(), options.value("mapId").toString());
    QCOMPARE(layer->opacity(), opacity);
    QCOMPARE(heard.indexes.first(), index);
    QVERIFY(map->isLinearProjection());
    QCOMPARE(map->layerManager()->getLayerById(layer->id()), layer);
    QVERIFY(!layer->getMapProvider());
    // The layer is its own sprite, and dynamic_cast crosses from the IMapLayer interface to the
    // graphics item of the same object.
    QCOMPARE(layer->getMapSprite(), dynamic_cast<QGraphicsItem*>(layer));
}

void TestUntiledLayerFactory::unknownTypeEndsInErrorInitializing()
{
    Announcements heard(map);
    LogCapture log;
    auto factory = UntiledLayerFactory::createFactory();
    factory->createNewMapLayer(map, "Carte inconnue", MapTypeOptions());
    QCOMPARE(heard.errors, 1);
    QVERIFY(heard.layers.isEmpty());
    QVERIFY(log.has("ERROR", UntiledLayerFactory::UNKNOWN_TYPE + "Carte inconnue"));
    // A type that is refused must also leave the projection as it was.
    QVERIFY(!map->isLinearProjection());
}

void TestUntiledLayerFactory::initialExtentIsAppliedBeforeTheLayerIsMade()
{
    const MapExtent initial(6860600, 6860000, 650800, 650000);
    QList<MapExtent> seen;
    struct Recorder : IRequestHandler {
        QList<MapExtent>* seen;
        void setMapContainer(MapContainer*) override {}
        void getMapFromExtent(const MapExtent& e) override { seen->append(e); }
        MapAnswerCallback sendToMapCallback() override { return {}; }
        IMapLayer* mapLayer() const override { return layer; }
        void lock() override {}
        void unlock() override {}
        void setReferencedLayer(IMapLayer* l) override { layer = l; }
        void killCurrentRequests() override {}
        void setToolTipConfiguration(std::shared_ptr<ToolTipConfiguration>) override {}
        void onErrorLoading(const LoaderEvent&) override {}
        IMapLayer* layer = nullptr;
    } handler;
    handler.seen = &seen;
    auto factory = UntiledLayerFactory::createFactory();
    factory->createNewMapLayer(map, MapType::VY_SERVER_IMAGE,
                               MapTypeOptions(QVariantMap{{"initialExtent", QVariant::fromValue(initial)},
                                                          {"mapId", "OrvikID"}}),
                               &handler);
    QCOMPARE(map->getExtent(), initial);
    QVERIFY(handler.layer);
    QCOMPARE(handler.layer, map->layerManager()->getLayerById("OrvikID"));
    // The construction asks for the current extent, and so does the stacking.
    QVERIFY(!seen.isEmpty());
    // Had the layer been made first, the first extent seen would be the 0 to 800 by 0 to 600 view
    // from init.
    QCOMPARE(seen.first(), initial);
}

void TestUntiledLayerFactory::wmsRequestCarriesTheViewAndTheOptions()
{
    WMSImageLayer layer(map, MapTypeOptions(QVariantMap{{"url", m_server->url("/wms").toString()},
                                                         {"layers", "cadastre,routes"},
                                                         {"projection", "EPSG:2154"}}));
    layer.setExtent(map->getExtent());
    const QUrl url(layer.latestUrl());
    QCOMPARE(url.path(), QStringLiteral("/wms"));
    const QUrlQuery query(url);
    // WIDTH and HEIGHT come from the map's size. BBOX runs west, south, east, north, so
    // MapExtent(600, 0, 800, 0) gives 0,0,800,600.
    const QList<QPair<QString, QString>> expected{
        {"SERVICE", "WMS"},     {"REQUEST", "GetMap"}, {"VERSION", "1.1.1"},       {"WMTVER", "1.0.0"},
        {"LAYERS", "cadastre,routes"}, {"FORMAT", "image/png"}, {"SRS", "EPSG:2154"}, {"PORT", "1200"},
        {"WIDTH", "400"},       {"HEIGHT", "300"},     {"BBOX", "0,0,800,600"}};
    for (const auto& [name, value] : expected)
        QCOMPARE(query.queryItemValue(name, QUrl::FullyDecoded), value);
    // FullyDecoded hid the escaping above, so the raw text is checked for the encoded comma.
    QVERIFY(layer.latestUrl().contains("LAYERS=cadastre%2Croutes"));
    QVERIFY(!layer.notStaticImage()->isVisible());

    bool loaded = false;
    // Adding the listener after setExtent is early enough, since the reply is handled in the event
    // loop, which first runs inside QTRY_VERIFY.
    layer.notStaticImage()->addEventListener(NotStaticImage::IMAGE_LOADED, [&loaded](Event&) { loaded = true; });
    QTRY_VERIFY(loaded);
    QVERIFY(layer.notStaticImage()->isVisible());
    QCOMPARE(layer.notStaticImage()->displayedImage().pixelColor(10, 10), QColor(10, 200, 30));
}

void TestUntiledLayerFactory::wmsNewExtentSupersedesTheLoadInProgress()
{
    // Set before the layer sends its first request, so that this request is still waiting when the
    // second extent comes.
    m_server->failNext(FakeFault::delay(100));
    int loaded = 0;
    WMSImageLayer& layer = addWmsLayer(loaded);
    map->setExtent(MapExtent(700, 100, 900, 100));
    QVERIFY(layer.latestUrl().contains("BBOX=100%2C100%2C900%2C700"));
    QTRY_COMPARE(loaded, 1);
    // Leaves the superseded picture time to turn up. If its load were still alive, the count would
    // reach 2.
    QTest::qWait(200);
    QCOMPARE(loaded, 1);
}

void TestUntiledLayerFactory::wmsPanDuringLoadShowsNothingUntilTheNextExtent()
{
    int loaded = 0;
    WMSImageLayer& layer = addWmsLayer(loaded);
    // The event loop has not run since the load began, so the pan is sure to fall during loading.
    map->onPanned(QPointF(20, 5));
    QVERIFY(layer.wasPannedDuringLoading());
    QCOMPARE(layer.notStaticImage()->pos(), QPointF(20, 5));
    QTest::qWait(150);
    QCOMPARE(loaded, 0);
    QVERIFY(!layer.notStaticImage()->isVisible());

    map->onStopPanning();
    // Ending the pan and giving a new extent brings the picture back. The count of 1 shows that
    // the interrupted load added nothing, and the offset of (20, 5) is gone.
    map->setExtent(MapExtent(590, -10, 780, -20));
    QTRY_COMPARE(loaded, 1);
    QCOMPARE(layer.notStaticImage()->pos(), QPointF(0, 0));
    QVERIFY(layer.notStaticImage()->isVisible());
}

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included after it
// for the test to link.
QTEST_MAIN(TestUntiledLayerFactory)
#include "tst_UntiledLayerFactory.moc"

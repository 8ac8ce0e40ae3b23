/*
 * Runs the tile layer factory against a local tile service and a stored cache, and checks that
 * each request for a layer ends in exactly one outcome on the map. A TMS layer needs the service's
 * descriptor first: online it is requested and then stored, offline it is read from the cache, so
 * its outcome arrives later through map events. Types that need no descriptor report within the
 * call itself. Tests therefore create an Outcomes before they call the factory, then let the event
 * loop run and count. The online flag and the cache timeout are static, so cleanup puts them back
 * after each test.
 */
#include "../storage/StorageTestSupport.h"

#include "FakeServer.h"
#include "FakeTileService.h"
#include "layers/tiles/MapCacheManagerEvent.h"
#include "layers/tiles/SQLLiteMapCacheManager.h"
#include "layers/tiles/TileAsyncPersistor.h"
#include "layers/tiles/TileGrid.h"
#include "layers/tiles/TileLayerBase.h"
#include "layers/tiles/TileLayerFactory.h"
#include "layers/providers/XmlParserTileCache.h"
#include "mapcore/layers/LayerManager.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/layers/MapType.h"
#include "protocol/net/RequestManager.h"
#include "protocol/net/XmlAnswer.h"

#include <QGraphicsScene>
#include <QPainter>

namespace {
// A cache that never opens.
class ClosedCache : public IMapProviderCacheManager {
public:
    void getTile(const QString&, TileHandler) override {}
    void putTile(const QString&, const QByteArray&, const QImage&) override {}
    bool hasTile(const QString&) const override { return false; }
    void dropTile(const QString&) override {}
    // Counts the read and does not call the handler. A test can thus tell whether the factory read
    // from a cache that is not open.
    void getFile(const QString&, FileHandler) override { ++reads; }
    void putFile(const QString&, const QString&) override {}
    // Not open yet but, through useMe, wanted: together they make the factory wait for this cache
    // instead of going on without it.
    bool isInit() const override { return false; }
    bool useMe() const override { return true; }
    int reads = 0;
};

// The outcomes a map receives.
struct Outcomes {
    // The listeners hold `this`, so the object must stay where it was built and still be in scope
    // when the map reports. It has to exist before the factory is called, because some outcomes
    // come during that call.
    explicit Outcomes(MapContainer& map)
    {
        map.addEventListener(MapEvent::INITIALIZED, [this](Event& e) {
            layers << static_cast<MapEvent&>(e).mapLayer;
        });
        map.addEventListener(MapEvent::ERROR_INITIALIZING, [this](Event&) { ++errors; });
    }
    int count() const { return int(layers.size()) + errors; }
    // Waits for a first outcome, then a while for any second one.
    bool settle()
    {
        // The result tells only whether a first outcome came within 5 seconds. The extra 300 ms
        // lets a repeated report arrive, and callers find it through the counts.
        const bool one = QTest::qWaitFor([this] { return count() > 0; }, 5000);
        QTest::qWait(300);
        return one;
    }
    QList<IMapLayer*> layers;
    int errors = 0;
};
}

class TestTileLayerFactory : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Order matters: storage comes first, then the server, then the service that publishes its
        // documents on that server.
        f.setUp();
        server = std::make_unique<FakeServer>();
        // The placement pyramid: one colour per tile.
        server->setChequer(true);
        QVERIFY(server->listen());
        // Three levels give resolutions of 4, 2 and 1 units per pixel, the list the tests below
        // expect.
        service = std::make_unique<FakeTileService>(*server, 3);
        map = std::make_unique<MapContainer>(512, 512);
        RequestManager::IS_ONLINE = true;
    }
    void cleanup()
    {
        // Taken down in reverse: the map and its layers go while the server still exists, and the
        // service goes before the server it refers to.
        map.reset();
        service.reset();
        server.reset();
        RequestManager::IS_ONLINE = false;
        // The timeout is static; the short one set by the closed cache test would otherwise apply
        // to later tests.
        TileLayerFactory::setCacheReadyTimeout(0);
        f.tearDown();
    }

    void onlineDescriptorIsFetchedStoredAndMerged();
    void offlineDescriptorComesFromTheCache_data();
    void offlineDescriptorComesFromTheCache();
    void offlineWithoutCopyFailsOnce();
    void tilesOfTheServiceAreShownOnlineAndFromTheCacheOffline();
    void descriptorFailuresReportOnce_data();
    void descriptorFailuresReportOnce();
    void cacheThatNeverOpensFailsTheLayerInTime();
    void servicesAnswerLevelsNeedNoDescriptor();
    void googleLayer_data();
    void googleLayer();
    void otherTypes_data();
    void otherTypes();

private:
    // No levels and no tile address are given, just the address of the descriptor, which forces
    // the factory to obtain that document. HIDE_LAYER_STARTUP is put although it is false, because
    // its mere presence makes the layer start hidden.
    MapTypeOptions tmsOptions(const MapCacheManagerPtr& cache = nullptr) const
    {
        MapTypeOptions options;
        options.merge({{MapTypeOptions::MAPID, QStringLiteral("Plan")},
                       {MapTypeOptions::URLSERVICE, service->descriptorUrl().toString()},
                       {MapTypeOptions::HIDE_LAYER_STARTUP, false}});
        // Without a cache the option is left out altogether rather than put as a null pointer.
        if (cache)
            options.put(MapTypeOptions::MAP_CACHE_MANAGER, QVariant::fromValue(cache));
        return options;
    }
    int descriptorRequests() const
    {
        int n = 0;
        // Compares the path, so requests for tiles do not count as descriptor requests.
        for (const FakeRequest& r : server->requests())
            n += r.path == service->descriptorPath() ? 1 : 0;
        return n;
    }
    static bool waitReady(const MapCacheManagerPtr& cache)
    {
        // A cache opens in the background; qWaitFor keeps the event loop running until it is ready
        // or 5 seconds have passed.
        return QTest::qWaitFor([&] { return cache->isInit(); }, 5000);
    }
    // The stored copy of a document: one read, null when none is stored.
    static QString readDocument(const MapCacheManagerPtr& cache, const QString& key)
    {
        // The answer is shared with the handler because it may come after the wait has given up
        // and this function has returned; a reference to a local would then dangle. The optional
        // separates "no answer yet" from an answer that is a null string.
        auto answer = std::make_shared<std::optional<QString>>();
        cache->getFile(key, [answer](const QString&, const QString& content) { *answer = content; });
        // A read that times out gives null as well, so callers cannot tell it from a document that
        // is not stored.
        if (!QTest::qWaitFor([answer] { return answer->has_value(); }, 2000))
            return QString();
        return **answer;
    }
    // The stored copy, once a copy holding `text` is written.
    static QString storedDocument(const MapCacheManagerPtr& cache, const QString& key, const QString& text)
    {
        QString found;
        // Writes are queued, so a read right after putFile may still find nothing or the previous
        // copy. Reading again until `text` appears skips both; a null string means it did not
        // appear in time.
        const bool stored = QTest::qWaitFor(
            [&] {
                found = readDocument(cache, key);
                return found.contains(text);
            },
            5000);
        return stored ? found : QString();
    }
    // Nothing stored, even after a write tick.
    static bool nothingStored(const MapCacheManagerPtr& cache, const QString& key)
    {
        // Two write intervals give a wrongly queued document the time to be written, so a null
        // read afterwards means that none was queued.
        QTest::qWait(2 * QueuedPersistor::insertUpdateTimerInterval());
        return readDocument(cache, key).isNull();
    }

    // Builds the TMS layer of the tile service on a map in a scene, shows the
    // whole pyramid at 2 units per pixel (level 1, four tiles) and gives the
    // colours drawn at the centres of the top-left and bottom-right tiles.
    QList<QColor> shownCorners(const MapCacheManagerPtr& cache)
    {
        QGraphicsScene scene;
        scene.addItem(map.get());
        // The scene deletes the items it still holds when it is destroyed, but the map belongs to
        // the fixture. This guard is declared after the scene, so it is destroyed first and takes
        // the map out, on the early return too.
        struct Detach {
            QGraphicsScene& scene;
            QGraphicsItem* item;
            ~Detach() { scene.removeItem(item); }
        } detach{scene, map.get()};
        Outcomes outcomes(*map);
        auto factory = TileLayerFactory::createFactory();
        factory->createNewMapLayer(map.get(), MapType::TILECACHE_SERVER, tmsOptions(cache));
        // An error also counts as an outcome, hence the second check before first() is used. The
        // empty list returned does not equal the expected colours, so the caller's comparison
        // fails.
        if (!QTest::qWaitFor([&] { return outcomes.count() > 0; }, 5000) || outcomes.layers.isEmpty())
            return {};
        auto* layer = dynamic_cast<TileLayerBase*>(outcomes.layers.first());
        // The layer starts hidden because of HIDE_LAYER_STARTUP, so it has to be shown before
        // anything is drawn.
        layer->show();
        map->setExtent(MapExtent(service->side(), 0, service->side(), 0), false);
        QList<QColor> shown;
        const bool drawn = QTest::qWaitFor(
            [&] {
                // Tiles come in one by one, so each poll redraws the grid and takes a fresh
                // picture.
                layer->grid()->setDirty(true);
                layer->grid()->onRender();
                QImage image(512, 512, QImage::Format_ARGB32);
                // White marks what is not drawn yet: polling goes on until both samples have
                // another colour.
                image.fill(Qt::white);
                QPainter painter(&image);
                scene.render(&painter, QRectF(image.rect()), map->sceneBoundingRect());
                painter.end();
                // Four tiles of 256 pixels fill the 512 pixel view, so their centres lie at 128
                // and 384.
                shown = {image.pixelColor(128, 128), image.pixelColor(384, 384)};
                return shown.at(0) != QColor(Qt::white) && shown.at(1) != QColor(Qt::white);
            },
            5000);
        return drawn ? shown : QList<QColor>();
    }

    // Declared first and so destroyed last, after the map and the server.
    StorageFixture f;
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<FakeTileService> service;
    std::unique_ptr<MapContainer> map;
};

void TestTileLayerFactory::onlineDescriptorIsFetchedStoredAndMerged()
{
    auto cache = std::make_shared<SQLLiteMapCacheManager>(QStringLiteral("Plan"));
    QVERIFY(waitReady(cache));
    const QString key = TileLayerFactory::descriptorKey(service->descriptorUrl().toString());
    QCOMPARE(key, "XML_DESCRIPTOR_FILE_" + service->descriptorUrl().toString());
    // An older copy goes in first, to show that the online answer is fetched in spite of it and
    // replaces it.
    cache->putFile(key, QStringLiteral("<TileMap><Title>ancienne</Title></TileMap>"));

    Outcomes outcomes(*map);
    auto factory = TileLayerFactory::createFactory();
    // Nothing is returned yet: the descriptor has still to arrive, and the layer comes later with
    // INITIALIZED.
    QVERIFY(!factory->createNewMapLayer(map.get(), MapType::TILECACHE_SERVER, tmsOptions(cache)));
    QVERIFY(outcomes.settle());
    QCOMPARE(outcomes.errors, 0);
    QCOMPARE(outcomes.layers.size(), 1);
    IMapLayer* layer = outcomes.layers.first();
    QCOMPARE(factory->layer(), layer);
    QCOMPARE(layer->id(), QStringLiteral("Plan"));
    // Present, even false: the layer starts hidden.
    QVERIFY(!layer->isVisible());
    QVERIFY(map->layerManager()->getLayers().contains(layer));
    QVERIFY(map->isLinearProjection());
    // The resolutions come from the descriptor, as the options passed in hold none.
    QCOMPARE(*map->getConstraintResolutions().zoomResolutions, (QList<double>{4, 2, 1}));
    QCOMPARE(descriptorRequests(), 1);
    // The descriptor's own level count replaces the default.
    QCOMPARE(factory->mapTypeOptions().getValue(MapTypeOptions::ZOOMMAX).toInt(), 2);

    // The newer copy replaced the older one.
    const QString stored = storedDocument(cache, key, QStringLiteral("units-per-pixel"));
    // The old copy does not contain "units-per-pixel", so the wait above ends on the new one. Both
    // sides are parsed before they are compared, so differences in layout between stored and
    // served text do not matter.
    QCOMPARE(XmlAnswer::parseText(stored).toString(), XmlAnswer::parse(service->descriptor()).toString());
    QCOMPARE(StorageFixture::loggedCount(QStringLiteral("Ecriture du XML_DESCRIPTOR_FILE")), 1);
}

void TestTileLayerFactory::offlineDescriptorComesFromTheCache_data()
{
    QTest::addColumn<bool>("readyBefore");
    // The two rows cover both ways the factory can meet a cache: already open, or still opening,
    // in which case the read has to wait.
    QTest::newRow("cache ready before") << true;
    QTest::newRow("cache opening") << false;
}

void TestTileLayerFactory::offlineDescriptorComesFromTheCache()
{
    QFETCH(bool, readyBefore);
    const QString key = TileLayerFactory::descriptorKey(service->descriptorUrl().toString());
    {
        // This cache lives in its own block, so it is released before a second one is opened under
        // the same name. Waiting for the stored copy ensures that the write is done by then.
        auto first = std::make_shared<SQLLiteMapCacheManager>(QStringLiteral("Plan"));
        QVERIFY(waitReady(first));
        first->putFile(key, QString::fromUtf8(service->descriptor()));
        QVERIFY(!storedDocument(first, key, QStringLiteral("TileSet")).isNull());
    }
    RequestManager::IS_ONLINE = false;
    auto cache = std::make_shared<SQLLiteMapCacheManager>(QStringLiteral("Plan"));
    if (readyBefore)
        QVERIFY(waitReady(cache));
    else
        QVERIFY(!cache->isInit());

    Outcomes outcomes(*map);
    auto factory = TileLayerFactory::createFactory();
    factory->createNewMapLayer(map.get(), MapType::TILECACHE_SERVER, tmsOptions(cache));
    QVERIFY(outcomes.settle());
    QCOMPARE(outcomes.errors, 0);
    QCOMPARE(outcomes.layers.size(), 1);
    // The service is still able to answer here, so a count of 0 shows that the factory did not
    // ask.
    QCOMPARE(descriptorRequests(), 0);
    QCOMPARE(*map->getConstraintResolutions().zoomResolutions, (QList<double>{4, 2, 1}));
}

void TestTileLayerFactory::offlineWithoutCopyFailsOnce()
{
    RequestManager::IS_ONLINE = false;
    // The cache holds no descriptor and is not awaited, so the factory first waits for it to open
    // and then finds nothing.
    auto cache = std::make_shared<SQLLiteMapCacheManager>(QStringLiteral("Plan"));
    // Offline the service cannot be reached.
    server->failPath(service->descriptorPath(), FakeFault::status(503));
    Outcomes outcomes(*map);
    auto factory = TileLayerFactory::createFactory();
    factory->createNewMapLayer(map.get(), MapType::TILECACHE_SERVER, tmsOptions(cache));
    QVERIFY(outcomes.settle());
    QCOMPARE(outcomes.errors, 1);
    QCOMPARE(outcomes.layers.size(), 0);
    // Checks the log as well as the event: the cause and the general failure message are each
    // written once.
    QCOMPARE(StorageFixture::loggedCount(TileLayerFactory::LOCAL_PARSE_ERROR), 1);
    QCOMPARE(StorageFixture::loggedCount(QStringLiteral("Erreur lors de l'initialisation du layer")), 1);
}

void TestTileLayerFactory::tilesOfTheServiceAreShownOnlineAndFromTheCacheOffline()
{
    // Rows of the service count from the bottom: the top-left tile is row 1 of level 1.
    const QList<QColor> expected{FakeTileService::colourOf(1, 0, 1), FakeTileService::colourOf(1, 1, 0)};
    {
        auto cache = std::make_shared<SQLLiteMapCacheManager>(QStringLiteral("Plan"));
        QVERIFY(waitReady(cache));
        QCOMPARE(shownCorners(cache), expected);
        // Tiles are written in batches. The test asks for a flush on each poll and goes on once
        // both tiles are stored and no batch is running, so the reset below does not cut off a
        // write.
        QVERIFY(QTest::qWaitFor(
            [&] {
                cache->tileStore()->flush();
                return cache->hasTile("b:0:0") && cache->hasTile("b:1:1") && !cache->tileStore()->batchRunning();
            },
            5000));
    }

    // Offline after a restart: the descriptor and the tiles come from the cache alone.
    map = std::make_unique<MapContainer>(512, 512);
    // The first cache has left its block, and now the pooled connections go too, so the next cache
    // has to open the stored data anew, as after a restart.
    ConnectionPool::getInstance()->reset();
    RequestManager::IS_ONLINE = false;
    // Forgets the online requests, so that the final count covers the offline part alone.
    server->clearRequests();
    auto cache = std::make_shared<SQLLiteMapCacheManager>(QStringLiteral("Plan"));
    QCOMPARE(shownCorners(cache), expected);
    // The server still runs and would answer, so a tile or descriptor fetched in spite of the flag
    // would be counted here.
    QCOMPARE(server->requestCount(), 0);
}

void TestTileLayerFactory::descriptorFailuresReportOnce_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("logged");
    // A null `logged` means that no message is checked for the row; the last two rows name the
    // message expected.
    QTest::newRow("refused") << "403" << QString();
    QTest::newRow("transport error") << "closed" << QString();
    QTest::newRow("not XML") << "broken" << QString();
    QTest::newRow("no TileSet") << "empty" << QString();
    QTest::newRow("no service url") << "nourl" << TileLayerFactory::NO_SERVICE_URL;
    QTest::newRow("no tile url") << "notileurl" << TileLayerFactory::NO_TILE_URL;
}

void TestTileLayerFactory::descriptorFailuresReportOnce()
{
    QFETCH(QString, fault);
    QFETCH(QString, logged);
    auto cache = std::make_shared<SQLLiteMapCacheManager>(QStringLiteral("Plan"));
    QVERIFY(waitReady(cache));
    MapTypeOptions options = tmsOptions(cache);
    // Each branch breaks a different step: the answer's status, the connection, the parsing, the
    // search for a TileSet, the address of the service, and last a TileSet that has no address for
    // its tiles.
    if (fault == "403")
        server->failPath(service->descriptorPath(), FakeFault::status(403));
    else if (fault == "closed")
        options.put(MapTypeOptions::URLSERVICE, QStringLiteral("http://127.0.0.1:1/tms/plan.xml"));
    else if (fault == "broken")
        service->setDescriptorBody("<TileMap><TileSets><TileSet href=\"a/0\"");
    else if (fault == "empty")
        service->setDescriptorBody("<?xml version=\"1.0\"?><TileMap><BoundingBox/><TileSets/></TileMap>");
    else if (fault == "nourl")
        options.put(MapTypeOptions::URLSERVICE, QString(""));
    else
        service->setDescriptorBody("<TileMap><BoundingBox maxx=\"1\" maxy=\"1\"/><TileSets><TileSet/></TileSets>"
                                   "</TileMap>");
    Outcomes outcomes(*map);
    auto factory = TileLayerFactory::createFactory();
    factory->createNewMapLayer(map.get(), MapType::TILECACHE_SERVER, options);
    QVERIFY(outcomes.settle());
    QCOMPARE(outcomes.errors, 1);
    QCOMPARE(outcomes.layers.size(), 0);
    // After a failure the factory does not hold a half-built layer.
    QVERIFY(!factory->layer());
    if (!logged.isNull())
        QCOMPARE(StorageFixture::loggedCount(logged), 1);
    // A failed answer is not stored.
    if (fault == "broken" || fault == "403")
        QVERIFY(nothingStored(cache, TileLayerFactory::descriptorKey(service->descriptorUrl().toString())));
}

void TestTileLayerFactory::cacheThatNeverOpensFailsTheLayerInTime()
{
    // Must be set before the layer is requested, and is short enough for the failure to fall well
    // within settle()'s 5 seconds.
    TileLayerFactory::setCacheReadyTimeout(100);
    auto cache = std::make_shared<ClosedCache>();
    Outcomes outcomes(*map);
    auto factory = TileLayerFactory::createFactory();
    factory->createNewMapLayer(map.get(), MapType::TILECACHE_SERVER, tmsOptions(cache));
    // The failure is not reported during the call; it comes once the 100 ms have run out.
    QCOMPARE(outcomes.count(), 0);
    QVERIFY(outcomes.settle());
    QCOMPARE(outcomes.errors, 1);
    // The descriptor is neither read from the unopened cache nor requested from the service in its
    // place.
    QCOMPARE(cache->reads, 0);
    QCOMPARE(descriptorRequests(), 0);
    QCOMPARE(StorageFixture::loggedCount(TileLayerFactory::CACHE_NOT_READY), 1);
    // Opening late changes nothing.
    MapCacheManagerEvent late(MapCacheManagerEvent::ON_INIT_COMPLETE);
    // The event arrives after the layer has already failed. It must not restart the load, which
    // would show as a read or a second outcome.
    cache->dispatchEvent(late);
    QTest::qWait(50);
    QCOMPARE(cache->reads, 0);
    QCOMPARE(outcomes.count(), 1);
}

void TestTileLayerFactory::servicesAnswerLevelsNeedNoDescriptor()
{
    auto cache = std::make_shared<SQLLiteMapCacheManager>(QStringLiteral("Plan"));
    QVERIFY(waitReady(cache));
    MapTypeOptions options = tmsOptions(cache);
    // The levels and tile address are taken from the descriptor beforehand and merged into the
    // options, so the factory has nothing left to load.
    options.merge(*XmlParserTileCache::parseTileMap(XmlAnswer::parse(service->descriptor()).root()));
    Outcomes outcomes(*map);
    auto factory = TileLayerFactory::createFactory();
    // Here the layer comes back from the call itself, and INITIALIZED has already been sent when
    // it returns.
    IMapLayer* layer = factory->createMapLayer(map.get(), MapType::TILECACHE_SERVER, options);
    QVERIFY(layer);
    QCOMPARE(outcomes.layers, QList<IMapLayer*>{layer});
    // Leaves time for a request or a second report that should not come; the counts that follow
    // are meaningful only after this pause.
    QTest::qWait(300);
    QCOMPARE(outcomes.count(), 1);
    QCOMPARE(descriptorRequests(), 0);
    QVERIFY(nothingStored(cache, TileLayerFactory::descriptorKey(service->descriptorUrl().toString())));
}

void TestTileLayerFactory::googleLayer_data()
{
    QTest::addColumn<QVariant>("key");
    QTest::addColumn<bool>("built");
    QTest::newRow("with a key") << QVariant(QStringLiteral("AIzaTest")) << true;
    QTest::newRow("empty key") << QVariant(QString("")) << false;
    // An invalid QVariant means that the option is not put at all, which is a different case from
    // a key that is present but empty.
    QTest::newRow("no key") << QVariant() << false;
}

void TestTileLayerFactory::googleLayer()
{
    QFETCH(QVariant, key);
    QFETCH(bool, built);
    // The Google layer takes its starting level from the map's extent, so one in metres is set
    // before the layer is built.
    map->setExtent(MapExtent(5000000, 4000000, 600000, -400000), false);
    MapTypeOptions options;
    options.put(MapTypeOptions::MAPID, QStringLiteral("GoogleLayer"));
    if (key.isValid())
        options.put(MapTypeOptions::GOOGLE_API_KEY, key);
    Outcomes outcomes(*map);
    auto factory = TileLayerFactory::createFactory();
    factory->createNewMapLayer(map.get(), MapType::GOOGLE, options);
    QVERIFY(outcomes.settle());
    // settle() has waited past the first outcome, so a count of 1 rules out a failure reported
    // twice.
    QCOMPARE(outcomes.count(), 1);
    QCOMPARE(outcomes.errors, built ? 0 : 1);
    QCOMPARE(bool(factory->layer()), built);
    if (built) {
        QCOMPARE(factory->layer()->id(), QStringLiteral("GoogleLayer"));
        QVERIFY(map->isLinearProjection());
    }
}

void TestTileLayerFactory::otherTypes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("built");
    QTest::newRow("OpenStreetMap") << MapType::OPENSTREETMAP << true;
    QTest::newRow("Yahoo! Hybrid") << MapType::YAHOO_HYBRID << true;
    QTest::newRow("Yahoo! Mercator Aerial") << MapType::YAHOO_MERCATOR_AERIAL << true;
    QTest::newRow("Serveur WMS") << MapType::WMS_SERVER << true;
    // This type is known but gives no layer. It fails like an unknown one, and the message check
    // below is kept for the unknown name alone.
    QTest::newRow("Microsoft Road") << MapType::MS_ROAD << false;
    QTest::newRow("unknown") << QStringLiteral("Carte inconnue") << false;
}

void TestTileLayerFactory::otherTypes()
{
    QFETCH(QString, type);
    QFETCH(bool, built);
    MapTypeOptions options;
    // One set of options serves every row; URL and PROJECTION are there for the WMS row.
    // HIDE_LAYER_STARTUP is left out, so a built layer is expected to be visible.
    options.merge({{MapTypeOptions::MAPID, QStringLiteral("fond")},
                   {MapTypeOptions::OPACITY, 0.5},
                   {MapTypeOptions::URL, QStringLiteral("http://wms.test/wms")},
                   {MapTypeOptions::PROJECTION, QStringLiteral("EPSG:2154")}});
    Outcomes outcomes(*map);
    auto factory = TileLayerFactory::createFactory();
    factory->createNewMapLayer(map.get(), type, options);
    // Nothing to load first: the outcome comes at once.
    QCOMPARE(outcomes.count(), 1);
    QCOMPARE(outcomes.layers.size(), built ? 1 : 0);
    if (built) {
        // Opacity and id come from the options whatever the type, so both are checked on each
        // layer that is built.
        QCOMPARE(factory->layer()->opacity(), 0.5);
        QCOMPARE(factory->layer()->id(), QStringLiteral("fond"));
        QVERIFY(factory->layer()->isVisible());
    } else if (type == "Carte inconnue") {
        // The message ends with the type's name, so the log shows which one was asked for.
        QCOMPARE(StorageFixture::loggedCount(TileLayerFactory::UNKNOWN_TYPE + type), 1);
    }
    QCOMPARE(descriptorRequests(), 0);
}

QTEST_MAIN(TestTileLayerFactory)
#include "tst_TileLayerFactory.moc"

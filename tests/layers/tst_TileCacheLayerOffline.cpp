// A TMS layer over the fake server's tile service with the real local tile
// cache: tiles shown online are kept and shown again offline without any
// request; a corrupt or cut tile of the service is never shown nor kept.

#include "../fakeserver/FakeServer.h"
#include "../storage/StorageTestSupport.h"
#include "FakeTileService.h"
#include "TileTestSupport.h"
#include "layers/tiles/SQLLiteMapCacheManager.h"
#include "layers/tiles/Tile.h"
#include "layers/tiles/TileAsyncPersistor.h"
#include "layers/tiles/TileCacheLayer.h"
#include "layers/tiles/TileGrid.h"
#include "layers/providers/XmlParserTileCache.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "protocol/net/RequestManager.h"
#include "protocol/net/XmlAnswer.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QtTest>

#include <any>
#include <memory>

// Both cases drive the layer, its grid and the cache through Map, then judge by the drawn pixels
// and by the keys the cache holds.
class TileCacheLayerOfflineTest : public QObject {
    Q_OBJECT

    // The map with one TMS layer whose options come from the service's descriptor.
    struct Map {
        // The descriptor's XML is parsed into a QVariantMap, to which the map id and the cache are
        // added before the layer is built from it. any_cast throws if the parser returns another
        // type.
        Map(FakeTileService& service, const MapCacheManagerPtr& cache) : container(new MapContainer(320, 240))
        {
            scene.addItem(container);
            const XmlAnswer answer = XmlAnswer::parseText(QString::fromUtf8(service.descriptor()));
            XmlParserTileCache parser;
            const std::any parsed = parser.parseXML(answer.root());
            MapTypeOptions options(std::any_cast<QVariantMap>(parsed));
            options.put(MapTypeOptions::MAPID, service.name());
            options.put(MapTypeOptions::MAP_CACHE_MANAGER, QVariant::fromValue(cache));
            layer = new TileCacheLayer(container, 320, 240, options);
            container->addLayerAt(layer);
        }
        // Runs before the members are destroyed, so the container leaves the scene first and the
        // scene doesn't delete it a second time.
        ~Map() { delete container; }

        // The level-2 view around the pyramid's centre.
        void showCentre(FakeTileService& service)
        {
            // The extent is 320 by 240 pixels at level-2 resolution, so tiles are drawn at their
            // own size and the pyramid's centre falls on view pixel (160, 120).
            const double r = service.resolution(2);
            const double c = service.side() / 2;
            container->setExtent(MapExtent(c + 120 * r, c - 120 * r, c + 160 * r, c - 160 * r));
        }
        // A view without tiles doesn't count as settled, so a wait can't end before the first ones
        // are there.
        bool settled() const { return !layer->grid()->visibleTiles().isEmpty() && tilesSettled(*layer->grid()); }
        QImage picture()
        {
            layer->grid()->setDirty(true);
            layer->grid()->onRender();
            return renderView(scene, container->sceneBoundingRect());
        }

        QGraphicsScene scene;
        MapContainer* container;
        TileCacheLayer* layer = nullptr;
    };

    static std::shared_ptr<SQLLiteMapCacheManager> openCache()
    {
        auto cache = std::make_shared<SQLLiteMapCacheManager>(FakeTileService::DEFAULT_NAME);
        // The cache isn't ready as soon as it is built. After five seconds without isInit() the
        // result is null, which callers must check.
        if (!QTest::qWaitFor([&] { return cache->isInit(); }, 5000))
            return nullptr;
        return cache;
    }

    StorageFixture f;

private slots:
    void init()
    {
        f.setUp();
        // The interval, the loader cache and the online flag are static, so each case sets them up
        // afresh and cleanup() puts the interval and the flag back.
        TileGrid::setQueueInterval(5);
        TileGrid::clearLoaderCache();
        RequestManager::IS_ONLINE = true;
    }
    void cleanup()
    {
        TileGrid::setQueueInterval(0);
        RequestManager::IS_ONLINE = false;
        f.tearDown();
    }

    void tilesShownOnlineAreShownAgainOfflineWithoutARequest()
    {
        FakeServer server;
        server.setChequer(true);
        QVERIFY(server.listen());
        FakeTileService service(server, 4);
        {
            // The inner scope ends the first map and cache before the connection pool is reset
            // below.
            auto cache = openCache();
            QVERIFY(cache);
            Map map(service, cache);
            map.showCentre(service);
            QTRY_VERIFY(map.settled());
            QTRY_VERIFY(!cache->tileStore()->batchRunning() &&
                        cache->hasTile(map.layer->grid()->visibleTiles().first()->key));
            // The wait above proves one tile stored; flushing and waiting again lets the others be
            // written before the scope ends.
            cache->tileStore()->flush();
            QTRY_VERIFY(!cache->tileStore()->batchRunning());
        }
        ConnectionPool::getInstance()->reset();
        // With the loader cache cleared and the network off, the tiles have to come from the local
        // store.
        TileGrid::clearLoaderCache();
        RequestManager::IS_ONLINE = false;
        server.clearRequests();
        auto cache = openCache();
        QVERIFY(cache);
        Map map(service, cache);
        int loading = 0;
        map.layer->grid()->addEventListener(MapEvent::BEGIN_TILE_LOADING, [&](Event&) { ++loading; });
        map.showCentre(service);
        QTRY_VERIFY(map.settled());
        QCOMPARE(server.requestCount(), 0);
        QCOMPARE(loading, 0);
        // The view's centre is the corner of level-2 tiles 1 and 2; rows count from the bottom.
        const QImage shown = map.picture();
        // Pixel (150, 110) is up and left of the centre (160, 120), in grid column 1, row 1 from
        // the top. Level 2 has 4 rows, so that is row 3 - 1 = 2 from the bottom.
        QCOMPARE(shown.pixel(150, 110), FakeTileService::colourOf(2, 1, 2).rgb());
        QCOMPARE(shown.pixel(170, 130), FakeTileService::colourOf(2, 2, 1).rgb());
    }

    void corruptOrCutTileOfTheServiceIsNeitherShownNorKept_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::newRow("corrupt") << false;
        QTest::newRow("cut short") << true;
    }
    void corruptOrCutTileOfTheServiceIsNeitherShownNorKept()
    {
        QFETCH(bool, cut);
        FakeServer server;
        server.setChequer(true);
        QVERIFY(server.listen());
        FakeTileService service(server, 4);
        // Grid tile column 1, row 1 of level 2 is row 2 for the service.
        if (cut)
            service.cutTile(2, 1, 2);
        else
            service.corruptTile(2, 1, 2);
        auto cache = openCache();
        QVERIFY(cache);
        Map map(service, cache);
        map.showCentre(service);
        QTRY_VERIFY(map.settled());
        // Pending writes are finished first; otherwise the bad tile could be absent merely because
        // it had not been written yet.
        cache->tileStore()->flush();
        QTRY_VERIFY(!cache->tileStore()->batchRunning());
        Tile* bad = map.layer->grid()->wellTile(QStringLiteral("c:1:1"));
        // The bad tile still counts as shown, without a picture, so the grid can settle instead of
        // waiting for it.
        QVERIFY(bad && bad->isShowing() && !bad->hasPicture());
        QVERIFY(!cache->hasTile(QStringLiteral("c:1:1")));
        // A sound neighbour is kept, which shows that the cache was storing tiles and left out
        // just the bad one.
        QVERIFY(cache->hasTile(QStringLiteral("c:2:2")));
        QCOMPARE(map.picture().pixel(150, 110), QColor(Qt::white).rgb());
    }
};

QTEST_MAIN(TileCacheLayerOfflineTest)
#include "tst_TileCacheLayerOffline.moc"

// Tiles fetched and shown: the request queue, the picture cache, the local tile
// cache, failed, cut and corrupt tiles, and substitutes from other levels.

#include "../fakeserver/FakeServer.h"
#include "../fakeserver/FakeTileService.h"
#include "TileTestSupport.h"
#include "layers/tiles/Tile.h"
#include "layers/tiles/TileGrid.h"
#include "layers/tiles/TileLoader.h"
#include "mapcore/view/MapEvent.h"
#include "protocol/events/EventBroker.h"
#include "protocol/net/LoaderNetwork.h"
#include "protocol/net/ProgressEvent.h"
#include "protocol/net/RequestManager.h"
#include "protocol/events/SyncManagerEvent.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QtTest>

#include <memory>

// One FakeServer serves all test functions, while each loading test builds its own Fixture. Such a
// test sets a view, lets QTRY spin the event loop until the tiles have settled, and then reads the
// rendered scene, the grid's own tile maps or the server's request list. Tile keys begin with a
// letter for the level, 'a' being level 0, followed by column and row: "d:2:1" is column 2, row 1
// of level 3.
class TileLoadingTest : public QObject {
    Q_OBJECT

    // A grid on a scene over the fake server's tiles, every tile of levels 0 to
    // 8 served as a picture of its own colour.
    struct Fixture {
        // The provider is created in the initialiser list because the grid takes a raw pointer to
        // it. All three listeners append to one list, so a test can check the order of the loading
        // events as well as their number. They capture this, so a Fixture has to stay where it was
        // built.
        Fixture(FakeServer& server, double width = 320, double height = 240) : provider(new PlaneProvider)
        {
            provider->baseUrl = server.url(QStringLiteral("/tiles")).toString();
            grid = new TileGrid(width, height, true, provider.get());
            scene.addItem(grid);
            grid->addEventListener(MapEvent::BEGIN_TILE_LOADING, [this](Event&) { events << "begin"; });
            grid->addEventListener(MapEvent::ALL_TILES_LOADED, [this](Event&) { events << "all"; });
            grid->addEventListener(ProgressEvent::PROGRESS, [this](Event& e) {
                // The cast relies on this listener being registered for ProgressEvent::PROGRESS
                // alone.
                auto& p = static_cast<ProgressEvent&>(e);
                events << QStringLiteral("progress %1/%2").arg(p.bytesLoaded()).arg(p.bytesTotal());
            });
        }
        // Members are destroyed after this body, so the grid goes while its provider, its scene
        // and the events list still exist. Deleting a graphics item also takes it out of its
        // scene, which therefore does not delete it a second time.
        ~Fixture() { delete grid; }

        // Coordinate takes the row first, whereas path() and tileColour() take zoom, column, row.
        // Whole numbers put a tile corner at the centre of the view and halves put the middle of a
        // tile there, so view(0.5, 0.5, 3) centres tile (0,0). Pictures arrive later, hence the
        // wait for settled() in the tests.
        void view(double row, double column, double zoom)
        {
            grid->resetTiles(Coordinate(row, column, zoom));
            grid->onRender();
        }
        bool settled() const { return tilesSettled(*grid); }
        // The area drawn is exactly the map, so the pixel positions in the tests count from the
        // map's top left corner.
        QImage picture() { return renderView(scene, QRectF(0, 0, grid->mapWidth(), grid->mapHeight())); }

        // Declared before the scene and so destroyed after it.
        std::unique_ptr<PlaneProvider> provider;
        QGraphicsScene scene;
        TileGrid* grid = nullptr;
        QStringList events;
    };

    static QString path(int zoom, int column, int row)
    {
        // The column comes before the row in the address, the reverse of the order in Coordinate.
        return QStringLiteral("/tiles/%1/%2/%3.png").arg(zoom).arg(column).arg(row);
    }

    void serveTiles(int zoom, int columns, int rows)
    {
        for (int c = 0; c < columns; ++c)
            for (int r = 0; r < rows; ++r)
                server.setFile(path(zoom, c, r), pngTile(tileColour(zoom, c, r)), "image/png");
    }

    static int requestsFor(const FakeServer& s, const QString& p)
    {
        // Repeated requests for the same path all count, which is how the tests tell a tile asked
        // for once from one asked for again.
        int n = 0;
        for (const FakeRequest& request : s.requests())
            n += request.path == p ? 1 : 0;
        return n;
    }

    FakeServer server;

private slots:
    void initTestCase()
    {
        QVERIFY(server.listen());
        // Levels 3 and 4 are served in full, with 2^3 = 8 and 2^4 = 16 tiles a side. No other
        // level is set up here: the test of the cut answer adds its own file for level 5, and the
        // one that zooms out relies on level 2 being absent.
        serveTiles(3, 8, 8);
        serveTiles(4, 16, 16);
        TileGrid::setQueueInterval(5);
    }
    void init()
    {
        // Qt Test calls init() before every data row as well as before every plain test, so
        // settings changed by one row, such as a queue interval of a day, do not reach the next.
        TileGrid::setQueueInterval(5);
        // The picture cache is static and outlives a grid. A picture left by an earlier test would
        // fill a tile without a request and upset the request counts.
        TileGrid::clearLoaderCache();
        TileGrid::maxLoaderCacheSize = TileGrid::DEFAULT_MAX_LOADER_CACHE_SIZE;
        RequestManager::IS_ONLINE = true;
        // Only the request log and the faults are cleared; files added with setFile() stay on the
        // server for the tests that follow.
        server.clearRequests();
        server.clearFaults();
    }
    void cleanupTestCase()
    {
        TileGrid::setQueueInterval(0);
        RequestManager::IS_ONLINE = false;
    }

    void loggedTileAddressesHideTheAccessKey_data()
    {
        // Two behaviours are covered. A key in the plain query is masked and moved to the end of
        // the address, while a key inside an encoded value is masked where it stands, so the rest
        // of that value keeps its order.
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("logged");
        QTest::newRow("key") << "http://h/wms?SERVICE=WMS&gppkey=SECRET_1&BBOX=1,2,3,4"
                             << "http://h/wms?SERVICE=WMS&BBOX=1,2,3,4&gppkey=***";
        QTest::newRow("no key") << "http://h/t/3/1/2.png" << "http://h/t/3/1/2.png";
        QTest::newRow("first parameter") << "http://h/wms?gppkey=SECRET_1" << "http://h/wms?gppkey=***";
        QTest::newRow("service with a query")
            << "http://h/wms?layer=x&gppkey=SECRET_1&BBOX=1,2,3,4" << "http://h/wms?layer=x&BBOX=1,2,3,4&gppkey=***";
        // The tile query travels encoded as the value of the service's last parameter.
        QTest::newRow("encoded after the service's query")
            << "http://h/wms?layer=x?SERVICE%3DWMS%26gppkey%3DSECRET_1%26BBOX%3D1%2C2%2C3%2C4"
            << "http://h/wms?layer=x?SERVICE%3DWMS%26gppkey%3D***%26BBOX%3D1%2C2%2C3%2C4";
        QTest::newRow("encoded last")
            << "http://h/wms?layer=x?BBOX%3D1%2C2%2C3%2C4%26gppkey%3DSECRET_1"
            << "http://h/wms?layer=x?BBOX%3D1%2C2%2C3%2C4%26gppkey%3D***";
        // Here the whole service address is the value of one parameter: %3F, %26 and %3D stand for
        // ?, & and =. The outer parameter t after it must survive, so masking has to stop at the
        // unencoded &.
        QTest::newRow("inside an outer address")
            << "http://p/get?url=http%3A%2F%2Fh%2Fwms%3Flayer%3Dx%26gppkey%3DSECRET_1&t=2"
            << "http://p/get?url=http%3A%2F%2Fh%2Fwms%3Flayer%3Dx%26gppkey%3D***&t=2";
        QTest::newRow("first inside an outer address")
            << "http://p/get?url=http%3A%2F%2Fh%2Fwms%3Fgppkey%3DSECRET_1" << "http://p/get?url=http%3A%2F%2Fh%2Fwms%3Fgppkey%3D***";
        // With a second round of encoding = becomes %253D and & becomes %2526, so both the start
        // and the end of the key have to be recognised in that form too.
        QTest::newRow("encoded twice")
            << "http://p/get?url=http%3A%2F%2Fh%2Fwms%3Flayer%3Dx%3FSERVICE%253DWMS%2526gppkey%253DSECRET_1%2526W%253D2"
            << "http://p/get?url=http%3A%2F%2Fh%2Fwms%3Flayer%3Dx%3FSERVICE%253DWMS%2526gppkey%253D***%2526W%253D2";
        QTest::newRow("name in capitals") << "http://h/wms?layer=x?GPPKEY%3DSECRET_1" << "http://h/wms?layer=x?GPPKEY%3D***";
        QTest::newRow("several keys") << "http://p/get?a=http%3A%2F%2Fh%3Fgppkey%3DSECRET_1&b=http%3A%2F%2Fh%3Fgppkey%3DSECRET_2"
                                      << "http://p/get?a=http%3A%2F%2Fh%3Fgppkey%3D***&b=http%3A%2F%2Fh%3Fgppkey%3D***";
        // The name must match as a whole parameter name. A longer name that merely ends in the
        // same letters keeps its value, and the address comes back unchanged.
        QTest::newRow("other name ending alike") << "http://h/wms?layer=x?mygppkey%3Dvisible%26a%3D1"
                                                 << "http://h/wms?layer=x?mygppkey%3Dvisible%26a%3D1";
    }
    void loggedTileAddressesHideTheAccessKey()
    {
        QFETCH(QString, url);
        QFETCH(QString, logged);
        QCOMPARE(TileLoader::loggableUrl(url), logged);
        // Checked apart from the exact text, so that a wrong expected value in a row could not let
        // a key through unnoticed.
        QVERIFY(!TileLoader::loggableUrl(url).contains(QStringLiteral("SECRET")));
    }

    void tilesFromTheServerAreShownInTheirPlaces()
    {
        Fixture f(server);
        // On a map of 320 by 240 the point (2,2) falls on pixel (160,120). Each tile is 256 pixels
        // wide, so four tiles fill the view, and the sample points lie one in each quarter:
        // (100,60) is left of and above the centre, hence column 1, row 1.
        f.view(2, 2, 3);
        QTRY_VERIFY(f.settled());
        f.grid->onRender();
        const QImage shown = f.picture();
        // The view centre is the corner of tiles (1,1), (2,1), (1,2) and (2,2) of level 3.
        QCOMPARE(shown.pixel(100, 60), tileColour(3, 1, 1).rgb());
        QCOMPARE(shown.pixel(220, 60), tileColour(3, 2, 1).rgb());
        QCOMPARE(shown.pixel(100, 180), tileColour(3, 1, 2).rgb());
        QCOMPARE(shown.pixel(220, 180), tileColour(3, 2, 2).rgb());
        QCOMPARE(f.grid->tileCache().size(), 4);
    }

    void queueOpensFourRequestsNearestTheCentreFirst()
    {
        // An interval of a day keeps the queue from running by itself, so the test decides with
        // processQueue() when each step happens.
        TileGrid::setQueueInterval(24 * 3600 * 1000);
        // One pixel short of 5 by 2 tiles, which gives the 10 visible tiles checked below. An
        // exact multiple brings in a further column and row, as the 512 by 512 maps of other tests
        // show with 9 tiles instead of 4.
        Fixture f(server, 1279, 511);
        // A scale of 8 = 2^3 puts the grid at level 3.
        f.grid->setMatrix(QTransform::fromScale(8, 8));
        f.grid->onRender();
        QCOMPARE(f.grid->visibleTiles().size(), 10);
        f.grid->processQueue();
        QCOMPARE(f.grid->openRequestCount(), 4);
        QCOMPARE(f.events, QStringList{"begin"});
        QVERIFY(server.waitForRequests(4));
        // Columns 0 to 4, rows 0 and 1: column 2 is the nearest to the centre.
        QCOMPARE(requestsFor(server, path(3, 2, 0)) + requestsFor(server, path(3, 2, 1)), 2);
        QTRY_COMPARE(f.grid->openRequestCount(), 0);
        // Ten tiles with at most four requests open need at least three rounds, the first of which
        // has already run. The bound of ten only ends the loop if the final event never comes; the
        // checks after it then fail.
        for (int tick = 0; tick < 10 && !f.events.contains("all"); ++tick) {
            f.grid->processQueue();
            QTRY_COMPARE(f.grid->openRequestCount(), 0);
        }
        QCOMPARE(f.events.first(), QStringLiteral("begin"));
        QCOMPARE(f.events.count("all"), 1);
        QCOMPARE(f.events.last(), QStringLiteral("all"));
        // The last progress report comes before the closing event, so a listener has seen the
        // final count by the time loading is declared over.
        QVERIFY(f.events.at(f.events.size() - 2).startsWith("progress"));
        QCOMPARE(server.requestCount(), 10);
    }

    void failedTileShowsBlankAndIsAskedAgainWhenItComesBack()
    {
        Fixture f(server);
        // A server that fails for a while, not one that lacks the tile.
        server.failPath(path(3, 0, 0), FakeFault::status(503));
        f.view(0.5, 0.5, 3);
        QTRY_VERIFY(f.settled());
        // A failed tile still takes its place in the grid and counts as showing, but without a
        // picture. It is kept out of the tile cache, so the failure is not remembered as a loaded
        // tile.
        Tile* tile = f.grid->wellTile(QStringLiteral("d:0:0"));
        QVERIFY(tile && tile->isShowing() && !tile->hasPicture());
        QVERIFY(!f.grid->tileCache().containsKey(QStringLiteral("d:0:0")));
        const int asked = server.requestCount();
        // Twenty tiles of 256 pixels are 5120 pixels, far beyond the 320 of the map, so the failed
        // tile leaves the view completely before it returns.
        f.grid->setTx(f.grid->tx() - 256 * 20);
        f.grid->onRender();
        f.grid->setTx(f.grid->tx() + 256 * 20);
        f.grid->onRender();
        QTRY_VERIFY(f.settled());
        QVERIFY(server.requestCount() > asked);
    }

    // Away and back again, as a user pans over the same ground.
    static void panAwayAndBack(Fixture& f)
    {
        // Both renders run without a return to the event loop here, so callers wait for settled()
        // afterwards.
        f.grid->setTx(f.grid->tx() - 256 * 20);
        f.grid->onRender();
        f.grid->setTx(f.grid->tx() + 256 * 20);
        f.grid->onRender();
    }

    void onlyANotThereAnswerKeepsATileFromBeingAskedAgain_data()
    {
        // The answers 404 and 410 say that the tile does not exist, so asking again is pointless.
        // The other rows may pass with time, and the tile must be tried again when it comes back
        // into view.
        QTest::addColumn<FakeFault>("fault");
        QTest::addColumn<bool>("askedAgain");
        QTest::newRow("not found") << FakeFault::status(404) << false;
        QTest::newRow("gone") << FakeFault::status(410) << false;
        QTest::newRow("server error") << FakeFault::status(500) << true;
        QTest::newRow("unavailable") << FakeFault::status(503) << true;
        QTest::newRow("connection closed") << FakeFault::closeAfterBody() << true;
        QTest::newRow("timeout") << FakeFault::delay(3000) << true;
    }
    void onlyANotThereAnswerKeepsATileFromBeingAskedAgain()
    {
        QFETCH(FakeFault, fault);
        QFETCH(bool, askedAgain);
        // Well below the delay of 3000 in the timeout row, so that request is given up before its
        // answer comes.
        LoaderNetwork::setTransferTimeout(200);
        Fixture f(server);
        server.failPath(path(3, 0, 0), fault);
        f.view(0.5, 0.5, 3);
        QTRY_VERIFY(f.settled());
        const int first = requestsFor(server, path(3, 0, 0));
        // At least one, not exactly one, since this number only serves as the base for the rows
        // that ask again. For the 404 and 410 rows the last check demands exactly one request over
        // the first view and all three pans.
        QVERIFY(first >= 1);
        Tile* tile = f.grid->wellTile(QStringLiteral("d:0:0"));
        QVERIFY(tile && tile->isShowing() && !tile->hasPicture());
        for (int pan = 0; pan < 3; ++pan) {
            panAwayAndBack(f);
            // The limit is 10 seconds instead of the 5 that QTRY_VERIFY allows by default.
            QTRY_VERIFY_WITH_TIMEOUT(f.settled(), 10000);
        }
        tile = f.grid->wellTile(QStringLiteral("d:0:0"));
        QVERIFY(tile && tile->isShowing() && !tile->hasPicture());
        if (askedAgain)
            QVERIFY(requestsFor(server, path(3, 0, 0)) > first);
        else
            QCOMPARE(requestsFor(server, path(3, 0, 0)), 1);
        // init() does not touch this timeout, so the test puts it back itself.
        LoaderNetwork::setTransferTimeout(0);
    }

    // Column -1 lies outside the service's pyramid: it answers "not found".
    void missingTileIsAskedAgainOnlyAfterALevelOrNetworkChange()
    {
        const FakeTileService service(server, 4, QStringLiteral("pyramid"));
        Fixture f(server);
        // Dropping the last three parts of a tile path, level, column and row, leaves the root of
        // the pyramid, to which the provider adds them again.
        f.provider->baseUrl = server.url(service.tilePath(0, 0, 0)).toString().section(u'/', 0, -4);
        const QString missing = service.tilePath(3, -1, 0);
        // With tile (0,0) centred on a map 320 wide, it covers x from 32 to 288. The strip to its
        // left belongs to column -1, so the missing tile is in view and gets asked for.
        f.view(0.5, 0.5, 3);
        QTRY_VERIFY(f.settled());
        QCOMPARE(requestsFor(server, missing), 1);
        panAwayAndBack(f);
        QTRY_VERIFY(f.settled());
        QCOMPARE(requestsFor(server, missing), 1);
        QVERIFY(f.grid->wellTile(QStringLiteral("d:-1:0")));

        // A network change makes the grid forget what it learned about missing tiles. The count
        // goes from 1 to 2 at the next pan and then stays there, because the new "not found" is
        // remembered in turn.
        SyncManagerEvent online(SyncManagerEvent::ON_NETWORK_CHANGE, true);
        EventBroker::broadcast(online);
        panAwayAndBack(f);
        QTRY_VERIFY(f.settled());
        QCOMPARE(requestsFor(server, missing), 2);
        panAwayAndBack(f);
        QTRY_VERIFY(f.settled());
        QCOMPARE(requestsFor(server, missing), 2);

        // Going to level 4 and back also forgets the missing tile, which brings the third request.
        f.view(1, 1, 4);
        QTRY_VERIFY(f.settled());
        f.view(0.5, 0.5, 3);
        QTRY_VERIFY(f.settled());
        QCOMPARE(requestsFor(server, missing), 3);
        // A tile that is there is shown as ever beside it.
        QVERIFY(f.grid->wellTile(QStringLiteral("d:0:0"))->hasPicture());
        // The neighbour was fetched once through all the pans and level changes; its later
        // showings needed no request.
        QCOMPARE(requestsFor(server, service.tilePath(3, 0, 0)), 1);
    }

    void cutTileAnswerIsNeitherShownNorStored()
    {
        auto cache = std::make_shared<MemoryTileCache>();
        // A map of 100 by 100 centred on a tile shows pixels 78 to 178 of it, so there is a single
        // request and failNext() is sure to hit the tile under test.
        Fixture f(server, 100, 100);
        f.provider->cache = cache;
        // The picture ends well before the cut, so only the announced length tells.
        server.setFile(path(5, 0, 0), pngTile(Qt::red) + QByteArray(64 * 1024, '\0'), "image/png");
        server.failNext(FakeFault::truncated());
        f.view(0.5, 0.5, 5);
        QTRY_VERIFY(f.settled());
        // A cut answer is not tried again on the spot. The checks below then cover each place
        // where it could linger: the tile, the local cache, the picture cache and the grid's tile
        // cache.
        QCOMPARE(requestsFor(server, path(5, 0, 0)), 1);
        Tile* tile = f.grid->wellTile(QStringLiteral("f:0:0"));
        QVERIFY(tile);
        QVERIFY(!tile->hasPicture());
        QVERIFY(cache->tiles.isEmpty());
        QVERIFY(!TileGrid::loaderCacheContains(f.provider->baseUrl + "/5/0/0.png"));
        QVERIFY(!f.grid->tileCache().containsKey(QStringLiteral("f:0:0")));
    }

    void downloadedTilesGoToTheLocalCache()
    {
        auto cache = std::make_shared<MemoryTileCache>();
        Fixture f(server);
        f.provider->cache = cache;
        f.view(2, 2, 3);
        QTRY_VERIFY(f.settled());
        QCOMPARE(cache->tiles.size(), 4);
        // The local cache gets the bytes as the server sent them, not a picture encoded anew.
        QCOMPARE(cache->tiles.value(QStringLiteral("d_1_1")), pngTile(tileColour(3, 1, 1)));
    }

    void cachedTilesAreShownOfflineWithoutRequestsOrLoadingEvents()
    {
        // Set before the grid exists, so its first render already finds the application offline.
        RequestManager::IS_ONLINE = false;
        auto cache = std::make_shared<MemoryTileCache>();
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                cache->tiles.insert(QStringLiteral("d_%1_%2").arg(c).arg(r), pngTile(tileColour(3, c, r)));
        Fixture f(server);
        f.provider->cache = cache;
        f.view(2, 2, 3);
        QTRY_VERIFY(f.settled());
        f.grid->onRender();
        // Tiles read from the local cache never enter a loading run, so neither the server nor a
        // listener for the loading events notices them.
        QCOMPARE(server.requestCount(), 0);
        QVERIFY(f.events.isEmpty());
        QCOMPARE(f.picture().pixel(100, 60), tileColour(3, 1, 1).rgb());
        QCOMPARE(f.picture().pixel(220, 180), tileColour(3, 2, 2).rgb());
    }

    void corruptCachedTileIsDroppedAndFetchedAgainOnline_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("online, not an image") << true << QByteArray("<html>not a tile</html>");
        // The first 100 bytes still begin with a proper PNG signature, so looking at the header
        // alone would accept them; the picture has to be decoded to find the damage.
        QTest::newRow("online, cut picture") << true << pngTile(Qt::red).left(100);
        QTest::newRow("offline, not an image") << false << QByteArray("<html>not a tile</html>");
    }
    void corruptCachedTileIsDroppedAndFetchedAgainOnline()
    {
        QFETCH(bool, online);
        QFETCH(QByteArray, stored);
        RequestManager::IS_ONLINE = online;
        auto cache = std::make_shared<MemoryTileCache>();
        cache->tiles.insert(QStringLiteral("d_0_0"), stored);
        Fixture f(server, 100, 100);
        f.provider->cache = cache;
        f.view(0.5, 0.5, 3);
        QTRY_VERIFY(f.settled());
        // The drop is recorded under the tile's key with colons, whereas the stored bytes are
        // filed under the form with underscores.
        QCOMPARE(cache->dropped, QStringList{"d:0:0"});
        Tile* tile = f.grid->wellTile(QStringLiteral("d:0:0"));
        QVERIFY(tile && tile->isShowing());
        QCOMPARE(tile->hasPicture(), online);
        QCOMPARE(requestsFor(server, path(3, 0, 0)), online ? 1 : 0);
        // Fetched again, the good bytes replace the bad ones.
        QCOMPARE(cache->tiles.value(QStringLiteral("d_0_0")), online ? pngTile(tileColour(3, 0, 0)) : QByteArray());
        if (online)
            QCOMPARE(f.picture().pixel(50, 50), tileColour(3, 0, 0).rgb());
    }

    void pictureCacheDropsTheOldestFirst()
    {
        // Nine tiles load at level 3 on this map, so six pictures must give way. init() sets the
        // limit back to its default.
        TileGrid::maxLoaderCacheSize = 3;
        QStringList loaded;
        Fixture f(server, 512, 512);
        f.grid->setMatrix(QTransform::fromScale(8, 8));
        f.grid->onRender();
        QTRY_VERIFY(f.settled());
        // The base address already ends in /tiles, so that part is cut from the request path
        // before the two are joined into the address used as cache key.
        for (const FakeRequest& request : server.requests())
            loaded << f.provider->baseUrl + request.path.mid(QStringLiteral("/tiles").size());
        QCOMPARE(loaded.size(), 9);
        QCOMPARE(TileGrid::cachedUrls().size(), 3);
        QVERIFY(!TileGrid::loaderCacheContains(loaded.first()));
    }

    void tilesShownAgainComeFromThePictureCacheWithoutRequests()
    {
        Fixture f(server, 512, 512);
        f.grid->setMatrix(QTransform::fromScale(8, 8));
        f.grid->onRender();
        QTRY_VERIFY(f.settled());
        QCOMPARE(server.requestCount(), 9);
        // This empties the grid but not the static picture cache, so the second showing fills all
        // nine tiles while the server's count stays at 9.
        f.grid->clearEverything();
        f.grid->onRender();
        QTRY_VERIFY(f.settled());
        QCOMPARE(server.requestCount(), 9);
        QCOMPARE(f.grid->tileCache().size(), 9);
    }

    void loadedTilesBeyondTheKeptCountGoBackToThePool()
    {
        Fixture f(server, 256, 256);
        // Exactly the number in view, since 256 by 256 at level 3 shows columns and rows 0 and 1.
        // After the pan there is no room left for tiles outside the view.
        f.grid->maxTilesToKeep = 4;
        f.grid->setMatrix(QTransform::fromScale(8, 8));
        f.grid->onRender();
        QTRY_VERIFY(f.settled());
        // The grid is marked dirty so that it renders once more after the tiles have loaded; the
        // kept count is checked after that pass.
        f.grid->setDirty(true);
        f.grid->onRender();
        QCOMPARE(f.grid->tileCache().size(), 4);
        // Two tiles to the side: columns 2 and 3 replace columns 0 and 1, so "d:2:0" is held and
        // "d:0:0" is gone.
        f.grid->setTx(f.grid->tx() - 512);
        f.grid->onRender();
        QTRY_VERIFY(f.settled());
        f.grid->setDirty(true);
        f.grid->onRender();
        QCOMPARE(f.grid->tileCache().size(), 4);
        QVERIFY(!f.grid->tileCache().containsKey(QStringLiteral("d:0:0")));
        QVERIFY(f.grid->tileCache().containsKey(QStringLiteral("d:2:0")));
    }

    void clearingWithOpenRequestsEndsTheLoadingRun()
    {
        TileGrid::setQueueInterval(24 * 3600 * 1000);
        Fixture f(server, 100, 100);
        server.failNext(FakeFault::delay(200));
        f.view(0.5, 0.5, 3);
        f.grid->processQueue();
        QCOMPARE(f.grid->openRequestCount(), 1);
        f.grid->clearEverything();
        // The stopped request counts as gone; the tile, still in view, is asked for again.
        f.grid->processQueue();
        // There is one "begin" only, so clearing did not open a second run. The progress reads 0
        // of 1 because the stopped request brought nothing and its tile is still wanted.
        QCOMPARE(f.events, (QStringList{"begin", "progress 0/1"}));
        QCOMPARE(f.grid->openRequestCount(), 1);
        QTRY_COMPARE(f.grid->openRequestCount(), 0);
        f.grid->processQueue();
        QCOMPARE(f.events.last(), QStringLiteral("all"));
        QVERIFY(f.settled());
    }

    void noTileOfAnotherLevelWithTheDefaultOptions()
    {
        Fixture f(server, 256, 256);
        f.view(1, 1, 3);
        QTRY_VERIFY(f.settled());
        // The delay keeps level 4 from being ready while the loop looks at the tiles, with the
        // loaded level 3 pictures at hand as possible substitutes.
        server.failNext(FakeFault::delay(300), 16);
        f.grid->setZoomLevel(4);
        f.grid->onRender();
        for (Tile* tile : f.grid->wellTiles())
            QCOMPARE(tile->zoom, 4);
    }

    void zoomingInShowsTheLoadedParentUntilTheTileIsReady()
    {
        Fixture f(server, 256, 256);
        // One level up is enough here, because the grid goes from level 3 to level 4.
        f.grid->maxParentSearch = 1;
        f.view(1, 1, 3);
        QTRY_VERIFY(f.settled());
        f.grid->onRender();
        server.failNext(FakeFault::delay(300), 16);
        f.grid->setZoomLevel(4);
        f.grid->onRender();
        // The centre (1,1) of level 3 becomes (2,2) at level 4, so the top left of the view lies
        // in tile (1,1) there. Halving its column and row and rounding down gives (0,0), the
        // loaded parent.
        Tile* parent = f.grid->wellTile(QStringLiteral("d:0:0"));
        QVERIFY(parent && parent->isShowing() && f.grid->visibleTiles().contains(parent));
        // The level's own tiles lie above their substitute.
        Tile* child = f.grid->wellTile(QStringLiteral("e:1:1"));
        QVERIFY(child && child->zValue() > parent->zValue());
        QCOMPARE(f.picture().pixel(10, 10), tileColour(3, 0, 0).rgb());
        QTRY_VERIFY(f.settled());
        f.grid->onRender();
        QCOMPARE(f.picture().pixel(10, 10), tileColour(4, 1, 1).rgb());
    }

    void zoomingOutShowsTheLoadedChildrenUntilTheTileIsReady()
    {
        Fixture f(server, 256, 256);
        f.grid->maxChildSearch = 1;
        // Level 3 first; level 2 is not served, so its tile never gets ready.
        f.view(1, 1, 3);
        QTRY_VERIFY(f.settled());
        f.grid->onRender();
        server.failNext(FakeFault::delay(300), 16);
        // Tile (0,0) of level 2 now fills the view exactly. Its four children are drawn at half
        // size, 128 pixels each, so pixel (10,10) falls in the first and (200,200) in the last.
        f.view(0.5, 0.5, 2);
        QStringList children;
        for (Tile* tile : f.grid->visibleTiles())
            if (tile->zoom == 3)
                children << tile->key;
        // Sorted because the order of the visible tiles is not what is tested.
        children.sort();
        QCOMPARE(children, (QStringList{"d:0:0", "d:0:1", "d:1:0", "d:1:1"}));
        QCOMPARE(f.picture().pixel(10, 10), tileColour(3, 0, 0).rgb());
        QCOMPARE(f.picture().pixel(200, 200), tileColour(3, 1, 1).rgb());
    }

    void substituteHelpersName_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("other");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("parent one up") << 5 << 7 << 3 << 2 << QStringList{"c:2:3"};
        // Two levels up means dividing by 4 and rounding down: -3 / 4 gives -1, where plain
        // integer division would give 0 and name a tile on the wrong side of the origin.
        QTest::newRow("parent of a negative column") << -3 << 2 << 3 << 1 << QStringList{"b:-1:0"};
        // One level down doubles both numbers: column 1 gives 2 and 3, row 2 gives 4 and 5. All
        // rows of one column come before the next column.
        QTest::newRow("children column by column") << 1 << 2 << 3 << 4
                                                   << QStringList{"e:2:4", "e:2:5", "e:3:4", "e:3:5"};
    }
    void substituteHelpersName()
    {
        QFETCH(int, column);
        QFETCH(int, row);
        QFETCH(int, zoom);
        QFETCH(int, other);
        QFETCH(QStringList, keys);
        // A lower level number is coarser and has one parent; otherwise the row lists the
        // children.
        if (other < zoom)
            QCOMPARE(QStringList{TileGrid::parentKey(column, row, zoom, other)}, keys);
        else
            QCOMPARE(TileGrid::childKeys(column, row, zoom, other), keys);
    }
};

QTEST_MAIN(TileLoadingTest)
#include "tst_TileLoading.moc"

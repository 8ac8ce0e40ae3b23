// Tile layers on the map widget: extents to grid positions, drags, zooms, the
// TMS layer over the fake server's tiles, and the Google layer's creation.

#include "../fakeserver/FakeServer.h"
#include "../mapcore/LogCapture.h"
#include "TileTestSupport.h"
#include "layers/tiles/GoogleMapLayer.h"
#include "layers/tiles/Tile.h"
#include "layers/tiles/TileCacheLayer.h"
#include "layers/tiles/TileGrid.h"
#include "layers/tiles/TileLayer.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "protocol/net/RequestManager.h"

#include <QDir>
#include <QGraphicsScene>
#include <QPainter>
#include <QtTest>

#include <cmath>

namespace {
// A pyramid over a square of 2048 units from (0, 0): level 0 at 8 units per
// pixel, each next level twice as fine; tiles under `url`.
MapTypeOptions tmsOptions(const QString& url, int levels = 4, const QPointF& origin = QPointF(0, 0))
{
    // With the default four levels the list is 8, 4, 2, 1, so a level's index in it is also its
    // zoom number. ZOOMMAX is then 3, the last index.
    QVariantList resolutions;
    for (int i = 0; i < levels; ++i)
        resolutions << 8.0 / std::pow(2.0, i);
    MapTypeOptions options;
    // MapExtent takes north, south, east, west in that order. The square is shifted by the origin,
    // so its lower left corner and the tile origin coincide unless a test overwrites MAXEXTENT
    // afterwards.
    options.merge({{MapTypeOptions::URL, url},
                   {MapTypeOptions::IMAGEFORMAT, QStringLiteral("png")},
                   {MapTypeOptions::ZOOMRESOLUTIONS, resolutions},
                   {MapTypeOptions::ZOOMMAX, levels - 1},
                   {MapTypeOptions::MAPORIGIN, QVariantList{origin.x(), origin.y()}},
                   {MapTypeOptions::MAXEXTENT, QVariant::fromValue(MapExtent(2048 + origin.y(), origin.y(),
                                                                             2048 + origin.x(), origin.x()))},
                   {MapTypeOptions::MAPID, QStringLiteral("Plan")}});
    return options;
}

// An extent of the view's size at `unitsPerPixel` around (x, y).
MapExtent around(double x, double y, double unitsPerPixel, double width = 320, double height = 240)
{
    // Half the view in pixels times the resolution goes to each side of the centre. For (1024,
    // 1024) at 2 units per pixel that is 320 units east and west and 240 north and south: west
    // 704, east 1344, south 784, north 1264. The default size must match the 320 by 240 containers
    // built below, or the resolution asked for is no longer the one the view gets.
    return MapExtent(y + height / 2 * unitsPerPixel, y - height / 2 * unitsPerPixel, x + width / 2 * unitsPerPixel,
                     x - width / 2 * unitsPerPixel);
}
} // namespace

// The tests share one fake server and three static settings: the queue interval, the online flag
// and the tile loader cache. Each test builds its own map, so a layer's state does not carry from
// one test to the next.
class TileLayerTest : public QObject {
    Q_OBJECT

    struct Map {
        // A container placed in its own scene, which lets a test render it without a window. The
        // force flag is set before a layer is added, so layers meet it already decided.
        explicit Map(bool forceExtent = false) : container(new MapContainer(320, 240))
        {
            container->setForceExtent(forceExtent);
            scene.addItem(container);
        }
        // The destructor body runs before the members are destroyed, so the container leaves a
        // scene that still exists. Left to the scene, it would be deleted there, and a second
        // delete here would be wrong.
        ~Map() { delete container; }
        QImage picture() { return renderView(scene, container->sceneBoundingRect()); }
        QGraphicsScene scene;
        MapContainer* container;
    };

    FakeServer server;

    QString tmsUrl() const { return server.url(QStringLiteral("/tms/")).toString(); }

private slots:
    void initTestCase()
    {
        // The server has to listen before the first test asks for tmsUrl(), since the layers fetch
        // their tiles from that address.
        QVERIFY(server.listen());
        // Level z has 2^z rows; the service counts rows from the bottom.
        for (int z = 0; z < 4; ++z) {
            // In tileColour the row r counts from the top, while the path holds n - r - 1. At
            // level 3, n is 8, so the top row 0 is stored as row 7 and row 4 as row 3. The four
            // levels give 1 + 4 + 16 + 64 = 85 tiles.
            const int n = 1 << z;
            for (int c = 0; c < n; ++c)
                for (int r = 0; r < n; ++r)
                    server.setFile(QStringLiteral("/tms/%1/%2/%3.png").arg(z).arg(c).arg(n - r - 1),
                                   pngTile(tileColour(z, c, r)), "image/png");
        }
        // Both settings are static and outlive a single test, so cleanupTestCase puts the interval
        // at 0 and the flag at false again.
        TileGrid::setQueueInterval(5);
        RequestManager::IS_ONLINE = true;
    }
    void cleanupTestCase()
    {
        TileGrid::setQueueInterval(0);
        RequestManager::IS_ONLINE = false;
    }
    // Qt Test runs this before each test function and each data row. The loader cache is static,
    // so tiles fetched for one grid could otherwise be found by the next test's grid.
    void init() { TileGrid::clearLoaderCache(); }

    void scaleGridPlacesTheClosestLevelAtTheScaleAskedFor_data()
    {
        QTest::addColumn<double>("unitsPerPixel");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPointF>("gridSize");
        QTest::addColumn<int>("buffer");
        // A resolution of 2 is level 2 itself, so the grid has the size of the view and is not
        // scaled.
        QTest::newRow("exactly a level") << 2.0 << 1.0 << QPointF(320, 240) << 1;
        // Nothing is coarser than 8 units per pixel, so level 0 is shrunk by 8 / 16 = 0.5. To
        // still fill 320 by 240 pixels the grid has to be 320 / 0.5 = 640 by 240 / 0.5 = 480.
        QTest::newRow("twice as wide as the coarsest level") << 16.0 << 0.5 << QPointF(640, 480) << 1;
        // 3 lies between 4 and 2. The coarser 4 is taken and enlarged by 4 / 3, and the grid then
        // needs just 240 by 180 of its own pixels to cover the view.
        QTest::newRow("between two levels: the coarser, enlarged") << 3.0 << 4.0 / 3 << QPointF(240, 180) << 1;
    }
    void scaleGridPlacesTheClosestLevelAtTheScaleAskedFor()
    {
        QFETCH(double, unitsPerPixel);
        QFETCH(double, scale);
        QFETCH(QPointF, gridSize);
        QFETCH(int, buffer);
        Map map;
        auto* layer = new TileCacheLayer(map.container, 320, 240, tmsOptions(tmsUrl()));
        map.container->addLayerAt(layer);
        // The scale grid is on when the container does not force the extent. The forced case below
        // expects the opposite answer.
        QVERIFY(layer->enableScaleGrid());
        const MapExtent asked = around(1024, 1024, unitsPerPixel);
        map.container->setExtent(asked);
        QCOMPARE(layer->grid()->scale(), scale);
        QCOMPARE(QPointF(layer->grid()->mapWidth(), layer->grid()->mapHeight()), gridSize);
        QCOMPARE(layer->grid()->tileBuffer(), buffer);
        // The container keeps the extent it was given; the grid's scale makes up the difference to
        // the level, so nothing is snapped here.
        QCOMPARE(map.container->getExtent().toString(), asked.toString());
        // Stretched or shrunk, the grid covers the view from its corner and
        // shows the centre asked for at the view's centre.
        TileGrid* grid = layer->grid();
        QCOMPARE(grid->pos(), QPointF(0, 0));
        QVERIFY(grid->mapWidth() * grid->scale() >= 320 && grid->mapHeight() * grid->scale() >= 240);
        // mapFromParent undoes the grid's scale before the position is turned into a location. At
        // scale 4 / 3 the view's (160, 120) is (120, 90) in the grid.
        const Location centre = layer->pointLocation(grid->mapFromParent(QPointF(160, 120)));
        QVERIFY2(qAbs(centre.lon - 1024) < 1e-6 && qAbs(centre.lat - 1024) < 1e-6,
                 qPrintable(QStringLiteral("%1 %2").arg(centre.lon).arg(centre.lat)));
        const Location corner = layer->pointLocation(grid->mapFromParent(QPointF(0, 0)));
        QVERIFY(qAbs(corner.lon - asked.west) < 1e-6 && qAbs(corner.lat - asked.north) < 1e-6);
    }

    void forcedExtentTakesTheGridsOwnExtent()
    {
        // With the extent forced, the grid is not stretched to the resolution asked for; the map
        // moves to a resolution the pyramid has.
        Map map(true);
        auto* layer = new TileCacheLayer(map.container, 320, 240, tmsOptions(tmsUrl()));
        map.container->addLayerAt(layer);
        QVERIFY(!layer->enableScaleGrid());
        // 2.2 units per pixel asks for a width of 704 units, which no level shows across 320
        // pixels.
        map.container->setExtent(around(1000, 1100, 2.2));
        // Snapped onto level 2 (2 units per pixel) around the same centre.
        const MapExtent shown = map.container->getExtent();
        // 320 pixels at level 2 cover 640 units. Width and centre are checked apart, because a
        // snap could get the resolution right and still shift the map.
        QVERIFY(qAbs(shown.width() - 640) < 1e-6);
        QVERIFY(qAbs((shown.east + shown.west) / 2 - 1000) < 1e-6);
        QVERIFY(qAbs((shown.north + shown.south) / 2 - 1100) < 1e-6);
        QCOMPARE(layer->grid()->pos(), QPointF(0, 0));
        QCOMPARE(layer->grid()->zoomLevel(), 2.0);
    }

    void gridExtentKeepsTheCentreWhenTheOriginIsNotTheWestEdge()
    {
        Map map;
        // MAPORIGIN stays at (0, 0) and the west edge alone moves to -512. Positions counted from
        // that edge instead of from the origin would come out 512 units off.
        MapTypeOptions options = tmsOptions(tmsUrl(), 4, QPointF(0, 0));
        // The pyramid's west edge lies 512 units west of the tile origin.
        options.put(MapTypeOptions::MAXEXTENT, QVariant::fromValue(MapExtent(2048, 0, 2048, -512)));
        auto* layer = new TileCacheLayer(map.container, 320, 240, options);
        map.container->addLayerAt(layer);
        const MapExtent asked = around(700, 900, 2);
        map.container->setExtent(asked);
        // The layer's extent is worked out from its grid, so this sees where the tiles lie; the
        // container's extent would merely repeat what was asked for.
        const MapExtent shown = layer->getExtent();
        QVERIFY2(qAbs((shown.east + shown.west) / 2 - 700) < 1e-6, qPrintable(shown.toString()));
        QVERIFY(qAbs((shown.north + shown.south) / 2 - 900) < 1e-6);
    }

    void tmsTilesAreShownInPlaceAndWrittenAsAScreenshot()
    {
        Map map;
        auto* layer = new TileCacheLayer(map.container, 320, 240, tmsOptions(tmsUrl()));
        map.container->addLayerAt(layer);
        // Level 3 (1 unit per pixel): tile column 4, row 3 has its top-left corner at (1024, 1024).
        map.container->setExtent(around(1024, 1024, 1));
        TileGrid* grid = layer->grid();
        // Tiles arrive through the event loop, which QTRY_VERIFY keeps running. The check for
        // visible tiles comes first, so that a grid with none yet cannot pass as settled.
        QTRY_VERIFY(!grid->visibleTiles().isEmpty() && tilesSettled(*grid));
        // Marking the grid dirty and rendering by hand draws the loaded tiles now, before the
        // picture is taken.
        grid->setDirty(true);
        grid->onRender();
        const QImage shown = map.picture();
        // The view's centre, pixel (160, 120), is the point where four tiles meet. The samples lie
        // 10 pixels to each side of it, one in each tile, so a swapped row or column shows up as a
        // wrong colour.
        QCOMPARE(shown.pixel(150, 110), tileColour(3, 3, 3).rgb());
        QCOMPARE(shown.pixel(170, 110), tileColour(3, 4, 3).rgb());
        QCOMPARE(shown.pixel(150, 130), tileColour(3, 3, 4).rgb());
        QCOMPARE(shown.pixel(170, 130), tileColour(3, 4, 4).rgb());
        // The path starts from the test program's folder, not the working directory, so the result
        // lands in the same place however the test is started. mkpath also succeeds when the
        // folder exists.
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../../screenshots");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(shown.save(folder + QStringLiteral("/tiled_map.png")));
    }

    void hiddenLayerShownAgainIsPlacedOnTheCurrentExtent()
    {
        Map map;
        auto* layer = new TileCacheLayer(map.container, 320, 240, tmsOptions(tmsUrl()));
        map.container->addLayerAt(layer);
        map.container->setExtent(around(1024, 1024, 2));
        QCOMPARE(layer->grid()->scale(), 1.0);
        layer->hide();
        map.container->setExtent(around(1024, 1024, 3));
        // The extent changed while the layer was hidden, and the grid keeps its old scale until
        // show() places it again.
        QCOMPARE(layer->grid()->scale(), 1.0);
        layer->show();
        QCOMPARE(layer->grid()->scale(), 4.0 / 3);
        // At 3 units per pixel the corner lies 160 * 3 = 480 units west and 120 * 3 = 360 units
        // north of the centre.
        const Location corner = layer->pointLocation(layer->grid()->mapFromParent(QPointF(0, 0)));
        QVERIFY(qAbs(corner.lon - (1024 - 480)) < 1e-6 && qAbs(corner.lat - (1024 + 360)) < 1e-6);
    }

    void dragMovesTheTilesWithTheFingerAndAHiddenLayerIgnoresIt()
    {
        Map map;
        auto* layer = new TileCacheLayer(map.container, 320, 240, tmsOptions(tmsUrl()));
        map.container->addLayerAt(layer);
        map.container->setExtent(around(1024, 1024, 4));
        TileGrid* grid = layer->grid();
        QCOMPARE(grid->scale(), 1.0);
        // A scale other than 1 makes the two coordinate systems differ, so a drag applied without
        // conversion would be noticed.
        grid->setScale(2);
        const double tx = grid->tx();
        map.container->onPanned(QPointF(30, -10));
        // The drag is given in view pixels and tx is in the grid's own: 30 pixels at scale 2 move
        // it by 15.
        QCOMPARE(grid->tx(), tx + 15);
        layer->hide();
        map.container->onPanned(QPointF(30, -10));
        QCOMPARE(grid->tx(), tx + 15);
    }

    void baseMapChoiceShowsOneTmsLayerByItsIdOrTheGoogleLayer()
    {
        Map map;
        map.container->setExtent(MapExtent(6000000, 5000000, 500000, -500000));
        auto* plan = new TileCacheLayer(map.container, 320, 240, tmsOptions(tmsUrl()));
        // Both layers are built from options whose MAPID is "Plan", so the ids are set here to
        // tell them apart.
        plan->setId(QStringLiteral("Plan"));
        auto* ortho = new TileCacheLayer(map.container, 320, 240, tmsOptions(tmsUrl()));
        ortho->setId(QStringLiteral("Ortho"));
        map.container->addLayerAt(plan);
        map.container->addLayerAt(ortho);
        MapTypeOptions options;
        options.put(MapTypeOptions::GOOGLE_API_KEY, QStringLiteral("abc"));
        auto* google = new GoogleMapLayer(map.container, 320, 240, options, map.container->getExtent());
        // The Google layer registers with the container while it is constructed; unlike the two
        // TMS layers it is not passed to addLayerAt.
        QCOMPARE(map.container->hasGoogleLayer(), static_cast<IMapLayer*>(google));
        // The id is written in lower case on purpose: the choice matches "Ortho" without regard to
        // case, and getVisibleTMS gives back the layer's own spelling.
        map.container->switchMapTypeTo(QStringLiteral("ortho"));
        QVERIFY(ortho->isVisible() && !plan->isVisible() && !google->isVisible());
        QCOMPARE(map.container->getVisibleTMS(), QStringLiteral("Ortho"));
        map.container->switchMapTypeTo(QStringLiteral("SATELLITE"), true);
        QVERIFY(google->isVisible() && !ortho->isVisible() && !plan->isVisible());
        QVERIFY(map.container->getVisibleTMS().isNull());
    }

    void zoomsStayWithinTheLevelsAndComeToRestOnAWholeOne_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("levels");
        QTest::addColumn<bool>("animated");
        QTest::addColumn<double>("end");
        // 2 + 3 = 5 is held at level 3, the last of the pyramid.
        QTest::newRow("immediate, past the deepest level") << 2.0 << 3.0 << false << 3.0;
        QTest::newRow("animated, past the deepest level") << 2.0 << 3.0 << true << 3.0;
        // 1.4 + 1 = 2.4 comes to rest on 2 when animated, whereas the immediate zoom in the next
        // row keeps the fraction.
        QTest::newRow("animated, whole target") << 1.4 << 1.0 << true << 2.0;
        QTest::newRow("immediate, fractional") << 1.4 << 1.0 << false << 2.4;
    }
    void zoomsStayWithinTheLevelsAndComeToRestOnAWholeOne()
    {
        QFETCH(double, start);
        QFETCH(double, levels);
        QFETCH(bool, animated);
        QFETCH(double, end);
        Map map;
        auto* layer = new TileCacheLayer(map.container, 320, 240, tmsOptions(tmsUrl()));
        map.container->addLayerAt(layer);
        layer->grid()->setZoomLevel(start);
        if (animated) {
            layer->zoomByAbout(levels);
            // finishAnimations ends the animation at its target, so the test need not wait for it
            // to run.
            QVERIFY(layer->isAnimating());
            layer->finishAnimations();
        } else {
            // The qualified name calls the base class version, which zooms in place, instead of
            // the animated one used above.
            layer->TileLayerBase::zoomByAbout(levels);
        }
        QVERIFY(qAbs(layer->grid()->zoomLevel() - end) < 1e-9);
        QVERIFY(!layer->grid()->zooming());
    }

    void wheelZoomsAtOnceAndSettlesOnAWholeLevel_data()
    {
        QTest::addColumn<double>("delta");
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("settled");
        // The rows fit a factor of 1 + delta / 20 held between 0.5 and 2: 30 would give 2.5 and is
        // cut to 2, 5 gives 1.25.
        QTest::newRow("in, capped at 2") << 30.0 << 2.0 << 3.0;
        QTest::newRow("out, capped at 0.5") << -30.0 << 0.5 << 1.0;
        QTest::newRow("in, a little") << 5.0 << 1.25 << 3.0;
        // Settling follows the direction of the wheel, not the nearest level. 4 * 0.75 = 3 is
        // about level 1.58, yet it goes down to 1; 4 * 1.25 = 5 is about 2.32 and goes up to 3.
        QTest::newRow("out, a little") << -5.0 << 0.75 << 1.0;
    }
    void wheelZoomsAtOnceAndSettlesOnAWholeLevel()
    {
        QFETCH(double, delta);
        QFETCH(double, factor);
        QFETCH(double, settled);
        Map map;
        auto* layer = new TileCacheLayer(map.container, 320, 240, tmsOptions(tmsUrl()));
        map.container->addLayerAt(layer);
        layer->grid()->setZoomLevel(2);
        layer->onMouseWheel(delta, QPointF(100, 100));
        // The scale factor is 2 to the power of the zoom level, so level 2 starts from 4. The
        // wheel applies its factor during the call; the settling is a separate animation awaited
        // next.
        QVERIFY(qAbs(layer->grid()->scaleFactor() - 4 * factor) < 1e-9);
        QTRY_VERIFY(layer->isAnimating());
        layer->finishAnimations();
        QVERIFY2(qAbs(layer->grid()->zoomLevel() - settled) < 1e-9, qPrintable(QString::number(layer->grid()->zoomLevel())));
    }

    void zoomedByWithNoDeltaZoomsInOneLevel()
    {
        Map map;
        auto* layer = new TileCacheLayer(map.container, 320, 240, tmsOptions(tmsUrl()));
        map.container->addLayerAt(layer);
        layer->grid()->setZoomLevel(1);
        MapEvent zoomed(MapEvent::ZOOMED_BY);
        // A delta of 0 stands for one level in, not for no zoom: level 1 becomes 2. The event goes
        // to the container, and the layer reacts as its listener.
        zoomed.zoomDelta = 0;
        zoomed.zoomPoint = QPointF(160, 120);
        map.container->dispatchEvent(zoomed);
        layer->finishAnimations();
        QCOMPARE(layer->grid()->zoomLevel(), 2.0);
    }

    void providerOfTheSameGeometryKeepsTheGridWhereItIs()
    {
        Map map;
        auto* layer = new TileLayer(map.container, 320, 240, std::make_unique<PlaneProvider>());
        map.container->addLayerAt(layer);
        // Moves the grid away from its initial place; otherwise a reset by the new provider could
        // leave the matrix equal by chance.
        layer->grid()->resetTiles(Coordinate(3, 5, 4));
        const QTransform before = layer->grid()->getMatrix();
        IMapProvider* announced = nullptr;
        layer->addEventListener(MapEvent::MAP_PROVIDER_CHANGED,
                                [&](Event& e) { announced = static_cast<MapEvent&>(e).newMapProvider; });
        auto next = std::make_unique<PlaneProvider>();
        // The plain pointer is taken before the move, since `next` is null afterwards.
        IMapProvider* raw = next.get();
        layer->setMapProvider(std::move(next));
        QCOMPARE(layer->grid()->getMatrix(), before);
        QCOMPARE(announced, raw);
        QCOMPARE(layer->grid()->provider(), raw);
    }

    void googleLayerReportsItsCreationOnce_data()
    {
        QTest::addColumn<QVariant>("key");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<bool>("initialized");
        QTest::newRow("with a key") << QVariant(QStringLiteral("abc")) << QString() << true;
        QTest::newRow("empty key") << QVariant(QStringLiteral("")) << GoogleMapLayer::BAD_KEY << false;
        QTest::newRow("no key") << QVariant() << GoogleMapLayer::NO_KEY << false;
    }
    void googleLayerReportsItsCreationOnce()
    {
        QFETCH(QVariant, key);
        QFETCH(QString, logged);
        QFETCH(bool, initialized);
        LogCapture log;
        Map map;
        map.container->setExtent(MapExtent(6000000, 5000000, 500000, -500000));
        int ok = 0, failed = 0;
        // The outcome is reported from inside the layer's constructor, so both listeners must be
        // in place before it is built. Counters, not flags, reveal a second report.
        map.container->addEventListener(MapEvent::INITIALIZED, [&](Event&) { ++ok; });
        map.container->addEventListener(MapEvent::ERROR_INITIALIZING, [&](Event&) { ++failed; });
        MapTypeOptions options;
        options.put(MapTypeOptions::MAPID, QStringLiteral("GoogleLayer"));
        options.put(MapTypeOptions::GOOGLE_DEFAULT_MAP_TYPE, QStringLiteral("SATELLITE"));
        if (key.isValid())
            options.put(MapTypeOptions::GOOGLE_API_KEY, key);
        auto* layer = new GoogleMapLayer(map.container, 320, 240, options, map.container->getExtent());
        QCOMPARE(ok, initialized ? 1 : 0);
        QCOMPARE(failed, initialized ? 0 : 1);
        QCOMPARE(layer->initFailed(), !initialized);
        QCOMPARE(map.container->hasGoogleLayer() != nullptr, initialized);
        if (!initialized) {
            QVERIFY(log.has(QStringLiteral("ERROR"), logged));
            // After a failure the container has no Google layer, so the test deletes the object
            // itself.
            delete layer;
            return;
        }
        QCOMPARE(layer->apiKey(), QStringLiteral("abc"));
        QCOMPARE(layer->defaultVisibleLayer(), QStringLiteral("SATELLITE"));
        // A million metres across 320 pixels: about 3125 m per pixel, Google level 6.
        QCOMPARE(layer->getZoom(), 6);
        // Level 6 has about 2446 m per pixel and level 5 twice that, about 4892; 3125 is closer to
        // level 6. The container has to report the same level as the layer.
        QCOMPARE(map.container->getZoomLevel(), 6);
        for (Tile* tile : layer->grid()->wellTiles())
            QVERIFY(!tile->hasPicture());
    }

    void googleConstrainedExtentIsWhatItsGridShows()
    {
        Map map;
        MapTypeOptions options;
        options.put(MapTypeOptions::GOOGLE_API_KEY, QStringLiteral("abc"));
        const MapExtent asked(6000000, 5000000, 500000, -500000);
        auto* layer = new GoogleMapLayer(map.container, 320, 240, options, asked);
        const std::optional<MapExtent> snapped = layer->getConstrainedExtent(asked);
        // Returns from the test when there is no value, so the dereferences below are valid.
        QVERIFY(snapped);
        // The extent asked for is centred on 0 from west to east. The snapped one keeps that
        // centre but is narrower: 320 * 2445.98 is about 782715 m instead of 1000000.
        QVERIFY2(qAbs((snapped->east + snapped->west) / 2) < 1, qPrintable(snapped->toString()));
        // Level 6 shows 2445.98 m per pixel across the view.
        QVERIFY2(qAbs(snapped->width() / 320 - 2445.984905) < 1, qPrintable(snapped->toString()));
    }
};

// QTEST_MAIN supplies the application object that the scene and its items need. The moc include
// follows because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TileLayerTest)
#include "tst_TileLayer.moc"

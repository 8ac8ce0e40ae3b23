// The tile grid's maths: keys, levels, tile ranges, bounds, resizes, and which
// tiles the well holds.

#include "../mapcore/LogCapture.h"
#include "TileTestSupport.h"
#include "layers/tiles/Tile.h"
#include "layers/tiles/TileGrid.h"
#include "layers/tiles/TilePool.h"
#include "mapcore/view/MapEvent.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QSet>
#include <QtTest>

#include <memory>

// The cases render by calling onRender() or resizeTo() themselves, then read the outcome from the
// well, from tx and ty, or from the provider's list of requests. The sums in the data rows rest on
// tiles of 256 pixels.
class TileGridTest : public QObject {
    Q_OBJECT

    struct Fixture {
        // Takes ownership of the provider. The destructor deletes the grid first, while the
        // provider it uses and the scene it sits in are still alive.
        explicit Fixture(PlaneProvider* source, double width = 320, double height = 240)
            : provider(source), grid(new TileGrid(width, height, true, source))
        {
            scene.addItem(grid);
        }
        ~Fixture() { delete grid; }

        QSet<QString> wellKeys() const
        {
            QSet<QString> keys;
            for (Tile* tile : grid->wellTiles())
                keys.insert(tile->key);
            return keys;
        }

        std::unique_ptr<PlaneProvider> provider;
        QGraphicsScene scene;
        TileGrid* grid;
    };

private slots:
    void initTestCase()
    {
        // The queue never runs by itself here: these cases are about the render.
        TileGrid::setQueueInterval(24 * 3600 * 1000);
    }
    // The interval is static, so the day-long value must not outlast these cases.
    void cleanupTestCase() { TileGrid::setQueueInterval(0); }

    void tileKeyNamesLevelColumnAndRow_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QString>("key");
        // The letter is 'a' plus the level, so 3 gives d, and the column comes before the row.
        QTest::newRow("level 3") << 5 << 7 << 3 << "d:5:7";
        QTest::newRow("negative column, level 0") << -3 << 12 << 0 << "a:-3:12";
        QTest::newRow("level 25") << 1 << 2 << 25 << "z:1:2";
        // The letters end at level 25, so the level's number is added to z; without it level 26
        // would share level 25's keys.
        QTest::newRow("past z stays distinct") << 1 << 2 << 26 << "z26:1:2";
    }
    void tileKeyNamesLevelColumnAndRow()
    {
        QFETCH(int, column);
        QFETCH(int, row);
        QFETCH(int, zoom);
        QFETCH(QString, key);
        QCOMPARE(TileGrid::tileKey(column, row, zoom), key);
    }

    void zoomLevelChoosesTheNearestLevelAndScalesItsTiles_data()
    {
        QTest::addColumn<double>("zoomLevel");
        QTest::addColumn<int>("tileLevel");
        QTest::addColumn<double>("tileWidth");
        QTest::addColumn<double>("spacing");
        // Tiles stand 256 * 2^(3.5 - 4) = 181.02 pixels apart, while the tile itself is rounded up
        // to 182 so that neighbours overlap slightly instead of leaving a gap.
        QTest::newRow("3.5 rounds up") << 3.5 << 4 << 182.0 << 181.02;
        // Here level 3 is enlarged: 256 * 2^0.49 = 359.54, drawn 360 wide.
        QTest::newRow("3.49 rounds down") << 3.49 << 3 << 360.0 << 359.54;
        QTest::newRow("whole level") << 2.0 << 2 << 256.0 << 256.0;
    }
    void zoomLevelChoosesTheNearestLevelAndScalesItsTiles()
    {
        QFETCH(double, zoomLevel);
        QFETCH(int, tileLevel);
        QFETCH(double, tileWidth);
        QFETCH(double, spacing);
        Fixture f(new PlaneProvider);
        f.grid->resetTiles(Coordinate(3, 3, zoomLevel));
        f.grid->onRender();
        QCOMPARE(f.grid->currentTileZoom(), tileLevel);
        const QList<Tile*> tiles = f.grid->visibleTiles();
        QVERIFY(!tiles.isEmpty());
        Tile* first = tiles.first();
        QCOMPARE(first->zoom, tileLevel);
        QCOMPARE(first->scale() * Tile::SIZE, tileWidth);
        Tile* right = f.grid->wellTile(TileGrid::tileKey(first->column + 1, first->row, tileLevel));
        QVERIFY(right);
        // The expected spacings are written with two decimals, hence the tolerance.
        QVERIFY(qAbs(right->pos().x() - first->pos().x() - spacing) < 0.01);
    }

    void tileRangeCoversTheViewAndCapsTheRender_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("abandoned");
        // 512 / 256 = 2, and the column that starts right on the edge counts, giving columns 0, 1
        // and 2.
        QTest::newRow("right edge on a boundary keeps the column there") << 512.0 << 3 << false;
        QTest::newRow("inside one tile") << 200.0 << 1 << false;
        // The right edge at 26 * 256 gives columns 0 to 26, which is 27 and still within the cap.
        QTest::newRow("27 columns render") << 26 * 256.0 << 27 << false;
        // Columns 0 to 27 are one too many: the well stays empty and an error is logged.
        QTest::newRow("28 columns abandon the render") << 27 * 256.0 << 0 << true;
    }
    void tileRangeCoversTheViewAndCapsTheRender()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(bool, abandoned);
        LogCapture log;
        Fixture f(new PlaneProvider, width, 100);
        // The identity matrix puts column 0 at the left edge with tiles at full size, so the width
        // alone decides the range.
        f.grid->setMatrix(QTransform());
        f.grid->onRender();
        QSet<int> seen;
        for (Tile* tile : f.grid->wellTiles())
            seen.insert(tile->column);
        QCOMPARE(int(seen.size()), columns);
        // An abandoned render leaves the set empty, and min_element would then return end(), which
        // must not be dereferenced.
        if (columns > 0)
            QCOMPARE(*std::min_element(seen.begin(), seen.end()), 0);
        QCOMPARE(log.has(QStringLiteral("ERROR"), TileGrid::TOO_MANY_TILES), abandoned);
    }

    void tooLargeAViewEmptiesTheWellUntilItShrinks()
    {
        LogCapture log;
        Fixture f(new PlaneProvider, 512, 100);
        f.grid->setMatrix(QTransform());
        f.grid->onRender();
        QCOMPARE(f.grid->wellTiles().size(), 3);
        // Growing about the centre moves the origin by (7168 - 512) / 2 = 3328 pixels, or 13
        // tiles. Columns -13 to 15 are then needed, 29 in all and above the cap.
        f.grid->resizeTo(QPointF(28 * 256, 100));
        QVERIFY(f.grid->wellTiles().isEmpty());
        f.grid->resizeTo(QPointF(512, 100));
        QVERIFY(!f.grid->wellTiles().isEmpty());
    }

    void zoomBeyondTheDeepestLevelIsBroughtBackAboutTheCentre()
    {
        Fixture f(new PlaneProvider(5));
        f.grid->resetTiles(Coordinate(10, 10, 7));
        // Column and row numbers depend on the level, so the centre is compared at level 0 before
        // and after the zoom drops from 7 to 5.
        const Coordinate centreBefore = f.grid->centerCoordinate().zoomTo(0);
        int starts = 0, stops = 0;
        f.grid->addEventListener(MapEvent::START_ZOOMING, [&](Event&) { ++starts; });
        f.grid->addEventListener(MapEvent::STOP_ZOOMING, [&](Event&) { ++stops; });
        f.grid->onRender();
        QCOMPARE(f.grid->zoomLevel(), 5.0);
        QCOMPARE(starts, 1);
        QCOMPARE(stops, 1);
        const Coordinate centreAfter = f.grid->centerCoordinate().zoomTo(0);
        QVERIFY(qAbs(centreAfter.column - centreBefore.column) < 1e-9);
        QVERIFY(qAbs(centreAfter.row - centreBefore.row) < 1e-9);
    }

    void boundsHoldTheViewOnAFiniteWorldOnly_data()
    {
        QTest::addColumn<bool>("finite");
        QTest::addColumn<double>("tx");
        QTest::addColumn<double>("expectedTx");
        QTest::addColumn<bool>("changed");
        // The world is one tile (256 px) wide at level 0; the view 1024.
        QTest::newRow("wider than a finite world: centred") << true << -5000.0 << 384.0 << true;
        QTest::newRow("infinite limits: never corrected") << false << -5000.0 << -5000.0 << false;
    }
    void boundsHoldTheViewOnAFiniteWorldOnly()
    {
        QFETCH(bool, finite);
        QFETCH(double, tx);
        QFETCH(double, expectedTx);
        QFETCH(bool, changed);
        auto* provider = new PlaneProvider(3);
        // The limits are the top-left and bottom-right coordinates; (1, 1) of level 0 becomes (8,
        // 8) at level 3.
        if (finite)
            provider->limits = {Coordinate(0, 0, 0), Coordinate(1, 1, 0).zoomTo(3)};
        Fixture f(provider, 1024, 100);
        f.grid->setTx(tx);
        f.grid->onRender();
        // Counting starts after a first render. On the unlimited world the second setTx writes the
        // value already held, so no CHANGE may follow.
        int changes = 0;
        f.grid->addEventListener(TileGrid::CHANGE, [&](Event&) { ++changes; });
        f.grid->setTx(tx);
        f.grid->onRender();
        // Centring the 256-pixel world in the view gives (1024 - 256) / 2 = 384.
        QCOMPARE(f.grid->tx(), expectedTx);
        QCOMPARE(changes > 0, changed);
    }

    void resizeKeepsTheCentreAndRendersAtOnce()
    {
        Fixture f(new PlaneProvider);
        f.grid->resetTiles(Coordinate(4, 4, 3));
        f.grid->onRender();
        const double tx = f.grid->tx();
        const double ty = f.grid->ty();
        // Made dirty beforehand, so that finding the flag cleared proves resizeTo rendered by
        // itself.
        f.grid->setDirty(true);
        f.grid->resizeTo(QPointF(420, 290));
        // Half of the growth goes to each side: 100 / 2 = 50 across and 50 / 2 = 25 down.
        QCOMPARE(f.grid->tx(), tx + 50);
        QCOMPARE(f.grid->ty(), ty + 25);
        QVERIFY(!f.grid->dirty());
        QCOMPARE(f.grid->well()->boundingRect(), QRectF(0, 0, 420, 290));
        // The same size again must not shift the view a second time.
        f.grid->resizeTo(QPointF(420, 290));
        QCOMPARE(f.grid->tx(), tx + 50);
    }

    void googleGridKeepsOnlyTilesOfTheWorld()
    {
        Fixture f(new PlaneGoogleProvider, 1024, 1024);
        // The view is centred on the world's top-left corner, so much of it lies at negative
        // columns and rows, where a tile must not be kept.
        f.grid->resetTiles(Coordinate(0, 0, 1));
        f.grid->onRender();
        QVERIFY(!f.grid->wellTiles().isEmpty());
        for (Tile* tile : f.grid->wellTiles()) {
            // A level has 2^zoom columns and rows, so at level 1 the valid numbers are 0 and 1.
            const int n = 1 << tile->zoom;
            QVERIFY2(tile->column >= 0 && tile->row >= 0 && tile->column < n && tile->row < n, qPrintable(tile->key));
        }
    }

    void viewCornersAndPointsConvertBothWays()
    {
        Fixture f(new PlaneProvider);
        // Coordinate takes the row first, while TileGrid::tileKey takes the column first.
        f.grid->resetTiles(Coordinate(10, 20, 4));
        const Coordinate centre = f.grid->centerCoordinate();
        QCOMPARE(centre.zoom, 4.0);
        QVERIFY(qAbs(centre.column - 20) < 1e-9 && qAbs(centre.row - 10) < 1e-9);
        const Coordinate tl = f.grid->topLeftCoordinate();
        // Half the view's width is 160 / 256 = 0.625 of a tile, which puts the left edge at column
        // 19.375.
        QVERIFY(qAbs(tl.column - (20 - 160.0 / 256)) < 1e-9);
        // At level 2 the same spot is row 2.5, column 5; it must still land on the view's centre,
        // (160, 120).
        const QPointF p = f.grid->coordinatePoint(Coordinate(10, 20, 4).zoomTo(2));
        QVERIFY(qAbs(p.x() - 160) < 1e-9 && qAbs(p.y() - 120) < 1e-9);
        const Coordinate back = f.grid->pointCoordinate(QPointF(0, 0));
        QVERIFY(qAbs(back.column - tl.column) < 1e-9);
    }

    void scaleWriteKeepsTheViewCentreOnTheSameSpot()
    {
        Fixture f(new PlaneProvider);
        f.grid->resetTiles(Coordinate(10, 20, 4));
        const Coordinate before = f.grid->centerCoordinate().zoomTo(0);
        f.grid->setZoomLevel(6);
        QCOMPARE(f.grid->zoomLevel(), 6.0);
        const Coordinate after = f.grid->centerCoordinate().zoomTo(0);
        QVERIFY(qAbs(after.column - before.column) < 1e-9 && qAbs(after.row - before.row) < 1e-9);
    }

    void dragMovesTilesWithTheFingerWhateverTheDisplayScale()
    {
        Fixture f(new PlaneProvider);
        f.grid->setScale(2);
        const double tx = f.grid->tx();
        MapEvent panned(MapEvent::PANNED, {QPointF(30, -10)});
        f.grid->mouseDragged(panned);
        // At display scale 2, a drag of 30 pixels is 15 in the grid's own units. ty is compared
        // with -5 outright, which relies on it starting at 0.
        QCOMPARE(f.grid->tx(), tx + 15);
        QCOMPARE(f.grid->ty(), -5.0);
    }

    void pooledTileIsClearedWhenReused()
    {
        TilePool pool;
        Tile* tile = pool.getTile(1, 2, 3);
        QImage picture(256, 256, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::red);
        tile->drawBitmapData(picture);
        tile->show();
        pool.returnTile(tile);
        Tile* again = pool.getTile(4, 5, 6);
        // The pool must hand out the tile just returned, so that the checks below look at one that
        // had a picture and was shown.
        QCOMPARE(again, tile);
        QVERIFY(!again->hasPicture());
        QVERIFY(!again->isShowing());
        QCOMPARE(again->column, 4);
    }

    void poolMakesTilesInBatches()
    {
        TilePool pool;
        pool.getTile(0, 0, 0);
        // The first request makes a whole batch and hands one tile out, leaving the rest free.
        QCOMPARE(pool.freeCount(), TilePool::MAX_NEW_TILES - 1);
    }

    void tilesLeavingTheViewGoBackAndOthersComeIn()
    {
        Fixture f(new PlaneProvider);
        f.grid->resetTiles(Coordinate(0.5, 0.5, 3));
        f.grid->onRender();
        const QSet<QString> before = f.wellKeys();
        QVERIFY(before.contains(QStringLiteral("d:0:0")));
        // Moving left by ten tile widths puts column 10 where column 0 was.
        f.grid->setTx(f.grid->tx() - 256 * 10);
        f.grid->onRender();
        const QSet<QString> after = f.wellKeys();
        QVERIFY(!after.contains(QStringLiteral("d:0:0")));
        QVERIFY(after.contains(QStringLiteral("d:10:0")));
    }

    void hiddenLayerKeepsItsTilesAndAsksForNone()
    {
        QGraphicsRectItem parent;
        auto* provider = new PlaneProvider;
        std::unique_ptr<PlaneProvider> owned(provider);
        QGraphicsScene scene;
        scene.addItem(&parent);
        auto* grid = new TileGrid(320, 240, true, provider, &parent);
        grid->resetTiles(Coordinate(0.5, 0.5, 3));
        grid->onRender();
        const int tiles = int(grid->wellTiles().size());
        const int asked = int(provider->asked.size());
        parent.hide();
        // The same ten-column move replaces the tiles of a visible grid; under a hidden parent the
        // well and the requests must stay as they were.
        grid->setTx(grid->tx() - 256 * 10);
        grid->onRender();
        QCOMPARE(int(grid->wellTiles().size()), tiles);
        QCOMPARE(int(provider->asked.size()), asked);
        // Left in the scene, parent would be deleted by it although it lives on the stack. The
        // grid is deleted by hand while its provider is alive; parent is destroyed after the
        // provider and would delete the grid too late.
        scene.removeItem(&parent);
        delete grid;
    }

    // Neighbouring tiles at a fractional scale and position meet without a
    // light seam where the background would show through their edges.
    void neighbouringScaledTilesShowNoSeam_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("origin");
        // 1.37 * 256 = 350.72 is rounded up to 351, so the first tile ends at 351.4 and the second
        // starts at 351.12: they overlap.
        QTest::newRow("zoomed in") << 1.37 << 0.4;
        QTest::newRow("zoomed out") << 0.61 << 0.7;
        QTest::newRow("whole pixels") << 1.0 << 0.0;
        // At scale 1 rounding adds nothing, so the tiles meet at 256.5, in the middle of a pixel,
        // where two half-covered edges could let the white through.
        QTest::newRow("at its level, half a pixel off") << 1.0 << 0.5;
        QTest::newRow("at its level, a fraction off") << 1.0 << 0.3;
    }
    void neighbouringScaledTilesShowNoSeam()
    {
        QFETCH(double, scale);
        QFETCH(double, origin);
        const QColor dark(40, 60, 80);
        QImage picture(Tile::SIZE, Tile::SIZE, QImage::Format_ARGB32_Premultiplied);
        picture.fill(dark);
        QGraphicsScene scene;
        QList<Tile*> tiles;
        for (int i = 0; i < 2; ++i) {
            auto* tile = new Tile(i, 0, 0);
            tile->drawBitmapData(picture);
            tile->show();
            // As the grid sizes them: rounded up to whole pixels, placed at fractions.
            const double size = std::ceil(scale * Tile::SIZE) / Tile::SIZE;
            tile->setScale(size);
            tile->setPos(origin + i * scale * Tile::SIZE, origin);
            scene.addItem(tile);
        }
        // The shot starts at 2 and ends within the two tiles' total width, so the outer edges,
        // partly covered at a fractional origin, stay out of it.
        const int width = int(2 * scale * Tile::SIZE) - 2;
        QImage shot(width, 40, QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::white);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter painter(&shot);
            // The map view draws with antialiasing on, for its vectors.
            painter.setRenderHint(QPainter::Antialiasing, true);
            scene.render(&painter, QRectF(0, 0, width, 40), QRectF(2, 2, width, 40));
        }
        // The comparison is exact, so even a faint trace of the white background along row 20
        // fails and the message gives its x and colour.
        for (int x = 0; x < width; ++x)
            QVERIFY2(shot.pixelColor(x, 20) == dark,
                     qPrintable(QStringLiteral("x %1: %2").arg(x).arg(shot.pixelColor(x, 20).name())));
    }
};

QTEST_MAIN(TileGridTest)
#include "tst_TileGrid.moc"

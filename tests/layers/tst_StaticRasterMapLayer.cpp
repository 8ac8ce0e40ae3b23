/*
 * Checks how a georeferenced picture is placed over a map, with a FakeServer delivering the image
 * and a MapContainer giving the extent. The options hold the picture's corner and its size in
 * pixels and in map units; the ratio of the widths, divided by the map's units per pixel, becomes
 * the image's scale. The corner's distance from the view's corner becomes its position. A new
 * extent is set on the map first and the layer is told with setExtent afterwards. Placement can be
 * checked at once, but the picture and its load errors arrive later through the event loop.
 */
#include "../fakeserver/FakeServer.h"
#include "../mapcore/LogCapture.h"

#include "layers/images/StaticImage.h"
#include "layers/images/StaticRasterMapLayer.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/layers/MapTypeOptions.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QtTest>

namespace {
MapTypeOptions rasterOptions(const QString& url, double originX, double originY, double widthPx, double heightPx,
                             double widthProj, double heightProj)
{
    return MapTypeOptions({{MapTypeOptions::RASTERIMAGE_PATH, url},
                           {MapTypeOptions::RASTERIMAGE_ORIGINX, originX},
                           {MapTypeOptions::RASTERIMAGE_ORIGINY, originY},
                           {MapTypeOptions::RASTERIMAGE_WIDTH_PX, widthPx},
                           {MapTypeOptions::RASTERIMAGE_HEIGHT_PX, heightPx},
                           {MapTypeOptions::RASTERIMAGE_WIDTH_PROJ, widthProj},
                           {MapTypeOptions::RASTERIMAGE_HEIGHT_PROJ, heightProj}});
}

// A map of 400 by 300 pixels whose top-left corner is at (west, north), `units` map units per pixel.
MapExtent extentAt(double west, double north, double units)
{
    // The arguments run north, south, east, west: (90, 210, 1) gives north 210, south -90, east
    // 490 and west 90.
    return MapExtent(north, north - 300 * units, west + 400 * units, west);
}
} // namespace

// A fixed georeferenced picture: loaded once from the server, scaled by the
// widths' ratio, placed by its top-left corner and dragged with the map.
class TestStaticRasterMapLayer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void placedAndScaledFromTheMap_data();
    void placedAndScaledFromTheMap();
    void nothingPlacedBeforeTheFirstExtent();
    void followsTheDragUntilTheNextExtent();
    void pictureArrivesFromTheServer();
    void missingPictureShowsNothing();
    void unusableOptionsAreLoggedAndNothingIsPlaced_data();
    void unusableOptionsAreLoggedAndNothingIsPlaced();

private:
    // The sample picture as 400 pixels for 200 map units, corner at (100, 200).
    MapTypeOptions plan() const
    {
        return rasterOptions(server.url("/demo/images/map.png").toString(), 100, 200, 400, 200, 200, 100);
    }

    FakeServer server;
};


void TestStaticRasterMapLayer::initTestCase()
{
    QVERIFY(server.listen());
}

void TestStaticRasterMapLayer::placedAndScaledFromTheMap_data()
{
    QTest::addColumn<double>("heightPx");
    QTest::addColumn<double>("heightProj");
    QTest::addColumn<double>("units");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPointF>("position");

    // 400 pixels wide for 200 map units, corner at (100, 200); the view's corner at (90, 210).
    QTest::newRow("half scale at one unit per pixel") << 200.0 << 100.0 << 1.0 << 0.5 << QPointF(10, 10);
    // The heights would give 20 / 300, about 0.07, while the widths keep 200 / 400 = 0.5.
    QTest::newRow("heights disagreeing still scale by the widths") << 300.0 << 20.0 << 1.0 << 0.5 << QPointF(10, 10);
    // 0.5 units per picture pixel over 2 units per view pixel gives 0.25, and a corner 10 units
    // away lies 5 pixels in.
    QTest::newRow("zoomed out to two units per pixel") << 200.0 << 100.0 << 2.0 << 0.25 << QPointF(5, 5);
}

void TestStaticRasterMapLayer::placedAndScaledFromTheMap()
{
    QFETCH(double, heightPx);
    QFETCH(double, heightProj);
    QFETCH(double, units);
    QFETCH(double, scale);
    QFETCH(QPointF, position);
    MapContainer map(400, 300);
    map.setExtent(extentAt(90, 210, units));
    StaticRasterMapLayer layer(&map, rasterOptions(server.url("/demo/images/map.png").toString(), 100, 200, 400,
                                                   heightPx, 200, heightProj));
    QCOMPARE(layer.getLabel(), StaticRasterMapLayer::LABEL);
    // This is map units per picture pixel, so it stays 0.5 even in the row at two units per pixel,
    // where the item's own scale is 0.25.
    QCOMPARE(layer.rasterImageScale(), 0.5);
    QCOMPARE(layer.rasterImage()->scale(), scale);
    QCOMPARE(layer.rasterImage()->pos(), position);
    // A new extent is read from the map itself, whatever the argument.
    map.setExtent(extentAt(80, 220, units));
    layer.setExtent(MapExtent());
    // The view's corner moves 10 units west and north, so the picture shifts right and down by 10
    // pixels at one unit per pixel and by 5 at two.
    QCOMPARE(layer.rasterImage()->pos(), position + QPointF(10, 10) / units);
}

void TestStaticRasterMapLayer::nothingPlacedBeforeTheFirstExtent()
{
    // At its first size the map holds no extent yet.
    MapContainer map;
    QVERIFY(!map.hasExtent());
    StaticRasterMapLayer layer(&map, plan());
    QCOMPARE(layer.rasterImage()->pos(), QPointF(0, 0));
    QCOMPARE(layer.rasterImage()->scale(), 1.0);
    // Joining a scene without an extent places nothing either.
    QGraphicsScene scene;
    scene.addItem(&layer);
    QCOMPARE(layer.rasterImage()->pos(), QPointF(0, 0));
    // A scene deletes the items still in it, and this one is destroyed before the layer, which
    // lives on the stack. Left inside, the layer would be deleted twice.
    scene.removeItem(&layer);
    // The extent spans 320 by 240 units; the half scale expected below means one unit per pixel on
    // a map of the default size.
    map.setExtent(MapExtent(210, 210 - 240, 90 + 320, 90));
    layer.setExtent(map.getExtent());
    QCOMPARE(layer.rasterImage()->pos(), QPointF(10, 10));
    QCOMPARE(layer.rasterImage()->scale(), 0.5);
}

void TestStaticRasterMapLayer::followsTheDragUntilTheNextExtent()
{
    MapContainer map(400, 300);
    map.setExtent(extentAt(90, 210, 1));
    StaticRasterMapLayer layer(&map, plan());
    map.onPanned(QPointF(15, -4));
    map.onPanned(QPointF(5, -6));
    // The two steps add to the starting (10, 10): 10 + 15 + 5 = 30 across and 10 - 4 - 6 = 0 down.
    // The scale is left alone.
    QCOMPARE(layer.rasterImage()->pos(), QPointF(30, 0));
    QCOMPARE(layer.rasterImage()->scale(), 0.5);
    // The released drag's extent puts it where that extent says.
    map.setExtent(extentAt(70, 200, 1));
    layer.setExtent(map.getExtent());
    // From a view corner at (70, 200), the picture's corner (100, 200) is 30 pixels right and 0
    // down. That is where the drag left it, so the picture doesn't jump.
    QCOMPARE(layer.rasterImage()->pos(), QPointF(30, 0));
}

void TestStaticRasterMapLayer::pictureArrivesFromTheServer()
{
    MapContainer map(400, 300);
    map.setExtent(extentAt(90, 210, 1));
    // The sample picture is 64 pixels square, here 32 map units wide.
    StaticRasterMapLayer layer(&map, rasterOptions(server.url("/demo/images/map.png").toString(), 100, 200, 64,
                                                   64, 32, 32));
    StaticImage* image = layer.rasterImage();
    QCOMPARE(image->url(), server.url("/demo/images/map.png").toString());
    // Loading is asynchronous, so this runs the event loop until the picture is in; the child item
    // is looked up after that.
    QTRY_VERIFY(image->isLoaded());
    const QList<QGraphicsItem*> children = image->childItems();
    QCOMPARE(children.size(), 1);
    auto* bitmap = dynamic_cast<QGraphicsPixmapItem*>(children.constFirst());
    QVERIFY(bitmap);
    QCOMPARE(bitmap->pixmap().size(), QSize(64, 64));
    QCOMPARE(bitmap->transformationMode(), Qt::SmoothTransformation);
    // Drawn over 32 by 32 view pixels from (10, 10).
    QCOMPARE(bitmap->mapRectToItem(&map, bitmap->boundingRect()), QRectF(10, 10, 32, 32));
}

void TestStaticRasterMapLayer::missingPictureShowsNothing()
{
    // Opened before the layer is built, so that an error logged at any point of the load is
    // captured.
    LogCapture log;
    MapContainer map(400, 300);
    map.setExtent(extentAt(90, 210, 1));
    StaticRasterMapLayer layer(&map, rasterOptions(server.url("/demo/images/absent.png").toString(), 100, 200, 400,
                                                   200, 200, 100));
    QTRY_VERIFY(log.has(QStringLiteral("ERROR"), QStringLiteral("Erreur lors du chargement de l'image: ")));
    QVERIFY(!layer.rasterImage()->isLoaded());
    QVERIFY(layer.rasterImage()->childItems().isEmpty());
    // Placement comes from the options and the extent, so it holds even with no picture loaded.
    QCOMPARE(layer.rasterImage()->pos(), QPointF(10, 10));
}

void TestStaticRasterMapLayer::unusableOptionsAreLoggedAndNothingIsPlaced_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("logged");

    QTest::newRow("width in pixels not a number")
        << MapTypeOptions::RASTERIMAGE_WIDTH_PX << QVariant(QStringLiteral("large")) << MapTypeOptions::RASTERIMAGE_WIDTH_PX;
    // An empty QVariant stands for an absent key: the case then removes the key instead of storing
    // a value.
    QTest::newRow("no origin") << MapTypeOptions::RASTERIMAGE_ORIGINX << QVariant() << MapTypeOptions::RASTERIMAGE_ORIGINX;
    // The width in pixels is the divisor of the scale, so zero is refused with a message of its
    // own, where the other two rows look for the key's name.
    QTest::newRow("zero pixels wide") << MapTypeOptions::RASTERIMAGE_WIDTH_PX << QVariant(0)
                                      << QStringLiteral("largeur en pixels nulle");
}

void TestStaticRasterMapLayer::unusableOptionsAreLoggedAndNothingIsPlaced()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QString, logged);
    LogCapture log;
    MapContainer map(400, 300);
    map.setExtent(extentAt(90, 210, 1));
    MapTypeOptions options = plan();
    if (value.isValid())
        options.put(key, value);
    else
        options.remove(key);
    StaticRasterMapLayer layer(&map, options);
    QVERIFY2(log.has(QStringLiteral("ERROR"), logged), qPrintable(log.lines.join(u'\n')));
    // A later extent must not place the picture either; it stays at position (0, 0) and scale 1,
    // the defaults of a graphics item.
    layer.setExtent(map.getExtent());
    QCOMPARE(layer.rasterImage()->pos(), QPointF(0, 0));
    QCOMPARE(layer.rasterImage()->scale(), 1.0);
}

QTEST_MAIN(TestStaticRasterMapLayer)
#include "tst_StaticRasterMapLayer.moc"

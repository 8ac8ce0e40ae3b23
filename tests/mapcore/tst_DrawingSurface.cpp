/*
 * Records fills and strokes on a drawing surface, replays them onto a transparent image and probes
 * single pixels. The same recordings are asked for their shape and bounds, and one is shown as an
 * item in a graphics scene. Strokes take the line style set last and fills run from a begin call
 * to endFill, so the order of calls in each test matters. An alpha of 0 in a probe means that
 * nothing visible was painted there.
 */
#include "mapcore/render/DrawingSurface.h"
#include "mapcore/render/SurfaceItem.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {
QImage render(const DrawingSurface& s, DrawingSurface::ReplayMode mode = DrawingSurface::ReplayMode::Normal,
              QSize size = QSize(40, 40))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    s.replay(&p, mode);
    return image;
}

QRgb at(const QImage& image, int x, int y)
{
    return image.pixel(x, y);
}

// Three sides of the square from..to, left open.
void openSquare(DrawingSurface& s, double from, double to)
{
    s.moveTo(from, from);
    s.lineTo(to, from);
    s.lineTo(to, to);
    s.lineTo(from, to);
}

// Outer square 0..30 with a 10..20 square ring inside, filled red at full opacity.
void squareWithHole(DrawingSurface& s)
{
    // Both rings belong to one fill. Filled separately, the inner square would be painted over the
    // outer one instead of cutting a hole.
    s.beginFill(0xFF0000, 1);
    // openSquare leaves out the last side; the fill closes each ring itself.
    openSquare(s, 0, 30);
    openSquare(s, 10, 20);
    s.endFill();
}
}

class TestDrawingSurface : public QObject {
    Q_OBJECT
private slots:
    void fillsRingsEvenOdd();
    void shapeLeavesHolesOut();
    void fillOpacity();
    void hairlineAndThickStroke();
    void closingEdgeUsesLineStyleInForce();
    void invisibleStrokesShowOnlyInMask();
    void noLineStyleDrawsNoStroke();
    void bitmapFillRepeatsTile();
    void circleAndBounds();
    void clearEmpties();
    void changeAnnouncedOncePerBatch();
    void surfaceItemShapeAndPaint();
};

void TestDrawingSurface::fillsRingsEvenOdd()
{
    DrawingSurface s;
    squareWithHole(s);
    const QImage image = render(s);
    // (5,5) lies inside one ring and is filled; (15,15) lies inside two, an even number, and is
    // not.
    QCOMPARE(at(image, 5, 5), qRgba(255, 0, 0, 255));
    QCOMPARE(qAlpha(at(image, 15, 15)), 0); // the inner ring is a hole
    QCOMPARE(qAlpha(at(image, 35, 35)), 0);
}

void TestDrawingSurface::shapeLeavesHolesOut()
{
    DrawingSurface plain;
    squareWithHole(plain);
    // Outlined, and with the outline drawn apart from the fill.
    DrawingSurface outlined;
    outlined.lineStyle(2, 0x0000FF);
    squareWithHole(outlined);
    DrawingSurface apart;
    squareWithHole(apart);
    // Set after endFill, so this outline belongs to no fill. Although it is closed by the lineTo
    // below, it must count as a band along the edge and not as an area that covers the hole.
    apart.lineStyle(2, 0x0000FF);
    openSquare(apart, 10, 20);
    apart.lineTo(10, 10);
    for (const DrawingSurface* s : {&plain, &outlined, &apart}) {
        QVERIFY(s->shape().contains(QPointF(5, 5)));
        QVERIFY(!s->shape().contains(QPointF(15, 15)));
        QVERIFY(!s->shape().contains(QPointF(35, 35)));
    }
    // The stroke is 2 wide and covers 9 to 11 around x = 10. At 10.5 the point is already within
    // the hole, so only the stroke can contain it.
    QVERIFY(apart.shape().contains(QPointF(10.5, 15)));
}

void TestDrawingSurface::fillOpacity()
{
    DrawingSurface s;
    s.beginFill(0x0000FF, 0.5);
    s.drawRect(0, 0, 20, 20);
    s.endFill();
    const QRgb p = at(render(s), 10, 10);
    // Half of 255 is 127.5, which may round either way.
    QVERIFY(qAbs(qAlpha(p) - 128) <= 1);
    QCOMPARE(qBlue(p), 255);
}

void TestDrawingSurface::hairlineAndThickStroke()
{
    DrawingSurface s;
    s.lineStyle(0, 0x00FF00, 1);
    // y = 5.5 is the middle of pixel row 5, so a line one pixel wide stays within that row.
    s.moveTo(0, 5.5);
    s.lineTo(39, 5.5);
    s.lineStyle(6, 0x0000FF, 1);
    // 6 wide around y = 20 covers 17 to 23: rows 18 and 22 are inside, row 25 is not.
    s.moveTo(0, 20);
    s.lineTo(39, 20);
    const QImage image = render(s);
    QCOMPARE(at(image, 20, 5), qRgba(0, 255, 0, 255));
    QCOMPARE(qAlpha(at(image, 20, 7)), 0); // one pixel wide
    QCOMPARE(at(image, 20, 18), qRgba(0, 0, 255, 255));
    QCOMPARE(at(image, 20, 22), qRgba(0, 0, 255, 255));
    QCOMPARE(qAlpha(at(image, 20, 25)), 0);
}

void TestDrawingSurface::closingEdgeUsesLineStyleInForce()
{
    // Left and top edges in a visible style; the line style turns invisible before
    // the last edge, so neither the edge into the last point nor the closing edge shows.
    DrawingSurface s;
    s.lineStyle(2, 0x000000, 1);
    // The fill is fully transparent, so the alpha values read below come from the strokes alone.
    s.beginFill(0xFFFFFF, 0);
    s.moveTo(5, 35);
    s.lineTo(5, 5);
    s.lineTo(35, 5);
    s.lineStyle(0, 0, 0);
    s.lineTo(35, 35);
    s.endFill();
    const QImage image = render(s);
    QCOMPARE(qAlpha(at(image, 5, 20)), 255);  // first edge
    QCOMPARE(qAlpha(at(image, 20, 5)), 255);  // second edge
    QCOMPARE(qAlpha(at(image, 35, 20)), 0);   // edge into the last point
    QCOMPARE(qAlpha(at(image, 20, 35)), 0);   // closing edge

    DrawingSurface visible;
    visible.lineStyle(2, 0x000000, 1);
    visible.beginFill(0xFFFFFF, 0);
    visible.moveTo(5, 35);
    visible.lineTo(5, 5);
    visible.lineTo(35, 5);
    visible.lineTo(35, 35);
    visible.endFill();
    // endFill adds the edge from (35,35) back to (5,35), here while the visible style is still in
    // force.
    QCOMPARE(qAlpha(at(render(visible), 20, 35)), 255); // closed by a stroked edge
}

void TestDrawingSurface::invisibleStrokesShowOnlyInMask()
{
    DrawingSurface s;
    // Opacity 0 is still a line style: the stroke is recorded, 20 wide, and covers 10 to 30 around
    // y = 20.
    s.lineStyle(20, 0xFFFFFF, 0);
    s.moveTo(0, 20);
    s.lineTo(39, 20);
    QCOMPARE(qAlpha(at(render(s), 20, 12)), 0);
    const QImage mask = render(s, DrawingSurface::ReplayMode::Mask);
    // The mask ignores the recorded colour and opacity and paints the stroke in opaque red.
    QCOMPARE(at(mask, 20, 12), qRgba(255, 0, 0, 255));
    QCOMPARE(qAlpha(at(mask, 20, 5)), 0);
}

void TestDrawingSurface::noLineStyleDrawsNoStroke()
{
    DrawingSurface s;
    s.moveTo(0, 20);
    s.lineTo(39, 20);
    // Without a line style nothing is recorded at all, unlike with an invisible one, so the mask
    // has nothing to show either.
    QVERIFY(s.isEmpty());
    QCOMPARE(qAlpha(at(render(s, DrawingSurface::ReplayMode::Mask), 20, 20)), 0);
}

void TestDrawingSurface::bitmapFillRepeatsTile()
{
    QImage tile(10, 10, QImage::Format_ARGB32);
    tile.fill(Qt::transparent);
    // Only the tile's corner pixel is coloured. Copies start every 10 pixels, so (20,30) falls on
    // a corner and (5,5) on a transparent pixel.
    tile.setPixel(0, 0, qRgba(0, 0, 255, 255));
    DrawingSurface s;
    s.beginBitmapFill(tile);
    s.drawRect(0, 0, 40, 40);
    s.endFill();
    const QImage image = render(s);
    QCOMPARE(at(image, 0, 0), qRgba(0, 0, 255, 255));
    QCOMPARE(at(image, 20, 30), qRgba(0, 0, 255, 255));
    QCOMPARE(qAlpha(at(image, 5, 5)), 0);
    // The mask covers the whole filled area, including places where the tile is transparent.
    QCOMPARE(at(render(s, DrawingSurface::ReplayMode::Mask), 5, 5), qRgba(255, 0, 0, 255));
}

void TestDrawingSurface::circleAndBounds()
{
    DrawingSurface s;
    s.lineStyle(0, 0, 1);
    s.beginFill(0x00FF00, 1);
    s.drawCircle(20, 20, 5);
    s.endFill();
    const QImage image = render(s);
    QCOMPARE(qGreen(at(image, 20, 20)), 255);
    QCOMPARE(qAlpha(at(image, 20, 28)), 0);
    const QRectF b = s.boundingRect();
    // The circle spans 15 to 25; the bounds add half a unit on each side for the hairline.
    QVERIFY(qAbs(b.left() - 14.5) < 1e-9 && qAbs(b.width() - 11) < 1e-9);
    QVERIFY(s.shape().contains(QPointF(20, 20)));
    QVERIFY(!s.shape().contains(QPointF(20, 28)));
}

void TestDrawingSurface::clearEmpties()
{
    DrawingSurface s;
    squareWithHole(s);
    QVERIFY(!s.isEmpty());
    s.clear();
    QVERIFY(s.isEmpty());
    QVERIFY(s.boundingRect().isNull());
    QCOMPARE(qAlpha(at(render(s, DrawingSurface::ReplayMode::Mask), 5, 5)), 0);
}

void TestDrawingSurface::changeAnnouncedOncePerBatch()
{
    DrawingSurface s;
    int announced = 0;
    s.setChangeListener([&announced] { ++announced; });
    squareWithHole(s);
    // The listener is called for the first change only and then stays quiet until changeSeen.
    QCOMPARE(announced, 1);
    s.changeSeen();
    s.clear();
    s.lineTo(3, 3);
    // After changeSeen, clear is announced again and the lineTo that follows it is not.
    QCOMPARE(announced, 2);
}

void TestDrawingSurface::surfaceItemShapeAndPaint()
{
    QGraphicsScene scene;
    // The scene takes ownership in addItem, so the test does not delete the item.
    auto* item = new SurfaceItem;
    scene.addItem(item);
    item->graphics().beginFill(0xFF0000, 1);
    item->graphics().drawRect(10, 10, 10, 10);
    item->graphics().endFill();
    // No line style is set, so the bounds are exactly the rectangle, with no margin for a stroke.
    QCOMPARE(item->boundingRect(), QRectF(10, 10, 10, 10));
    QCOMPARE(scene.items(QPointF(15, 15)).size(), 1);
    QVERIFY(scene.items(QPointF(25, 15)).isEmpty());
    // The bounds follow a redraw.
    item->graphics().clear();
    item->graphics().beginFill(0xFF0000, 1);
    item->graphics().drawRect(30, 30, 5, 5);
    item->graphics().endFill();
    // The scene looks items up by their bounds, so it has to learn of the redraw; otherwise the
    // old place would go on answering and the new one would not.
    QCOMPARE(scene.items(QPointF(32, 32)).size(), 1);
    QVERIFY(scene.items(QPointF(15, 15)).isEmpty());

    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        // Source and target are the same rectangle, so one scene unit is one pixel of the image.
        scene.render(&p, QRectF(0, 0, 40, 40), QRectF(0, 0, 40, 40));
    }
    QCOMPARE(at(image, 32, 32), qRgba(255, 0, 0, 255));
}

// A graphics scene needs an application object, which this main creates.
QTEST_MAIN(TestDrawingSurface)
#include "tst_DrawingSurface.moc"

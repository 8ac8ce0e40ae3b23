/*
 * Checks whether two graphics items really overlap where they are drawn, not just by their bounds.
 * Small helpers put filled rectangles and lines into a scene, and each test compares the bounds
 * overlap or the drawn overlap with values worked out by hand. Accuracy is the number of mask
 * pixels per scene unit, so 5 gives steps of 0.2. The last tests deal with the size of the masks,
 * whose limit and largest recorded size are shared by the whole class HitTest and must be reset or
 * restored around a measurement.
 */
#include "LogCapture.h"

#include "mapcore/render/HitTest.h"
#include "mapcore/render/SurfaceItem.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QtTest>

#include <type_traits>

namespace {
// The shape is drawn at x, y inside an item that itself stays at the origin, so item and scene
// coordinates agree. The scene owns the item and deletes it.
SurfaceItem* square(QGraphicsScene& scene, double x, double y, double side)
{
    auto* item = new SurfaceItem;
    item->graphics().beginFill(0x00FF00, 1);
    item->graphics().drawRect(x, y, side, side);
    item->graphics().endFill();
    scene.addItem(item);
    return item;
}

// A filled rectangle, in the scene or under a parent.
template <class Owner>
SurfaceItem* box(Owner* owner, const QRectF& r)
{
    SurfaceItem* item = nullptr;
    // The branch is chosen at compile time because the two owners need different calls: a scene
    // takes the item through addItem, a parent item through the constructor. The unused branch is
    // not compiled for that owner.
    if constexpr (std::is_same_v<Owner, QGraphicsScene>) {
        item = new SurfaceItem;
        owner->addItem(item);
    } else {
        item = new SurfaceItem(owner);
    }
    item->graphics().beginFill(0x00FF00, 1);
    item->graphics().drawRect(r.x(), r.y(), r.width(), r.height());
    item->graphics().endFill();
    return item;
}

// With the default thickness of 0 the line is a hairline. An alpha of 0 draws an invisible stroke,
// which invisibleStrokeCounts uses.
SurfaceItem* line(QGraphicsScene& scene, QPointF from, QPointF to, double thickness = 0, double alpha = 1)
{
    auto* item = new SurfaceItem;
    item->graphics().lineStyle(thickness, 0, alpha);
    item->graphics().moveTo(from.x(), from.y());
    item->graphics().lineTo(to.x(), to.y());
    scene.addItem(item);
    return item;
}
}

class TestHitTest : public QObject {
    Q_OBJECT
private slots:
    void invalidAccuracy_data();
    void invalidAccuracy();
    void overlappingSquares();
    void linesCrossingOrNot();
    void thinOverlapNeedsAccuracy();
    void accuracyStepsOnResult();
    void invisibleStrokeCounts();
    void hiddenOrDetachedNeverHits();
    void plainItemsAndDescendants();
    void coverageMasksStayBoundedOnALargeScreen();
    void masksKeepToTheClippingView();
    void sameResultTileByTile_data();
    void sameResultTileByTile();
};

void TestHitTest::invalidAccuracy_data()
{
    QTest::addColumn<double>("accuracy");
    QTest::newRow("zero") << 0.0;
    QTest::newRow("negative") << -1.0;
}

void TestHitTest::invalidAccuracy()
{
    QFETCH(double, accuracy);
    QGraphicsScene scene;
    // The two squares share the area from 5 to 10, so the miss below comes from the accuracy and
    // not from their positions.
    SurfaceItem* a = square(scene, 0, 0, 10);
    SurfaceItem* b = square(scene, 5, 5, 10);
    LogCapture log;
    QVERIFY(!HitTest::complexHitTestObject(a, b, accuracy));
    QVERIFY(log.has("ERROR", "ArgumentError: Error #5001: Invalid value for accuracy"));
    QVERIFY(log.has("ERROR", "5001"));
}

void TestHitTest::overlappingSquares()
{
    QGraphicsScene scene;
    SurfaceItem* a = square(scene, 100, 100, 10);
    SurfaceItem* b = square(scene, 105, 105, 10);
    // 100 to 110 and 105 to 115 share 105 to 110 on both axes. For filled squares the drawn
    // overlap equals the bounds overlap.
    QCOMPARE(HitTest::intersectionRectangle(a, b), QRectF(105, 105, 5, 5));
    QCOMPARE(HitTest::complexIntersectionRectangle(a, b), QRectF(105, 105, 5, 5));
    QVERIFY(HitTest::complexHitTestObject(a, b));
    SurfaceItem* far = square(scene, 200, 200, 10);
    QVERIFY(!HitTest::complexHitTestObject(a, far));
    // Items that do not meet give a null rectangle.
    QCOMPARE(HitTest::intersectionRectangle(a, far), QRectF());
}

void TestHitTest::linesCrossingOrNot()
{
    QGraphicsScene scene;
    // Bounds overlap, pixels do not.
    SurfaceItem* a = line(scene, QPointF(0, 0), QPointF(40, 40));
    // The shared bounds are x 0 to 15 and y 20 to 40. The first line is at y 15 or less for those
    // x values, so it draws nothing there.
    SurfaceItem* b = line(scene, QPointF(0, 20), QPointF(15, 40));
    QVERIFY(!HitTest::intersectionRectangle(a, b).isEmpty());
    QVERIFY(!HitTest::complexHitTestObject(a, b));
    SurfaceItem* c = line(scene, QPointF(0, 40), QPointF(40, 0));
    const QRectF hit = HitTest::complexIntersectionRectangle(a, c);
    QVERIFY(hit.width() > 0);
    // The lines cross at (20, 20). One pixel of slack is allowed, as the position depends on how
    // the hairlines fall on the pixels.
    QVERIFY(hit.contains(QPointF(20, 20)) || hit.adjusted(-1, -1, 1, 1).contains(QPointF(20, 20)));
    QVERIFY(hit.width() < 4 && hit.height() < 4);
}

void TestHitTest::thinOverlapNeedsAccuracy()
{
    QGraphicsScene scene;
    SurfaceItem* a = square(scene, 0, 0, 10);
    SurfaceItem* b = square(scene, 9.5, 0, 10);
    QCOMPARE(HitTest::intersectionRectangle(a, b).width(), 0.5);
    // The shared strip is 0.5 wide. At one pixel per unit it fills no whole pixel and is missed;
    // at 5 per unit it is 2.5 pixels wide and is found.
    QVERIFY(!HitTest::complexHitTestObject(a, b, 1));
    QVERIFY(HitTest::complexHitTestObject(a, b, 5));
}

void TestHitTest::accuracyStepsOnResult()
{
    QGraphicsScene scene;
    SurfaceItem* a = square(scene, 0, 0, 10);
    SurfaceItem* b = square(scene, 4.3, 4.3, 10);
    const QRectF hit = HitTest::complexIntersectionRectangle(a, b, 5);
    QVERIFY(hit.width() > 0);
    // The grid of 0.2 starts at the corner of the overlap, 4.3, not at a whole coordinate. So the
    // offset from 4.3 and the size, multiplied by 5, must be whole numbers, apart from
    // floating-point error.
    auto onStep = [](double v) { return qAbs(v * 5 - qRound(v * 5)) < 1e-9; };
    QVERIFY(onStep(hit.x() - 4.3) && onStep(hit.width()) && onStep(hit.height()));
}

void TestHitTest::invisibleStrokeCounts()
{
    QGraphicsScene scene;
    // A transparent band 20 pixels wide: a line's touch area.
    SurfaceItem* band = line(scene, QPointF(0, 50), QPointF(100, 50), 20, 0);
    // The band covers y 40 to 60, half its width on each side of 50. This square spans 41 to 45
    // and lies inside; the next spans 30 to 34 and lies outside.
    SurfaceItem* near = square(scene, 40, 41, 4);
    SurfaceItem* off = square(scene, 40, 30, 4);
    QVERIFY(HitTest::complexHitTestObject(band, near));
    QVERIFY(!HitTest::complexHitTestObject(band, off));
}

void TestHitTest::hiddenOrDetachedNeverHits()
{
    QGraphicsScene scene;
    SurfaceItem* a = square(scene, 0, 0, 10);
    SurfaceItem* b = square(scene, 5, 5, 10);
    b->hide();
    QVERIFY(!HitTest::complexHitTestObject(a, b));
    // The item is shown again first, so that the next miss is due to its removal from the scene
    // and not to being hidden.
    b->show();
    scene.removeItem(b);
    QVERIFY(!HitTest::complexHitTestObject(a, b));
    QCOMPARE(HitTest::intersectionRectangle(a, b), QRectF());
    // Removing an item hands its ownership back to the caller, so the scene will not delete it.
    delete b;
}

void TestHitTest::plainItemsAndDescendants()
{
    QGraphicsScene scene;
    // A probe as the map widget places it: a plain filled rectangle.
    auto* probe = scene.addRect(QRectF(20, 20, 6, 6), Qt::NoPen, QBrush(Qt::red));
    // A parent without drawing of its own, holding the drawing in a child.
    auto* parent = new QGraphicsRectItem(QRectF());
    scene.addItem(parent);
    auto* child = new SurfaceItem(parent);
    // The line at y 23 passes through the probe, which covers 20 to 26. The parent has an empty
    // rectangle, so a hit can only come from its child.
    child->graphics().lineStyle(0, 0, 1);
    child->graphics().moveTo(0, 23);
    child->graphics().lineTo(60, 23);
    QVERIFY(HitTest::complexHitTestObject(probe, parent));
    // With the child hidden nothing is drawn under the parent any more, so the same pair must
    // miss.
    child->hide();
    QVERIFY(!HitTest::complexHitTestObject(probe, parent));
}

// Selection by shape at accuracy 5 on a 1080 x 1920 screen: one mask of the
// whole overlap would be 5400 x 9600 pixels, about 200 MB, and there are two.
void TestHitTest::coverageMasksStayBoundedOnALargeScreen()
{
    QGraphicsScene scene;
    SurfaceItem* feature = box(&scene, QRectF(0, 0, 1080, 1920));
    SurfaceItem* shape = box(&scene, QRectF(0, 0, 1080, 1920));
    // The recorded maximum is shared by all tests and must be cleared, or an earlier and larger
    // mask would be measured.
    HitTest::resetLargestMaskSize();
    QVERIFY(HitTest::complexHitTestObject(feature, shape, 5));
    // The overlap comes back in one piece although no single mask may hold it: the results of the
    // tiles are joined.
    QCOMPARE(HitTest::complexIntersectionRectangle(feature, shape, 5), QRectF(0, 0, 1080, 1920));
    const QSize largest = HitTest::largestMaskSize();
    // Without this check the limit below would also hold if no mask had been recorded.
    QVERIFY(!largest.isEmpty());
    QVERIFY2(largest.width() <= HitTest::MAX_MASK_SIDE && largest.height() <= HitTest::MAX_MASK_SIDE,
             qPrintable(QStringLiteral("%1 x %2").arg(largest.width()).arg(largest.height())));
}

// Nothing is drawn outside a clipping parent (the map widget): the masks cover
// only what is shown, and an overlap outside it is no overlap.
void TestHitTest::masksKeepToTheClippingView()
{
    QGraphicsScene scene;
    auto* view = scene.addRect(QRectF(0, 0, 100, 100), Qt::NoPen);
    view->setFlag(QGraphicsItem::ItemClipsChildrenToShape, true);
    // Both boxes reach outside the view. The big one covers it entirely, and the corner box, from
    // -50 to 50, keeps only 0 to 50 after clipping.
    SurfaceItem* big = box(view, QRectF(-5000, -5000, 10000, 10000));
    SurfaceItem* corner = box(view, QRectF(-50, -50, 100, 100));
    HitTest::resetLargestMaskSize();
    QCOMPARE(HitTest::complexIntersectionRectangle(big, corner, 5), QRectF(0, 0, 50, 50));
    // 50 units at accuracy 5 make 250 pixels, so a larger mask would mean that hidden parts were
    // covered too.
    QVERIFY(HitTest::largestMaskSize().width() <= 250 && HitTest::largestMaskSize().height() <= 250);
    // This box lies within the big one, but at 200 it is beyond the view's edge at 100.
    SurfaceItem* outside = box(view, QRectF(200, 200, 10, 10));
    QVERIFY(!HitTest::complexHitTestObject(big, outside, 5));
}

void TestHitTest::sameResultTileByTile_data()
{
    QTest::addColumn<QRectF>("a");
    QTest::addColumn<QRectF>("b");
    QTest::addColumn<double>("accuracy");
    QTest::newRow("squares") << QRectF(100, 100, 10, 10) << QRectF(105, 105, 10, 10) << 1.0;
    QTest::newRow("thin overlap") << QRectF(0, 0, 10, 10) << QRectF(9.5, 0, 10, 10) << 5.0;
    QTest::newRow("off the pixel grid") << QRectF(0, 0, 10, 10) << QRectF(4.3, 4.3, 10, 10) << 5.0;
    // A gap of 0.5 lies between 10 and 10.5, so both ways must find nothing.
    QTest::newRow("apart") << QRectF(0, 0, 10, 10) << QRectF(10.5, 0, 10, 10) << 5.0;
}

// Masks of a few pixels give what one mask of the whole overlap gives.
void TestHitTest::sameResultTileByTile()
{
    QFETCH(QRectF, a);
    QFETCH(QRectF, b);
    QFETCH(double, accuracy);
    QGraphicsScene scene;
    SurfaceItem* first = square(scene, a.x(), a.y(), a.width());
    SurfaceItem* second = square(scene, b.x(), b.y(), b.width());
    // The diagonal gives a drawn overlap thinner than its bounds, so wrongly joined tiles would
    // show up more easily than with full squares.
    SurfaceItem* crossing = line(scene, a.topLeft(), b.bottomRight());
    const QRectF whole = HitTest::complexIntersectionRectangle(first, second, accuracy);
    const QRectF across = HitTest::complexIntersectionRectangle(crossing, second, accuracy);
    // A limit of 3 pixels forces several tiles: the 5 x 5 overlap of the first row needs two on
    // each axis, 3 and 2 pixels wide.
    HitTest::setMaxMaskSide(3);
    const QRectF tiled = HitTest::complexIntersectionRectangle(first, second, accuracy);
    const QRectF tiledAcross = HitTest::complexIntersectionRectangle(crossing, second, accuracy);
    const bool hit = HitTest::complexHitTestObject(first, second, accuracy);
    // The limit is shared, so it is restored before the comparisons: a failing QCOMPARE returns at
    // once and would leave 3 in force for whatever runs next.
    HitTest::setMaxMaskSide(HitTest::MAX_MASK_SIDE);
    QCOMPARE(tiled, whole);
    QCOMPARE(tiledAcross, across);
    // The yes-or-no answer, taken with small tiles, must agree with whether the rectangle found
    // with the normal limit has a width.
    QCOMPARE(hit, whole.width() != 0);
}

QTEST_MAIN(TestHitTest)
#include "tst_HitTest.moc"

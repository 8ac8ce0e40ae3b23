#include "LogCapture.h"

#include "mapcore/HitTest.h"
#include "mapcore/SurfaceItem.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QtTest>

namespace {
SurfaceItem* square(QGraphicsScene& scene, double x, double y, double side)
{
    auto* item = new SurfaceItem;
    item->graphics().beginFill(0x00FF00, 1);
    item->graphics().drawRect(x, y, side, side);
    item->graphics().endFill();
    scene.addItem(item);
    return item;
}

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
    QCOMPARE(HitTest::intersectionRectangle(a, b), QRectF(105, 105, 5, 5));
    QCOMPARE(HitTest::complexIntersectionRectangle(a, b), QRectF(105, 105, 5, 5));
    QVERIFY(HitTest::complexHitTestObject(a, b));
    SurfaceItem* far = square(scene, 200, 200, 10);
    QVERIFY(!HitTest::complexHitTestObject(a, far));
    QCOMPARE(HitTest::intersectionRectangle(a, far), QRectF());
}

void TestHitTest::linesCrossingOrNot()
{
    QGraphicsScene scene;
    // Bounds overlap, pixels do not.
    SurfaceItem* a = line(scene, QPointF(0, 0), QPointF(40, 40));
    SurfaceItem* b = line(scene, QPointF(0, 20), QPointF(15, 40));
    QVERIFY(!HitTest::intersectionRectangle(a, b).isEmpty());
    QVERIFY(!HitTest::complexHitTestObject(a, b));
    SurfaceItem* c = line(scene, QPointF(0, 40), QPointF(40, 0));
    const QRectF hit = HitTest::complexIntersectionRectangle(a, c);
    QVERIFY(hit.width() > 0);
    QVERIFY(hit.contains(QPointF(20, 20)) || hit.adjusted(-1, -1, 1, 1).contains(QPointF(20, 20)));
    QVERIFY(hit.width() < 4 && hit.height() < 4);
}

void TestHitTest::thinOverlapNeedsAccuracy()
{
    QGraphicsScene scene;
    SurfaceItem* a = square(scene, 0, 0, 10);
    SurfaceItem* b = square(scene, 9.5, 0, 10);
    QCOMPARE(HitTest::intersectionRectangle(a, b).width(), 0.5);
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
    auto onStep = [](double v) { return qAbs(v * 5 - qRound(v * 5)) < 1e-9; };
    QVERIFY(onStep(hit.x() - 4.3) && onStep(hit.width()) && onStep(hit.height()));
}

void TestHitTest::invisibleStrokeCounts()
{
    QGraphicsScene scene;
    // A transparent band 20 pixels wide: a line's touch area.
    SurfaceItem* band = line(scene, QPointF(0, 50), QPointF(100, 50), 20, 0);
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
    b->show();
    scene.removeItem(b);
    QVERIFY(!HitTest::complexHitTestObject(a, b));
    QCOMPARE(HitTest::intersectionRectangle(a, b), QRectF());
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
    child->graphics().lineStyle(0, 0, 1);
    child->graphics().moveTo(0, 23);
    child->graphics().lineTo(60, 23);
    QVERIFY(HitTest::complexHitTestObject(probe, parent));
    child->hide();
    QVERIFY(!HitTest::complexHitTestObject(probe, parent));
}

QTEST_MAIN(TestHitTest)
#include "tst_HitTest.moc"

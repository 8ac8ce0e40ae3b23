// Geometry maths, the ring list and the shape-information record.

#include "VectorFixtures.h"

#include "mapcore/geo/DistanceCalculator.h"
#include "mapcore/vector/GeometryUtils.h"
#include "mapcore/vector/LineString.h"
#include "mapcore/vector/ShapeInformations.h"

#include <QTest>

#include <cmath>
#include <numbers>

// Expected values are worked out by hand for small shapes, and the planar and Mercator results are
// also compared with DistanceCalculator, so both ways of measuring must stay in agreement.
class TestGeometryUtils : public QObject {
    Q_OBJECT
private slots:
    void closestAngle_data();
    void closestAngle();
    void angles();
    void envelopes_data();
    void envelopes();
    void planarSurfaces_data();
    void planarSurfaces();
    void planarPerimeters_data();
    void planarPerimeters();
    void onlyMercatorCodeIsProjected_data();
    void onlyMercatorCodeIsProjected();
    void lineStringList();
    void shapeInformations();
};

void TestGeometryUtils::closestAngle_data()
{
    constexpr double pi = std::numbers::pi;
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("closest");
    // The candidates are multiples of pi/4 from -pi up to 3pi/4; +pi is not among them and the
    // distance does not wrap round. So 3.1 is 0.74 from 3pi/4 but 6.24 from -pi.
    QTest::newRow("3.1 gives 3pi/4, not -pi") << 3.1 << 3 * pi / 4;
    // pi/8 is equally far from 0 and pi/4, and the smaller candidate wins.
    QTest::newRow("pi/8 gives 0 (tie to the smaller)") << pi / 8 << 0.0;
    QTest::newRow("-3.1 gives -pi") << -3.1 << -pi;
    QTest::newRow("1 gives pi/4") << 1.0 << pi / 4;
    QTest::newRow("-pi/2") << -pi / 2 << -pi / 2;
}

void TestGeometryUtils::closestAngle()
{
    QFETCH(double, angle);
    QFETCH(double, closest);
    QCOMPARE(GeometryUtils::getClosestAngle(angle), closest);
}

void TestGeometryUtils::angles()
{
    // Not-a-number passes through instead of being snapped to one of the multiples.
    QVERIFY(std::isnan(GeometryUtils::getClosestAngle(std::nan(""))));
    QCOMPARE(GeometryUtils::getAngle(QPointF(0, 0), QPointF(0, 1)), std::numbers::pi / 2);
    // The angle is that of the vector from the first point to the second: here (-1, 0), which
    // gives +pi, a value getClosestAngle itself does not return.
    QCOMPARE(GeometryUtils::getAngle(QPointF(1, 1), QPointF(0, 1)), std::numbers::pi);
    QCOMPARE(GeometryUtils::convertRadianToDeg(std::numbers::pi), 180.0);
    QCOMPARE(GeometryUtils::convertDegToRadian(90), std::numbers::pi / 2);
}

void TestGeometryUtils::envelopes_data()
{
    QTest::addColumn<PointList>("points");
    QTest::addColumn<QRectF>("envelope");
    // No points still give a usable rectangle of 1 x 1 at the origin.
    QTest::newRow("empty") << PointList() << QRectF(0, 0, 1, 1);
    QTest::newRow("one point") << pts({{3, 4}}) << QRectF(3, 4, 1, 1);
    // A zero width or height is raised to 1 so that the envelope is not empty: x stays at 5,
    // giving width 1, and y from 5 to 9 gives height 4.
    QTest::newRow("vertical") << pts({{5, 5}, {5, 9}}) << QRectF(5, 5, 1, 4);
    QTest::newRow("horizontal") << pts({{1, 2}, {7, 2}}) << QRectF(1, 2, 6, 1);
    QTest::newRow("box") << pts({{4, -1}, {-2, 3}}) << QRectF(-2, -1, 6, 4);
}

void TestGeometryUtils::envelopes()
{
    QFETCH(PointList, points);
    QFETCH(QRectF, envelope);
    QCOMPARE(GeometryUtils::calculEmpriseSys(points), envelope);
    QCOMPARE(GeometryUtils::calculEmpriseSys(&points), envelope);
    // A null list gives no envelope, unlike an empty one. The cast gives the null a type and so
    // selects the pointer overload.
    QVERIFY(!GeometryUtils::calculEmpriseSys(static_cast<const PointList*>(nullptr)));
}

void TestGeometryUtils::planarSurfaces_data()
{
    QTest::addColumn<PointList>("points");
    QTest::addColumn<double>("surface");
    QTest::newRow("square") << pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}}) << 100.0;
    // The direction of the ring changes the sign of the sum, but the surface comes out positive
    // both ways.
    QTest::newRow("square, other way round") << pts({{0, 0}, {0, 10}, {10, 10}, {10, 0}}) << 100.0;
    // Repeating the first point adds a side of length zero, so closed and open lists give the same
    // surface.
    QTest::newRow("square closed again") << pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}) << 100.0;
    // A right triangle with two sides of 10 gives 10 * 10 / 2 = 50, even at coordinates in the
    // millions.
    QTest::newRow("far from the origin") << pts({{7e5, 6.6e6}, {7e5 + 10, 6.6e6}, {7e5 + 10, 6.6e6 + 10}}) << 50.0;
    QTest::newRow("two points") << pts({{0, 0}, {5, 5}}) << 0.0;
    QTest::newRow("none") << PointList() << 0.0;
}

void TestGeometryUtils::planarSurfaces()
{
    QFETCH(PointList, points);
    QFETCH(double, surface);
    QCOMPARE(GeometryUtils::noProjSurface(points), surface);
    QCOMPARE(GeometryUtils::calculateSurface(points, QString()), surface);
    // The planar sum is the distance calculator's.
    QCOMPARE(DistanceCalculator::planarSurface(Point::toPointFs(points)), surface);
}

void TestGeometryUtils::planarPerimeters_data()
{
    QTest::addColumn<PointList>("points");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<double>("perimeter");
    QTest::newRow("open") << pts({{0, 0}, {3, 4}}) << false << 5.0;
    // Closing adds the way back to the first point: 5 out and 5 back make 10.
    QTest::newRow("closed") << pts({{0, 0}, {3, 4}}) << true << 10.0;
    QTest::newRow("empty") << PointList() << true << 0.0;
}

void TestGeometryUtils::planarPerimeters()
{
    QFETCH(PointList, points);
    QFETCH(bool, closed);
    QFETCH(double, perimeter);
    QCOMPARE(GeometryUtils::noProjPerimeter(points, closed), perimeter);
    // This code is not the Mercator one, so the perimeter must equal the plain planar sum above.
    QCOMPARE(GeometryUtils::calculatePerimeter(points, QStringLiteral("EPSG:2154"), closed), perimeter);
}

void TestGeometryUtils::onlyMercatorCodeIsProjected_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("projected");
    QTest::newRow("EPSG:3857") << QString("EPSG:3857") << true;
    QTest::newRow("EPSG:2154") << QString("EPSG:2154") << false;
    QTest::newRow("none") << QString() << false;
    // The code is compared case-sensitively; any spelling other than EPSG:3857 falls back to
    // planar measures.
    QTest::newRow("lower case") << QString("epsg:3857") << false;
}

void TestGeometryUtils::onlyMercatorCodeIsProjected()
{
    QFETCH(QString, code);
    QFETCH(bool, projected);
    // A 1000 m Mercator square near 46.5 degrees north.
    const PointList square = pts({{334000, 5860000}, {335000, 5860000}, {335000, 5861000}, {334000, 5861000}});
    const double surface = GeometryUtils::calculateSurface(square, code);
    const double perimeter = GeometryUtils::calculatePerimeter(square, code, true);
    if (projected) {
        // Lengths shrink by about 0.688 at this latitude and a surface by its square, about 0.474,
        // so 1,000,000 becomes roughly 474,000. The range checked below surrounds that value.
        QCOMPARE(surface, DistanceCalculator::mercatorArea(Point::toPointFs(square)));
        QCOMPARE(perimeter, DistanceCalculator::mercatorPerimeter(Point::toPointFs(square), true));
        // Lambert-93 metres are about cos(46.5 degrees) of Mercator's here.
        QVERIFY(surface > 4.6e5 && surface < 4.8e5);
    } else {
        // Without projection the coordinates are taken as they are: 1000 * 1000 for the surface
        // and 4 * 1000 for the perimeter.
        QCOMPARE(surface, 1e6);
        QCOMPARE(perimeter, 4000.0);
    }
}

void TestGeometryUtils::lineStringList()
{
    LineString ring;
    // An empty ring has no start or end point, and callers must test for that before using them.
    // The length is the number of points, not a distance.
    QVERIFY(!ring.getStartPoint());
    QVERIFY(!ring.getEndPoint());
    QCOMPARE(ring.getLength(), 0);
    const PointList points = pts({{0, 0}, {1, 1}});
    ring.setPoints(points);
    QCOMPARE(ring.getN(1), points[1]);
    // An index past the end or below zero gives null.
    QVERIFY(!ring.getN(2));
    QVERIFY(!ring.getN(-1));
    const PointPtr X = Point::create(9, 9);
    // The new point goes in before the one at that index. The ring changes its own list: points
    // still holds its two entries, as the comparison below relies on.
    ring.addPointAt(1, X);
    QCOMPARE(ring.getPoints(), (PointList{points[0], X, points[1]}));
    // An index beyond the end appends. X is now in the ring twice, as duplicates are accepted;
    // with the push below the count is 2 + 1 + 1 + 1 = 5.
    ring.addPointAt(7, X);
    QCOMPARE(ring.getEndPoint(), X);
    ring.push(points[0]);
    QCOMPARE(ring.getLength(), 5);
    const LineString copy = ring.clone();
    QCOMPARE(copy.getLength(), 5);
    // The clone has new points with equal coordinates, so the pointers differ and moving a point
    // of one leaves the other alone.
    QVERIFY(copy.getN(0) != ring.getN(0));
    QCOMPARE(copy.getN(0)->toPointF(), ring.getN(0)->toPointF());
    // A copy of the ring (not a clone) holds the same points.
    const LineString same = ring;
    QCOMPARE(same.getN(0), ring.getN(0));
}

void TestGeometryUtils::shapeInformations()
{
    const ShapeInformations none;
    // A record made without values answers -1, which no real measure can be, so it differs from a
    // true surface of 0.
    QCOMPARE(none.surface(), -1.0);
    QCOMPARE(none.perimeter(), -1.0);
    QCOMPARE(none.wBounds(), -1.0);
    QCOMPARE(none.hBounds(), -1.0);
    // Width and height come from the rectangle's size, 3 and 4, not from its corner at (1, 2).
    const ShapeInformations some(6, 12, QRectF(1, 2, 3, 4));
    QCOMPARE(some.wBounds(), 3.0);
    QCOMPARE(some.hBounds(), 4.0);
}

QTEST_MAIN(TestGeometryUtils)
#include "tst_GeometryUtils.moc"

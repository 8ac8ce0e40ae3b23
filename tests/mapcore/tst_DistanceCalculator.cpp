/*
 * Checks great-circle distances, plane areas and perimeters, and Mercator shapes measured in
 * Lambert-93 metres. Expected values are fixed figures or the same measure taken step by step
 * through the Projections transformers. The registry of projections is shared by the whole
 * process, so the test of the first registration has to come before the others that measure
 * Mercator shapes.
 */
#include "mapcore/geo/DistanceCalculator.h"
#include "mapcore/geo/Projections.h"

#include <QtTest>

#include <cmath>

class TestDistanceCalculator : public QObject {
    Q_OBJECT
private slots:
    // Must stay the first slot, because Qt Test runs slots in the order they are declared.
    void lambertRegisteredOnceOnFirstMeasure();
    void haversine_data();
    void haversine();
    void mercatorMeasuresAreLambertMetres();
    void mercatorDistance();
    void degreeConversions();
    void planarSurface_data();
    void planarSurface();
    void planarPerimeter();
};

// Runs first: nothing else in this process has touched Lambert-93 yet.
void TestDistanceCalculator::lambertRegisteredOnceOnFirstMeasure()
{
    QVERIFY(!Projections::isDefined(DistanceCalculator::EPSG_2154));
    // Only the difference counts: the first measure raises the revision by one, and the two later
    // ones, an area and a perimeter, leave it alone.
    const int before = Projections::revision();
    DistanceCalculator::mercatorArea({{0, 0}, {1000, 0}, {1000, 1000}});
    QVERIFY(Projections::isDefined(DistanceCalculator::EPSG_2154));
    QCOMPARE(Projections::definition(DistanceCalculator::EPSG_2154), DistanceCalculator::LAMBERT93_DEFINITION);
    QCOMPARE(Projections::revision(), before + 1);
    DistanceCalculator::mercatorArea({{0, 0}, {1000, 0}, {1000, 1000}});
    DistanceCalculator::mercatorPerimeter({{0, 0}, {1000, 0}}, false);
    QCOMPARE(Projections::revision(), before + 1);
}

void TestDistanceCalculator::haversine_data()
{
    QTest::addColumn<double>("lat1");
    QTest::addColumn<double>("lon1");
    QTest::addColumn<double>("lat2");
    QTest::addColumn<double>("lon2");
    QTest::addColumn<double>("metres");
    // Fits a sphere of 6,367 km radius: 6367000 × π / 180 = 111125.11.
    QTest::newRow("one degree of longitude at the equator") << 0.0 << 0.0 << 0.0 << 1.0 << 111125.11;
    QTest::newRow("one degree of latitude") << 0.0 << 0.0 << 1.0 << 0.0 << 111125.11;
    // Slightly less than 111125.11 × cos(45°) = 78577.32, because the great circle is shorter than
    // the way along the parallel.
    QTest::newRow("one degree of longitude at 45") << 45.0 << 0.0 << 45.0 << 1.0 << 78576.82;
    QTest::newRow("same point") << 12.0 << 34.0 << 12.0 << 34.0 << 0.0;
}

void TestDistanceCalculator::haversine()
{
    QFETCH(double, lat1);
    QFETCH(double, lon1);
    QFETCH(double, lat2);
    QFETCH(double, lon2);
    QFETCH(double, metres);
    QVERIFY(std::abs(DistanceCalculator::haversine_m(lat1, lon1, lat2, lon2) - metres) < 0.01);
}

// A square in spherical-Mercator metres measured after re-projection: the
// same figures as projecting its corners to Lambert-93 by hand.
void TestDistanceCalculator::mercatorMeasuresAreLambertMetres()
{
    // One kilometre a side in Mercator units, which is less on the ground this far north.
    const QList<QPointF> square{{261600, 6249400}, {262600, 6249400}, {262600, 6250400}, {261600, 6250400}};
    const auto toDegrees = Projections::transformer(Projections::EPSG_900913, Projections::EPSG_4326);
    const auto toLambert = Projections::transformer(Projections::EPSG_4326, DistanceCalculator::EPSG_2154);
    QList<QPointF> lambert;
    for (const QPointF& p : square)
        lambert.append(toLambert->forward(toDegrees->forward(p)));

    const double area = DistanceCalculator::mercatorArea(square);
    // Both sides should go through the same projections, so the tolerance only covers
    // floating-point noise.
    QVERIFY(std::abs(area - DistanceCalculator::planarSurface(lambert)) < 1e-6);
    // At 48.85° N a Mercator metre is about cos(48.85°) ground metres.
    const double k = std::cos(48.85 * 3.141592653589793 / 180);
    // k is about 0.658 and its square 0.433, so roughly 433,000 square metres are expected. The 1
    // percent leaves room for the difference between this spherical estimate and the Lambert-93
    // plane.
    QVERIFY2(std::abs(area / (1e6 * k * k) - 1) < 0.01, qPrintable(QString::number(area)));

    const double closed = DistanceCalculator::mercatorPerimeter(square, true);
    const double open = DistanceCalculator::mercatorPerimeter(square, false);
    QVERIFY(std::abs(closed - DistanceCalculator::planarPerimeter(lambert, true)) < 1e-6);
    // Closing the ring adds just the edge from the last corner back to the first.
    QVERIFY(std::abs(closed - open - std::hypot(lambert[0].x() - lambert[3].x(), lambert[0].y() - lambert[3].y()))
            < 1e-6);
}

void TestDistanceCalculator::mercatorDistance()
{
    const QPointF a = DistanceCalculator::WGS84ToMercator(Location(0, 0));
    // Location takes latitude first, so this point lies one degree east on the equator. The
    // distance must match the haversine figure; subtracting the Mercator x values would give about
    // 111319.49 instead.
    const QPointF b = DistanceCalculator::WGS84ToMercator(Location(0, 1));
    QVERIFY(std::abs(DistanceCalculator::mercatorDistance(a.x(), a.y(), b.x(), b.y()) - 111125.11) < 0.01);
}

void TestDistanceCalculator::degreeConversions()
{
    const QPointF m = DistanceCalculator::WGS84ToMercator(Location(48.85, 2.35));
    const Location l = DistanceCalculator::mercatorToWGS84(m);
    // 1e-9 degrees is about a tenth of a millimetre on the ground.
    QVERIFY(std::abs(l.lat - 48.85) < 1e-9 && std::abs(l.lon - 2.35) < 1e-9);
}

void TestDistanceCalculator::planarSurface_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<double>("surface");
    QTest::newRow("empty") << QList<QPointF>{} << 0.0;
    QTest::newRow("two points") << QList<QPointF>{{0, 0}, {5, 5}} << 0.0;
    // The area is positive whichever way the ring runs.
    QTest::newRow("unit square clockwise") << QList<QPointF>{{0, 0}, {0, 1}, {1, 1}, {1, 0}} << 1.0;
    QTest::newRow("repeated first point adds nothing") << QList<QPointF>{{0, 0}, {2, 0}, {2, 3}, {0, 0}} << 3.0;
    // A 10 by 10 square with coordinates of Lambert-93 size: the small area must not get lost in
    // the large offsets.
    QTest::newRow("far from the origin") << QList<QPointF>{{700000, 6600000}, {700010, 6600000}, {700010, 6600010},
                                                            {700000, 6600010}}
                                         << 100.0;
}

void TestDistanceCalculator::planarSurface()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(double, surface);
    QCOMPARE(DistanceCalculator::planarSurface(points), surface);
}

void TestDistanceCalculator::planarPerimeter()
{
    const QList<QPointF> triangle{{0, 0}, {3, 0}, {3, 4}};
    // 3 + 4 + 5 with the closing edge, 3 + 4 without it.
    QCOMPARE(DistanceCalculator::planarPerimeter(triangle, true), 12.0);
    QCOMPARE(DistanceCalculator::planarPerimeter(triangle, false), 7.0);
    // With no points there is no closing edge to add, even when one is asked for.
    QCOMPARE(DistanceCalculator::planarPerimeter({}, true), 0.0);
}

QTEST_APPLESS_MAIN(TestDistanceCalculator)
#include "tst_DistanceCalculator.moc"

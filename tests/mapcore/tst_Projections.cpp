/*
 * Checks the projection code against independent arithmetic. The tile projections are tested
 * through exact values and round trips, while the transformers that Projections hands out for a
 * pair of codes are compared with formulas written out below. Coordinates go in and out as x then
 * y, so longitude comes first, except where a test says otherwise. The definitions and cached
 * transformers are shared by the whole run, which is why the projection setup comes before the
 * tests and the redefinition test uses a code of its own.
 */
#include "mapcore/geo/DistanceCalculator.h"
#include "mapcore/geo/LinearProjection.h"
#include "mapcore/geo/MercatorProjection.h"
#include "mapcore/geo/Projections.h"
#include "mapcore/geo/Transformation.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/log/TraceLogger.h"

#include <QtTest>

#include <cmath>

namespace {
constexpr double PI = 3.141592653589793;
// Sphere radius in metres; one degree along the equator is R x PI / 180, about 111319.49 m.
constexpr double R = 6378137;

// Lambert conformal conic with two standard parallels on GRS80, written out
// from the textbook formulas, as the reference for the library's Lambert-93.
QPointF lambert93(double lonDeg, double latDeg)
{
    const double a = 6378137;
    const double f = 1 / 298.257222101;
    // First eccentricity, derived from the flattening f.
    const double e = std::sqrt(2 * f - f * f);
    const double d = PI / 180;
    // m gives the radius of a parallel as a fraction of a, and t is the conformal latitude term
    // that shrinks to 0 at the north pole. Both take radians.
    auto m = [&](double phi) { return std::cos(phi) / std::sqrt(1 - e * e * std::sin(phi) * std::sin(phi)); };
    auto t = [&](double phi) {
        return std::tan(PI / 4 - phi / 2) / std::pow((1 - e * std::sin(phi)) / (1 + e * std::sin(phi)), e / 2);
    };
    const double phi1 = 49 * d, phi2 = 44 * d, phi0 = 46.5 * d, lon0 = 3 * d;
    // n is the cone constant, fixed by asking for true scale on both the 49 and 44 degree
    // parallels. F then scales the radii to match.
    const double n = (std::log(m(phi1)) - std::log(m(phi2))) / (std::log(t(phi1)) - std::log(t(phi2)));
    const double F = m(phi1) / (n * std::pow(t(phi1), n));
    const double rho0 = a * F * std::pow(t(phi0), n);
    const double rho = a * F * std::pow(t(latDeg * d), n);
    const double theta = n * (lonDeg * d - lon0);
    // At 3 degrees east and 46.5 degrees north, theta is 0 and rho equals rho0, so the result is
    // exactly the false origin (700000, 6600000). North of that rho gets smaller and y grows.
    return QPointF(700000 + rho * std::sin(theta), 6600000 + rho0 - rho * std::cos(theta));
}

// latDeg x PI / 360 is half the latitude in radians. On the equator the tangent is 1 and its
// logarithm 0, so y is 0; towards the poles y grows without limit.
QPointF sphericalMercator(double lonDeg, double latDeg)
{
    return QPointF(R * lonDeg * PI / 180, R * std::log(std::tan(PI / 4 + latDeg * PI / 360)));
}
}

class TestProjections : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void transformation();
    void linearProjection();
    void mercatorTileProjection();
    void forwardAndInverseMercator();
    void webMercatorCodes_data();
    void webMercatorCodes();
    void lambert93KnownCoordinates_data();
    void lambert93KnownCoordinates();
    void transformersAreReused();
    void redefiningDropsTransformers();
    void unknownCodeIsLoggedNotFatal();
    void arraysMatchSinglePoints();
};

// Qt Test runs this once before the first test, so the Lambert-93 tests find the projections
// already set up.
void TestProjections::initTestCase()
{
    DistanceCalculator::initProjection();
}

void TestProjections::transformation()
{
    // The arguments are two rows of three: x = 2 * 1 + 0 * 1 + 1 = 3 and y = 0 * 1 + 3 * 1 - 1 =
    // 2. untransform() has to solve that back to (1, 1).
    const Transformation t(2, 0, 1, 0, 3, -1);
    QCOMPARE(t.transform(QPointF(1, 1)), QPointF(3, 2));
    QCOMPARE(t.untransform(QPointF(3, 2)), QPointF(1, 1));
    QCOMPARE(t.toString(), QStringLiteral("T([2,0,1][0,3,-1])"));
}

void TestProjections::linearProjection()
{
    // k is 2^20 / (2 PI), so a full turn in radians spans 2^20 units at zoom 20 and 524288 is the
    // middle. The second row uses -k because the vertical coordinate grows southwards.
    const double k = 166886.05360752725;
    const LinearProjection p(20, Transformation(k, 0, 524288, 0, -k, 524288));
    const Coordinate c = p.locationCoordinate(Location(0, 0));
    QVERIFY(c.equalTo(Coordinate(524288, 524288, 20)));
    // The same centre given one zoom level lower: 262144 has to be doubled to 524288 before it is
    // turned back into a location.
    const Location l = p.coordinateLocation(Coordinate(262144, 262144, 19));
    // QCOMPARE on doubles is relative and of no use around 0, so 1 is added to both sides.
    QCOMPARE(l.lat + 1, 1.0);
    QCOMPARE(l.lon + 1, 1.0);
    QCOMPARE(p.toString(), QStringLiteral("Linear(20, T([166886.05360752725,0,524288][0,-166886.05360752725,524288]))"));
}

void TestProjections::mercatorTileProjection()
{
    // The affine part is the identity, which leaves the Mercator formulas alone to be tested by
    // the round trip.
    const MercatorProjection p(1, Transformation(1, 0, 0, 0, 1, 0));
    QCOMPARE(p.toString(), QStringLiteral("Mercator(1, T([1,0,0][0,1,0]))"));
    const Location paris(48.85, 2.35);
    const Location back = p.coordinateLocation(p.locationCoordinate(paris));
    QVERIFY(std::abs(back.lat - paris.lat) < 1e-12);
    QVERIFY(std::abs(back.lon - paris.lon) < 1e-12);
}

void TestProjections::forwardAndInverseMercator()
{
    const MercatorProjection m;
    // forwardMercator() takes longitude first, while convertMercatorToGeodetic() below returns
    // latitude as x. Swapping either would put the point in the wrong place without an error.
    const QPointF p = m.forwardMercator(2.35, 48.85);
    QVERIFY(std::abs(p.x() - 261600.80) < 0.01);
    QVERIFY(std::abs(p.y() - 6249447.75) < 0.01);
    const Location l = m.inverseMercator(p.x(), p.y());
    QVERIFY(std::abs(l.lat - 48.85) < 1e-9);
    QVERIFY(std::abs(l.lon - 2.35) < 1e-9);
    const QPointF geodetic = m.convertMercatorToGeodetic(p.x(), p.y());
    QVERIFY(std::abs(geodetic.x() - 48.85) < 1e-9); // latitude first
    QVERIFY(std::abs(geodetic.y() - 2.35) < 1e-9);
    const QPointF origin = m.forwardMercator(0, 0);
    QVERIFY(std::abs(origin.x()) < 1e-9 && std::abs(origin.y()) < 1e-9);
}

void TestProjections::webMercatorCodes_data()
{
    QTest::addColumn<double>("lon");
    QTest::addColumn<double>("lat");
    QTest::newRow("Paris") << 2.35 << 48.85;
    QTest::newRow("south-west") << -70.5 << -33.4;
    QTest::newRow("antimeridian") << 179.9 << 65.0;
    QTest::newRow("origin") << 0.0 << 0.0;
}

// Within 1 mm of the sphere formulas, and the same through both codes.
void TestProjections::webMercatorCodes()
{
    QFETCH(double, lon);
    QFETCH(double, lat);
    const QPointF expected = sphericalMercator(lon, lat);
    for (const QString& code : {QStringLiteral("EPSG:3857"), Projections::EPSG_900913}) {
        const auto t = Projections::transformer(Projections::EPSG_4326, code);
        // Validity is checked first so that a failed setup shows its own message; an invalid
        // transformer would merely give NaN below.
        QVERIFY2(t->isValid(), qPrintable(t->errorText()));
        const QPointF p = t->forward(QPointF(lon, lat));
        QVERIFY2(std::abs(p.x() - expected.x()) < 1e-3 && std::abs(p.y() - expected.y()) < 1e-3,
                 qPrintable(code + QStringLiteral(" %1 %2").arg(p.x(), 0, 'f', 4).arg(p.y(), 0, 'f', 4)));
        const QPointF back = t->inverse(p);
        QVERIFY(std::abs(back.x() - lon) < 1e-9 && std::abs(back.y() - lat) < 1e-9);
    }
}

void TestProjections::lambert93KnownCoordinates_data()
{
    QTest::addColumn<double>("lon");
    QTest::addColumn<double>("lat");
    QTest::newRow("projection origin") << 3.0 << 46.5;
    QTest::newRow("Paris") << 2.35 << 48.85;
    QTest::newRow("Brest") << -4.486 << 48.390;
    QTest::newRow("Nice") << 7.262 << 43.710;
    QTest::newRow("Strasbourg") << 7.750 << 48.583;
}

// Within 1 mm of the conic formulas; back to WGS 84 within 1e-8 degree.
void TestProjections::lambert93KnownCoordinates()
{
    QFETCH(double, lon);
    QFETCH(double, lat);
    const auto t = Projections::transformer(Projections::EPSG_4326, DistanceCalculator::EPSG_2154);
    QVERIFY2(t->isValid(), qPrintable(t->errorText()));
    const QPointF expected = lambert93(lon, lat);
    const QPointF p = t->forward(QPointF(lon, lat));
    QVERIFY2(std::abs(p.x() - expected.x()) < 1e-3 && std::abs(p.y() - expected.y()) < 1e-3,
             qPrintable(QStringLiteral("%1 %2 / %3 %4")
                            .arg(p.x(), 0, 'f', 4)
                            .arg(p.y(), 0, 'f', 4)
                            .arg(expected.x(), 0, 'f', 4)
                            .arg(expected.y(), 0, 'f', 4)));
    // Asks for a transformer with the codes swapped instead of calling inverse(), so the opposite
    // direction is tested as a pair in its own right.
    const auto back = Projections::transformer(DistanceCalculator::EPSG_2154, Projections::EPSG_4326);
    const QPointF wgs = back->forward(p);
    QVERIFY(std::abs(wgs.x() - lon) < 1e-8 && std::abs(wgs.y() - lat) < 1e-8);
}

void TestProjections::transformersAreReused()
{
    const auto a = Projections::transformer(Projections::EPSG_4326, Projections::EPSG_900913);
    const auto b = Projections::transformer(Projections::EPSG_4326, Projections::EPSG_900913);
    // Both results are still held, so equal addresses mean one shared object. The key includes the
    // direction: the swapped pair gives a different one.
    QCOMPARE(a.get(), b.get());
    QVERIFY(Projections::transformer(Projections::EPSG_900913, Projections::EPSG_4326).get() != a.get());
}

void TestProjections::redefiningDropsTransformers()
{
    const QString code = QStringLiteral("TEST:SHIFTED");
    Projections::define(code, QStringLiteral("+proj=longlat +datum=WGS84 +no_defs"));
    // Stays held until the end of the test, so the new transformer cannot be given the same
    // address and the pointer comparison below is sound.
    const auto first = Projections::transformer(Projections::EPSG_4326, code);
    QVERIFY(first->isValid());
    QCOMPARE(first->forward(QPointF(1, 2)), QPointF(1, 2));
    Projections::define(code, QStringLiteral("+proj=merc +a=6378137 +b=6378137 +nadgrids=@null +no_defs"));
    const auto second = Projections::transformer(Projections::EPSG_4326, code);
    QVERIFY(second.get() != first.get());
    // The second definition is a Mercator on the sphere: 1 degree on the equator becomes about
    // 111319.49 m, where the first one returned the input unchanged.
    QVERIFY(std::abs(second->forward(QPointF(1, 0)).x() - R * PI / 180) < 1e-6);
}

void TestProjections::unknownCodeIsLoggedNotFatal()
{
    QStringList console;
    TraceLogger::setSink([&console](const QString& line) { console << line; });
    const auto t = Projections::transformer(Projections::EPSG_4326, QStringLiteral("EPSG:99999"));
    // The sink refers to a local list. It is taken off before the checks because a failing check
    // returns at once and would leave the sink pointing at a list that is gone.
    TraceLogger::setSink({});
    QVERIFY(!t->isValid());
    QVERIFY(t->errorText().contains(QStringLiteral("EPSG:99999")));
    QCOMPARE(console.size(), 1);
    QVERIFY(console.first().startsWith(QStringLiteral("ERROR")));
    // An unusable transformer can still be called and answers NaN for both coordinates, so callers
    // have to test isValid() or the result.
    const QPointF p = t->forward(QPointF(1, 2));
    QVERIFY(std::isnan(p.x()) && std::isnan(p.y()));
    // Built once: asking again logs nothing more.
    TraceLogger::setSink([&console](const QString& line) { console << line; });
    Projections::transformer(Projections::EPSG_4326, QStringLiteral("EPSG:99999"));
    TraceLogger::setSink({});
    QCOMPARE(console.size(), 1);
}

void TestProjections::arraysMatchSinglePoints()
{
    const auto t = Projections::transformer(DistanceCalculator::EPSG_2154, Projections::EPSG_4326);
    double x[] = {700000, 652301.56, 1000000};
    double y[] = {6600000, 6861302.73, 6200000};
    QList<QPointF> single;
    // The single results have to be taken first, since the array call overwrites x and y in place.
    for (int i = 0; i < 3; ++i)
        single.append(t->forward(QPointF(x[i], y[i])));
    t->forward(x, y, 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(x[i], single[i].x());
        QCOMPARE(y[i], single[i].y());
    }
    // Works on the already converted values and should bring back the metres given at the start,
    // to within a thousandth of a millimetre.
    t->inverse(x, y, 3);
    QVERIFY(std::abs(x[1] - 652301.56) < 1e-6 && std::abs(y[1] - 6861302.73) < 1e-6);
}

// Runs without an application object, so a test added here cannot count on an event loop or
// timers.
QTEST_APPLESS_MAIN(TestProjections)
#include "tst_Projections.moc"

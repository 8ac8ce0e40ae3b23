/*
 * Checks a latitude and longitude pair: bringing it into range, writing it as text, reading it
 * back and comparing it. Rows from the _data slots feed the slot of the same stem, and each row
 * builds a fresh Location. NaN marks a coordinate that could not be read or has no meaningful
 * value, so the tests look for it with std::isnan before comparing numbers.
 */
#include "mapcore/geo/Location.h"

#include <QtTest>

#include <cmath>
#include <limits>

class TestLocation : public QObject {
    Q_OBJECT
private slots:
    void normalize_data();
    void normalize();
    void normalizeTerminatesOnExtremeLongitudes_data();
    void normalizeTerminatesOnExtremeLongitudes();
    void texts();
    void fromString_data();
    void fromString();
    void equality();
};

void TestLocation::normalize_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<double>("expectedLat");
    QTest::addColumn<double>("expectedLon");
    // Latitude is clamped to 80 either way, while longitude moves by whole turns until it lies
    // within -180 to 180, both ends included: 190 - 360 = -170, 540 - 360 = 180 and 1090 - 3 x 360
    // = 10.
    QTest::newRow("85, 190") << 85.0 << 190.0 << 80.0 << -170.0;
    QTest::newRow("-95, -540") << -95.0 << -540.0 << -80.0 << -180.0;
    QTest::newRow("10, 180 stays") << 10.0 << 180.0 << 10.0 << 180.0;
    QTest::newRow("-180 stays") << 0.0 << -180.0 << 0.0 << -180.0;
    QTest::newRow("540 stops at 180") << 0.0 << 540.0 << 0.0 << 180.0;
    QTest::newRow("-190") << 0.0 << -190.0 << 0.0 << 170.0;
    QTest::newRow("three turns") << 0.0 << 1090.0 << 0.0 << 10.0;
}

void TestLocation::normalize()
{
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(double, expectedLat);
    QFETCH(double, expectedLon);
    const Location l(lat, lon);
    const Location n = l.normalize();
    QCOMPARE(n.lat, expectedLat);
    QCOMPARE(n.lon, expectedLon);
    // normalize returns a new value; the source must keep its numbers.
    QCOMPARE(l.lat, lat);
    QCOMPARE(l.lon, lon);
}

void TestLocation::normalizeTerminatesOnExtremeLongitudes_data()
{
    QTest::addColumn<double>("lon");
    QTest::addColumn<bool>("finite");
    QTest::newRow("+inf") << std::numeric_limits<double>::infinity() << false;
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << false;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << false;
    // Neighbouring doubles near 1e300 lie much further apart than 360, so a loop that subtracts
    // turns would never end. The result need only be in range.
    QTest::newRow("1e300, where -360 changes nothing") << 1e300 << true;
    QTest::newRow("-1e300") << -1e300 << true;
}

void TestLocation::normalizeTerminatesOnExtremeLongitudes()
{
    QFETCH(double, lon);
    QFETCH(bool, finite);
    // A NaN latitude has to survive the clamping instead of turning into a limit.
    const Location n = Location(std::numeric_limits<double>::quiet_NaN(), lon).normalize();
    QVERIFY(std::isnan(n.lat));
    if (finite)
        QVERIFY(n.lon >= -180 && n.lon <= 180);
    else
        QVERIFY(std::isnan(n.lon));
}

void TestLocation::texts()
{
    const Location l(45.123456, 4);
    // Five decimals are the default, rounded: 45.123456 becomes 45.12346. The WMS form keeps them
    // but puts longitude first.
    QCOMPARE(l.toString(), QStringLiteral("45.12346,4.00000"));
    QCOMPARE(l.toString(2), QStringLiteral("45.12,4.00"));
    QCOMPARE(l.toWMSString(), QStringLiteral("4.00000,45.12346"));
}

void TestLocation::fromString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("lonFirst");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("blanks around comma") << "45.5 , 4.25" << false << 45.5 << 4.25;
    QTest::newRow("longitude first") << "4.25,45.5" << true << 45.5 << 4.25;
    QTest::newRow("no comma") << "12" << false << 12.0 << nan;
    QTest::newRow("no comma, flag ignored") << "12" << true << 12.0 << nan;
    // Pieces after the second are ignored.
    QTest::newRow("three pieces") << "1,2,3" << false << 1.0 << 2.0;
    // Each piece is read as far as it is numeric: 1e1km gives 10.
    QTest::newRow("leading numbers") << " 1e1km,-.5°" << false << 10.0 << -0.5;
    // One unreadable piece leaves the other usable.
    QTest::newRow("unreadable") << "north,2" << false << nan << 2.0;
}

void TestLocation::fromString()
{
    QFETCH(QString, text);
    QFETCH(bool, lonFirst);
    QFETCH(double, lat);
    QFETCH(double, lon);
    const Location l = Location::fromString(text, lonFirst);
    if (std::isnan(lat))
        QVERIFY(std::isnan(l.lat));
    else
        QCOMPARE(l.lat, lat);
    if (std::isnan(lon))
        QVERIFY(std::isnan(l.lon));
    else
        QCOMPARE(l.lon, lon);
}

void TestLocation::equality()
{
    QVERIFY(Location(1, 2).equals(Location(1, 2)));
    QVERIFY(!Location(1, 2).equals(Location(2, 1)));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN differs from itself, so two such locations are unequal even with the same content.
    QVERIFY(!Location(nan, nan).equals(Location(nan, nan)));
    QVERIFY(!Location(1, 2).equals(std::nullopt));
    const Location c = Location(1, 2).clone();
    QVERIFY(c.equals(Location(1, 2)));
}

// Nothing tested here needs an application object or event loop.
QTEST_APPLESS_MAIN(TestLocation)
#include "tst_Location.moc"

/*
 * Pins down MapExtent with fixed numbers: ordering of sides, text forms and their parsers, loose
 * comparison, centring, growth, containment and the factories. Qt Test calls the private slots one
 * by one; a slot with a _data partner runs once per row of the table that partner fills and
 * fetches its columns by name. Sides are passed as north, south, east, west, while points are x
 * then y, so many cases use different numbers per axis to expose an exchange. The slots share no
 * state, so their order does not matter.
 */
#include "mapcore/geo/MapExtent.h"

#include <QtTest>

#include <cmath>

class TestMapExtent : public QObject {
    Q_OBJECT
private slots:
    void constructorOrdersSides();
    void textForms_data();
    void textForms();
    void fromString_data();
    void fromString();
    void serverFormReadBack_data();
    void serverFormReadBack();
    void looseEquality_data();
    void looseEquality();
    void centres();
    void writingCentre();
    void offsetAndInflate();
    void containsHalfOpen();
    void containsExtentSharesEdges();
    void factoriesOfEmptyLists();
    void factoriesEnlarge();
    void getRect_data();
    void getRect();
    void cloneOrdersWrittenSides();
    void extentFromScale();
};

void TestMapExtent::constructorOrdersSides()
{
    // Both pairs are given smaller first, so this passes only if the constructor sorts them: the
    // larger of the first two becomes north, the larger of the last two east.
    const MapExtent e(-85, 85, -180, 180);
    QCOMPARE(e.north, 85.0);
    QCOMPARE(e.south, -85.0);
    QCOMPARE(e.east, 180.0);
    QCOMPARE(e.west, -180.0);
}

void TestMapExtent::textForms_data()
{
    QTest::addColumn<MapExtent>("extent");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("wms");
    QTest::addColumn<QString>("text");
    // The server form is west@south@width@height, so 50 - 10 gives 40 and 200 - 100 gives 100. The
    // WMS form lists west, south, east, north and holds no sizes.
    QTest::newRow("worked example") << MapExtent(200, 100, 50, 10) << "10@100@40@100" << "10,100,50,200"
                                    << "north: 200, south: 100, east: 50, west: 10";
    // Width is -1e-7 + 3 = 2.9999999, which needs eight digits to survive; six-digit formatting
    // would round it to 3. The exponent is expected as e-7, without a padding zero.
    QTest::newRow("fractions and negatives")
        << MapExtent(0.5, -0.25, -1e-7, -3) << "-3@-0.25@2.9999999@0.75" << "-3,-0.25,-1e-7,0.5"
        << "north: 0.5, south: -0.25, east: -1e-7, west: -3";
    // A NaN north must stay in its place while the pair is ordered. It reaches the height, which
    // is derived from it, but south remains 0.
    QTest::newRow("NaN side") << MapExtent(std::nan(""), 0, 1, 0) << "0@0@1@NaN" << "0,0,1,NaN"
                              << "north: NaN, south: 0, east: 1, west: 0";
}

void TestMapExtent::textForms()
{
    QFETCH(MapExtent, extent);
    QFETCH(QString, server);
    QFETCH(QString, wms);
    QFETCH(QString, text);
    QCOMPARE(extent.toVYServString(), server);
    QCOMPARE(extent.toWMSString(), wms);
    QCOMPARE(extent.toString(), text);
}

void TestMapExtent::fromString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The parser reads north, south, east, west. That is not the order toWMSString() writes, so
    // the two are not inverses.
    QTest::newRow("plain") << "200,100,50,10" << "north: 200, south: 100, east: 50, west: 10";
    QTest::newRow("blanks and order") << "100 , 200,  10 ,50" << "north: 200, south: 100, east: 50, west: 10";
    // A part counts up to where its leading number ends: 3.5m is 3.5 and 1e2x is 100, and the pair
    // is then ordered. Only a part with no leading number becomes NaN.
    QTest::newRow("numeric prefixes") << "3.5m,1e2x,-2,abc" << "north: 100, south: 3.5, east: -2, west: NaN";
    QTest::newRow("extra parts ignored") << "4,3,2,1,99" << "north: 4, south: 3, east: 2, west: 1";
    // Absent parts turn into NaN rather than 0, so a short text does not pass for an extent that
    // touches the origin.
    QTest::newRow("missing parts") << "4,3" << "north: 4, south: 3, east: NaN, west: NaN";
}

void TestMapExtent::fromString()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(MapExtent::fromString(text).toString(), expected);
}

void TestMapExtent::serverFormReadBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // East and north are rebuilt from the sizes: 10 + 40 = 50 and 100 + 100 = 200.
    QTest::newRow("worked example") << "10@100@40@100" << "north: 200, south: 100, east: 50, west: 10";
    // Negative sizes put the computed side below the given one: 10 - 40 = -30 and 100 - 100 = 0.
    // Ordering then makes -30 the west and 0 the south.
    QTest::newRow("negative size ordered") << "10@100@-40@-100" << "north: 100, south: 0, east: 10, west: -30";
    QTest::newRow("empty part is 0") << "@100@40@100" << "north: 200, south: 100, east: 40, west: 0";
    // Unlike fromString(), this parser takes a part as a whole or not at all, so 10x is NaN. East
    // is west plus width and becomes NaN with it, while the vertical pair is untouched.
    QTest::newRow("not a number") << "10x@100@40@100" << "north: 200, south: 100, east: NaN, west: NaN";
    // The missing part is the height, so only north, which is computed from it, is NaN.
    QTest::newRow("missing part") << "10@100@40" << "north: NaN, south: 100, east: 50, west: 10";
    QTest::newRow("blanks and exponent") << " 1e1 @ 100@40@100" << "north: 200, south: 100, east: 50, west: 10";
    QTest::newRow("infinite is not a number here") << "inf@100@40@100" << "north: 200, south: 100, east: NaN, west: NaN";
}

void TestMapExtent::serverFormReadBack()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(MapExtent::getExtentFromVYServString(text).toString(), expected);
}

void TestMapExtent::looseEquality_data()
{
    QTest::addColumn<double>("delta");
    // Index of the side to shift, in the order north, south, east, west; -1 shifts all four.
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("equal");
    // The tolerance applies per side and does not add up: four differences of 0.999 are still
    // equal, while a single difference of exactly 1 is not.
    QTest::newRow("all sides 0.999") << 0.999 << -1 << true;
    QTest::newRow("north by exactly 1") << 1.0 << 0 << false;
    QTest::newRow("south by exactly 1") << 1.0 << 1 << false;
    // A negative difference shows that the size of the difference is compared, not its sign.
    QTest::newRow("east by -1") << -1.0 << 2 << false;
    QTest::newRow("west by exactly 1") << 1.0 << 3 << false;
}

void TestMapExtent::looseEquality()
{
    QFETCH(double, delta);
    QFETCH(int, side);
    QFETCH(bool, equal);
    // Whole numbers keep a shift of 1 exact, so the rows on the limit are not blurred by rounding.
    const MapExtent a(500, 100, 900, 300);
    MapExtent b = a;
    double* sides[] = {&b.north, &b.south, &b.east, &b.west};
    if (side < 0)
        for (double* s : sides)
            *s += delta;
    else
        *sides[side] += delta;
    QCOMPARE(MapExtent::isEqualsNotStrict(a, b), equal);
    // An absent extent on either side compares as unequal instead of being read.
    QVERIFY(!MapExtent::isEqualsNotStrict(a, std::nullopt));
    QVERIFY(!MapExtent::isEqualsNotStrict(std::nullopt, a));
}

void TestMapExtent::centres()
{
    // The vertical centre is (200 + 100) / 2 = 150 and the horizontal one (50 + 10) / 2 = 30.
    const MapExtent e(200, 100, 50, 10);
    // The point form exchanges the axes; the location form does not.
    QCOMPARE(e.centerPoint(), QPointF(150, 30));
    QCOMPARE(e.center().lat, 150.0);
    QCOMPARE(e.center().lon, 30.0);
}

void TestMapExtent::writingCentre()
{
    MapExtent e(100, 0, 40, 0);
    // Moving the centre keeps the size: 100 high and 40 wide become 50 and 20 on either side of 0.
    e.setCenter(Location(0, 0));
    QCOMPARE(e, MapExtent(50, -50, 20, -20));

    MapExtent p(100, 0, 40, 0);
    // centerPoint() returns the vertical centre in x, so its result has to be swapped before it is
    // written here. The sides become 1000 ± 50 and 10 ± 20.
    p.setCenterPoint(QPointF(10, 1000)); // x horizontal, y vertical when written
    QCOMPARE(p, MapExtent(1050, 950, 30, -10));

    MapExtent r(100, 0, 40, 0);
    r.recenter(10, 1000);
    QCOMPARE(r, p);
}

void TestMapExtent::offsetAndInflate()
{
    MapExtent e(100, 0, 40, 0);
    // The offset is subtracted: north 100 - 10 = 90, east 40 - 5 = 35. The extent changes in place
    // and returns itself, so calls can be chained.
    MapExtent& same = e.addOffset(QPointF(5, 10));
    QCOMPARE(&same, &e);
    QCOMPARE(e, MapExtent(90, -10, 35, -5));

    MapExtent i(100, 0, 40, 0);
    // Every side moves out by the coefficient times the full size, 50 vertically and 20
    // horizontally, so 0.5 doubles the extent.
    i.inflateByCoeff(0.5);
    QCOMPARE(i, MapExtent(150, -50, 60, -20));

    MapExtent d(100, 0, 40, 0);
    d.inflate(1, 2); // vertical first
    QCOMPARE(d, MapExtent(101, -1, 42, -2));
}

void TestMapExtent::containsHalfOpen()
{
    // South and west edges belong to the extent, north and east do not, so two extents that share
    // an edge never both claim a point on it. A NaN coordinate is outside.
    const MapExtent e(100, 0, 40, 0);
    QVERIFY(e.contains(Location(0, 0)));        // south-west corner
    QVERIFY(e.contains(Location(50, 0)));       // west edge
    QVERIFY(e.contains(Location(0, 20)));       // south edge
    QVERIFY(!e.contains(Location(50, 40)));     // east edge
    QVERIFY(!e.contains(Location(100, 20)));    // north edge
    QVERIFY(!e.contains(Location(std::nan(""), 20)));
}

void TestMapExtent::containsExtentSharesEdges()
{
    const MapExtent e(100, 0, 40, 0);
    // Here shared edges count as inside on all four sides, unlike the test for a single location,
    // so an extent contains itself.
    QVERIFY(e.containsExtent(e));
    QVERIFY(e.containsExtent(MapExtent(50, 0, 40, 10)));
    QVERIFY(!e.containsExtent(MapExtent(101, 0, 40, 0)));
}

void TestMapExtent::factoriesOfEmptyLists()
{
    QCOMPARE(MapExtent::fromPoints({}), MapExtent(0, 0, 0, 0));
    QCOMPARE(MapExtent::fromLocations({}), MapExtent(0, 0, 0, 0));
}

void TestMapExtent::factoriesEnlarge()
{
    const QList<QPointF> points{{5, 1}, {-3, 7}, {2, -4}};
    // x gives west and east, y gives south and north. The source list must come out unchanged, as
    // the next check shows.
    QCOMPARE(MapExtent::fromPoints(points), MapExtent(7, -4, 5, -3));
    QCOMPARE(points.first(), QPointF(5, 1));
    // The smallest latitude is 1, so an implementation that started from 0, 0, 0, 0 would report
    // south 0 and fail here.
    QCOMPARE(MapExtent::fromLocations({Location(1, 5), Location(7, -3)}), MapExtent(7, 1, 5, -3));
    QCOMPARE(MapExtent::fromLocation(Location(3, 4)), MapExtent(3, 3, 4, 4));

    QObject a, b, none;
    a.setProperty("location", QVariant::fromValue(Location(1, 5)));
    b.setProperty("location", QVariant::fromValue(Location(7, -3)));
    // The object without a location property adds nothing to the result.
    QCOMPARE(MapExtent::fromLocationProperties({&a, &none, &b}), MapExtent(7, 1, 5, -3));
}

void TestMapExtent::getRect_data()
{
    // The rows other than 1 fit one formula: each side moves out by size * coeff / 4. For 2 that
    // is 40 * 2 / 4 = 20, giving left -20 and width 80; for 0.99 it is 9.9. The value 1 is a
    // special case that returns the plain rectangle.
    QTest::addColumn<double>("coeff");
    QTest::addColumn<QRectF>("expected");
    // Extent 40 wide and 100 high around (20, 50).
    QTest::newRow("1 plain") << 1.0 << QRectF(0, 0, 40, 100);
    QTest::newRow("0 plain") << 0.0 << QRectF(0, 0, 40, 100);
    QTest::newRow("2 doubles") << 2.0 << QRectF(-20, -50, 80, 200);
    QTest::newRow("0.99 almost a quarter each side") << 0.99 << QRectF(-9.9, -24.75, 59.8, 149.5);
}

void TestMapExtent::getRect()
{
    QFETCH(double, coeff);
    QFETCH(QRectF, expected);
    const QRectF r = MapExtent(100, 0, 40, 0).getRect(coeff);
    // qFuzzyCompare is relative and of no use near 0, so left and top are shifted by 1000 before
    // comparing. Sizes are well above 0 and need no shift.
    QVERIFY2(qFuzzyCompare(r.left() + 1000, expected.left() + 1000) && qFuzzyCompare(r.top() + 1000, expected.top() + 1000)
                 && qFuzzyCompare(r.width(), expected.width()) && qFuzzyCompare(r.height(), expected.height()),
             qPrintable(QStringLiteral("%1 %2 %3 %4").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height())));
}

void TestMapExtent::cloneOrdersWrittenSides()
{
    MapExtent e(100, 0, 40, 0);
    e.north = -10;
    e.west = 50;
    // Writing the fields directly skips the ordering, so e has north below south and east below
    // west. The clone is ordered again: 0 and -10, 50 and 40.
    const MapExtent c = e.clone();
    QCOMPARE(c.north, 0.0);
    QCOMPARE(c.south, -10.0);
    QCOMPARE(c.east, 50.0);
    QCOMPARE(c.west, 40.0);
}

void TestMapExtent::extentFromScale()
{
    const MapExtent e(10, -10, 10, -10);
    // At scale 1000 both sizes come to 0.269875 map units per pixel: 1280 pixels give 345.44 and
    // 640 give 172.72. The centre of e is kept, its size is not.
    const MapExtent r = e.getCurrentExtentFromScale(1280, 640, 1000);
    QVERIFY(std::abs(r.width() - 345.44) < 1e-9);
    QVERIFY(std::abs(r.height() - 172.72) < 1e-9);
    QVERIFY(std::abs(r.center().lat) < 1e-9);
    QVERIFY(std::abs(r.center().lon) < 1e-9);
}

// No application object is created, so slots here cannot use widgets or an event loop. The moc
// include that follows is needed because the Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(TestMapExtent)
#include "tst_MapExtent.moc"

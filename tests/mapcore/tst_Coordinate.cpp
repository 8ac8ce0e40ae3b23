/*
 * Checks coordinates across zoom levels, their rounding, stepping and equality, and the 32-bit
 * conversion between integers and binary text. The level and binary tests are table driven: Qt
 * Test runs the _data function first, then the function of the same name once for each row. No
 * state is shared between the tests.
 */
#include "mapcore/exchange/BinaryUtil.h"
#include "mapcore/geo/Coordinate.h"

#include <QtTest>

class TestCoordinate : public QObject {
    Q_OBJECT
private slots:
    void levels_data();
    void levels();
    void containerAndEdges();
    void steps();
    void equality();
    void binary_data();
    void binary();
};

void TestCoordinate::levels_data()
{
    QTest::addColumn<Coordinate>("result");
    QTest::addColumn<QString>("text");
    // Each level doubles both numbers: from level 2 to 4 is a factor of 4, so (3,5) becomes
    // (12,20). Zooming out divides and keeps the fraction.
    const Coordinate c(3, 5, 2);
    QTest::newRow("zoomTo 4") << c.zoomTo(4) << "(12,20 @4)";
    QTest::newRow("zoomTo 0") << c.zoomTo(0) << "(0.75,1.25 @0)";
    QTest::newRow("zoomBy -1") << c.zoomBy(-1) << "(1.5,2.5 @1)";
    QTest::newRow("copy") << c.copy() << "(3,5 @2)";
}

void TestCoordinate::levels()
{
    QFETCH(Coordinate, result);
    QFETCH(QString, text);
    QCOMPARE(result.toString(), text);
}

void TestCoordinate::containerAndEdges()
{
    // Rounds down, not towards zero: -0.5 gives -1.
    QVERIFY(Coordinate(1.5, -0.5, 3).container().equalTo(Coordinate(1, -1, 3)));
    QVERIFY(!Coordinate(1.5, 2, 3).isEdge());
    QVERIFY(Coordinate(1.5, 2, 3).isColumnEdge());
    QVERIFY(!Coordinate(1.5, 2, 3).isRowEdge());
    QVERIFY(Coordinate(1, 2, 3).isEdge());
}

void TestCoordinate::steps()
{
    const Coordinate c(3, 5, 2);
    // The first number is the row and the second the column, so up takes 1 from the first.
    QVERIFY(c.up().equalTo(Coordinate(2, 5, 2)));
    QVERIFY(c.down(2).equalTo(Coordinate(5, 5, 2)));
    QVERIFY(c.left().equalTo(Coordinate(3, 4, 2)));
    QVERIFY(c.right(0.5).equalTo(Coordinate(3, 5.5, 2)));
    QVERIFY(c.equalTo(Coordinate(3, 5, 2)));
}

void TestCoordinate::equality()
{
    QVERIFY(!Coordinate(3, 5, 2).equalTo(Coordinate(3, 5, 1)));
    QVERIFY(!Coordinate(3, 5, 2).equalTo(std::nullopt));
}

void TestCoordinate::binary_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("32 ones") << QString(32, u'1') << -1;
    QTest::newRow("stops at 2") << "102" << 2;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("blanks and sign") << "  -101" << -5;
    // The text stands for 2^34 + 3; the leading 1 falls outside 32 bits.
    QTest::newRow("low 32 bits kept") << "1" + QString(32, u'0') + "11" << 3;
}

void TestCoordinate::binary()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(BinaryUtil::convertToDecimal(text), value);
    QCOMPARE(BinaryUtil::convertToBinary(5), QString(29, u'0') + "101");
    QCOMPARE(BinaryUtil::convertToBinary(-1), QString(32, u'1'));
    QCOMPARE(BinaryUtil::convertToDecimal(BinaryUtil::convertToBinary(-123456)), -123456);
}

QTEST_APPLESS_MAIN(TestCoordinate)
#include "tst_Coordinate.moc"

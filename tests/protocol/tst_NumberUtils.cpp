#include "protocol/NumberUtils.h"

#include <QtTest>

#include <cmath>
#include <limits>

class TestNumberUtils : public QObject {
    Q_OBJECT
private slots:
    void toText_data();
    void toText();
    void roundTripsRandomValues();
};

void TestNumberUtils::toText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("integral") << 652000.0 << "652000";
    QTest::newRow("negative integral") << -12.0 << "-12";
    QTest::newRow("fraction") << 1.5 << "1.5";
    QTest::newRow("shortest") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("tenth") << 0.1 << "0.1";
    QTest::newRow("small plain") << 0.000001 << "0.000001";
    QTest::newRow("below plain") << 0.0000001 << "1e-7";
    QTest::newRow("small digits") << 0.00000123 << "0.00000123";
    QTest::newRow("large plain") << 1e20 << "100000000000000000000";
    QTest::newRow("at 1e21") << 1e21 << "1e+21";
    QTest::newRow("large digits") << 1.5e22 << "1.5e+22";
    QTest::newRow("map unit") << 6862500.123456 << "6862500.123456";
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "NaN";
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "Infinity";
    QTest::newRow("-infinity") << -std::numeric_limits<double>::infinity() << "-Infinity";
    QTest::newRow("max") << std::numeric_limits<double>::max() << "1.7976931348623157e+308";
    QTest::newRow("denormal") << 5e-324 << "5e-324";
}

void TestNumberUtils::toText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(NumberUtils::toText(value), text);
}

void TestNumberUtils::roundTripsRandomValues()
{
    QRandomGenerator rng(1234);
    for (int i = 0; i < 20000; ++i) {
        const double v = (rng.generateDouble() - 0.5) * std::pow(10.0, rng.bounded(-10, 25));
        const QString t = NumberUtils::toText(v);
        bool ok = false;
        QCOMPARE(t.toDouble(&ok), v);
        QVERIFY(ok);
    }
}

QTEST_GUILESS_MAIN(TestNumberUtils)
#include "tst_NumberUtils.moc"

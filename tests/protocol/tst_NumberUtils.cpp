/*
 * Checks the number texts of NumberUtils against a reference built step by step from the shortest
 * digits that std::to_chars gives. One table holds literal texts, a second test reads random
 * values back, and the last compares toText() and both writeText() buffers with referenceText()
 * over large sets of values. Those sets are chosen around the places where the notation or the
 * number of digits changes. The random generators have fixed seeds, so a failure can be repeated.
 */
#include "protocol/util/NumberUtils.h"

#include <QtTest>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

// The text as numbers were first written, one temporary string per step:
// the buffer writer must give it back to the character.
QString referenceText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Catches -0.0 as well, which compares equal to 0, so no minus sign is written for it.
    if (value == 0)
        return QStringLiteral("0");
    char buf[64];
    // Without a precision, to_chars writes the fewest digits that read back as the same double.
    // The sign is left out here and put back from value further down.
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    const auto ePos = sci.find('e');
    std::string digits = sci.substr(0, ePos);
    // Without the point only the digits remain: "1.5e+22" gives "15", so k is 2.
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    // stoi takes the sign and the padding zero that to_chars writes, as in "+05" or "-07".
    const int exponent = std::stoi(sci.substr(ePos + 1));
    const int k = int(digits.size());
    // The decimal point stands after n digits. 652000 is 6.52e+05: digits "652", k = 3, n = 6, so
    // three zeros follow. 0.00000123 has n = -5 and gets five zeros after "0.". 1e20 has n = 21
    // and is still plain; 1e21 with n = 22 and 1e-7 with n = -6 fall through to the exponent form.
    const int n = exponent + 1;
    std::string out = value < 0 ? "-" : "";
    if (k <= n && n <= 21)
        out += digits + std::string(size_t(n - k), '0');
    else if (0 < n && n <= 21)
        out += digits.substr(0, size_t(n)) + "." + digits.substr(size_t(n));
    else if (-6 < n && n <= 0)
        out += "0." + std::string(size_t(-n), '0') + digits;
    else {
        out += digits.substr(0, 1);
        // A single digit takes no point: "1e+21", but "1.5e+22".
        if (k > 1)
            out += "." + digits.substr(1);
        out += (n - 1 >= 0 ? "e+" : "e-") + std::to_string(std::abs(n - 1));
    }
    return QString::fromStdString(out);
}

double fromBits(quint64 bits)
{
    // Copying the bytes keeps the bit pattern without breaking the aliasing rules. The result may
    // be a NaN or an infinity.
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// A value, its neighbours on both sides and the negatives of all three.
void addAround(QList<double>& values, double v)
{
    // HUGE_VAL only gives the direction of the step. Each call appends six values.
    for (double x : {std::nextafter(v, -HUGE_VAL), v, std::nextafter(v, HUGE_VAL)}) {
        values.append(x);
        values.append(-x);
    }
}

} // namespace

class TestNumberUtils : public QObject {
    Q_OBJECT
private slots:
    void toText_data();
    void toText();
    void roundTripsRandomValues();
    void bufferWriterMatchesReference_data();
    void bufferWriterMatchesReference();
};

// The expected texts are literals, so this table does not lean on referenceText(). It holds both
// sides of each change of notation: 0.000001 and 1e-7 at the low end, 1e20 and 1e21 at the high
// end.
void TestNumberUtils::toText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("integral") << 652000.0 << "652000";
    QTest::newRow("negative integral") << -12.0 << "-12";
    QTest::newRow("fraction") << 1.5 << "1.5";
    // The sum is not the double nearest to 0.3, and it takes 17 digits to tell the two apart.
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
        // bounded() leaves out its upper limit, so the factor runs from 1e-10 to 1e24. With the
        // centred fraction, magnitudes reach 5e23, beyond the 1e21 where plain notation ends.
        const double v = (rng.generateDouble() - 0.5) * std::pow(10.0, rng.bounded(-10, 25));
        const QString t = NumberUtils::toText(v);
        bool ok = false;
        QCOMPARE(t.toDouble(&ok), v);
        QVERIFY(ok);
    }
}

void TestNumberUtils::bufferWriterMatchesReference_data()
{
    QTest::addColumn<QList<double>>("values");
    QList<double> random;
    // One generator feeds all the rows below: drawing more or fewer numbers for one row changes
    // the values of the later ones.
    std::mt19937_64 rng(20240612);
    // Random bits spread evenly over the exponents, so few of these values fall in the range of
    // plain notation; the next rows fill it.
    for (int i = 0; i < 200000; ++i)
        random.append(fromBits(rng()));
    QTest::newRow("random bit patterns") << random;

    QList<double> coordinates;
    std::uniform_real_distribution<double> map(-1e7, 1e7);
    for (int i = 0; i < 50000; ++i)
        coordinates.append(map(rng));
    for (int i = 0; i < 20000; ++i)
        coordinates.append(std::round(map(rng) * 100) / 100);
    QTest::newRow("map coordinates") << coordinates;

    // Integers over powers of ten, as coordinates and sizes mostly are, up to
    // 15 digits and past them, with their neighbours (which have none of them).
    QList<double> decimals;
    for (int d = 0; d <= 8; ++d) {
        const double scale = std::pow(10.0, d);
        for (int digits = 1; digits <= 17; ++digits) {
            const quint64 top = quint64(std::pow(10.0, digits));
            for (int i = 0; i < 400; ++i) {
                // m has exactly the wanted number of digits: for 3, top is 1000 and m is 100 plus
                // 0 to 899. Dividing by scale then sets the point, so 123 with d = 2 becomes 1.23.
                const quint64 m = top / 10 + rng() % (top - top / 10);
                addAround(decimals, double(m) / scale);
            }
            // The ends of the range: for 3 digits, 999 and then 1000, the first number with one
            // digit more.
            addAround(decimals, double(top - 1) / scale);
            addAround(decimals, double(top) / scale);
        }
    }
    for (double v : {1e9, 999999999.999999, 999999999.9999999, 0.000001, 0.0000015, 0.0000005, 0.1 + 0.2, 650000.1,
                     6860000.12, 0.5, 1.0, 123.000001})
        addAround(decimals, v);
    QTest::newRow("few decimals") << decimals;

    QList<double> powers;
    // The range runs past both ends of double: 1e-325 becomes 0, whose neighbours are the smallest
    // subnormals, and 1e309 becomes infinity, whose lower neighbour is the largest double.
    for (int e = -325; e <= 309; ++e)
        addAround(powers, std::pow(10.0, e));
    // From the smallest subnormal, 2^-1074, to the largest power of two a double holds.
    for (int e = -1074; e <= 1023; ++e)
        addAround(powers, std::ldexp(1.0, e));
    QTest::newRow("powers of ten and two") << powers;

    QList<double> bounds;
    // Values on and beside 1e-6 and 1e21, where referenceText() changes notation.
    for (double b : {1e-6, 1e-7, 9.999999e-7, 1e21, 9.99999999999999e20, 1e20, 123456789012345678901.0, 0.5e-6,
                     1.5e-6, 5e-7})
        addAround(bounds, b);
    QTest::newRow("plain notation bounds") << bounds;

    QList<double> subnormals{std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
                             std::nextafter(std::numeric_limits<double>::min(), 0.0),
                             std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::lowest()};
    // The mask clears the eleven exponent bits and keeps the sign and the fraction, which leaves a
    // subnormal or a zero.
    for (int i = 0; i < 5000; ++i)
        subnormals.append(fromBits(rng() & 0x800FFFFFFFFFFFFFull));
    QTest::newRow("subnormals and extremes") << subnormals;

    QList<double> integers;
    // The first base is 2^53, above which not every integer is a double: 2^53 + 1 rounds back to
    // 2^53. At 2^63 doubles lie so far apart that all the sums fall on the base itself.
    for (double base : {9007199254740992.0, 18014398509481984.0, 9223372036854775808.0, 1e15, 1e17})
        for (int d = -40; d <= 40; ++d) {
            integers.append(base + d);
            integers.append(-(base + d));
        }
    for (int i = -1000; i <= 1000; ++i)
        integers.append(i);
    QTest::newRow("integers near 2^53") << integers;

    // The reference writes both zeros as "0" and a NaN as "NaN", whatever its sign or kind.
    QTest::newRow("specials") << QList<double>{0.0,
                                                -0.0,
                                                std::numeric_limits<double>::quiet_NaN(),
                                                -std::numeric_limits<double>::quiet_NaN(),
                                                std::numeric_limits<double>::signaling_NaN(),
                                                std::numeric_limits<double>::infinity(),
                                                -std::numeric_limits<double>::infinity()};
}

void TestNumberUtils::bufferWriterMatchesReference()
{
    QFETCH(QList<double>, values);
    for (const double v : values) {
        const QString expected = referenceText(v);
        char narrow[NumberUtils::MAX_TEXT_LENGTH];
        char16_t wide[NumberUtils::MAX_TEXT_LENGTH];
        // The length is taken from the returned end, so the comparison needs no terminating zero
        // in the buffer.
        const char* narrowEnd = NumberUtils::writeText(narrow, v);
        const char16_t* wideEnd = NumberUtils::writeText(wide, v);
        QVERIFY(narrowEnd - narrow <= NumberUtils::MAX_TEXT_LENGTH);
        QVERIFY(wideEnd - wide <= NumberUtils::MAX_TEXT_LENGTH);
        // The message is built only on a mismatch. It shows the value with 17 significant digits,
        // enough to identify a finite double, then the char, char16_t and toText() results in that
        // order.
        if (QLatin1StringView(narrow, narrowEnd - narrow) != expected
            || QStringView(wide, wideEnd - wide) != expected || NumberUtils::toText(v) != expected)
            QFAIL(qPrintable(QStringLiteral("%1: %2 / %3 / %4 instead of %5")
                                 .arg(QString::number(v, 'g', 17), QLatin1StringView(narrow, narrowEnd - narrow),
                                      QStringView(wide, wideEnd - wide), NumberUtils::toText(v), expected)));
    }
}

QTEST_GUILESS_MAIN(TestNumberUtils)
#include "tst_NumberUtils.moc"

/*
 * Checks colour conversions against fixed values: integers to and from text, darkening, RGB to and
 * from HSV, and the recolouring of whole images. Most cases pin a rounding or a limit, since
 * colours pass through these functions more than once and a difference of one level would show in
 * the round trips. The functions are static and share one piece of state, DARKNESS_FACTOR, which a
 * test that changes it must put back.
 */
#include "protocol/util/ColorUtils.h"

#include <QtTest>

#include <cmath>

class TestColorUtils : public QObject {
    Q_OBJECT
private slots:
    void int2hex_data();
    void int2hex();
    void hex2int_data();
    void hex2int();
    void textForms();
    void luminosity();
    void hsvConversions_data();
    void hsvConversions();
    void recolourGreys();
    void recolourHue();
};

void TestColorUtils::int2hex_data()
{
    QTest::addColumn<int>("colour");
    QTest::addColumn<int>("alpha");
    QTest::addColumn<bool>("noAlpha");
    QTest::addColumn<QString>("text");
    QTest::newRow("orange") << 0xFF8000 << 255 << false << "#ff8000ff";
    QTest::newRow("half alpha") << 0x0066CC << 128 << false << "#0066cc80";
    QTest::newRow("no alpha") << 0x0066CC << 128 << true << "#0066cc";
    QTest::newRow("padded") << 5 << 0 << false << "#00000500";
    // As an int this colour is negative; its top byte is dropped, leaving 123456, and the alpha of
    // 1 is padded to two digits.
    QTest::newRow("low 24 bits") << int(0xAB123456) << 1 << false << "#12345601";
}

void TestColorUtils::int2hex()
{
    QFETCH(int, colour);
    QFETCH(int, alpha);
    QFETCH(bool, noAlpha);
    QFETCH(QString, text);
    QCOMPARE(ColorUtils::int2hex(colour, alpha, noAlpha), text);
}

// The result holds one number for a colour alone and two when the text carries alpha. Alpha counts
// in 256ths, 0x80 giving 0.5 and 0x40 giving 0.25, yet ff gives exactly 1.
void TestColorUtils::hex2int_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<double>>("result");
    QTest::newRow("with alpha") << "#0066cc80" << QList<double>{26316, 0.5};
    QTest::newRow("0x six digits") << "0x0066CC" << QList<double>{26316};
    QTest::newRow("opaque") << "#0066ccff" << QList<double>{26316, 1};
    // The prefix stays in place, so the text counts as eight characters, colour and alpha, and
    // both come out as 0.
    QTest::newRow("upper X is not a prefix") << "0X00FF00" << QList<double>{0, 0};
    // Three digits are read as the number they spell, 0xFFF, and not widened to white.
    QTest::newRow("short") << "#fff" << QList<double>{4095};
    QTest::newRow("bad digits") << "#zz0000" << QList<double>{0};
    QTest::newRow("quarter") << "#00000040" << QList<double>{0, 0.25};
}

void TestColorUtils::hex2int()
{
    QFETCH(QString, text);
    QFETCH(QList<double>, result);
    const QList<double> got = ColorUtils::hex2int(text);
    // Tells a missing alpha from an alpha of 0, and keeps the index below within both lists.
    QCOMPARE(got.size(), result.size());
    for (int i = 0; i < got.size(); ++i)
        QVERIFY2(std::abs(got[i] - result[i]) < 1e-9, qPrintable(QString::number(got[i])));
}

void TestColorUtils::textForms()
{
    QCOMPARE(ColorUtils::int2rgb(0xFF8000), QString("r=255,g=128,b=0,a=255"));
    QCOMPARE(ColorUtils::rgbToHex(255), QString("#0000ff"));
    QCOMPARE(ColorUtils::rgbToHex(0xABC, 2, false), QString("abc"));
    QCOMPARE(ColorUtils::fixedInt(255, "000000"), QString("0000FF"));
    // The pattern's length sets the width: shorter numbers are padded on the left, longer ones
    // lose their leading digits.
    QCOMPARE(ColorUtils::fixedInt(0x1234567, "0000"), QString("4567"));
    QCOMPARE(ColorUtils::decToHex(0), QString("0"));
    QCOMPARE(ColorUtils::decToHex(48879), QString("BEEF"));
    // Half of 255 is 127.5 and becomes 0x80, so this conversion rounds up where setLuminosity()
    // below cuts.
    QCOMPARE(ColorUtils::rgb2int(1, 0.5, 0), 0xFF8000);
    // Round trip through the text form the geometry writer and reader use.
    for (int colour : {0, 0x0066CC, 0xFF8000, 0xFFFFFF, 0x123456})
        QCOMPARE(int(ColorUtils::hex2int(ColorUtils::int2hex(colour)).first()), colour);
}

void TestColorUtils::luminosity()
{
    QCOMPARE(ColorUtils::setLuminosity(0x808080, 0.5), 0x404040);
    QCOMPARE(ColorUtils::setLuminosity(0x808080), 0x666666);
    // The factor is static and outlives the test, so the old value is kept and restored for
    // whatever runs next.
    const double saved = ColorUtils::DARKNESS_FACTOR;
    ColorUtils::DARKNESS_FACTOR = 0.5;
    // 255 * 0.5 = 127.5 is cut to 127, which is 0x7F.
    QCOMPARE(ColorUtils::setLuminosity(0xFF0000), 0x7F0000);
    ColorUtils::DARKNESS_FACTOR = saved;
}

void TestColorUtils::hsvConversions_data()
{
    QTest::addColumn<int>("colour");
    QTest::addColumn<double>("h");
    QTest::addColumn<double>("s");
    QTest::addColumn<double>("v");
    QTest::newRow("red") << 0xFF0000 << 0.0 << 100.0 << 100.0;
    QTest::newRow("green") << 0x00FF00 << 120.0 << 100.0 << 100.0;
    QTest::newRow("blue") << 0x0000FF << 240.0 << 100.0 << 100.0;
    QTest::newRow("yellow") << 0xFFFF00 << 60.0 << 100.0 << 100.0;
    QTest::newRow("magenta") << 0xFF00FF << 300.0 << 100.0 << 100.0;
    // The largest channel, 128 of 255, is 50.2 percent and is cut to 50. Green is half of red with
    // no blue, which puts the hue halfway from red to yellow, at 30 degrees.
    QTest::newRow("dark orange") << 0x804000 << 30.0 << 100.0 << 50.0;
}

void TestColorUtils::hsvConversions()
{
    QFETCH(int, colour);
    QFETCH(double, h);
    QFETCH(double, s);
    QFETCH(double, v);
    const int r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    const HSV hsv = ColorUtils::rgbToHsv(r, g, b);
    QCOMPARE(hsv.h, h);
    QCOMPARE(hsv.s, s);
    QCOMPARE(hsv.v, v);
    const RGBA back = ColorUtils::hsvToRgb(hsv);
    // Value is cut to an integer on the way in: within 3 levels on the way back.
    QVERIFY(std::abs(int(back.r) - r) <= 3 && std::abs(int(back.g) - g) <= 3 && std::abs(int(back.b) - b) <= 3);
    QCOMPARE(back.a, 255u);

    const HSV grey = ColorUtils::rgbToHsv(128, 128, 128);
    // A grey has no hue, which is told by NaN. Its value keeps the fraction, unlike that of the
    // colours above.
    QVERIFY(std::isnan(grey.h));
    QCOMPARE(grey.s, 0.0);
    QCOMPARE(grey.v, 128 / 255.0 * 100);
    QCOMPARE(ColorUtils::hsvToRgb(HSV(200, 50, 0)), RGBA(0, 0, 0));
    // NaN differs even from itself, so isnan() is the way to test for it.
    QVERIFY(std::isnan(HSV().h) && std::isnan(HSV().s) && std::isnan(HSV().v));
}

void TestColorUtils::recolourGreys()
{
    // This format stores colours not multiplied by alpha, so the low alpha of 77 costs the greys
    // no precision.
    QImage picture(10, 20, QImage::Format_ARGB32);
    picture.fill(qRgba(150, 150, 150, 77));
    picture.setPixel(0, 0, qRgba(50, 50, 50, 255));
    picture.setPixel(1, 0, qRgba(210, 210, 210, 255));

    const QImage black = ColorUtils::getBitmapDataColorMod(picture, 0x000000);
    QCOMPARE(black.size(), QSize(10, 20));
    QCOMPARE(black.pixel(0, 0), qRgba(0, 0, 0, 255));
    QCOMPARE(black.pixel(1, 0), qRgba(210, 210, 210, 255)); // 200 and above stay
    // Goes over the filled pixels; in the first row it starts at 2, past the two set by hand.
    for (int y = 0; y < 20; ++y)
        for (int x = (y == 0 ? 2 : 0); x < 10; ++x)
            QCOMPARE(black.pixel(x, y), qRgba(75, 75, 75, 77));

    const QImage white = ColorUtils::getBitmapDataColorMod(picture, 0xFFFFFF);
    QCOMPARE(white.pixel(0, 0), qRgba(50, 50, 50, 255));
    QCOMPARE(white.pixel(5, 5), qRgba(150, 150, 150, 77));
}

void TestColorUtils::recolourHue()
{
    QImage picture(2, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(0, 0, 255, 90));
    picture.setPixel(1, 0, qRgba(128, 128, 128, 255));
    const QImage red = ColorUtils::getBitmapDataColorMod(picture, 0xFF0000);
    QCOMPARE(red.pixel(0, 0), qRgba(255, 0, 0, 90));
    const QRgb grey = red.pixel(1, 0);
    // Without a hue there is nothing to turn red: the channels must stay equal, with one level
    // allowed for rounding.
    QVERIFY(qRed(grey) == qGreen(grey) && qGreen(grey) == qBlue(grey));
    QVERIFY(std::abs(qRed(grey) - 128) <= 1);
}

// QImage works without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestColorUtils)
#include "tst_ColorUtils.moc"

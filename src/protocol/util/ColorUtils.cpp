/*
 * Converts colours between packed integers, hexadecimal text, unit components and HSV, and
 * recolours pictures. The functions work on their arguments alone, except that setLuminosity() may
 * read the shared DARKNESS_FACTOR. getBitmapDataColorMod() ties the HSV pair together: it takes
 * the target's hue from rgbToHsv(), then sends each pixel to HSV and back, or applies a brightness
 * curve when the target is grey.
 */
#include "protocol/util/ColorUtils.h"

#include <algorithm>
#include <cmath>

namespace {

QString hexTwo(qint64 value)
{
    // Pads but never cuts: a value above 255 would yield more than two digits.
    return QString::number(value, 16).rightJustified(2, QLatin1Char('0'));
}

// The whole text as hexadecimal, or 0 when it is empty or any character is not a digit.
qint64 readHex(const QString& text)
{
    if (text.isEmpty())
        return 0;
    qint64 value = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        int d;
        if (u >= u'0' && u <= u'9')
            d = u - u'0';
        else if (u >= u'a' && u <= u'f')
            d = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            d = u - u'A' + 10;
        else
            return 0;
        value = value * 16 + d;
    }
    return value;
}

} // namespace

QString ColorUtils::int2hex(int colour, int alpha, bool noAlpha)
{
    // Drops bits above the 24 colour bits, so an alpha packed into the integer is ignored in
    // favour of the separate argument.
    const int rgb = colour & 0xFFFFFF;
    QString text = QLatin1Char('#') + hexTwo((rgb >> 16) & 0xFF) + hexTwo((rgb >> 8) & 0xFF) + hexTwo(rgb & 0xFF);
    if (!noAlpha)
        text += hexTwo(alpha);
    return text;
}

QList<double> ColorUtils::hex2int(const QString& text)
{
    QString digits = text;
    digits.remove(QStringLiteral("0x"));
    digits.remove(QLatin1Char('#'));
    QList<double> result{double(readHex(digits.left(6)))};
    if (digits.size() > 6) {
        const double quotient = double(readHex(digits.mid(6, 2))) / 255.0;
        // Rounds to the nearest hundredth: "80" is 128 / 255 = 0.50196, which becomes 50.196, then
        // 50, then 0.5.
        result.append(std::floor(quotient / 0.01 + 0.5) * 0.01);
    }
    return result;
}

QString ColorUtils::int2rgb(int colour, int alpha)
{
    return QStringLiteral("r=%1,g=%2,b=%3,a=%4")
        .arg((colour >> 16) & 0xFF)
        .arg((colour >> 8) & 0xFF)
        .arg(colour & 0xFF)
        .arg(alpha);
}

QString ColorUtils::rgbToHex(qint64 value, int width, bool hash)
{
    const QString digits = QString::number(value, 16).rightJustified(width, QLatin1Char('0'));
    return hash ? QLatin1Char('#') + digits : digits;
}

QString ColorUtils::fixedInt(qint64 value, const QString& pad)
{
    // 0xAB with the pad "0000" becomes "0000ab" and then "00AB". Digits beyond the pad's length
    // are lost from the left, and an empty pad gives an empty text.
    return (pad + QString::number(value, 16)).right(pad.size()).toUpper();
}

int ColorUtils::rgb2int(double red, double green, double blue)
{
    // Rounds to nearest, so 0.5 gives 128 and 1 gives 255; a component above 1 would spill into
    // the neighbouring channel's bits.
    auto channel = [](double c) { return int(std::floor(c * 255 + 0.5)); };
    return (channel(red) << 16) | (channel(green) << 8) | channel(blue);
}

QString ColorUtils::decToHex(qint64 value)
{
    return QString::number(value, 16).toUpper();
}

int ColorUtils::setLuminosity(int colour, double factor)
{
    if (factor == -1)
        factor = DARKNESS_FACTOR;
    // Fractions are cut off, not rounded: 0xFF8040 at 0.8 gives 204, 102 and 51, that is 0xCC6633.
    const qint64 red = qint64(double(colour >> 16) * factor);
    const qint64 green = qint64(double((colour >> 8) & 0xFF) * factor);
    const qint64 blue = qint64(double(colour & 0xFF) * factor);
    return int((red << 16) | (green << 8) | blue);
}

HSV ColorUtils::rgbToHsv(int red, int green, int blue)
{
    const double r = red / 255.0;
    const double g = green / 255.0;
    const double b = blue / 255.0;
    const double min = std::min({r, g, b});
    const double max = std::max({r, g, b});
    // Greys leave here with no hue, which also keeps the divisions below from dividing by zero.
    if (min == max)
        return HSV(HSV::unset, 0, max * 100);
    double d;
    double k;
    // The smallest channel picks a 120-degree sector centred on k * 60, and d shifts the hue
    // within it. Pure green has red smallest: (3 - 1) * 60 = 120. Pure red has green smallest: (5
    // + 1) * 60 = 360, which the modulo turns into 0.
    if (r == min) {
        d = g - b;
        k = 3;
    } else if (g == min) {
        d = b - r;
        k = 5;
    } else {
        d = r - g;
        k = 1;
    }
    const int hue = int(std::trunc((k - d / (max - min)) * 60)) % 360;
    return HSV(hue, std::trunc((max - min) / max * 100), std::trunc(max * 100));
}

RGBA ColorUtils::hsvToRgb(const HSV& hsv)
{
    // fmod keeps the sign, so -30 stays -30 and needs the added turn to become 330.
    double h = std::isnan(hsv.h) ? 0 : std::fmod(hsv.h, 360.0);
    if (h < 0)
        h += 360;
    if (hsv.v == 0 || std::isnan(hsv.v))
        return RGBA(0, 0, 0);
    const double s = (std::isnan(hsv.s) ? 0 : hsv.s) / 100;
    const double v = hsv.v / 100;
    h /= 60;
    const int i = int(h);
    const double f = h - i;
    const double p = v * (1 - s);
    const double q = v * (1 - s * f);
    const double t = v * (1 - s * (1 - f));
    double r, g, b;
    // In each sector one channel holds v, one holds the minimum p, and the third falls (q) or
    // rises (t). Hue 120 at full saturation and value gives sector 2 with p = t = 0, so pure
    // green.
    switch (i) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
    }
    auto channel = [](double c) { return unsigned(std::clamp(std::trunc(c * 255), 0.0, 255.0)); };
    return RGBA(channel(r), channel(g), channel(b));
}

QImage ColorUtils::getBitmapDataColorMod(const QImage& picture, int colour)
{
    const HSV target = rgbToHsv((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
    // Grey curve y = a x^2 + b x through (0, 0) and (200, 200).
    const double v = target.v / 100;
    // With these values x = 100 maps to 100 * v: for v = 0.5, a is 0.005 and b is 0, so 100
    // becomes 50.
    const double a = 200 * (1 - v) / (200.0 * 200.0 - 2 * 100.0 * 100.0);
    const double b = 1 - 200 * a;

    // ARGB32 guarantees one QRgb per pixel with colours not premultiplied by alpha, which the
    // casts and the unchanged alpha below rely on.
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    QImage out(source.size(), QImage::Format_ARGB32);
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const QRgb p = in[x];
            if (std::isnan(target.h)) {
                int level = (qRed(p) + qGreen(p) + qBlue(p)) / 3;
                // For v below 0.5 the curve dips under zero near black, hence the floor at 0.
                // Levels from 200 up stay as they are, so highlights survive.
                if (level < 200)
                    level = std::max(0, int(a * level * level + b * level));
                line[x] = qRgba(level, level, level, qAlpha(p));
            } else {
                HSV hsv = rgbToHsv(qRed(p), qGreen(p), qBlue(p));
                // Saturation and value stay the pixel's own, so a grey pixel stays grey. Both were
                // truncated to whole percents, so a red of 200 comes back as 198.
                hsv.h = target.h;
                const RGBA rgb = hsvToRgb(hsv);
                line[x] = qRgba(int(rgb.r), int(rgb.g), int(rgb.b), qAlpha(p));
            }
        }
    }
    return out;
}

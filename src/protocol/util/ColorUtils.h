#pragma once

#include "protocol/util/HSV.h"
#include "protocol/util/RGBA.h"

#include <QImage>
#include <QList>
#include <QString>

// Colours are integers 0xRRGGBB; alphas 0 to 255 (an opacity 0 to 1 in hex2int).
class ColorUtils {
public:
    // Default factor of setLuminosity; the theme sets it.
    static inline double DARKNESS_FACTOR = 0.8;

    // "#rrggbbaa" in lower case (the alpha left out with noAlpha).
    static QString int2hex(int colour, int alpha = 255, bool noAlpha = false);
    // The colour, then the opacity rounded to two decimals when the text has
    // more than six digits. Every "0x" and "#" is dropped first; digits that
    // do not read as hexadecimal give 0.
    static QList<double> hex2int(const QString& text);
    static QString int2rgb(int colour, int alpha = 255);
    static QString rgbToHex(qint64 value, int width = 6, bool hash = true);
    // The hexadecimal value left-padded with the pad, cut to its length, upper case.
    static QString fixedInt(qint64 value, const QString& pad);
    // Components 0 to 1.
    static int rgb2int(double red, double green, double blue);
    static QString decToHex(qint64 value);
    // Each channel times the factor; -1 means DARKNESS_FACTOR.
    static int setLuminosity(int colour, double factor = -1);
    // Every pixel takes the colour's hue (greys: darkened along a curve fitted
    // to the colour's value); a new ARGB32 picture of the same size.
    static QImage getBitmapDataColorMod(const QImage& picture, int colour);

    static HSV rgbToHsv(int red, int green, int blue);
    // A NaN hue counts as 0 (it only occurs with no saturation).
    static RGBA hsvToRgb(const HSV& hsv);
};

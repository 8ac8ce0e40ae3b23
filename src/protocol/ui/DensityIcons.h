#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The icon sizes chosen by screen density, and the few small icons of the
// pop-ups and buttons, drawn rather than loaded.
class DensityIcons {
public:
    static constexpr int ICON_24 = 24;
    static constexpr int ICON_32 = 32;
    static constexpr int ICON_48 = 48;

    // 320 dpi: 48; 240 dpi: 32; any other density: 24.
    static int sizeForDensity(int dotsPerInch);

    // A right-pointing chevron, square, `size` pixels.
    static QPixmap chevron(int size, const QColor& color = Qt::white);
    // A cross, square, `size` pixels.
    static QPixmap cross(int size, const QColor& color = Qt::white);

    // Icons holding the three sizes.
    static QIcon chevronIcon(const QColor& color = Qt::white);
    static QIcon crossIcon(const QColor& color = Qt::white);
};

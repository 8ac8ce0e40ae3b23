#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The border graphic of the button skin: a rounded frame drawn in a nominal
// box of 100 by 100, scaled to the button.
class CustomButtonSkin {
public:
    static constexpr qreal NOMINAL_SIDE = 100.0;
    static constexpr qreal CORNER = 8.0;

    static void paint(QPainter& painter, const QRectF& target, const QColor& color = QColor(0x1A1E1E));
};

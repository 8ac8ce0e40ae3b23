#pragma once

#include <QPainterPath>

class QPainter;

// The callout shape of every bubble: a rounded body whose bottom edge carries
// the arrow. The bubble manager places bubbles by the arrow's geometry.
class InfoBubbleSkinMobile {
public:
    // The arrow's tip lies this far below the body's bottom edge.
    static inline int ARROW_HEIGHT = 13;
    // The tip lies this many pixels right of the body's middle (left when negative).
    static inline int ARROW_OFFSET = -30;
    static constexpr int ARROW_HALF_WIDTH = 11;
    static constexpr double MIN_CORNER_RADIUS = 10;
    static constexpr int SHADOW_OFFSET = 3;

    // The outline of a body of w by h pixels with its arrow.
    static QPainterPath shape(double w, double h, double cornerRadius);
    // Shadow, gradient fill and one-pixel outline.
    static void paint(QPainter* painter, double w, double h, double cornerRadius);
};

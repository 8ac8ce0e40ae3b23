#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

// The built-in pictures of the bitmap marker sets, drawn rather than shipped:
// a pin standing on the middle of its bottom edge, and the plus badge of clusters.
class MarkerPinImages {
public:
    MarkerPinImages() = delete;

    static constexpr QSize PIN_SIZE{24, 36};
    static constexpr QSize BADGE_SIZE{16, 16};
    static inline const QColor BLANK_PIN_COLOR{0x2F, 0x6F, 0xC8};
    static inline const QColor ADDED_PIN_COLOR{0x2E, 0xA0, 0x43};
    static inline const QColor EDIT_PIN_COLOR{0xE8, 0x8A, 0x1A};

    // A pin of that colour, PIN_SIZE pixels, on a transparent ground.
    static QImage pin(const QColor& color);
    static QImage plusBadge();
};

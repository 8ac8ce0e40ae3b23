#pragma once

#include <QLabel>

// A text label with a one-pixel shadow: black, opaque, unblurred, one pixel
// above the text. Titles and texts of the pop-ups use it.
class BasicLabel : public QLabel {
    Q_OBJECT
public:
    static constexpr qreal SHADOW_DISTANCE = 1.0;
    // Degrees, clockwise from the x axis: -90 puts the shadow above.
    static constexpr qreal SHADOW_ANGLE = -90.0;

    explicit BasicLabel(QWidget* parent = nullptr);
    explicit BasicLabel(const QString& text, QWidget* parent = nullptr);
};

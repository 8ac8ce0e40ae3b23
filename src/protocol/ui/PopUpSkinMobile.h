#pragma once

#include <QLinearGradient>
#include <QPainterPath>
#include <QWidget>

// The box of the anchored pop-ups: rounded, shaded, outlined, with a drop
// shadow, and optionally an arrow on its top edge pointing up at the control
// that opened the pop-up. The arrow's room is kept above the box inside the
// widget, so the box proper is boxRect().
class PopUpSkinMobile : public QWidget {
    Q_OBJECT
public:
    static constexpr int ARROW_HEIGHT = 16;
    static constexpr int ARROW_HALF_WIDTH = 15;
    static constexpr int MIN_CORNER_RADIUS = 10;
    static constexpr qreal SHADOW_DISTANCE = 5.0;
    static constexpr qreal SHADOW_ANGLE = 45.0;
    static constexpr qreal SHADOW_OPACITY = 0.6;
    static constexpr qreal SHADOW_BLUR = 2.0;
    static constexpr qreal FILL_OPACITY = 0.8;
    // Opaque, under the fill.
    static constexpr QRgb BASE_COLOR = 0x101626;

    explicit PopUpSkinMobile(QWidget* parent = nullptr);

    // Style "cornerRadius"; drawn with at least MIN_CORNER_RADIUS.
    int cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(int radius);
    // Style "arrowOffset": from the box's right edge to the arrow's tip; 0 or
    // less draws no arrow.
    int arrowOffset() const { return m_arrowOffset; }
    void setArrowOffset(int offset);
    bool hasArrow() const { return m_arrowOffset > 0; }
    // Room above the box for the arrow.
    int arrowSpace() const { return hasArrow() ? ARROW_HEIGHT : 0; }
    QRect boxRect() const;

    // The outline of a box of w by h, traced clockwise from the top edge, in
    // the box's coordinates (the arrow rises above y = 0).
    static QPainterPath outlinePath(qreal w, qreal h, int cornerRadius, int arrowOffset);
    static int effectiveRadius(int cornerRadius) { return qMax(cornerRadius, MIN_CORNER_RADIUS); }
    static QLinearGradient fillGradient(qreal h);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_cornerRadius = 0;
    int m_arrowOffset = 0;
};

#pragma once

#include <QColor>
#include <QProxyStyle>
#include <QRect>

class QPainter;

// The skin of buttons that carry an icon on their right: a dark vertical
// gradient, a plain fill of the chrome colour while pressed, and the border
// graphic on top. Set it as the style of the buttons (or of the application).
class BasicButtonSkin : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr QRgb GRADIENT_TOP = 0x3D4545;
    static constexpr QRgb GRADIENT_BOTTOM = 0x292F2F;
    static constexpr int BORDER_SIZE = 1;

    BasicButtonSkin();

    // The chrome colour: the fill of a pressed button.
    QColor chromeColor() const { return m_chromeColor; }
    void setChromeColor(const QColor& color) { m_chromeColor = color; }

    // The background rectangle of a skin of that size.
    static QRect backgroundRect(const QSize& skinSize);
    void paintBackground(QPainter& painter, const QSize& skinSize, bool down) const;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void polish(QPalette& palette) override;
    using QProxyStyle::polish;

private:
    QColor m_chromeColor = QColor(0x5A8FB5);
};

#pragma once

#include <QPushButton>
#include <QVariant>

// A button as wide as its container, tall enough for a finger, with its icon
// (when it has one) at its right end in a size that follows the screen density
// (chosen once, when the button is made), and a free payload that callers use
// to remember what the button stands for.
class BasicButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr int MIN_HEIGHT = 48;
    static constexpr int ICON_PADDING = 8;

    explicit BasicButton(QWidget* parent = nullptr);
    explicit BasicButton(const QString& label, QWidget* parent = nullptr);

    QString label() const { return text(); }
    void setLabel(const QString& label) { setText(label); }

    const QVariant& data() const { return m_data; }
    void setData(const QVariant& data) { m_data = data; }

    // Side of the icon in pixels: 48, 32 or 24.
    int iconSide() const { return m_iconSide; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Room taken at the right end by the icon; none without one.
    int iconRoom() const;

    QVariant m_data;
    int m_iconSide;
};

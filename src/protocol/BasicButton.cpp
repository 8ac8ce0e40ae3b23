/*
 * Draws a push button with a chevron at its right end. The constructor fixes the icon's side and
 * pixmap, and the size hints and paintEvent use that same side, so the reserved room and the
 * drawing agree.
 */
#include "protocol/BasicButton.h"

#include "protocol/DensityIcons.h"
#include "protocol/ScreenDensity.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

BasicButton::BasicButton(QWidget* parent) : BasicButton(QString(), parent) {}

BasicButton::BasicButton(const QString& label, QWidget* parent)
    : QPushButton(label, parent), m_iconSide(DensityIcons::sizeForDensity(ScreenDensity::current()))
{
    m_pixmap = DensityIcons::chevron(m_iconSide, palette().color(QPalette::ButtonText));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize BasicButton::sizeHint() const
{
    QSize size = QPushButton::sizeHint();
    // Room for the icon and a padding on both of its sides: a side of 24 with a padding of 8 would
    // add 40.
    size.setWidth(size.width() + m_iconSide + 2 * ICON_PADDING);
    size.setHeight(std::max({size.height(), MIN_HEIGHT, m_iconSide + 2 * ICON_PADDING}));
    return size;
}

QSize BasicButton::minimumSizeHint() const
{
    // The label may be cut; the icon and a finger's height may not.
    return QSize(m_iconSide + 2 * ICON_PADDING, sizeHint().height());
}

void BasicButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Emptied so that the style draws no icon of its own beside the chevron.
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);
    // The icon sits at the right end, centred vertically.
    const int x = width() - m_iconSide - ICON_PADDING;
    const int y = (height() - m_iconSide) / 2;
    painter.drawPixmap(x, y, m_pixmap);
}

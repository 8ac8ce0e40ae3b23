#include "protocol/ui/BasicButton.h"

#include "protocol/ui/DensityIcons.h"
#include "protocol/ui/ScreenDensity.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

BasicButton::BasicButton(QWidget* parent) : BasicButton(QString(), parent) {}

BasicButton::BasicButton(const QString& label, QWidget* parent)
    : QPushButton(label, parent), m_iconSide(DensityIcons::sizeForDensity(ScreenDensity::current()))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

int BasicButton::iconRoom() const
{
    return icon().isNull() ? 0 : m_iconSide + 2 * ICON_PADDING;
}

QSize BasicButton::sizeHint() const
{
    // The base size counts the icon beside the label; it sits apart here.
    QStyleOptionButton option;
    initStyleOption(&option);
    QSize size = QPushButton::sizeHint();
    if (!icon().isNull())
        size.setWidth(size.width() - option.iconSize.width() - 4);
    size.setWidth(size.width() + iconRoom());
    size.setHeight(std::max({size.height(), MIN_HEIGHT, iconRoom()}));
    return size;
}

QSize BasicButton::minimumSizeHint() const
{
    // The label may be cut; the icon and a finger's height may not.
    return QSize(std::max(iconRoom(), 2 * ICON_PADDING), sizeHint().height());
}

void BasicButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    if (icon().isNull()) {
        painter.drawControl(QStyle::CE_PushButton, option);
        return;
    }
    const QIcon shown = option.icon;
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    // The label keeps clear of the icon, which sits at the right end,
    // centred vertically.
    QStyleOptionButton label = option;
    label.rect.setRight(option.rect.right() - iconRoom());
    painter.drawControl(QStyle::CE_PushButtonLabel, label);
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    const QPixmap pixmap = shown.pixmap(QSize(m_iconSide, m_iconSide), devicePixelRatio(), mode);
    const QSize drawn = pixmap.deviceIndependentSize().toSize();
    const int x = width() - ICON_PADDING - (m_iconSide + drawn.width()) / 2;
    const int y = (height() - drawn.height()) / 2;
    painter.drawPixmap(x, y, pixmap);
}

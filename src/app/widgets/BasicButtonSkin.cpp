/*
 * Replaces the bevel and label drawing of push buttons and leaves every other control element to
 * the Fusion style it wraps. A bevel goes through paintBackground, which fills the background
 * first and then lays the CustomButtonSkin frame over it.
 */
#include "app/widgets/BasicButtonSkin.h"

#include "app/widgets/CustomButtonSkin.h"

#include <QLinearGradient>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionButton>

BasicButtonSkin::BasicButtonSkin() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

// The fill starts one pixel in and runs to the far edges: a skin of 100 by 40 gives columns 1 to
// 99 and rows 1 to 39.
QRect BasicButtonSkin::backgroundRect(const QSize& skinSize)
{
    return QRect(BORDER_SIZE, BORDER_SIZE, skinSize.width() - 1, skinSize.height() - 1);
}

void BasicButtonSkin::paintBackground(QPainter& painter, const QSize& skinSize, bool down) const
{
    const QRect rect = backgroundRect(skinSize);
    if (down) {
        painter.fillRect(rect, m_chromeColor);
    } else {
        QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
        gradient.setColorAt(0.0, QColor(GRADIENT_TOP));
        gradient.setColorAt(1.0, QColor(GRADIENT_BOTTOM));
        painter.fillRect(rect, gradient);
    }
    CustomButtonSkin::paint(painter, QRectF(QPointF(0, 0), QSizeF(skinSize)));
}

void BasicButtonSkin::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    if (element == CE_PushButtonBevel) {
        // A checked button also counts as down and keeps the plain fill.
        const bool down = option->state & (State_Sunken | State_On);
        painter->save();
        // paintBackground draws from (0, 0), so the origin is moved to the button's corner. The
        // save and restore keep that shift from what is painted next.
        painter->translate(option->rect.topLeft());
        paintBackground(*painter, option->rect.size(), down);
        painter->restore();
        return;
    }
    if (element == CE_PushButtonLabel) {
        // White text on the dark skin, left-aligned: the icon lives at the right end.
        if (auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            QStyleOptionButton copy(*button);
            copy.palette.setColor(QPalette::ButtonText, Qt::white);
            const QRect textRect = copy.rect.adjusted(12, 0, 0, 0);
            painter->save();
            painter->setPen(Qt::white);
            painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, copy.text);
            painter->restore();
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void BasicButtonSkin::polish(QPalette& palette)
{
    QProxyStyle::polish(palette);
    // Set after the base style's polish so that its own colours cannot replace the white.
    palette.setColor(QPalette::ButtonText, Qt::white);
}

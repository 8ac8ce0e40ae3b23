/*
 * Turns the shadow's distance and angle into an offset and hands the effect to the label, which
 * owns it: distance 1 at -90 degrees gives (0, -1), one pixel straight up.
 */
#include "protocol/ui/BasicLabel.h"

#include <QGraphicsDropShadowEffect>
#include <QtMath>

BasicLabel::BasicLabel(QWidget* parent) : BasicLabel(QString(), parent) {}

BasicLabel::BasicLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    auto* shadow = new QGraphicsDropShadowEffect(this);
    const qreal angle = qDegreesToRadians(SHADOW_ANGLE);
    // Rounded, so that the shadow lands on whole pixels.
    shadow->setOffset(qRound(SHADOW_DISTANCE * qCos(angle)), qRound(SHADOW_DISTANCE * qSin(angle)));
    shadow->setBlurRadius(0);
    shadow->setColor(QColor(0, 0, 0, 255));
    setGraphicsEffect(shadow);
}

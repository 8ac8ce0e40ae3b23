#include "app/ExtrasItemRenderer.h"

#include "app/AppIcons.h"
#include "app/ClickableDecoratorEvent.h"
#include "app/ItemList.h"
#include "app/MenuItem.h"

#include <QLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

QPixmap checkMark(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x2E7D32), size / 8.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    path.moveTo(size * 0.18, size * 0.52);
    path.lineTo(size * 0.42, size * 0.76);
    path.lineTo(size * 0.84, size * 0.26);
    painter.drawPath(path);
    return pixmap;
}

} // namespace

ExtrasItemRenderer::ExtrasItemRenderer(QWidget* parent) : IconItemRenderer(parent)
{
    setFieldReader(&MenuItem::fieldText);
}

void ExtrasItemRenderer::showToggled(bool on)
{
    setDecorator(on ? checkMark(AppIcons::currentSize()) : QPixmap());
}

void ExtrasItemRenderer::setIndented(bool indented)
{
    m_indented = indented;
    if (layout())
        layout()->setContentsMargins(indented ? 36 : 12, 4, 12, 4);
}

void ExtrasItemRenderer::clicked(qreal)
{
    if (!owner())
        return;
    ClickableDecoratorEvent event(ClickableDecoratorEvent::ON_CLICK, data(), ClickableDecoratorEvent::MAIN_ZONE);
    owner()->dispatchEvent(event);
}

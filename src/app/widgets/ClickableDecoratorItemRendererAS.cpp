/*
 * Splits a tap by its x position into two zones and dispatches the matching event, with the row's
 * data, on the owning list. A row without an owner dispatches nothing.
 */
#include "app/widgets/ClickableDecoratorItemRendererAS.h"

#include "app/widgets/ClickableDecoratorEvent.h"
#include "app/widgets/ItemList.h"

ClickableDecoratorItemRendererAS::ClickableDecoratorItemRendererAS(QWidget* parent) : IconItemRenderer(parent) {}

qreal ClickableDecoratorItemRendererAS::zoneBoundary() const
{
    // A row 480 wide with a decorator of 48 gives 480 - 96 - 40 = 344; a tap at exactly 344
    // belongs to the decorator zone.
    return width() - 2.0 * decoratorWidth() - BOUNDARY_MARGIN;
}

void ClickableDecoratorItemRendererAS::clicked(qreal x)
{
    if (!hasDecorator())
        return;
    if (x < zoneBoundary())
        onLeftSelected();
    else
        onRightClicked();
}

void ClickableDecoratorItemRendererAS::onLeftSelected()
{
    dispatchClick(ClickableDecoratorEvent::MAIN_ZONE);
}

void ClickableDecoratorItemRendererAS::onRightClicked()
{
    dispatchClick(ClickableDecoratorEvent::DECORATOR_ZONE);
}

void ClickableDecoratorItemRendererAS::dispatchClick(int idx)
{
    if (!owner())
        return;
    ClickableDecoratorEvent event(ClickableDecoratorEvent::ON_CLICK, data(), idx);
    owner()->dispatchEvent(event);
}

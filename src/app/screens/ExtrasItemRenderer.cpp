/*
 * Turns a tap on a row into a click event with the row's data, dispatched on the owning list.
 */
#include "app/screens/ExtrasItemRenderer.h"

#include "app/widgets/ClickableDecoratorEvent.h"
#include "app/widgets/ItemList.h"

void ExtrasItemRenderer::clicked(qreal)
{
    if (!owner())
        return;
    ClickableDecoratorEvent event(ClickableDecoratorEvent::ON_CLICK, data(), ClickableDecoratorEvent::MAIN_ZONE);
    owner()->dispatchEvent(event);
}

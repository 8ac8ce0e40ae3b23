/*
 * Forwards a tap at any x to the owning list; a row without an owner stays silent.
 */
#include "app/ExtrasItemRenderer.h"

#include "app/ClickableDecoratorEvent.h"
#include "app/ItemList.h"

void ExtrasItemRenderer::clicked(qreal)
{
    if (!owner())
        return;
    ClickableDecoratorEvent event(ClickableDecoratorEvent::ON_CLICK, data(), ClickableDecoratorEvent::MAIN_ZONE);
    owner()->dispatchEvent(event);
}

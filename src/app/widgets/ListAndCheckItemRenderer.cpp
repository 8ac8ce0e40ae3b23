/*
 * Decides for each entry whether its row shows a list check, and splits taps between that check
 * and the rest of the row. A tap is first offered to clickAt(), which may dispatch an event on the
 * owning list; it goes on to the base class unless clickAt() returns true.
 */
#include "app/widgets/ListAndCheckItemRenderer.h"

#include "app/config/CapabilitiesConfig.h"
#include "app/widgets/ClickableDecoratorEvent.h"
#include "app/widgets/ItemList.h"
#include "app/menu/ProxSearch.h"
#include "storage/sql/ConnectionPool.h"

ListAndCheckItemRenderer::ListAndCheckItemRenderer(QWidget* parent) : CheckItemRenderer(parent) {}

bool ListAndCheckItemRenderer::usesCheckList(const QString& label)
{
    if (CapabilitiesConfig::poiListsStatic.contains(label))
        return true;
    return CapabilitiesConfig::isMainPOIDistinct(label)
        && ConnectionPool::CONNECTION_POOL_TYPE == ConnectionPool::OFFLINE;
}

void ListAndCheckItemRenderer::setData(const QVariant& data)
{
    const MenuItemPtr item = MenuItem::fromVariant(data);
    // The cast gives null for a null item or another kind of entry, so label() is read only on a
    // real ProxSearch.
    setCheckList(dynamic_cast<ProxSearch*>(item.get()) && usesCheckList(item->label()));
    CheckItemRenderer::setData(data);
}

bool ListAndCheckItemRenderer::clickAt(qreal x)
{
    if (!hasDecorator() || !isCheckList())
        return false;
    const QRect decorator = decoratorGeometry();
    // Both bounds are exclusive: with the decorator at 200 and 24 wide, a tap counts for x above
    // 190 and below 224.
    if (!(x > decorator.left() - DECORATOR_MARGIN && x < decorator.left() + decorator.width()))
        return false;
    if (owner()) {
        ClickableDecoratorEvent event(ClickableDecoratorEvent::ON_CLICK, data(), ClickableDecoratorEvent::MAIN_ZONE);
        owner()->dispatchEvent(event);
    }
    // A switched-on search stops the tap here; an off one goes on to the list's own tap handling.
    return entryField(data(), MenuItem::TOGGLED).toBool();
}

void ListAndCheckItemRenderer::clicked(qreal x)
{
    if (!clickAt(x))
        CheckItemRenderer::clicked(x);
}

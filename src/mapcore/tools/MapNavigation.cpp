#include "mapcore/tools/MapNavigation.h"

#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/commands/ModifyExtentCommand.h"

#include <cmath>

void MapNavigation::panBy(MapContainer* container, CommandManager* manager, double dx, double dy)
{
    if (!container || !container->hasExtent())
        return;
    container->onStartPanning();
    const QPointF offset = *container->convertViewToSys(QPointF(dx, dy)) - *container->convertViewToSys(QPointF(0, 0));
    MapExtent extent = container->getExtent();
    extent.addOffset(offset);
    addModifyExtentCommand(container, manager, extent);
    container->onStopPanning();
}

void MapNavigation::zoomBy(MapContainer* container, CommandManager* manager, double factor,
                           std::optional<QPointF> point)
{
    // A factor of 0 would give an empty extent.
    if (!container || !container->hasExtent() || factor == 0 || !std::isfinite(factor))
        return;
    const bool centred = !point;
    const QPointF p = point.value_or(QPointF(container->mapWidth() / 2, container->mapHeight() / 2));

    if (!container->isLinearProjection()) {
        MapEvent event(MapEvent::ZOOMED_BY, {factor, p});
        container->dispatchEvent(event);
        return;
    }

    const MapExtent current = container->getExtent();
    const double w = current.width();
    const double h = current.height();
    double ratio = 0;
    if (factor > 0) {
        ratio = 1 / (2 * factor);
    } else {
        if (container->getZoomLevel() == 0)
            return;
        ratio = -2 * factor;
    }
    const QPointF c = *container->convertViewToSys(p);
    MapExtent next;
    if (centred) {
        next = MapExtent(c.y() + h * ratio / 2, c.y() - h * ratio / 2, c.x() + w * ratio / 2, c.x() - w * ratio / 2);
    } else {
        // The map point under the given pixel stays there.
        next.north = c.y() + ratio * std::abs(c.y() - current.north);
        next.south = next.north - h * ratio;
        next.west = c.x() - ratio * std::abs(c.x() - current.west);
        next.east = next.west + w * ratio;
    }
    MapEvent zoomed(MapEvent::ZOOMED);
    container->dispatchEvent(zoomed);
    addModifyExtentCommand(container, manager, next);
}

void MapNavigation::addModifyExtentCommand(MapContainer* container, CommandManager* manager,
                                           const MapExtent& newExtent, std::optional<MapExtent> oldExtent)
{
    if (!container || !container->isLinearProjection() || !container->hasExtent())
        return;
    auto command = std::make_shared<ModifyExtentCommand>(manager, container, oldExtent.value_or(container->getExtent()),
                                                         newExtent);
    command->execute();
}

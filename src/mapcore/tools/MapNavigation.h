#pragma once

#include "mapcore/geo/MapExtent.h"

#include <QPointF>

#include <optional>

class CommandManager;
class MapContainer;

// The navigation arithmetic shared by every navigation tool: panning by a
// pixel offset and zooming by a factor about a point, each applied as an
// extent command. Requests made before the widget knows its first extent,
// and zooms by a factor of 0, change nothing.
class MapNavigation {
public:
    // Moves the map content dx to the right and dy downwards.
    static void panBy(MapContainer* container, CommandManager* manager, double dx, double dy);
    // Factor 1 halves the extent, -1 doubles it; about the widget's centre without a point.
    static void zoomBy(MapContainer* container, CommandManager* manager, double factor,
                       std::optional<QPointF> point = std::nullopt);
    // Only on a linear projection; the old extent defaults to the current one.
    static void addModifyExtentCommand(MapContainer* container, CommandManager* manager, const MapExtent& newExtent,
                                       std::optional<MapExtent> oldExtent = std::nullopt);
};

#pragma once

#include "mapcore/geo/MapExtent.h"

class MapContainer;

// What the geometry stores need of the map manager, which sits above storage:
// the extent shown now, the map widget and the screen density. The map
// manager (or an adaptor of it) implements it and is handed to the stores'
// managers at start-up.
class IPersistorMapManager {
public:
    virtual ~IPersistorMapManager() = default;

    // The map's current extent (a world extent before any is set).
    virtual MapExtent currentExtent() const = 0;
    // The map widget; none before the map screen exists.
    virtual MapContainer* mapContainer() const = 0;
    // The widget's width in pixels; 0 without a widget.
    virtual double mapWidth() const;
    // The application's screen density class in dots per inch (160, 240, 320...).
    virtual int applicationDPI() const;
};

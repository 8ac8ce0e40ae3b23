#pragma once

#include "mapcore/geo/MapExtent.h"
#include "protocol/events/EventDispatcher.h"

#include <pugixml.hpp>

#include <functional>
#include <memory>

class IMapLayer;
class LoaderEvent;
class MapContainer;
class ToolTipConfiguration;

// Stands between the server-image layer and the code that asks the map server
// for map images and reads its answers. Listeners hear "onMapReceived" and
// "onNoMapObjects" on it.
class IRequestHandler : public EventDispatcher {
public:
    // Applies a map answer.
    using MapAnswerCallback = std::function<void(const pugi::xml_node& answer)>;

    virtual void setMapContainer(MapContainer* container) = 0;
    // Returns at once; does nothing while the handler is locked.
    virtual void getMapFromExtent(const MapExtent& extent) = 0;
    virtual MapAnswerCallback sendToMapCallback() = 0;
    // The server-image layer that registered itself, or none.
    virtual IMapLayer* mapLayer() const = 0;
    virtual void lock() = 0;
    virtual void unlock() = 0;
    virtual void setReferencedLayer(IMapLayer* layer) = 0;
    virtual void killCurrentRequests() = 0;
    virtual void setToolTipConfiguration(std::shared_ptr<ToolTipConfiguration> configuration) = 0;
    virtual void onErrorLoading(const LoaderEvent& event) = 0;
};

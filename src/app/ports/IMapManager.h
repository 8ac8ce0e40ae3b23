#pragma once

#include "protocol/events/ManagerBase.h"
#include "protocol/net/RequestCallback.h"

#include <QString>
#include <QStringList>

#include <functional>

#include <pugixml.hpp>

class MapContainer;

// What the shell needs of the map manager; the map library implements it.
class IMapManager : public ManagerBase {
    Q_OBJECT
public:
    using ManagerBase::ManagerBase;

    // The map has been built (once per run).
    static inline const QString MAP_BUILT = QStringLiteral("mapBuilt");
    static inline const QString ON_EXTENT_CHANGED = QStringLiteral("onExtentChanged");

    // Names of the map services kept when the services answer is read; the
    // empty list keeps none.
    virtual void setServiceNamesToLoad(const QStringList& names) = 0;
    virtual QStringList serviceNamesToLoad() const = 0;
    // The LEGENDE element of the first-extent answer; null before it.
    virtual pugi::xml_node initialLegend() const = 0;
    // The current extent as the server writes it: west@south@width@height.
    virtual QString currentExtentFormattedOrvik() const = 0;
    // The map size in pixels: width@height.
    virtual QString outputSize() const = 0;
    // The map widget; null before the map screen gives it.
    virtual MapContainer* mapContainer() const = 0;
    // Applies the current extent again, so that the layers ask for their content.
    virtual void resetExtent() = 0;
    // The answer reader of the commands answered with a map image.
    virtual RequestCallback sendToMapCallback() = 0;

    // Called with the legend (LEGENDE element, may be null) of every map answer
    // read by the request handler, until `owner` is destroyed.
    using MapReceivedListener = std::function<void(const pugi::xml_node& legend)>;
    virtual void listenToMapReceived(QObject* owner, MapReceivedListener listener) = 0;
};

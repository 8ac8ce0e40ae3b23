#pragma once

#include "mapcore/geo/MapExtent.h"

#include <QMetaType>
#include <QString>

#include <optional>

class IMapProvider;
class MapContainer;
class QGraphicsItem;

// The contract of every layer of the map widget.
class IMapLayer {
public:
    virtual ~IMapLayer() = default;

    virtual MapContainer* mapContainer() const = 0;
    // The display node the layer manager places in the widget.
    virtual QGraphicsItem* getMapSprite() = 0;
    // The node the layer's features are display children of.
    virtual QGraphicsItem* getFeatureNode() { return getMapSprite(); }
    // The extent this layer would really show for the requested one, or none
    // when the layer does not constrain extents.
    virtual std::optional<MapExtent> getConstrainedExtent(const MapExtent& extent) = 0;
    virtual IMapProvider* getMapProvider() = 0;
    virtual QString getLabel() const = 0;
    virtual QString id() const = 0;
    virtual void setId(const QString& id) = 0;
    virtual double opacity() const = 0;
    virtual void setOpacity(double opacity) = 0;
    virtual void setExtent(const MapExtent& extent) = 0;
    virtual void setNoCachedTileLayers() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool isVisible() const = 0;
    // Releases the layer's content; called when the layer is removed.
    virtual void destroy() = 0;
};

Q_DECLARE_METATYPE(IMapLayer*)

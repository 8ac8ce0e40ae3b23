#pragma once

#include "mapcore/render/GeometryStyle.h"
#include "mapcore/geo/MapExtent.h"
#include "protocol/events/EventDispatcher.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

class Feature;
class Geometry;
class IDrawVectorLayer;
class ISelectionManager;
class LayerManager;
class MapContainer;
class MapLayer;
class PointReference;
class QGraphicsObject;
class QGraphicsScene;

// The map widget as its model, layers, renderers and commands see it: the view
// and its conversions between map units ("Sys", y up) and view pixels ("View",
// origin top-left, y down). Listeners of map events register on it.
class IMapView : public EventDispatcher {
public:
    // Projection code of the server's map; set when the map is built.
    static inline QString EPSG_CODE;

    // The conversion of one vertex, read once and applied to many: renderers
    // convert every vertex and must not pay a virtual call for each.
    struct ViewTransform {
        double west = 0;
        double north = 0;
        double unitsPerPixel = 1;
        QPointF toView(double x, double y) const
        {
            return QPointF((x - west) / unitsPerPixel, (north - y) / unitsPerPixel);
        }
    };

    ~IMapView() override = default;

    // None without an extent (silently) or for a missing point (logged).
    virtual std::optional<QPointF> convertViewToSys(const std::optional<QPointF>& p) const = 0;
    virtual std::optional<QPointF> convertSysToView(const std::optional<QPointF>& p) const = 0;
    // The view must hold an extent.
    virtual ViewTransform viewTransform() const = 0;

    virtual bool hasExtent() const = 0;
    virtual MapExtent getExtent() const = 0;
    virtual void setExtent(const MapExtent& extent, bool useTransitions = true) = 0;
    virtual void setExtentFromMap(const MapExtent& extent) = 0;
    virtual void resetExtent() = 0;
    virtual QRectF getEnvelope(double coeff = 1) const = 0;
    // Map units per pixel.
    virtual double getZoom() const = 0;
    virtual QList<double> getSize() const = 0;
    virtual double mapWidth() const = 0;
    virtual double mapHeight() const = 0;
    virtual void setIsLinearProjection(bool linear) = 0;

    // View pixels; none before any input.
    virtual std::optional<QPointF> pointerPosition() const = 0;
    virtual QGraphicsScene* getStage() const = 0;
    // The display node of the view: layers are its children; its lifetime is the view's.
    virtual QGraphicsObject* viewNode() = 0;
    virtual const QGraphicsObject* viewNode() const = 0;
    // The concrete widget, for the contracts that hand it on.
    virtual MapContainer* mapContainer() = 0;

    virtual ISelectionManager* selectionManager() const = 0;
    // None while the widget is being destroyed.
    virtual LayerManager* layerManager() const = 0;
    // The working draw layer: the selected one, or the topmost; none without one.
    virtual IDrawVectorLayer* selectedOrTopDrawLayer() const = 0;
    // The topmost overlay layer; none once removed from the stack.
    virtual MapLayer* componentLayer() const = 0;

    virtual GeometryStyle* defaultGeometryStyle() const = 0;
    virtual GeometryStyle getGeometryStyle(Geometry* geometry) = 0;
    virtual std::optional<PointReference> getBestSnapPoint(const QPointF& point) = 0;
    virtual void setCopiedFeatures(const QList<Feature*>& features) = 0;
};

#pragma once

#include "mapcore/layers/IMapLayer.h"
#include "mapcore/view/MapViewPointer.h"
#include "protocol/events/EventDispatcher.h"

#include <QGraphicsObject>
#include <QPointer>
#include <QVariant>

#include <functional>

class QVariantAnimation;

// Base of every layer: a display node of the map widget that dispatches map
// events (bubbling to the widget) and implements the layer contract for the
// layer families, which supply the node, the extent handling, the tile source
// and the label.
class MapLayer : public QGraphicsObject, public EventDispatcher, public IMapLayer {
    Q_OBJECT
public:
    // Milliseconds of the layers' transitions from one view to the next.
    static inline int TRANSITION_DURATION = 200;

    explicit MapLayer(IMapView* view);
    ~MapLayer() override;

    MapContainer* mapContainer() const override;
    IMapView* mapView() const { return m_view.data(); }
    // The widget's topmost overlay layer.
    MapLayer* componentLayer() const;

    std::optional<MapExtent> getConstrainedExtent(const MapExtent& extent) override;
    QString id() const override { return m_id; }
    void setId(const QString& id) override { m_id = id; }
    // Of the node that getMapSprite gives.
    double opacity() const override;
    void setOpacity(double opacity) override;
    void show() override;
    void hide() override;
    bool isVisible() const override;
    void destroy() override {}

    EventDispatcher* eventParent() const override;

    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

protected:
    // Runs `step` from `from` to `to` over TRANSITION_DURATION, replacing a
    // transition under way; with a duration of 0 the end value is applied at once.
    void startTransition(const QVariant& from, const QVariant& to, std::function<void(const QVariant&)> step);
    void stopTransition();
    bool isTransitionRunning() const;

private:
    MapViewPointer m_view;
    QString m_id;
    QVariantAnimation* m_transition = nullptr;
};

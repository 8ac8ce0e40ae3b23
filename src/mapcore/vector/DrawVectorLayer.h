#pragma once

#include "mapcore/vector/BasicVectorLayer.h"
#include "mapcore/vector/IDrawVectorLayer.h"

#include <QList>

#include <limits>
#include <optional>
#include <utility>

// The layer kind of drawing, selection, snap and editable layers: it can be
// drawn on and answers the widget's snap search.
class DrawVectorLayer : public BasicVectorLayer, public IDrawVectorLayer {
    Q_OBJECT
public:
    // The snap distance as a share of the map's width (in pixels for the probe
    // square, in map units for the vertex distance).
    static constexpr double SNAP_BUFFER = 0.02;

    struct SnapAnswer {
        std::optional<PointReference> reference;
        double distance = std::numeric_limits<double>::infinity();
    };

    DrawVectorLayer(IMapView* container, const MapTypeOptions& options,
                    const std::optional<MapExtent>& extent = std::nullopt, IRequestHandler* requestHandler = nullptr);

    // The kinds that may be drawn (not enforced); none without the option.
    const std::optional<QList<int>>& geometryTypes() const { return m_geometryTypes; }

    bool isSnapLayer() const override { return BasicVectorLayer::isSnapLayer(); }
    bool isSelection() const override { return BasicVectorLayer::isSelection(); }
    bool isModGeomLayer() const override { return BasicVectorLayer::isModGeomLayer(); }
    bool isSnappable() const override { return BasicVectorLayer::isSnappable(); }

    // The widget's snap search for a point in map units.
    std::optional<PointReference> getBestSnapPoint(const QPointF& point);
    // This layer's answer to the snap search, the probe being the square the widget placed.
    SnapAnswer getSnapPoint(const QPointF& point, QGraphicsItem* probe);

    void enableDisableMouseEvents(bool enable = true) override;

    using BasicVectorLayer::paint;

private:
    std::optional<QList<int>> m_geometryTypes;
};

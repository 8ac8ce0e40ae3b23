/*
 * Gives one layer's answer to the widget's snap search. getBestSnapPoint passes the question on to
 * the widget, while getSnapPoint looks only at this layer's features in the extent and returns a
 * point with its distance, infinite when nothing was found. A point on an edge ends the search at
 * once; otherwise the nearest vertex within the radius wins.
 */
#include "mapcore/vector/DrawVectorLayer.h"

#include "mapcore/vector/Feature.h"
#include "mapcore/render/HitTest.h"
#include "mapcore/view/IMapView.h"
#include "mapcore/layers/MapTypeOptions.h"

#include <QLineF>

DrawVectorLayer::DrawVectorLayer(IMapView* container, const MapTypeOptions& options,
                                 const std::optional<MapExtent>& extent, IRequestHandler* requestHandler)
    : BasicVectorLayer(container, options, extent, requestHandler)
{
    const QVariant types = options.getValue(MapTypeOptions::GEOMETRY_TYPES);
    // An option holding an empty list gives an empty list of kinds, which is not the same as no
    // list at all.
    if (types.isValid()) {
        QList<int> kinds;
        for (const QVariant& v : types.toList())
            kinds.append(v.toInt());
        m_geometryTypes = kinds;
    }
}

std::optional<PointReference> DrawVectorLayer::getBestSnapPoint(const QPointF& point)
{
    IMapView* container = mapView();
    return container ? container->getBestSnapPoint(point) : std::nullopt;
}

DrawVectorLayer::SnapAnswer DrawVectorLayer::getSnapPoint(const QPointF& point, QGraphicsItem* probe)
{
    SnapAnswer answer;
    IMapView* container = mapView();
    if (!container || !probe)
        return answer;
    const double width = getContainerEnvelope().width();
    // With an envelope 1000 units wide on a map of 500 pixels, the radius is 20 units and a pixel
    // is 2 units.
    const double radius = width * SNAP_BUFFER;
    const double unitsPerPixel = width / container->mapWidth();
    for (Feature* f : getFeaturesInExtent()) {
        // Vertex handles are skipped, as they only repeat vertices of other features.
        if (f->isEdition())
            continue;
        for (Geometry* g : f->geometries()) {
            if (!HitTest::complexHitTestObject(probe, g, 1))
                continue;
            // This gives nothing close to the ends of a segment, which leaves corners to the
            // vertex search below. An edge point counts as distance 0 and replaces a vertex found
            // earlier.
            if (std::optional<PointReference> onSegment = f->getClosestPointOnASegmentSys(point, unitsPerPixel)) {
                answer.reference = onSegment;
                answer.distance = 0;
                return answer;
            }
            const std::optional<PointList> snappable = g->getSnappablePoints();
            if (!snappable)
                continue;
            for (int i = 0; i < snappable->size(); ++i) {
                const PointPtr& v = snappable->at(i);
                if (!v)
                    continue;
                const double d = QLineF(point, v->toPointF()).length();
                // The comparison is strict, so the first of two equally near vertices is kept.
                if (d < radius && d < answer.distance) {
                    answer.distance = d;
                    answer.reference = PointReference(v, g, i);
                    if (d == 0)
                        return answer;
                }
            }
        }
    }
    return answer;
}

void DrawVectorLayer::enableDisableMouseEvents(bool enable)
{
    if (enable)
        enableMouseEvents();
    else
        disableMouseEvents();
}

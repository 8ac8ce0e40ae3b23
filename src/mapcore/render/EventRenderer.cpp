/*
 * Extends the basic paint in three places and leaves the drawing itself to BasicRenderer. After a
 * feature is painted, the geometries of its edition handles go through the same paintGeometry, so
 * they get the same treatment as the feature's own. Lines receive a transparent band that widens
 * what the pointer can hit. Geometries visible after painting get roll-over and roll-out
 * listeners, attached once however often they are repainted.
 */
#include "mapcore/render/EventRenderer.h"

#include "mapcore/vector/Feature.h"
#include "mapcore/vector/LineStringGeometry.h"
#include "mapcore/view/PointerEvent.h"
#include "mapcore/vector/PolygonGeometry.h"
#include "mapcore/render/SurfaceItem.h"
#include "mapcore/render/IRenderTarget.h"

void EventRenderer::paintFeature(Feature* feature)
{
    BasicRenderer::paintFeature(feature);
    // No list at all means there is nothing more to paint; within a list, null entries are
    // skipped.
    const std::optional<QList<Feature*>> handles = feature->editionFeatures();
    if (!handles)
        return;
    for (Feature* handle : *handles) {
        if (!handle)
            continue;
        for (Geometry* g : handle->geometries())
            paintGeometry(g);
        // Restacking applies only to a handle that is a direct child of the layer's feature node;
        // one parented elsewhere keeps its place.
        if (layer() && handle->parentItem() == layer()->getFeatureNode())
            handle->bringToFont();
    }
}

void EventRenderer::paintGeometry(Geometry* geometry)
{
    BasicRenderer::paintGeometry(geometry);
    if (geometry->visible())
        configureEventListeners(geometry);
}

void EventRenderer::paintPolygon(PolygonGeometry* polygon)
{
    // Polygons get no wider touch area than their shape (POLYGON_BUFFER is 0).
    BasicRenderer::paintPolygon(polygon);
}

void EventRenderer::paintLine(LineStringGeometry* line)
{
    BasicRenderer::paintLine(line);
    // A line still being drawn keeps the hit area it has, since the band is built only for
    // finished lines.
    if (line->isBeingDrawn())
        return;
    const QList<QPointF>& view = line->pointsView();
    if (view.isEmpty()) {
        line->setGeometryHitArea(nullptr);
        return;
    }
    // An invisible band along the drawn path: the pointer hits the line anywhere
    // within half its width. It passes its hover on to the line and takes no press.
    auto* band = new SurfaceItem;
    band->setAcceptedMouseButtons(Qt::NoButton);
    band->setAcceptHoverEvents(true);
    DrawingSurface& s = band->graphics();
    // The opacity of 0 hides the stroke but leaves it in the surface's geometry. A width of 20
    // reaches 10 pixels to either side of the path.
    s.lineStyle(LINE_STRING_BUFFER, 0xFFFFFF, 0);
    s.moveTo(view[0].x(), view[0].y());
    for (qsizetype i = 1; i < view.size(); ++i)
        s.lineTo(view[i].x(), view[i].y());
    line->setGeometryHitArea(band);
}

void EventRenderer::configureEventListeners(Geometry* geometry)
{
    // The mark on the geometry stops a repaint from registering the same two handlers again.
    if (geometry->rendererEventListenersAdded())
        return;
    geometry->addEventListener(PointerEvent::ROLL_OVER, this, &EventRenderer::rollOverHandler);
    geometry->addEventListener(PointerEvent::ROLL_OUT, this, &EventRenderer::rollOutHandler);
    geometry->setRendererEventListenersAdded(true);
}

void EventRenderer::disposeEventListeners(Geometry* geometry)
{
    geometry->removeEventListener(PointerEvent::ROLL_OVER, this, &EventRenderer::rollOverHandler);
    geometry->removeEventListener(PointerEvent::ROLL_OUT, this, &EventRenderer::rollOutHandler);
}

void EventRenderer::rollOverHandler(PointerEvent&) {}

void EventRenderer::rollOutHandler(PointerEvent&) {}

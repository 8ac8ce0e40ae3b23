#pragma once

#include "mapcore/render/BasicRenderer.h"

class PointerEvent;

// The renderer of the draw layers: draws as the basic renderer, paints each
// feature's vertex handles above every feature, widens the touch area of lines
// to a band and listens for the pointer entering and leaving each geometry.
class EventRenderer : public BasicRenderer {
    Q_OBJECT
public:
    // Widths of the touch areas, in pixels.
    static constexpr int POLYGON_BUFFER = 0;
    static constexpr int LINE_STRING_BUFFER = 20;

    explicit EventRenderer(IMapView* view) : BasicRenderer(view) {}

    int polygonBuffer() const { return POLYGON_BUFFER; }
    int lineStringBuffer() const { return LINE_STRING_BUFFER; }

    // Removes the two pointer listeners; the geometry keeps its mark, so a later
    // paint does not attach them again.
    void disposeEventListeners(Geometry* geometry);

protected:
    void paintFeature(Feature* feature) override;
    void paintGeometry(Geometry* geometry) override;
    void paintPolygon(PolygonGeometry* polygon) override;
    void paintLine(LineStringGeometry* line) override;

    virtual void configureEventListeners(Geometry* geometry);
    virtual void rollOverHandler(PointerEvent& event);
    virtual void rollOutHandler(PointerEvent& event);
};

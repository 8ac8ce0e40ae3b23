/*
 * Strokes the bracket as one unbroken path, then adds the label.
 */
#include "layers/overlays/NotStaticScaleVectorGMaps.h"

#include "layers/overlays/TextOutlines.h"

void NotStaticScaleVectorGMaps::paint()
{
    beginDrawing();
    const double w = getCompWidth();
    const double bottom = tickTopOffset + tickHeight;
    strokeWithWhiteEdge([&](DrawingSurface& s) {
        // With the default sizes the sides run from y 10 to 20.
        s.moveTo(0, tickTopOffset);
        s.lineTo(0, bottom);
        s.lineTo(w, bottom);
        s.lineTo(w, tickTopOffset);
    });
    removeLabels();
    addLabel(getScaleText(), 11, 0, -5);
    endDrawing();
}

/*
 * Strokes two ticks and the bar joining them, then adds the label.
 */
#include "layers/overlays/NotStaticScaleVectorYahoo.h"

#include "layers/overlays/TextOutlines.h"

void NotStaticScaleVectorYahoo::paint()
{
    beginDrawing();
    const double w = getCompWidth();
    strokeWithWhiteEdge([&](DrawingSurface& s) {
        s.moveTo(0, 0);
        s.lineTo(0, 2 * tickHeight);
        s.moveTo(w, 0);
        s.lineTo(w, 2 * tickHeight);
        // Halfway down the ticks: y 3 on ticks 6 high.
        s.moveTo(0, tickHeight);
        s.lineTo(w, tickHeight);
    });
    removeLabels();
    addLabel(getScaleText(), 10, w + textLeftOffset, -12);
    endDrawing();
}

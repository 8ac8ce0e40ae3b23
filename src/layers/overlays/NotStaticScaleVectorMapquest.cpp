/*
 * Draws one filled rectangle and a label for each end.
 */
#include "layers/overlays/NotStaticScaleVectorMapquest.h"

#include "layers/overlays/TextOutlines.h"

void NotStaticScaleVectorMapquest::paint()
{
    DrawingSurface& s = beginDrawing();
    const double w = getCompWidth();
    s.lineStyle(2, 0x000000);
    s.beginFill(fillColor);
    s.drawRect(leftOffset, 0, w, barHeight);
    s.endFill();
    removeLabels();
    addLabel(QStringLiteral("0"), 10, 0, -textYOffset);
    // For a width of 100 this label starts at x 120, the bar's right end.
    addLabel(getScaleText(), 10, leftOffset + w, -textYOffset);
    endDrawing();
}

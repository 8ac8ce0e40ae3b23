/*
 * Draws the two-part bar with its end ticks, then labels both ends.
 */
#include "layers/overlays/NotStaticScaleVector.h"

#include "layers/overlays/TextOutlines.h"

void NotStaticScaleVector::paint()
{
    DrawingSurface& s = beginDrawing();
    const double w = getCompWidth();
    const double barTop = barTickTop + tickHeight;
    s.lineStyle(1, 0x000000);
    s.beginFill(fillColor);
    // For a width of 100 the halves cover x 10 to 60 and 60 to 110, from y 23 to 31.
    s.drawRect(leftOffset, barTop, w / 2, barHeight);
    s.endFill();
    s.beginFill(0xFFFFFF);
    s.drawRect(leftOffset + w / 2, barTop, w / 2, barHeight);
    s.endFill();
    s.lineStyle(0, 0x000000);
    for (const double x : {leftOffset, leftOffset + w}) {
        s.moveTo(x, barTickTop);
        s.lineTo(x, barTop + barHeight);
    }
    removeLabels();
    addLabel(QStringLiteral("0"), 10, 0, 0);
    TextOutlines* end = addLabel(getScaleText(), 10, 0, 0);
    // Centres the label on the right tick.
    end->setX(leftOffset + w - end->boundingRect().width() / 2);
    endDrawing();
}

#include "layers/NotStaticScaleVectorYahoo.h"

#include "layers/TextOutlines.h"

void NotStaticScaleVectorYahoo::paint()
{
    DrawingSurface& s = beginDrawing();
    const double w = getCompWidth();
    for (const auto& [thickness, color] : {std::pair{4.0, 0xFFFFFFu}, std::pair{2.0, 0x000000u}}) {
        s.lineStyle(thickness, color);
        s.moveTo(0, 0);
        s.lineTo(0, 2 * tickHeight);
        s.moveTo(w, 0);
        s.lineTo(w, 2 * tickHeight);
        s.moveTo(0, tickHeight);
        s.lineTo(w, tickHeight);
    }
    removeLabels();
    addLabel(getScaleText(), 10, w + textLeftOffset, -12);
    endDrawing();
}

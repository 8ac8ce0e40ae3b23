#include "layers/NotStaticScaleVectorGMaps.h"

#include "layers/TextOutlines.h"

void NotStaticScaleVectorGMaps::paint()
{
    DrawingSurface& s = beginDrawing();
    const double w = getCompWidth();
    const double bottom = tickTopOffset + tickHeight;
    for (const auto& [thickness, color] : {std::pair{4.0, 0xFFFFFFu}, std::pair{2.0, 0x000000u}}) {
        s.lineStyle(thickness, color);
        s.moveTo(0, tickTopOffset);
        s.lineTo(0, bottom);
        s.lineTo(w, bottom);
        s.lineTo(w, tickTopOffset);
    }
    removeLabels();
    addLabel(getScaleText(), 11, 0, -5);
    endDrawing();
}

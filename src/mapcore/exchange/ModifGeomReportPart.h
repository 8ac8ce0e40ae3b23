#pragma once

#include <QString>

// The counts of one kind of change (added, edited or deleted) of a geometry edit.
class ModifGeomReportPart {
public:
    int nbPoints = 0;
    int nbLines = 0;
    int nbPolygons = 0;
    int nbText = 0;

    int total() const { return nbPoints + nbLines + nbPolygons + nbText; }
    // One line per non-zero count, in the order points, lines, polygons,
    // texts: " - 2 point(s)"; empty when nothing was counted.
    QString serialize() const;
};

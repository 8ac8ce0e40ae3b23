/*
 * Moves tile positions between levels and finds their tile, returning new values and leaving the
 * original unchanged.
 */
#include "mapcore/geo/Coordinate.h"

#include "protocol/util/NumberUtils.h"

#include <cmath>

QString Coordinate::toString() const
{
    return u'(' + NumberUtils::toText(row) + u',' + NumberUtils::toText(column) + QStringLiteral(" @")
           + NumberUtils::toText(zoom) + u')';
}

Coordinate Coordinate::container() const
{
    // Floor, not truncation: row -0.5 lies in tile -1, not 0.
    return Coordinate(std::floor(row), std::floor(column), zoom);
}

Coordinate Coordinate::zoomTo(double level) const
{
    // One level up doubles the tiles per axis: from level 3 to 5 the factor is 4, so row 2.5
    // becomes 10.
    const double factor = std::pow(2.0, level - zoom);
    return Coordinate(row * factor, column * factor, level);
}

Coordinate Coordinate::zoomBy(double levels) const
{
    const double factor = std::pow(2.0, levels);
    return Coordinate(row * factor, column * factor, zoom + levels);
}

bool Coordinate::isRowEdge() const
{
    return std::round(row) == row;
}

bool Coordinate::isColumnEdge() const
{
    return std::round(column) == column;
}

bool Coordinate::equalTo(const std::optional<Coordinate>& other) const
{
    // Exact comparison; the same place expressed at two levels is unequal.
    return other && other->row == row && other->column == column && other->zoom == zoom;
}

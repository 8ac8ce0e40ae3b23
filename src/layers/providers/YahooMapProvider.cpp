/*
 * Builds the shared query text; getZoomString expects a coordinate already passed through
 * sourceCoordinate.
 */
#include "layers/providers/YahooMapProvider.h"

#include "protocol/util/NumberUtils.h"

#include <cmath>

QString YahooMapProvider::getZoomString(const Coordinate& coordinate) const
{
    // At zoom 3, row 2 gives 8 / 2 - 2 - 1 = 1 and row 5 gives -2.
    const double y = std::pow(2.0, coordinate.zoom) / 2 - coordinate.row - 1;
    return QStringLiteral("&x=") + NumberUtils::toText(coordinate.column) + QStringLiteral("&y=")
           + NumberUtils::toText(y) + QStringLiteral("&z=") + NumberUtils::toText(18 - coordinate.zoom);
}

QString YahooMapProvider::aerialUrl(const Coordinate& coordinate) const
{
    return AERIAL_ENDPOINT + QStringLiteral("?v=1.7&t=a") + getZoomString(sourceCoordinate(coordinate));
}

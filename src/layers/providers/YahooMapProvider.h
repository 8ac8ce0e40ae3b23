#pragma once

#include "layers/providers/AbstractMapProvider.h"

// What the Yahoo! tile sources share: their endpoints and the way they name a tile.
class YahooMapProvider : public AbstractMapProvider {
public:
    static inline const QString ROAD_ENDPOINT = QStringLiteral("http://us.maps2.yimg.com/us.png.maps.yimg.com/png");
    static inline const QString AERIAL_ENDPOINT = QStringLiteral("http://us.maps3.yimg.com/aerial.maps.yimg.com/tile");
    static inline const QString HYBRID_ENDPOINT = QStringLiteral("http://us.maps3.yimg.com/aerial.maps.yimg.com/png");

    using AbstractMapProvider::AbstractMapProvider;

    // "&x=…&y=…&z=…": rows counted from the equator northward, levels from 18 down.
    QString getZoomString(const Coordinate& coordinate) const;

protected:
    // The aerial tile of the coordinate, which two of the sources draw.
    QString aerialUrl(const Coordinate& coordinate) const;
};

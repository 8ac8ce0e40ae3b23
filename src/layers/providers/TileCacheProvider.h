#pragma once

#include "layers/providers/CustomTiledProviders.h"

// The tile source of the TMS base maps ("Serveur TileCache"): tiles of a tile
// service described by its TileMap descriptor, in the map's projected units.
// Columns count from the descriptor's origin x, as the level choice does.
class TileCacheProvider : public CustomTiledProviders {
public:
    TileCacheProvider(MapContainer* container, const MapTypeOptions& options);

    QString toString() const override;
    std::optional<QStringList> getTileUrls(const Coordinate& coordinate) override;
    // The row as the tile service counts it (from the bottom for local profiles).
    Coordinate sourceCoordinateRow(const Coordinate& coordinate) const;
    // The map position of a tile corner.
    Location coordinateLocation(const Coordinate& coordinate) const override;
    // The extent shown around the same centre at the closest level, at that
    // level's own resolution and the container's aspect; none without a table.
    std::optional<MapExtent> getConstrainedExtentFromExtent(const MapExtent& extent) const;

private:
    QString _extension;
};

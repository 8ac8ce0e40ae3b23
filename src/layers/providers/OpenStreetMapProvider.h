/*
 * Declares a tile source that gives one address per coordinate.
 */
#pragma once

#include "layers/providers/AbstractMapProvider.h"

// Tiles of the OpenStreetMap tile service.
class OpenStreetMapProvider : public AbstractMapProvider {
public:
    // Keeps its final slash because getTileUrls appends the zoom directly to it.
    static inline const QString TILE_ENDPOINT = QStringLiteral("https://tile.openstreetmap.org/");

    explicit OpenStreetMapProvider(int minZoom = MIN_ZOOM, int maxZoom = MAX_ZOOM);

    QString toString() const override;
    std::optional<QStringList> getTileUrls(const Coordinate& coordinate) override;
};

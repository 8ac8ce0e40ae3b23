/*
 * Declares the road tile source, which gives a single address per coordinate through the shared
 * base class.
 */
#pragma once

#include "layers/providers/YahooMapProvider.h"

// Yahoo! road tiles.
class YahooRoadMapProvider : public YahooMapProvider {
public:
    explicit YahooRoadMapProvider(int minZoom = MIN_ZOOM, int maxZoom = MAX_ZOOM);

    QString toString() const override;
    std::optional<QStringList> getTileUrls(const Coordinate& coordinate) override;
};

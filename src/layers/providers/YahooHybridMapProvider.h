#pragma once

#include "layers/providers/YahooMapProvider.h"

// Yahoo! aerial tiles with the road overlay drawn over them.
class YahooHybridMapProvider : public YahooMapProvider {
public:
    explicit YahooHybridMapProvider(int minZoom = MIN_ZOOM, int maxZoom = MAX_ZOOM);

    QString toString() const override;
    std::optional<QStringList> getTileUrls(const Coordinate& coordinate) override;
};

#pragma once

#include "map/markers/ResultDisplayMarker.h"

// The marker of a search result: a drawn pin with the result's name (and
// value) as tooltip.
class BasicResultMarker : public ResultDisplayMarker {
public:
    static constexpr double SIZE = 27;

    explicit BasicResultMarker(QGraphicsItem* parent = nullptr);

    // A pin of the given side, tip at the middle of its bottom edge.
    static QImage drawnPin(int side, const QColor& color);

protected:
    void resultSet(const SearchResultModel& result) override;
};

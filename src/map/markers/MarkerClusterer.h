#pragma once

#include "map/markers/IMarker.h"

#include <QList>
#include <QPointF>

#include <vector>

// Groups markers whose screen anchors lie close together. Each group's seed is
// the first marker left; the remaining markers are visited from last to first
// and join it when their squared distance, each axis cut to an integer toward
// zero, is below the radius. Integer squares and no root; a grid of cells one
// radius wide limits each seed to its neighbours.
class MarkerClusterer {
public:
    // A squared distance in pixels (about 51 pixels).
    static constexpr int DEFAULT_CLUSTER_RADIUS = 2600;

    const IMarkerList& markers() const { return m_markers; }
    // A list other than the current one makes the groups stale.
    void setMarkers(const IMarkerList& markers);
    // The groups in the order of their seeds: the seed first, then the joined
    // markers from the last candidate to the first.
    const QList<IMarkerList>& clusters();

private:
    void compute();
    // False, having done nothing, when the anchors do not fit a grid.
    bool computeOnGrid(const std::vector<QPointF>& anchors);
    void computeByPairs(const std::vector<QPointF>& anchors);

    IMarkerList m_markers;
    QList<IMarkerList> m_clusters;
    bool m_stale = false;
};

#include "map/MarkerClusterer.h"

#include <QPointF>

#include <numeric>
#include <vector>

void MarkerClusterer::setMarkers(const IMarkerList& markers)
{
    if (markers == m_markers)
        return;
    m_markers = markers;
    m_stale = true;
}

const QList<IMarkerList>& MarkerClusterer::clusters()
{
    if (m_stale) {
        compute();
        m_stale = false;
    }
    return m_clusters;
}

void MarkerClusterer::compute()
{
    m_clusters.clear();
    // Anchors read once; the markers still free as indexes, in list order, so
    // that each pass walks only what is left without shifting the list itself.
    const qsizetype count = m_markers.size();
    std::vector<QPointF> anchors;
    anchors.reserve(count);
    for (const IMarkerPtr& marker : m_markers)
        anchors.emplace_back(marker->startX(), marker->startY());
    std::vector<qsizetype> remaining(count);
    std::iota(remaining.begin(), remaining.end(), qsizetype(0));
    std::vector<bool> joined(count, false);
    while (!remaining.empty()) {
        const qsizetype seed = remaining.front();
        const QPointF& at = anchors[seed];
        IMarkerList group{m_markers.at(seed)};
        for (std::size_t k = remaining.size() - 1; k >= 1; --k) {
            const qsizetype other = remaining[k];
            // Cut toward zero before squaring, as the radius is a whole number.
            const qint64 dx = static_cast<qint64>(at.x() - anchors[other].x());
            const qint64 dy = static_cast<qint64>(at.y() - anchors[other].y());
            if (dx * dx + dy * dy < DEFAULT_CLUSTER_RADIUS) {
                group.append(m_markers.at(other));
                joined[other] = true;
            }
        }
        std::erase_if(remaining, [&joined, seed](qsizetype i) { return i == seed || joined[i]; });
        m_clusters.append(group);
    }
}

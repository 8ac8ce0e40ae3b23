#include "map/MarkerClusterer.h"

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
    IMarkerList remaining = m_markers;
    while (!remaining.isEmpty()) {
        const IMarkerPtr seed = remaining.takeFirst();
        IMarkerList group{seed};
        for (qsizetype i = remaining.size() - 1; i >= 0; --i) {
            const IMarkerPtr& other = remaining.at(i);
            // Cut toward zero before squaring, as the radius is a whole number.
            const qint64 dx = static_cast<qint64>(seed->startX() - other->startX());
            const qint64 dy = static_cast<qint64>(seed->startY() - other->startY());
            if (dx * dx + dy * dy < DEFAULT_CLUSTER_RADIUS) {
                group.append(other);
                remaining.removeAt(i);
            }
        }
        m_clusters.append(group);
    }
}

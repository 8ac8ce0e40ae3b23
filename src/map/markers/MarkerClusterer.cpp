#include "map/markers/MarkerClusterer.h"

#include <QPointF>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// The smallest whole distance that can no longer join: two anchors that join
// lie in the same or in neighbouring cells of this width.
constexpr int cellWidth()
{
    int width = 1;
    while (width * width < MarkerClusterer::DEFAULT_CLUSTER_RADIUS)
        ++width;
    return width;
}

bool joins(const QPointF& seed, const QPointF& other)
{
    // Cut toward zero before squaring, as the radius is a whole number.
    const qint64 dx = static_cast<qint64>(seed.x() - other.x());
    const qint64 dy = static_cast<qint64>(seed.y() - other.y());
    return dx * dx + dy * dy < MarkerClusterer::DEFAULT_CLUSTER_RADIUS;
}

} // namespace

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
    std::vector<QPointF> anchors;
    anchors.reserve(m_markers.size());
    for (const IMarkerPtr& marker : m_markers)
        anchors.emplace_back(marker->startX(), marker->startY());
    if (!computeOnGrid(anchors))
        computeByPairs(anchors);
}

bool MarkerClusterer::computeOnGrid(const std::vector<QPointF>& anchors)
{
    const qsizetype count = qsizetype(anchors.size());
    if (count == 0)
        return true;
    double minX = anchors.front().x(), maxX = minX, minY = anchors.front().y(), maxY = minY;
    for (const QPointF& at : anchors) {
        if (!std::isfinite(at.x()) || !std::isfinite(at.y()))
            return false;
        minX = std::min(minX, at.x());
        maxX = std::max(maxX, at.x());
        minY = std::min(minY, at.y());
        maxY = std::max(maxY, at.y());
    }
    constexpr double CELL = cellWidth();
    const double columnsWide = std::floor((maxX - minX) / CELL) + 1;
    const double rowsHigh = std::floor((maxY - minY) / CELL) + 1;
    // Anchors spread far beyond a screen: the grid would be mostly empty.
    if (columnsWide * rowsHigh > 16.0 * double(count) + 4096)
        return false;
    const auto columns = qsizetype(columnsWide);
    const auto rows = qsizetype(rowsHigh);
    const auto cellOf = [&](const QPointF& at) {
        return std::pair{qsizetype((at.x() - minX) / CELL), qsizetype((at.y() - minY) / CELL)};
    };
    std::vector<std::vector<qsizetype>> cells(std::size_t(columns * rows));
    for (qsizetype i = 0; i < count; ++i) {
        const auto [column, row] = cellOf(anchors[i]);
        cells[std::size_t(row * columns + column)].push_back(i);
    }

    // Same groups, in the same order, as comparing each seed with every
    // marker left: the seed is the first marker left and the others are
    // tried from the last to the first.
    std::vector<bool> taken(std::size_t(count), false);
    std::vector<qsizetype> near;
    for (qsizetype seed = 0; seed < count; ++seed) {
        if (taken[seed])
            continue;
        taken[seed] = true;
        const QPointF& at = anchors[seed];
        near.clear();
        const auto [column, row] = cellOf(at);
        for (qsizetype r = std::max<qsizetype>(0, row - 1); r <= std::min(rows - 1, row + 1); ++r) {
            for (qsizetype c = std::max<qsizetype>(0, column - 1); c <= std::min(columns - 1, column + 1); ++c) {
                std::vector<qsizetype>& cell = cells[std::size_t(r * columns + c)];
                std::erase_if(cell, [&taken](qsizetype i) { return taken[i]; });
                near.insert(near.end(), cell.begin(), cell.end());
            }
        }
        std::sort(near.begin(), near.end(), std::greater<>());
        IMarkerList group{m_markers.at(seed)};
        for (const qsizetype other : near) {
            if (joins(at, anchors[other])) {
                group.append(m_markers.at(other));
                taken[other] = true;
            }
        }
        m_clusters.append(group);
    }
    return true;
}

void MarkerClusterer::computeByPairs(const std::vector<QPointF>& anchors)
{
    // The markers still free as indexes, in list order, so that each pass
    // walks only what is left without shifting the list itself.
    const qsizetype count = qsizetype(anchors.size());
    std::vector<qsizetype> remaining(count);
    std::iota(remaining.begin(), remaining.end(), qsizetype(0));
    std::vector<bool> joined(count, false);
    while (!remaining.empty()) {
        const qsizetype seed = remaining.front();
        IMarkerList group{m_markers.at(seed)};
        for (std::size_t k = remaining.size() - 1; k >= 1; --k) {
            const qsizetype other = remaining[k];
            if (joins(anchors[seed], anchors[other])) {
                group.append(m_markers.at(other));
                joined[other] = true;
            }
        }
        std::erase_if(remaining, [&joined, seed](qsizetype i) { return i == seed || joined[i]; });
        m_clusters.append(group);
    }
}

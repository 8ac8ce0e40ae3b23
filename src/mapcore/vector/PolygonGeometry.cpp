/*
 * Keeps a polygon as an outer ring and a list of inner rings, while offering callers one flat
 * vertex index over them. The outer ring takes the first indices and the inner rings follow in
 * list order; ringAt and ringRanges translate between the two views. Measures and copies go ring
 * by ring. A flat index may name another vertex once one is inserted or removed.
 */
#include "mapcore/vector/PolygonGeometry.h"

#include "mapcore/vector/GeometryUtils.h"

PolygonGeometry::PolygonGeometry(Feature* feature, const PointList& points, bool isHole)
    : Geometry(feature, {}, isHole)
{
    setPointsSys(points);
}

PointList PolygonGeometry::pointsSys() const
{
    PointList flat = m_outerRing.getPoints();
    for (const LineString& ring : m_innerRings)
        flat += ring.getPoints();
    return flat;
}

int PolygonGeometry::getPointsCount() const
{
    int count = m_outerRing.getLength();
    for (const LineString& ring : m_innerRings)
        count += ring.getLength();
    return count;
}

// Takes off the length of each ring passed: with an outer ring of 4 and an inner ring of 3, index
// 5 becomes position 1 of the inner ring. Out of range gives null and leaves position untouched.
LineString* PolygonGeometry::ringAt(int index, int* position)
{
    if (index < 0)
        return nullptr;
    if (index < m_outerRing.getLength()) {
        *position = index;
        return &m_outerRing;
    }
    index -= m_outerRing.getLength();
    for (LineString& ring : m_innerRings) {
        if (index < ring.getLength()) {
            *position = index;
            return &ring;
        }
        index -= ring.getLength();
    }
    return nullptr;
}

PointPtr PolygonGeometry::getPointSysAt(int index) const
{
    int position = 0;
    const LineString* ring = ringAt(index, &position);
    return ring ? ring->getN(position) : PointPtr();
}

void PolygonGeometry::replacePointSysAt(int index, const PointPtr& point)
{
    int position = 0;
    if (LineString* ring = ringAt(index, &position))
        ring->getPoints()[position] = point;
}

// The point goes in front of the vertex now at index, in that vertex's ring; an index outside the
// rings inserts nothing.
void PolygonGeometry::addPointSysAt(int index, const PointPtr& point)
{
    int position = 0;
    if (LineString* ring = ringAt(index, &position))
        ring->addPointAt(position, point);
}

// Finds the point by identity, not by coordinates, and returns the flat index it had before
// removal, or -1.
int PolygonGeometry::removePoint(const PointPtr& point)
{
    if (!point)
        return -1;
    int start = 0;
    if (const qsizetype i = m_outerRing.getPoints().indexOf(point); i >= 0) {
        m_outerRing.getPoints().removeAt(i);
        return int(i);
    }
    start += m_outerRing.getLength();
    for (qsizetype r = 0; r < m_innerRings.size(); ++r) {
        PointList& points = m_innerRings[r].getPoints();
        if (const qsizetype i = points.indexOf(point); i >= 0) {
            points.removeAt(i);
            // An inner ring that loses its last point goes too; points refers into that ring and
            // must not be used afterwards.
            if (points.isEmpty())
                m_innerRings.removeAt(r);
            return start + int(i);
        }
        start += int(points.size());
    }
    return -1;
}

void PolygonGeometry::deletePointsFromEnd(int count)
{
    // With inner rings of 4 and 3, a count of 5 drops the last ring and leaves 2 points in the
    // other.
    while (count > 0 && !m_innerRings.isEmpty()) {
        PointList& last = m_innerRings.last().getPoints();
        if (count < last.size()) {
            last.resize(last.size() - count);
            return;
        }
        count -= int(last.size());
        m_innerRings.removeLast();
    }
    if (count > 0) {
        PointList& outer = m_outerRing.getPoints();
        outer.resize(std::max<qsizetype>(0, outer.size() - count));
    }
}

int PolygonGeometry::getNextIndex(int index) const
{
    // With rings of 4 and 3, index 3 wraps to 0 and index 6 to 4.
    for (const auto& [start, m] : ringRanges())
        if (m > 0 && index == start + m - 1)
            return start;
    return index + 1;
}

int PolygonGeometry::getPreviousIndex(int index) const
{
    // An empty ring shares its start with the ring after it; without the size test it would match
    // first and give start - 1.
    for (const auto& [start, m] : ringRanges())
        if (m > 0 && index == start)
            return start + m - 1;
    return index - 1;
}

double PolygonGeometry::getSurface(const QString& code)
{
    double surface = GeometryUtils::calculateSurface(m_outerRing.getPoints(), code);
    for (const LineString& ring : m_innerRings)
        surface -= GeometryUtils::calculateSurface(ring.getPoints(), code);
    return surface;
}

double PolygonGeometry::getPerimeter(const QString& code)
{
    double perimeter = GeometryUtils::calculatePerimeter(m_outerRing.getPoints(), code, true);
    for (const LineString& ring : m_innerRings)
        perimeter += GeometryUtils::calculatePerimeter(ring.getPoints(), code, true);
    return perimeter;
}

std::optional<PointList> PolygonGeometry::getSnappablePoints() const
{
    if (isBeingDrawn())
        return m_outerRing.getPoints().mid(0, 1);
    return pointsSys();
}

Geometry* PolygonGeometry::clone()
{
    // Rings are copied one by one because a flat list does not tell where each ends.
    auto* copy = new PolygonGeometry(parentFeature(), {}, isHole());
    copy->setOuterRing(m_outerRing.clone());
    QList<LineString> inner;
    for (const LineString& ring : m_innerRings)
        inner.append(ring.clone());
    copy->setInnerRings(inner);
    copyStyleTo(copy);
    return copy;
}

QList<std::pair<int, int>> PolygonGeometry::ringRanges() const
{
    QList<std::pair<int, int>> ranges;
    int start = 0;
    ranges.append({start, m_outerRing.getLength()});
    start += m_outerRing.getLength();
    for (const LineString& ring : m_innerRings) {
        ranges.append({start, ring.getLength()});
        start += ring.getLength();
    }
    return ranges;
}

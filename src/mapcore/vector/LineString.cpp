/*
 * Bounds-checked access to the list: reading outside it gives a null point, so the start and end
 * of an empty line are null.
 */
#include "mapcore/vector/LineString.h"

PointPtr LineString::getN(int index) const
{
    return index >= 0 && index < m_points.size() ? m_points[index] : PointPtr();
}

PointPtr LineString::getEndPoint() const
{
    return m_points.isEmpty() ? PointPtr() : m_points.last();
}

void LineString::addPointAt(int index, const PointPtr& point)
{
    if (index < 0)
        return;
    if (index >= m_points.size())
        m_points.append(point);
    else
        m_points.insert(index, point);
}

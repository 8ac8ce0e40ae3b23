#pragma once

#include "mapcore/vector/Point.h"

// An ordered list of points: a ring of a polygon or the vertices of a line.
// It keeps the list it is given (the same point objects); only clone copies
// the points.
class LineString {
public:
    LineString() = default;
    explicit LineString(const PointList& points) : m_points(points) {}

    // The live list: changing it changes the ring.
    PointList& getPoints() { return m_points; }
    const PointList& getPoints() const { return m_points; }
    void setPoints(const PointList& points) { m_points = points; }

    int getLength() const { return int(m_points.size()); }
    // None outside the list.
    PointPtr getN(int index) const;
    PointPtr getStartPoint() const { return getN(0); }
    PointPtr getEndPoint() const;

    void push(const PointPtr& point) { m_points.append(point); }
    // Inserts before that position; at or past the end appends; a negative
    // position inserts nothing.
    void addPointAt(int index, const PointPtr& point);

    // A ring of copies of the points.
    LineString clone() const { return LineString(Point::cloneList(m_points)); }

private:
    PointList m_points;
};

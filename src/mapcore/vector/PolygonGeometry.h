#pragma once

#include "mapcore/vector/Geometry.h"
#include "mapcore/vector/GeometryType.h"
#include "mapcore/vector/LineString.h"

// An outer ring with any number of inner rings (holes). Vertices are numbered
// flat: the outer ring's from 0, then each inner ring's continuing the count;
// every index a polygon takes or gives is such a flat index. Every ring is
// closed. Rings are kept as they come, with or without a repeated closing
// vertex.
class PolygonGeometry : public Geometry {
    Q_OBJECT
public:
    explicit PolygonGeometry(Feature* feature = nullptr, const PointList& points = {}, bool isHole = false);

    int geometryType() const override { return GeometryType::POLYGON; }

    // A new flat list (the same point objects): changing the list leaves the
    // polygon as it is.
    PointList pointsSys() const override;
    // The outer ring becomes the list; the inner rings stay.
    void setPointsSys(const PointList& points) override { m_outerRing = LineString(points); }

    LineString& getOuterRing() { return m_outerRing; }
    const LineString& getOuterRing() const { return m_outerRing; }
    void setOuterRing(const LineString& ring) { m_outerRing = ring; }
    QList<LineString>& getInnerRings() { return m_innerRings; }
    const QList<LineString>& getInnerRings() const { return m_innerRings; }
    void setInnerRings(const QList<LineString>& rings) { m_innerRings = rings; }
    void pushInnerRing(const LineString& ring) { m_innerRings.append(ring); }
    int getPointsCount() const;

    void pushSysPoint(const PointPtr& point) override { m_outerRing.push(point); }
    PointPtr getPointSysAt(int index) const override;
    void replacePointSysAt(int index, const PointPtr& point) override;
    // Before the vertex at that index, in its ring (at a ring boundary, at the
    // start of the next ring); the total count or beyond inserts nothing.
    void addPointSysAt(int index, const PointPtr& point) override;
    // An inner ring left empty is dropped.
    int removePoint(const PointPtr& point) override;
    // From the last inner ring backwards, dropping rings emptied.
    void deletePointsFromEnd(int count = 1) override;

    // Neighbours within the same ring, wrapping around it.
    int getNextIndex(int index) const override;
    int getPreviousIndex(int index) const override;
    PointPtr getNextPointSys(int index) const override { return getPointSysAt(getNextIndex(index)); }
    PointPtr getPreviousPointSys(int index) const override { return getPointSysAt(getPreviousIndex(index)); }

    // The outer ring's area less its holes'; the perimeters of every ring.
    double getSurface(const QString& code) override;
    double getPerimeter(const QString& code) override;

    // While being drawn, the first vertex only.
    std::optional<PointList> getSnappablePoints() const override;

    Geometry* clone() override;

    QList<std::pair<int, int>> ringRanges() const override;
    bool hasClosedRings() const override { return true; }

protected:
    PointList* liveList() override { return nullptr; }

private:
    // The ring holding a flat index and the position in it; none past the end.
    LineString* ringAt(int index, int* position);
    const LineString* ringAt(int index, int* position) const
    {
        return const_cast<PolygonGeometry*>(this)->ringAt(index, position);
    }

    QList<LineString> m_innerRings;
    LineString m_outerRing;
};

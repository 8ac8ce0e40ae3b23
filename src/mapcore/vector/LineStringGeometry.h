#pragma once

#include "mapcore/vector/Geometry.h"
#include "mapcore/vector/GeometryType.h"
#include "mapcore/vector/LineString.h"

// An open line: its vertices are one ring, with no segment from the last
// vertex back to the first.
class LineStringGeometry : public Geometry {
    Q_OBJECT
public:
    explicit LineStringGeometry(Feature* feature = nullptr, const PointList& points = {}, bool isHole = false);

    int geometryType() const override { return GeometryType::LINESTRING; }

    PointList pointsSys() const override { return m_ring.getPoints(); }
    void setPointsSys(const PointList& points) override { m_ring = LineString(points); }
    LineString& getOuterRing() { return m_ring; }
    const LineString& getOuterRing() const { return m_ring; }
    void setOuterRing(const LineString& ring) { m_ring = ring; }

    // No wrap-around.
    int getNextIndex(int index) const override { return index + 1; }
    int getPreviousIndex(int index) const override { return index - 1; }
    PointPtr getNextPointSys(int index) const override { return getPointSysAt(getNextIndex(index)); }
    PointPtr getPreviousPointSys(int index) const override { return getPointSysAt(getPreviousIndex(index)); }

    // A line has no surface; its perimeter is its open length.
    double getSurface(const QString& code) override;
    double getPerimeter(const QString& code) override;

    // While being drawn, all vertices but the last two.
    std::optional<PointList> getSnappablePoints() const override;

    Geometry* clone() override;

protected:
    PointList* liveList() override { return &m_ring.getPoints(); }

private:
    LineString m_ring;
};

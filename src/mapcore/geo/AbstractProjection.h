#pragma once

#include "mapcore/geo/IProjection.h"
#include "mapcore/geo/Transformation.h"

#include <optional>

// A raw projection of angles followed by an affine map into tile units at a
// fixed tile level.
class AbstractProjection : public IProjection {
public:
    static constexpr double PI = 3.141592653589793;

    AbstractProjection(double zoom, std::optional<Transformation> transformation);

    QPointF project(const QPointF& point) const override;
    QPointF unproject(const QPointF& point) const override;
    Coordinate locationCoordinate(const Location& location) const override;
    Location coordinateLocation(const Coordinate& coordinate) const override;

    const std::optional<Transformation>& T() const { return m_T; }
    double zoom() const { return m_zoom; }

protected:
    virtual QPointF rawProject(const QPointF& point) const = 0;
    virtual QPointF rawUnproject(const QPointF& point) const = 0;
    // "<name>(zoom, T)"; the transformation text is empty without one.
    QString describe(const QString& name) const;

private:
    std::optional<Transformation> m_T;
    double m_zoom;
};

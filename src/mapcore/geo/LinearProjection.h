/*
 * Supplies identity raw steps, leaving the affine map of the base class to do all the work; that
 * map receives the angles in radians, since the base converts degrees beforehand.
 */
#pragma once

#include "mapcore/geo/AbstractProjection.h"

// Tile projection of locally projected grids: the angles pass unchanged.
class LinearProjection : public AbstractProjection {
public:
    LinearProjection(double zoom, std::optional<Transformation> transformation)
        : AbstractProjection(zoom, std::move(transformation))
    {
    }

    QString toString() const override { return describe(QStringLiteral("Linear")); }

protected:
    QPointF rawProject(const QPointF& point) const override { return point; }
    QPointF rawUnproject(const QPointF& point) const override { return point; }
};

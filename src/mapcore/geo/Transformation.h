#pragma once

#include <QPointF>
#include <QString>

// An affine map of the plane: (x, y) -> (ax·x + bx·y + cx, ay·x + by·y + cy).
class Transformation {
public:
    Transformation(double ax, double bx, double cx, double ay, double by, double cy)
        : ax(ax), bx(bx), cx(cx), ay(ay), by(by), cy(cy)
    {
    }

    QPointF transform(const QPointF& p) const;
    // A singular map gives the numbers the arithmetic gives (NaN or infinite).
    QPointF untransform(const QPointF& p) const;
    QString toString() const;

    const double ax, bx, cx, ay, by, cy;
};

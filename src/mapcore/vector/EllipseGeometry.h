#pragma once

#include "mapcore/vector/Geometry.h"
#include "mapcore/vector/GeometryType.h"

// An ellipse: its first map vertex is the centre; the sizes are the full
// width and height in map units.
class EllipseGeometry : public Geometry {
    Q_OBJECT
public:
    explicit EllipseGeometry(Feature* feature = nullptr, const PointList& points = {}, bool isHole = false);

    int geometryType() const override { return GeometryType::ELLIPSE; }

    double ellipseWidth() const { return m_ellipseWidth; }
    void setEllipseWidth(double width) { m_ellipseWidth = width; }
    double ellipseHeight() const { return m_ellipseHeight; }
    void setEllipseHeight(double height) { m_ellipseHeight = height; }

    // Cached; the box of the sizes around the centre, none without a centre.
    std::optional<QRectF> envelope() override;
    // The centre, also while selected.
    std::optional<PointList> getSnappablePoints() const override { return pointsSys(); }
    // The centre as the base moves it, the sizes times the matrix's scale
    // terms (rotation and shear ignored).
    void transformMe(const QTransform& matrix) override;
    Geometry* clone() override;

private:
    double m_ellipseWidth = 0;
    double m_ellipseHeight = 0;
};

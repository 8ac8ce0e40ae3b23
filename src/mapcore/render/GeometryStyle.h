#pragma once

#include "mapcore/render/BaseFill.h"
#include "mapcore/render/BaseStroke.h"

#include <QString>

#include <memory>

// How one geometry is painted: a fill (plain or patterned) and a stroke. The
// style owns both. A copy (clone, or the copy constructor) is rebuilt from the
// six values, so a pattern fill comes back with the default tile size. A plain
// fill and the stroke live inside the style, so that a copy allocates nothing.
class GeometryStyle {
public:
    static constexpr quint32 DEFAULT_COLOR = 0x5984D1;

    explicit GeometryStyle(quint32 fillColor = DEFAULT_COLOR, double fillOpacity = 1,
                           quint32 strokeColor = DEFAULT_COLOR, double strokeWidth = 0,
                           double strokeOpacity = 1, const QString& patternType = QString());
    GeometryStyle(const GeometryStyle& other);
    GeometryStyle& operator=(const GeometryStyle& other);
    ~GeometryStyle();

    BaseFill* fill() const { return m_fill; }
    // Keeps the pattern type remembered from the constructor.
    void setFill(std::unique_ptr<BaseFill> fill);
    BaseStroke* stroke() const { return &m_stroke; }
    void setStroke(std::unique_ptr<BaseStroke> stroke);
    const QString& patternType() const { return m_patternType; }

    std::unique_ptr<GeometryStyle> clone() const { return std::make_unique<GeometryStyle>(*this); }

    // A style string in the syntax of SVG presentation attributes
    // ("fill:rgb(89,132,209);fill-opacity:0.5;stroke:rgb(0,0,0)"); never fails.
    static GeometryStyle createStyleFromStyleSVG(const QString& style);
    // Nothing is clamped or masked.
    static quint32 rgb2hex(quint32 r, quint32 g, quint32 b) { return (r << 16) | (g << 8) | b; }

private:
    void build(quint32 fillColor, double fillOpacity, quint32 strokeColor, double strokeWidth,
               double strokeOpacity, const QString& patternType);

    // Points at the plain fill or at the fill given or patterned.
    BaseFill* m_fill = nullptr;
    mutable BaseFill m_plainFill;
    std::unique_ptr<BaseFill> m_otherFill;
    mutable BaseStroke m_stroke;
    QString m_patternType;
};

/*
 * Builds the fill and stroke of a style from six plain values, and reads those values from an
 * SVG-like style string. Construction, copying and assignment go through build, which selects the
 * inline plain fill or a heap-allocated pattern and points m_fill at it. The parser starts from a
 * default style and overrides only the entries it recognises.
 */
#include "mapcore/render/GeometryStyle.h"

#include "mapcore/render/PatternBaseFill.h"
#include "protocol/util/XMLUtils.h"

#include <QStringList>

#include <cmath>

namespace {
// "rgb(r,g,b)": the first four characters and the last one are dropped
// whatever they are; a part that is missing or no number counts 0.
quint32 readColor(const QString& value)
{
    // "rgb(89,132,209)" has 15 characters, so 10 are taken from index 4: "89,132,209". Those parts
    // become 0x59, 0x84 and 0xD1, hence 0x5984D1.
    const QString inner = value.size() > 5 ? value.mid(4, value.size() - 5) : QString();
    const QStringList parts = inner.split(QLatin1Char(','));
    quint32 rgb[3] = {0, 0, 0};
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        const double v = XMLUtils::toReal(parts[i]);
        // Fractions are cut, so 89.9 gives 89. The step through qint64 makes a negative value
        // wrap, where converting a negative double straight to unsigned is undefined.
        rgb[i] = std::isfinite(v) ? quint32(qint64(std::trunc(v))) : 0;
    }
    return GeometryStyle::rgb2hex(rgb[0], rgb[1], rgb[2]);
}
}

GeometryStyle::GeometryStyle(quint32 fillColor, double fillOpacity, quint32 strokeColor, double strokeWidth,
                             double strokeOpacity, const QString& patternType)
{
    build(fillColor, fillOpacity, strokeColor, strokeWidth, strokeOpacity, patternType);
}

// A member-by-member copy would leave m_fill pointing into the other style, so the copy is built
// afresh.
GeometryStyle::GeometryStyle(const GeometryStyle& other)
{
    build(other.m_fill->color(), other.m_fill->opacity(), other.m_stroke.color(), other.m_stroke.width(),
          other.m_stroke.opacity(), other.m_patternType);
}

GeometryStyle& GeometryStyle::operator=(const GeometryStyle& other)
{
    // Rebuilding a style from itself would replace a fill handed in through setFill with one made
    // by build.
    if (this != &other)
        build(other.m_fill->color(), other.m_fill->opacity(), other.m_stroke.color(), other.m_stroke.width(),
              other.m_stroke.opacity(), other.m_patternType);
    return *this;
}

GeometryStyle::~GeometryStyle() = default;

void GeometryStyle::build(quint32 fillColor, double fillOpacity, quint32 strokeColor, double strokeWidth,
                          double strokeOpacity, const QString& patternType)
{
    if (!patternType.isEmpty()) {
        auto pattern = std::make_unique<PatternBaseFill>();
        pattern->setPatternType(patternType);
        m_otherFill = std::move(pattern);
        m_fill = m_otherFill.get();
    } else {
        // Resetting the plain fill first keeps nothing of an earlier use; the setters below then
        // work through m_fill for either kind.
        m_plainFill = BaseFill();
        m_otherFill.reset();
        m_fill = &m_plainFill;
    }
    m_stroke = BaseStroke();
    m_fill->setColor(fillColor);
    m_fill->setOpacity(fillOpacity);
    m_stroke.setColor(strokeColor);
    m_stroke.setWidth(strokeWidth);
    m_stroke.setOpacity(strokeOpacity);
    m_patternType = patternType;
}

// Null leaves the current fill in place. Otherwise the style takes ownership and frees any earlier
// non-plain fill, so pointers to that one from fill() must no longer be used.
void GeometryStyle::setFill(std::unique_ptr<BaseFill> fill)
{
    if (fill) {
        m_otherFill = std::move(fill);
        m_fill = m_otherFill.get();
    }
}

void GeometryStyle::setStroke(std::unique_ptr<BaseStroke> stroke)
{
    // The value is copied into the member, so a pointer obtained from stroke() stays valid and
    // shows the new settings.
    if (stroke)
        m_stroke = *stroke;
}

GeometryStyle GeometryStyle::createStyleFromStyleSVG(const QString& style)
{
    GeometryStyle result;
    if (style.isEmpty())
        return result;
    for (const QString& entry : style.split(QLatin1Char(';'))) {
        const QStringList pair = entry.split(QLatin1Char(':'));
        // An entry without a value changes nothing.
        if (pair.size() < 2)
            continue;
        // Keys are compared exactly, and entries are applied from left to right, so the last of
        // two "fill" entries wins.
        const QString& key = pair[0];
        const QString& value = pair[1];
        if (key == QLatin1String("fill")) {
            result.m_fill->setColor(readColor(value));
        } else if (key == QLatin1String("fill-opacity")) {
            // An opacity that is no number keeps the one before.
            const double opacity = XMLUtils::toReal(value);
            if (std::isfinite(opacity))
                result.m_fill->setOpacity(opacity);
        } else if (key == QLatin1String("stroke")) {
            result.m_stroke.setColor(readColor(value));
        }
        // "stroke-width" is known but the width stays a hairline, as the
        // server's styles have always been drawn.
    }
    return result;
}

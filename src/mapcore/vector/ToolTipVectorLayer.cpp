/*
 * Fills a tooltip format, taken from the layer options or set later, with a feature's attribute
 * values, copying the text between placeholders and substituting each placeholder in turn.
 */
#include "mapcore/vector/ToolTipVectorLayer.h"

#include "mapcore/vector/Feature.h"
#include "mapcore/layers/MapTypeOptions.h"
#include "protocol/util/NumberUtils.h"

#include <QRegularExpression>

ToolTipVectorLayer::ToolTipVectorLayer(IMapView* container, const MapTypeOptions& options,
                                       const std::optional<MapExtent>& extent, IRequestHandler* requestHandler)
    : BasicVectorLayer(container, options, extent, requestHandler)
{
    const QVariant format = options.getValue(MapTypeOptions::TOOLTIP_FORMAT);
    if (format.isValid())
        m_format = format.toString();
}

QString ToolTipVectorLayer::getFormattedStringFromFeature(const Feature* feature) const
{
    if (m_format.isEmpty() || !feature)
        return QString();
    // Compiled once and shared by later calls. The name may be empty, so {} is looked up too,
    // while {a b} does not match and stays as written.
    static const QRegularExpression placeholder(QStringLiteral("\\{([A-Za-z0-9_]*)\\}"));
    QString result;
    qsizetype last = 0;
    for (const QRegularExpressionMatch& m : placeholder.globalMatch(m_format)) {
        result += QStringView(m_format).mid(last, m.capturedStart() - last);
        const QVariant value = feature->getHashedValue(m.captured(1));
        if (!value.isValid() || value.isNull())
            result += QStringLiteral("null");
        else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            result += NumberUtils::toText(value.toDouble());
        else
            result += value.toString();
        // With the format N={A}! the match spans 2 to 5: N= is copied, then the value, and the
        // tail from 5 adds the exclamation mark.
        last = m.capturedEnd();
    }
    result += QStringView(m_format).mid(last);
    return result;
}

#pragma once

#include "mapcore/vector/BasicVectorLayer.h"

// A plain vector layer that builds the tooltip text of a feature from a format
// whose placeholders "{NAME}" stand for the feature's attributes.
class ToolTipVectorLayer : public BasicVectorLayer {
    Q_OBJECT
public:
    ToolTipVectorLayer(IMapView* container, const MapTypeOptions& options,
                       const std::optional<MapExtent>& extent = std::nullopt,
                       IRequestHandler* requestHandler = nullptr);

    const QString& format() const { return m_format; }
    void setFormat(const QString& format) { m_format = format; }

    // Placeholders replaced in one pass from left to right, so that a value that
    // itself holds a placeholder is inserted as it is; a missing attribute reads
    // "null". None for no format.
    QString getFormattedStringFromFeature(const Feature* feature) const override;

private:
    QString m_format;
};

#pragma once

#include "layers/images/UntiledLayer.h"

#include <QPointF>
#include <QSizeF>

#include <optional>

class MapTypeOptions;
class StaticImage;

// One fixed, georeferenced picture, scaled and placed to follow the map. Its
// options give the picture's address, the map position of its top-left
// corner and its size in pixels and in map units; only the widths make the
// scale, the same on both axes.
class StaticRasterMapLayer : public UntiledLayer {
    Q_OBJECT
public:
    static inline const QString LABEL = QStringLiteral("StaticRasterMapLayer");
    // View pixel of the second point of the scale measure.
    static constexpr double MEASURE_PIXELS = 100;

    StaticRasterMapLayer(MapContainer* container, const MapTypeOptions& options);
    ~StaticRasterMapLayer() override;

    // The extent itself is not read: the map's conversion is.
    void setExtent(const MapExtent& extent) override;
    void redrawLayer();
    void onMapPanned(MapEvent& event) override;

    StaticImage* rasterImage() const { return m_rasterImage; }
    // Map units per picture pixel; 0 while the options give none.
    double rasterImageScale() const { return m_rasterImageScale; }
    const std::optional<QPointF>& rasterImageOrigin() const { return m_rasterImageOrigin; }
    const std::optional<QSizeF>& rasterImagePixelSize() const { return m_rasterImagePixelSize; }
    const std::optional<QSizeF>& rasterImageProjSize() const { return m_rasterImageProjSize; }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    StaticImage* m_rasterImage;
    double m_rasterImageScale = 0;
    std::optional<QPointF> m_rasterImageOrigin;
    std::optional<QSizeF> m_rasterImagePixelSize;
    std::optional<QSizeF> m_rasterImageProjSize;
};

#include "layers/images/StaticRasterMapLayer.h"

#include "layers/images/StaticImage.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/layers/MapTypeOptions.h"
#include "protocol/log/DebugLogger.h"

#include <QGraphicsScene>

#include <cmath>

namespace {
// A finite number, or none (logged) when the option is missing or not a number.
std::optional<double> numberOption(const MapTypeOptions& options, const QString& key, const QObject* owner)
{
    bool ok = false;
    const double value = options.getValue(key).toDouble(&ok);
    if (ok && std::isfinite(value))
        return value;
    DebugLogger::error(QStringLiteral("Raster statique, option absente ou invalide: ") + key, owner,
                       "StaticRasterMapLayer");
    return std::nullopt;
}

template <class T>
std::optional<T> pairOf(const std::optional<double>& a, const std::optional<double>& b)
{
    if (a && b)
        return T(*a, *b);
    return std::nullopt;
}
} // namespace

StaticRasterMapLayer::StaticRasterMapLayer(MapContainer* container, const MapTypeOptions& options)
    : UntiledLayer(container),
      m_rasterImage(new StaticImage(options.getValue(MapTypeOptions::RASTERIMAGE_PATH).toString(), this))
{
    m_layerLabel = LABEL;
    m_rasterImageOrigin = pairOf<QPointF>(numberOption(options, MapTypeOptions::RASTERIMAGE_ORIGINX, this),
                                          numberOption(options, MapTypeOptions::RASTERIMAGE_ORIGINY, this));
    m_rasterImagePixelSize = pairOf<QSizeF>(numberOption(options, MapTypeOptions::RASTERIMAGE_WIDTH_PX, this),
                                            numberOption(options, MapTypeOptions::RASTERIMAGE_HEIGHT_PX, this));
    m_rasterImageProjSize = pairOf<QSizeF>(numberOption(options, MapTypeOptions::RASTERIMAGE_WIDTH_PROJ, this),
                                           numberOption(options, MapTypeOptions::RASTERIMAGE_HEIGHT_PROJ, this));
    if (m_rasterImagePixelSize && m_rasterImageProjSize) {
        if (m_rasterImagePixelSize->width() > 0)
            m_rasterImageScale = m_rasterImageProjSize->width() / m_rasterImagePixelSize->width();
        else
            DebugLogger::error(QStringLiteral("Raster statique, largeur en pixels nulle ou négative: l'image "
                                              "n'est pas placée"),
                               this, "StaticRasterMapLayer");
    }
    redrawLayer();
}

StaticRasterMapLayer::~StaticRasterMapLayer() = default;

void StaticRasterMapLayer::setExtent(const MapExtent&)
{
    redrawLayer();
}

void StaticRasterMapLayer::redrawLayer()
{
    MapContainer* container = mapContainer();
    if (!container || !m_rasterImageOrigin || m_rasterImageScale == 0)
        return;
    const std::optional<QPointF> p0 = container->convertViewToSys(QPointF(0, 0));
    const std::optional<QPointF> p1 = container->convertViewToSys(QPointF(MEASURE_PIXELS, MEASURE_PIXELS));
    if (!p0 || !p1)
        return;
    const double u = (p1->x() - p0->x()) / MEASURE_PIXELS;
    if (u == 0 || !std::isfinite(u))
        return;
    m_rasterImage->setScale(std::abs(m_rasterImageScale / u));
    m_rasterImage->setPos((m_rasterImageOrigin->x() - p0->x()) / u, (p0->y() - m_rasterImageOrigin->y()) / u);
}

void StaticRasterMapLayer::onMapPanned(MapEvent& event)
{
    if (event.panDelta)
        m_rasterImage->moveBy(event.panDelta->x(), event.panDelta->y());
}

QVariant StaticRasterMapLayer::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemSceneHasChanged && value.value<QGraphicsScene*>())
        redrawLayer();
    return UntiledLayer::itemChange(change, value);
}

/*
 * Turns an extent change into a GetMap request made of fixed parameters plus the map's current
 * size and bounds, then shows the result at the layer's origin. setExtent hides the picture, drops
 * the running load and starts the new one, and positionImage reveals the picture when its load
 * event comes. The pan handlers share a flag with positionImage, so a picture that lands in
 * mid-drag stays hidden.
 */
#include "layers/images/WMSImageLayer.h"

#include "layers/images/NotStaticImage.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "protocol/util/NumberUtils.h"

#include <QUrl>

WMSImageLayer::WMSImageLayer(MapContainer* container, const MapTypeOptions& options, const MapExtent&)
    : UntiledLayer(container), m_notStaticImage(new NotStaticImage(this))
{
    m_layerLabel = LABEL;
    m_projectionSRS = options.getValue(MapTypeOptions::PROJECTION).toString();
    m_imageFormat = options.getValue(MapTypeOptions::IMAGEFORMAT).toString();
    const QVariant port = options.getValue(MapTypeOptions::PORT);
    // Without a PORT option the member's default stays and is what the request sends.
    if (port.isValid())
        m_port = port.toDouble();
    m_layers = options.getValue(MapTypeOptions::LAYERS).toString();
    m_url = options.getValue(MapTypeOptions::URL).toString();
    m_urlVars = {{"SERVICE", "WMS"},        {"REQUEST", "GetMap"},     {"VERSION", "1.1.1"},
                 {"WMTVER", "1.0.0"},       {"LAYERS", m_layers},      {"FORMAT", m_imageFormat},
                 {"SRS", m_projectionSRS},  {"PORT", NumberUtils::toText(m_port)}};
    m_notStaticImage->addEventListener(NotStaticImage::IMAGE_LOADED, this, &WMSImageLayer::positionImage);
    if (container)
        container->addEventListener(MapEvent::STOP_PANNING, this, &WMSImageLayer::onMapStopPanned);
}

WMSImageLayer::~WMSImageLayer()
{
    m_notStaticImage->removeEventListenersOf(this);
}

void WMSImageLayer::setExtent(const MapExtent&)
{
    MapContainer* container = mapContainer();
    if (!container)
        return;
    m_notStaticImage->hide();
    // A copy is extended, so WIDTH, HEIGHT and BBOX do not pile up in the fixed list from one
    // request to the next.
    QList<QPair<QString, QString>> vars = m_urlVars;
    vars << qMakePair(QStringLiteral("WIDTH"), NumberUtils::toText(container->mapWidth()))
         << qMakePair(QStringLiteral("HEIGHT"), NumberUtils::toText(container->mapHeight()))
         << qMakePair(QStringLiteral("BBOX"), container->getExtent().toWMSString());
    QStringList pairs;
    // Encoding both sides keeps a reserved character in a value from splitting the query: layers
    // "a,b" are sent as "a%2Cb".
    for (const auto& [name, value] : vars)
        pairs << QString::fromLatin1(QUrl::toPercentEncoding(name)) + u'='
                     + QString::fromLatin1(QUrl::toPercentEncoding(value));
    m_latestUrl = m_url + u'?' + pairs.join(u'&');
    killCurrentRequests();
    m_notStaticImage->load({m_latestUrl});
}

void WMSImageLayer::onMapPanned(MapEvent& event)
{
    // Stays set until STOP_PANNING.
    m_wasPannedDuringLoading = true;
    killCurrentRequests();
    if (event.panDelta)
        m_notStaticImage->moveBy(event.panDelta->x(), event.panDelta->y());
}

void WMSImageLayer::onMapStopPanned(MapEvent&)
{
    m_wasPannedDuringLoading = false;
}

void WMSImageLayer::killCurrentRequests()
{
    m_notStaticImage->killRequest();
}

void WMSImageLayer::positionImage(Event&)
{
    if (m_wasPannedDuringLoading)
        return;
    // Undoes the shifts onMapPanned added to the previous picture.
    m_notStaticImage->setPos(0, 0);
    m_notStaticImage->show();
}

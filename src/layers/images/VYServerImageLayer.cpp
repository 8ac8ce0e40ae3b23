#include "layers/images/VYServerImageLayer.h"

#include "layers/overlays/ComponentLayer.h"
#include "layers/overlays/NotStaticCopyrights.h"
#include "layers/images/NotStaticImage.h"
#include "layers/overlays/NotStaticScaleBase.h"
#include "layers/overlays/ScaleTypes.h"
#include "mapcore/layers/IRequestHandler.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/LoaderEvent.h"

#include <algorithm>

VYServerImageLayer::VYServerImageLayer(MapContainer* container, const MapTypeOptions& options,
                                       const std::optional<MapExtent>& extent, IRequestHandler* handler)
    : UntiledLayer(container), m_savedMapTypeOptions(options)
{
    m_layerLabel = LABEL;
    setEnabled(true);
    if (handler) {
        m_handler = handler;
        m_handler->setReferencedLayer(this);
    } else {
        DebugLogger::error(NO_HANDLER, this, "VYServerImageLayer");
    }

    m_vyServerImage = new NotStaticImage(this);
    m_vyServerImage->addEventListener(LoaderEvent::IO_ERROR_EVENT, this, &VYServerImageLayer::onImageError);
    m_vyServerImage->addEventListener(LoaderEvent::SECURITY_ERROR_EVENT, this, &VYServerImageLayer::onImageError);
    m_vyServerImage->addEventListener(NotStaticImage::IMAGE_LOADED, this, &VYServerImageLayer::onImageLoaded);
    if (container) {
        container->addEventListener(MapEvent::STOP_PANNING, this, &VYServerImageLayer::onMapStopPanned);
        container->addEventListener(MapEvent::ZOOMED, this, &VYServerImageLayer::onMapZoomed);
        container->addEventListener(MapEvent::RESIZED, this, &VYServerImageLayer::onMapResized);
        container->addEventListener(MapEvent::ON_EXTENT_CHANGED, this, &VYServerImageLayer::onExtentChanged);
    }
    m_notStaticComponents.append(m_vyServerImage);

    if (extent)
        setExtent(*extent);
}

VYServerImageLayer::~VYServerImageLayer()
{
    m_vyServerImage->removeEventListenersOf(this);
}

ComponentLayer* VYServerImageLayer::component() const
{
    return qobject_cast<ComponentLayer*>(componentLayer());
}

void VYServerImageLayer::setExtent(const MapExtent& extent)
{
    if (FREEZE)
        return;
    setEnabled(true);
    if (m_handler)
        m_handler->getMapFromExtent(extent);
}

void VYServerImageLayer::loadImage(const QStringList& urls)
{
    if (ComponentLayer* c = component())
        c->setToolTipLayerVisibility(false);
    m_vyServerImage->load(urls);
}

void VYServerImageLayer::setScaleData(const pugi::xml_node& echelle)
{
    if (!echelle)
        return;
    getScaleComponent()->setXMLData(echelle);
}

void VYServerImageLayer::setCopyrightData(const pugi::xml_node& metadata)
{
    getCopyrightComponent()->setXMLData(metadata);
}

void VYServerImageLayer::addOverlay(QGraphicsObject* overlay)
{
    if (ComponentLayer* c = component()) {
        c->addStaticChild(overlay);
        return;
    }
    DebugLogger::warn(QStringLiteral("Pas de ComponentLayer sur la carte, les éléments fixes suivent le layer"), this,
                      "addOverlay");
    overlay->setParentItem(this);
}

NotStaticScaleBase* VYServerImageLayer::getScaleComponent()
{
    if (m_scaleComponent)
        return m_scaleComponent;
    if (ComponentLayer* c = component()) {
        if (auto* existing = qobject_cast<NotStaticScaleBase*>(c->getStaticChildByName(SCALE_COMPONENT_NAME))) {
            m_scaleComponent = existing;
            return m_scaleComponent;
        }
    }
    const QVariant type = m_savedMapTypeOptions.getValue(MapTypeOptions::SCALE_TYPE);
    m_scaleComponent = ScaleTypes::create(type.isValid() ? type.toString() : ScaleTypes::IMAGE, mapContainer());
    m_scaleComponent->setPosition(m_savedMapTypeOptions.getValue(MapTypeOptions::SCALE_POSITION_CORNER).toString(),
                                  m_savedMapTypeOptions.getValue(MapTypeOptions::SCALE_POSITION_PADDING).toString());
    m_scaleComponent->setObjectName(SCALE_COMPONENT_NAME);
    addOverlay(m_scaleComponent);
    return m_scaleComponent;
}

NotStaticCopyrights* VYServerImageLayer::getCopyrightComponent()
{
    if (m_copyrightComponent)
        return m_copyrightComponent;
    m_copyrightComponent = new NotStaticCopyrights(mapContainer());
    m_copyrightComponent->setPosition(
        NotStaticCopyrights::CENTER,
        m_savedMapTypeOptions.getValue(MapTypeOptions::COPYRIGHTS_POSITION_PADDING).toString());
    addOverlay(m_copyrightComponent);
    return m_copyrightComponent;
}

void VYServerImageLayer::setToolTipConfiguration(std::shared_ptr<ToolTipConfiguration> configuration)
{
    if (ComponentLayer* c = component())
        c->setToolTipConfiguration(std::move(configuration));
}

void VYServerImageLayer::moveNotStaticElements(double dx, double dy)
{
    for (QGraphicsItem* child : std::as_const(m_notStaticComponents))
        child->moveBy(dx, dy);
}

void VYServerImageLayer::show()
{
    UntiledLayer::show();
    m_vyServerImage->show();
    showToolTipsWhenAtRest();
}

void VYServerImageLayer::showToolTipsWhenAtRest()
{
    ComponentLayer* c = component();
    if (c && c->isToolTipLayerUserVisible() && m_vyServerImage->scale() == 1
        && m_vyServerImage->pos() == QPointF(0, 0))
        c->setToolTipLayerVisibility(true);
}

void VYServerImageLayer::cancelRequests()
{
    if (m_handler)
        m_handler->killCurrentRequests();
    m_vyServerImage->killRequest();
}

void VYServerImageLayer::onMapPanned(MapEvent& event)
{
    setEnabled(false);
    m_wasPannedDuringLoading = true;
    cancelRequests();
    if (event.panDelta)
        moveNotStaticElements(event.panDelta->x(), event.panDelta->y());
}

void VYServerImageLayer::onMapStopPanned(MapEvent&)
{
    m_wasPannedDuringLoading = false;
    showToolTipsWhenAtRest();
}

void VYServerImageLayer::onMapZoomed(MapEvent&)
{
    cancelRequests();
}

void VYServerImageLayer::onMapResized(MapEvent& event)
{
    if (!event.newSize || event.newSize->size() < 2 || !event.oldSize)
        return;
    m_vyServerImage->moveBy(event.newSize->at(0) - event.oldSize->x(), event.newSize->at(1) - event.oldSize->y());
}

void VYServerImageLayer::onExtentChanged(MapEvent& event)
{
    if (!event.useTransitions || !event.previousExtent || !event.newExtent || !event.centerPoint)
        return;
    const MapExtent& previous = *event.previousExtent;
    const MapExtent& next = *event.newExtent;
    if (previous.toString() == next.toString())
        return;
    if (previous.toString() == m_latestPreviousExtent.toString() || next.toString() == m_latestNewExtent.toString())
        return;
    if (next.width() <= 0 || next.height() <= 0)
        return;
    m_latestPreviousExtent = previous;
    m_latestNewExtent = next;

    double factor = std::min(previous.width() / next.width(), previous.height() / next.height());
    QPointF position = *event.centerPoint;
    if (m_previousFinalPosition) {
        position = m_wasPannedDuringLoading ? m_vyServerImage->pos()
                                            : *event.centerPoint + *m_previousFinalPosition * factor;
        m_vyServerImage->setScale(m_previousFinalFactScale);
    }
    factor *= m_vyServerImage->scale();
    m_vyServerImage->setScale(factor);
    m_vyServerImage->setPos(position);
    m_previousFinalPosition = position;
    m_previousFinalFactScale = factor;
}

void VYServerImageLayer::onImageLoaded(Event&)
{
    m_previousFinalPosition.reset();
    m_previousFinalFactScale = -1;
    m_vyServerImage->setPos(0, 0);
    m_vyServerImage->setScale(1);
    m_vyServerImage->setOpacity(1);
    // A picture finishing during a drag waits for the next one to set the zones right.
    if (m_wasPannedDuringLoading)
        return;
    for (QGraphicsItem* child : std::as_const(m_notStaticComponents))
        child->setPos(0, 0);
    if (ComponentLayer* c = component())
        c->resetNotStaticElementsPosition();
    show();
}

void VYServerImageLayer::onImageError(Event& event)
{
    if (!m_handler)
        return;
    if (auto* loaderEvent = dynamic_cast<LoaderEvent*>(&event))
        m_handler->onErrorLoading(*loaderEvent);
}

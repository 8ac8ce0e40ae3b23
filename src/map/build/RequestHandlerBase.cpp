#include "map/build/RequestHandlerBase.h"

#include "layers/overlays/ComponentLayer.h"
#include "layers/images/VYServerImageLayer.h"
#include "map/build/RequestHandlerEvent.h"
#include "mapcore/view/MapContainer.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/LoaderEvent.h"
#include "protocol/util/XMLUtils.h"

#include <cmath>

RequestHandlerBase::RequestHandlerBase(MapContainer* container, QObject* parent)
    : QObject(parent), m_mapContainer(container)
{
}

RequestHandlerBase::~RequestHandlerBase() = default;

MapContainer* RequestHandlerBase::mapContainer() const
{
    return m_mapContainer;
}

void RequestHandlerBase::setMapContainer(MapContainer* container)
{
    m_mapContainer = container;
}

void RequestHandlerBase::getMapFromExtent(const MapExtent&) {}

IRequestHandler::MapAnswerCallback RequestHandlerBase::sendToMapCallback()
{
    QPointer<RequestHandlerBase> self(this);
    return [self](const pugi::xml_node& answer) {
        if (self)
            self->readMapAnswer(answer);
    };
}

IMapLayer* RequestHandlerBase::mapLayer() const
{
    // The layer belongs to the map widget, which may drop it first.
    return m_layerObject ? m_layer : nullptr;
}

VYServerImageLayer* RequestHandlerBase::serverImageLayer() const
{
    return qobject_cast<VYServerImageLayer*>(m_layerObject.data());
}

// Keeps the layer twice: the raw pointer for its interface, and the guarded object to notice its
// destruction. A layer that is not a QObject leaves the guard null, so mapLayer() returns null for
// it.
void RequestHandlerBase::setReferencedLayer(IMapLayer* layer)
{
    m_layer = layer;
    m_layerObject = dynamic_cast<QObject*>(layer);
}

void RequestHandlerBase::setToolTipConfiguration(std::shared_ptr<ToolTipConfiguration> configuration)
{
    // Stored before the layer check, so the getter returns it even when no layer can take it.
    // Registering a layer later does not pass it on.
    m_toolTipConfiguration = configuration;
    VYServerImageLayer* layer = serverImageLayer();
    if (!layer) {
        DebugLogger::error(NO_LAYER_FOR_TOOLTIPS, this, "setToolTipConfiguration");
        return;
    }
    layer->setToolTipConfiguration(std::move(configuration));
}

void RequestHandlerBase::onErrorLoading(const LoaderEvent& event)
{
    DebugLogger::error(LOADING_ERROR + event.message(), this, "onErrorLoading");
}

std::optional<MapExtent> RequestHandlerBase::readAnswerExtent(const pugi::xml_node& answer)
{
    auto side = [&answer](const char* name) {
        const pugi::xml_node child = answer.child(name);
        // A missing side becomes NaN, so the finite check below also catches absent elements.
        return child ? XMLUtils::toReal(XMLUtils::ownText(child)) : std::nan("");
    };
    const double left = side("LEFT");
    const double right = side("RIGHT");
    const double top = side("TOP");
    const double bottom = side("BOTTOM");
    // Equal opposite sides are refused too: TOP 50 with BOTTOM 50 has no height.
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) || !std::isfinite(bottom)
        || left == right || top == bottom)
        return std::nullopt;
    // MapExtent takes its sides in the order top, bottom, right, left.
    return MapExtent(top, bottom, right, left);
}

void RequestHandlerBase::readMapAnswer(const pugi::xml_node& answer)
{
    QStringList urls;
    for (const pugi::xml_node& src : answer.children("SRC"))
        urls << XMLUtils::ownText(src);
    if (urls.isEmpty()) {
        RequestHandlerEvent event(RequestHandlerEvent::ON_NO_MAP_OBJECTS);
        dispatchEvent(event);
        return;
    }

    if (const std::optional<MapExtent> extent = readAnswerExtent(answer)) {
        if (m_mapContainer)
            m_mapContainer->setExtentFromMap(*extent);
    } else {
        // An incomplete extent does not reject the answer; its image is still loaded.
        DebugLogger::warn(NO_EXTENT_IN_ANSWER, this, "readMapAnswer");
    }

    VYServerImageLayer* layer = serverImageLayer();
    if (layer)
        layer->loadImage(urls);

    if (m_mapContainer) {
        if (auto* component = qobject_cast<ComponentLayer*>(m_mapContainer->componentLayer())) {
            // Without MAPIMAGE the zones are reset, so those of the previous image do not linger
            // over the new one.
            if (const pugi::xml_node mapImage = answer.child("MAPIMAGE"))
                component->setToolTipData(mapImage);
            else
                component->resetToolTipData();
        }
    }

    // Without ECHELLE the bar stays as it is and the scale is unknown.
    const pugi::xml_node echelle = answer.child("ECHELLE");
    // NaN stands for an unknown scale, which RequestHandlerEvent leaves out.
    const double scale = echelle ? XMLUtils::toReal(XMLUtils::ownText(echelle.child("SCALEVALUE"))) : std::nan("");
    if (layer && echelle && layer->isScaleDisplayed())
        layer->setScaleData(echelle);
    if (layer && layer->isCopyrightsDisplayed())
        layer->setCopyrightData(answer.child("METADATA"));

    const pugi::xml_node legende = answer.child("LEGENDE");
    RequestHandlerEvent event(RequestHandlerEvent::ON_MAP_RECEIVED, scale,
                              legende ? legende.child("LEGENDE_34") : pugi::xml_node());
    // Sent last, so listeners find the widget and layers already updated. The legend is a handle
    // into the answer, usable only while that document lives.
    dispatchEvent(event);
}

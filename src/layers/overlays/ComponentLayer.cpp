/*
 * Holds two lists of overlays that react differently to the map: fixed ones are placed again on a
 * resize, moving ones shift with each pan delta. A pan also disables input on the layer, and
 * setExtent enables it again and hides the tooltip layer. That layer is itself a moving child, and
 * it can be shown or hidden by direct call or through the two broker events.
 */
#include "layers/overlays/ComponentLayer.h"

#include "layers/overlays/PositionnedComponent.h"
#include "layers/overlays/ToolTipLayer.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/layers/ToolTipEvent.h"
#include "protocol/events/EventBroker.h"

ComponentLayer::ComponentLayer(MapContainer* container) : ComponentLayerBase(container)
{
    if (container) {
        container->addEventListener(MapEvent::PANNED, this, &ComponentLayer::onMapPanned);
        container->addEventListener(MapEvent::RESIZED, this, &ComponentLayer::onMapResized);
    }
    setEnabled(true);
    // Created before the subscriptions below, because both handlers use the pointer without a
    // check.
    m_toolTipLayer = new ToolTipLayer(container, this);
    m_toolTipLayer->setId(ToolTipLayer::ID);
    EventBroker::subscribe(ToolTipEvent::HIDE_TOOLTIP_LAYER, this, &ComponentLayer::onHideToolTipLayer);
    EventBroker::subscribe(ToolTipEvent::SHOW_TOOLTIP_LAYER, this, &ComponentLayer::onShowToolTipLayer);
    addNotStaticChild(m_toolTipLayer);
}

ComponentLayer::~ComponentLayer()
{
    EventBroker::unsubscribe(ToolTipEvent::HIDE_TOOLTIP_LAYER, this, &ComponentLayer::onHideToolTipLayer);
    EventBroker::unsubscribe(ToolTipEvent::SHOW_TOOLTIP_LAYER, this, &ComponentLayer::onShowToolTipLayer);
    if (MapContainer* container = mapContainer())
        container->removeEventListenersOf(this);
}

void ComponentLayer::registerKind()
{
    MapContainer::setComponentLayerCreator([](MapContainer* container) { return new ComponentLayer(container); });
}

bool ComponentLayer::isToolTipLayerVisible() const
{
    return m_toolTipLayer->isVisible();
}

void ComponentLayer::setExtent(const MapExtent&)
{
    setEnabled(true);
    m_toolTipLayer->hide();
}

void ComponentLayer::addStaticChild(QGraphicsObject* child)
{
    if (!child)
        return;
    child->setParentItem(this);
    m_staticComponents.append(child);
}

void ComponentLayer::addNotStaticChild(QGraphicsItem* child)
{
    if (!child)
        return;
    child->setParentItem(this);
    // Plain pointers, unlike the fixed list: a child added here has to stay alive for as long as
    // the layer moves it.
    m_notStaticComponents.append(child);
}

QGraphicsObject* ComponentLayer::getStaticChildByName(const QString& name) const
{
    // An overlay deleted elsewhere leaves a null entry, which is skipped. With duplicate names the
    // one added first wins.
    for (const QPointer<QGraphicsObject>& child : m_staticComponents)
        if (child && child->objectName() == name)
            return child.data();
    return nullptr;
}

void ComponentLayer::resetNotStaticElementsPosition()
{
    // Pan deltas add up, so drags of 30 and 12 pixels leave a child at 42. Zero is taken as every
    // moving child's home position.
    for (QGraphicsItem* child : std::as_const(m_notStaticComponents))
        child->setPos(0, 0);
}

void ComponentLayer::onMapPanned(MapEvent& event)
{
    // Comes before the delta check, so even a pan event without a delta disables input.
    setEnabled(false);
    if (!event.panDelta)
        return;
    for (QGraphicsItem* child : std::as_const(m_notStaticComponents))
        child->moveBy(event.panDelta->x(), event.panDelta->y());
}

void ComponentLayer::onMapResized(MapEvent&)
{
    for (const QPointer<QGraphicsObject>& child : m_staticComponents)
        if (auto* placed = qobject_cast<PositionnedComponent*>(child.data()))
            placed->positionComponent();
}

void ComponentLayer::setToolTipConfiguration(std::shared_ptr<ToolTipConfiguration> configuration)
{
    m_toolTipLayer->setToolTipConfiguration(std::move(configuration));
}

void ComponentLayer::setToolTipData(const pugi::xml_node& mapImage)
{
    m_toolTipLayer->loadXMLData(mapImage);
}

void ComponentLayer::resetToolTipData()
{
    // An empty node stands for no data.
    m_toolTipLayer->loadXMLData(pugi::xml_node());
}

void ComponentLayer::setToolTipLayerVisibility(bool visible, bool byUser)
{
    // Hiding with byUser and then showing without it leaves the zones visible while the remembered
    // choice is still false.
    if (byUser)
        m_isToolTipLayerUserVisible = visible;
    if (visible)
        m_toolTipLayer->show();
    else
        m_toolTipLayer->hide();
}

void ComponentLayer::show()
{
    m_toolTipLayer->show();
}

void ComponentLayer::onHideToolTipLayer(Event&)
{
    m_toolTipLayer->hide();
}

void ComponentLayer::onShowToolTipLayer(Event&)
{
    m_toolTipLayer->show();
}

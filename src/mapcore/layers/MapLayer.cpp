#include "mapcore/layers/MapLayer.h"

#include "mapcore/view/DisplayNode.h"

#include <QVariantAnimation>

MapLayer::MapLayer(IMapView* view) : m_view(view)
{
    // Families switch pointer input on where they need it.
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setAcceptTouchEvents(false);
}

MapLayer::~MapLayer() = default;

MapContainer* MapLayer::mapContainer() const
{
    IMapView* view = m_view.data();
    return view ? view->mapContainer() : nullptr;
}

MapLayer* MapLayer::componentLayer() const
{
    IMapView* view = m_view.data();
    return view ? view->componentLayer() : nullptr;
}

std::optional<MapExtent> MapLayer::getConstrainedExtent(const MapExtent&)
{
    return std::nullopt;
}

double MapLayer::opacity() const
{
    const QGraphicsItem* node = const_cast<MapLayer*>(this)->getMapSprite();
    return node ? node->opacity() : 1;
}

void MapLayer::setOpacity(double opacity)
{
    if (QGraphicsItem* node = getMapSprite())
        node->setOpacity(opacity);
}

void MapLayer::show()
{
    if (QGraphicsItem* node = getMapSprite())
        node->setVisible(true);
}

void MapLayer::hide()
{
    if (QGraphicsItem* node = getMapSprite())
        node->setVisible(false);
}

bool MapLayer::isVisible() const
{
    const QGraphicsItem* node = const_cast<MapLayer*>(this)->getMapSprite();
    return node && node->isVisible();
}

EventDispatcher* MapLayer::eventParent() const
{
    return DisplayNode::eventParentOf(this);
}

void MapLayer::startTransition(const QVariant& from, const QVariant& to, std::function<void(const QVariant&)> step)
{
    stopTransition();
    if (TRANSITION_DURATION <= 0) {
        step(to);
        return;
    }
    m_transition = new QVariantAnimation(this);
    m_transition->setStartValue(from);
    m_transition->setEndValue(to);
    m_transition->setDuration(TRANSITION_DURATION);
    connect(m_transition, &QVariantAnimation::valueChanged, this, [step](const QVariant& v) { step(v); });
    connect(m_transition, &QAbstractAnimation::finished, this, [this] { m_transition = nullptr; });
    m_transition->start(QAbstractAnimation::DeleteWhenStopped);
}

void MapLayer::stopTransition()
{
    if (m_transition) {
        QVariantAnimation* running = m_transition;
        m_transition = nullptr;
        running->disconnect(this);
        running->stop();
    }
}

bool MapLayer::isTransitionRunning() const
{
    return m_transition != nullptr;
}

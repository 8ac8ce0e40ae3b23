/*
 * Sends a query event with a map point and a tolerance, either for a press or for a circle dragged
 * out on the map. addListeners() picks the mode: mousePressed() alone, or circlePressed(), which
 * adds the move and release listeners for one gesture until circleReleased() takes them off again.
 * The circle is a hidden child item of the container, scaled to follow the pointer, and
 * circleRadius() reads the radius back from that scale. In both modes a listener for clicks
 * without a pan can receive the click in place of the query.
 */
#include "mapcore/tools/ClickMapTool.h"

#include "mapcore/view/Constants.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/view/MapInputEvent.h"
#include "mapcore/layers/ToolTipEvent.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/events/EventBroker.h"

#include <QColor>
#include <QGraphicsObject>
#include <QLineF>
#include <QPainter>

#include <algorithm>
#include <stdexcept>

namespace {
// The circle a circle-mode query is dragged out with: a hairline outline and
// a light fill of one colour, centred on its origin.
class ClickCircle : public QGraphicsObject {
public:
    explicit ClickCircle(const QColor& color) : m_color(color) {}

    QRectF boundingRect() const override
    {
        const double r = ClickMapTool::CIRCLE_RADIUS;
        // Centred on the item's origin, so that setPos() puts the centre at the press and
        // setScale() grows the circle evenly around it.
        return QRectF(-r, -r, 2 * r, 2 * r);
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        QPen pen(m_color, 0);
        // A cosmetic pen keeps its width whatever the item's scale.
        pen.setCosmetic(true);
        QColor fill = m_color;
        fill.setAlphaF(0.2);
        painter->setPen(pen);
        painter->setBrush(fill);
        painter->drawEllipse(boundingRect());
    }

private:
    QColor m_color;
};

QColor colorOf(double value)
{
    // Only the low 24 bits count and the colour is opaque: 0x5984D1 gives red 89, green 132 and
    // blue 209.
    return QColor::fromRgb(static_cast<QRgb>(static_cast<quint32>(value) & 0xFFFFFFu));
}
}

ClickMapTool::ClickMapTool(ToolManager* toolManager, QObject* parent) : Tool(toolManager, parent) {}

ClickMapTool::~ClickMapTool()
{
    // The QPointer is null if the container has already deleted its child, and deleting null does
    // nothing.
    delete m_circle.data();
}

QString ClickMapTool::getEventType() const
{
    throw std::logic_error("getEventType() must be implemented in subclasses");
}

void ClickMapTool::setUseCircle(bool useCircle)
{
    m_useCircle = useCircle;
    // getEventType() throws in this class, so only a subclass that overrides it gets through this
    // call.
    DebugLogger::info(QStringLiteral("Utilisation de l'outil ") + getEventType() + QStringLiteral(" en mode cercle"),
                      this, "useCircle");
}

bool ClickMapTool::hasClickedNoPanListener() const
{
    return mapContainer() && mapContainer()->hasEventListener(MapEvent::ON_CLICKED_NO_PAN);
}

QGraphicsObject* ClickMapTool::circle() const
{
    return m_circle.data();
}

void ClickMapTool::addListeners()
{
    MapContainer* container = inputContainer();
    if (!container)
        return;
    if (m_useCircle) {
        // A repeated activation must not leave a second shape on the container.
        removeCircle();
        auto* shape = new ClickCircle(colorOf(m_circleColor));
        shape->setVisible(false);
        m_circle = shape;
        container->addEventListener(MapInputEvent::MOUSE_DOWN, this, &ClickMapTool::circlePressed);
        shape->setParentItem(container);
    } else {
        container->addEventListener(MapInputEvent::MOUSE_DOWN, this, &ClickMapTool::mousePressed);
    }
}

void ClickMapTool::removeListeners()
{
    if (MapContainer* container = inputContainer()) {
        // The listeners of both modes are taken off, since m_useCircle may have changed after
        // addListeners().
        container->removeEventListener(MapInputEvent::MOUSE_DOWN, this, &ClickMapTool::mousePressed);
        container->removeEventListener(MapInputEvent::MOUSE_DOWN, this, &ClickMapTool::circlePressed);
        container->removeEventListener(MapInputEvent::MOUSE_MOVE, this, &ClickMapTool::circleMoved);
        container->removeEventListener(MapInputEvent::MOUSE_UP, this, &ClickMapTool::circleReleased);
    }
    removeCircle();
}

void ClickMapTool::removeCircle()
{
    // The widget owns the shape while it holds it.
    delete m_circle.data();
    m_circle.clear();
}

void ClickMapTool::mousePressed(MapInputEvent& event)
{
    MapContainer* container = inputContainer();
    if (!container)
        return;
    // Such a listener takes the press whole: no query is sent.
    if (hasClickedNoPanListener()) {
        container->onClickedNoPan();
        return;
    }
    const std::optional<QPointF> point = container->convertViewToSys(event.localPos);
    if (!point)
        return;
    MapEvent query(getEventType(), {*point, Constants::TOLERANCE * container->getZoom()});
    container->dispatchEvent(query);
}

double ClickMapTool::circleRadius() const
{
    MapContainer* container = inputContainer();
    if (!m_circle || !container)
        return -1;
    const double scale = m_circle->scale();
    const QRectF shown = m_circle->boundingRect();
    // One pixel comes off the radius: a drag of 25 pixels gives scale 0.5 and a shown width of 50,
    // so 24 pixels, or 240 map units at a zoom of 10. At scale 0 the result is negative.
    const double pixels = std::max((shown.width() * scale - 2) / 2, (shown.height() * scale - 2) / 2);
    return pixels * container->getZoom();
}

void ClickMapTool::circlePressed(MapInputEvent& event)
{
    MapContainer* container = inputContainer();
    if (!container || !m_circle)
        return;
    m_originDragPointView = event.localPos;
    // Fixed at the press, so that the query stays centred on this map point wherever the release
    // happens.
    m_originMovePointSystem = container->convertViewToSys(event.localPos);
    m_circle->setPos(event.localPos);
    m_circle->setScale(0);
    container->addEventListener(MapInputEvent::MOUSE_UP, this, &ClickMapTool::circleReleased);
    container->addEventListener(MapInputEvent::MOUSE_MOVE, this, &ClickMapTool::circleMoved);
    event.stopImmediatePropagation();
    ToolTipEvent hide(ToolTipEvent::HIDE_TOOLTIP_LAYER);
    EventBroker::broadcast(hide);
}

void ClickMapTool::circleMoved(MapInputEvent& event)
{
    MapContainer* container = inputContainer();
    if (!container || !m_circle || !m_originDragPointView)
        return;
    const double d = QLineF(*m_originDragPointView, event.localPos).length();
    m_circle->setVisible(true);
    m_circle->setScale(d / CIRCLE_RADIUS);
    const QString moveType = getMoveEventType();
    if (!moveType.isEmpty()) {
        MapEvent growing(moveType, {QVariant(), circleRadius()});
        container->dispatchEvent(growing);
    }
    event.stopPropagation();
}

void ClickMapTool::circleReleased(MapInputEvent& event)
{
    MapContainer* container = inputContainer();
    if (!container)
        return;
    // Sent for a cancelled touch too, as the counterpart of the hide in circlePressed().
    ToolTipEvent show(ToolTipEvent::SHOW_TOOLTIP_LAYER);
    EventBroker::broadcast(show);
    if (m_circle)
        m_circle->setVisible(false);
    const double r = circleRadius();
    if (event.cancelled) {
        // The system took the touch away: no query.
    } else if (r < MIN_CIRCLE_RADIUS && hasClickedNoPanListener()) {
        container->onClickedNoPan();
    } else if (m_originMovePointSystem) {
        // At a zoom of 10 a drag of 3 pixels has a radius of 2 pixels or 20 map units, too large
        // for a tap; the minimum of 5 pixels raises the tolerance to 50.
        const double tolerance = std::max(r, MIN_TOLERANCE_PIXELS * container->getZoom());
        MapEvent query(getEventType(), {*m_originMovePointSystem, tolerance});
        container->dispatchEvent(query);
    }
    container->removeEventListener(MapInputEvent::MOUSE_UP, this, &ClickMapTool::circleReleased);
    container->removeEventListener(MapInputEvent::MOUSE_MOVE, this, &ClickMapTool::circleMoved);
    event.stopImmediatePropagation();
}

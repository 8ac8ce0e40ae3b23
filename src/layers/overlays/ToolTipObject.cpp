/*
 * Draws one zone into its own surface, keeps that drawing invisible until the zone is highlighted,
 * and turns pointer events into calls on the layer and events on the map container. init() draws
 * first and then opens the zone to the pointer. Hovering goes through the layer, because several
 * zones can belong to one object and share one balloon. A left press on a zone with a link
 * registers two listeners on the container; whichever fires first ends in disarmLink(), as do
 * dispose() and the destructor.
 */
#include "layers/overlays/ToolTipObject.h"

#include "layers/overlays/OBO_ToolTip.h"
#include "layers/overlays/ToolTipConfiguration.h"
#include "layers/overlays/ToolTipLayer.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/view/MapInputEvent.h"
#include "mapcore/layers/ToolTipEvent.h"
#include "protocol/log/DebugLogger.h"

#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>

#include <cmath>

namespace {
double numberOf(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}
} // namespace

// A null configuration is replaced by a default one, so init() can dereference m_ttC unchecked.
// Nothing is drawn until init() runs.
ToolTipObject::ToolTipObject(ToolTipLayer* toolTipLayer, int id, const QStringList& coordinates,
                             const QString& type, const QString& text,
                             std::shared_ptr<ToolTipConfiguration> configuration, bool isHole,
                             const QString& hyperlink)
    : m_toolTipLayer(toolTipLayer), m_id(id), m_isHole(isHole), m_text(text), m_type(type),
      m_hyperlink(hyperlink),
      m_ttC(configuration ? std::move(configuration) : std::make_shared<ToolTipConfiguration>()),
      m_coordinates(coordinates), m_container(toolTipLayer ? toolTipLayer->mapContainer() : nullptr)
{
    setAcceptTouchEvents(false);
    // The map clips its children to its frame: without its own shape in the
    // clip the scene would hit the zone anywhere in its bounds.
    setFlag(ItemClipsToShape, true);
    // Qt items accept the mouse buttons by default, so input is shut off until init() has drawn a
    // shape.
    setPointerInput(false);
}

ToolTipObject::~ToolTipObject()
{
    // The container's listeners point at this zone and must not outlive it.
    disarmLink();
}

QList<QPointF> ToolTipObject::pairsOf(const QStringList& coordinates)
{
    QList<QPointF> pairs;
    pairs.reserve(coordinates.size() / 2);
    // Truncation is towards zero: "10.7", "-3.9", "5" gives the single point (10, -3), and the 5
    // is dropped.
    for (qsizetype i = 0; i + 1 < coordinates.size(); i += 2)
        pairs.append(QPointF(std::trunc(numberOf(coordinates[i])), std::trunc(numberOf(coordinates[i + 1]))));
    return pairs;
}

void ToolTipObject::traceRings(const QList<QList<QPointF>>& rings)
{
    DrawingSurface& g = graphics();
    for (const QList<QPointF>& ring : rings) {
        // first() needs a non-empty list, and a COORD list with fewer than two numbers gives an
        // empty ring.
        if (ring.isEmpty())
            continue;
        g.moveTo(ring.first().x(), ring.first().y());
        for (qsizetype i = 1; i < ring.size(); ++i)
            g.lineTo(ring[i].x(), ring[i].y());
    }
}

// Starts from a cleared surface, so it can be called again. setHolesCoord() only stores the rings,
// so it has to come before this call for the holes to be cut.
void ToolTipObject::init()
{
    DrawingSurface& g = graphics();
    g.clear();
    const ToolTipConfiguration& c = *m_ttC;
    const double thickness = c.toolTipPolygonBorderThickness();
    if (m_type == CIRCLE) {
        if (m_coordinates.size() >= 2) {
            g.lineStyle(thickness, c.toolTipPolygonBorderColor(), c.toolTipPolygonBorderAlpha());
            g.beginFill(c.toolTipPolygonColor(), c.toolTipPolygonAlpha());
            // The centre keeps its decimals, unlike the points of the other shapes, which
            // pairsOf() truncates.
            g.drawCircle(numberOf(m_coordinates[0]), numberOf(m_coordinates[1]), CIRCLE_RADIUS);
            g.endFill();
        }
    } else {
        // The outer ring comes first and the holes follow, all in one path, as the even-odd fill
        // needs.
        QList<QList<QPointF>> rings{pairsOf(m_coordinates)};
        for (const QStringList& hole : m_holesCoord)
            rings.append(pairsOf(hole));
        if (m_type == POLYGON) {
            // The fill closes its rings and cuts the holes out (even-odd); the
            // outline stays as open as the answer drew it.
            g.lineStyle();
            g.beginFill(c.toolTipPolygonColor(), c.toolTipPolygonAlpha());
            traceRings(rings);
            g.endFill();
        }
        // Second pass over the same rings, for the border. For a type that is neither circle nor
        // polygon it is the only pass.
        g.lineStyle(thickness, c.toolTipPolygonBorderColor(), c.toolTipPolygonBorderAlpha());
        traceRings(rings);
    }
    setPointerInput(!m_isHole);
}

// Coordinates, holes and configuration are kept, so a later init() can draw the zone again.
void ToolTipObject::dispose()
{
    setPointerInput(false);
    disarmLink();
    graphics().clear();
}

void ToolTipObject::highlightMe()
{
    if (m_highlighted)
        return;
    m_highlighted = true;
    // paint() reads the flag, so a change shows only after a repaint is requested.
    update();
}

void ToolTipObject::unHighlightMe()
{
    if (!m_highlighted)
        return;
    m_highlighted = false;
    update();
}

void ToolTipObject::setPointerInput(bool on)
{
    // The wish is stored apart from the effective state, so a zone disabled for a while gets its
    // input back when enabled again.
    m_pointerWanted = on && !m_isHole;
    applyPointerInput();
}

void ToolTipObject::applyPointerInput()
{
    // A disabled item that takes a button swallows the press: the map below
    // would not see it, and could not be dragged from a zone.
    const bool on = m_pointerWanted && isEnabled();
    setAcceptHoverEvents(on);
    setAcceptedMouseButtons(on ? Qt::LeftButton : Qt::NoButton);
}

QVariant ToolTipObject::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // This notification arrives after the change, so isEnabled() already returns the new state.
    if (change == ItemEnabledHasChanged)
        applyPointerInput();
    return SurfaceItem::itemChange(change, value);
}

void ToolTipObject::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    // At rest the zone is fully transparent; the scene still hits its shape.
    if (m_highlighted)
        SurfaceItem::paint(painter, option, widget);
}

void ToolTipObject::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    // A zone without text stays dark on entry, shows no balloon and sends no rollover event.
    if (m_text.isEmpty() || !m_toolTipLayer)
        return;
    m_toolTipLayer->highlightObjectsWithID(this);
    if (OBO_ToolTip* tip = m_toolTipLayer->getToolTipInstance())
        tip->addTip(m_text, event->scenePos());
    if (MapContainer* container = m_container.data()) {
        ToolTipEvent over(ToolTipEvent::ON_TOOLTIP_ROLLOVER);
        container->dispatchEvent(over);
    }
}

// The text is not tested here, so a zone whose text was emptied under the pointer still asks for
// its balloon to be removed.
void ToolTipObject::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    if (!m_toolTipLayer)
        return;
    m_toolTipLayer->highlightObjectsWithID(this, false);
    if (OBO_ToolTip* tip = m_toolTipLayer->getToolTipInstance())
        tip->removeTip();
    if (MapContainer* container = m_container.data()) {
        ToolTipEvent out(ToolTipEvent::ON_TOOLTIP_ROLLOUT);
        container->dispatchEvent(out);
    }
}

void ToolTipObject::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // The press goes on to the map below: the zone only notes its link.
    event->ignore();
    // Having ignored the press, the zone gets no release event from the scene, so it learns how
    // the press ended from the container.
    MapContainer* container = m_container.data();
    if (m_hyperlink.isEmpty() || !container || event->button() != Qt::LeftButton)
        return;
    container->addEventListener(MapEvent::ON_CLICKED_NO_PAN, this, &ToolTipObject::onClickedNoPan, CLICK_PRIORITY);
    // Below the tools, which tell a click from a pan on this release.
    container->addEventListener(MapInputEvent::MOUSE_UP, this, &ToolTipObject::onPressEnded, -1);
    m_linkArmed = true;
}

void ToolTipObject::onClickedNoPan(MapEvent&)
{
    // Disarmed before anything else, so one press opens its link at most once, even when the link
    // is refused below.
    disarmLink();
    if (m_hyperlink.contains(u'<') || m_hyperlink.contains(u'>')) {
        DebugLogger::warn(QStringLiteral("Impossible d'ouvrir le lien: ") + m_hyperlink +
                              QStringLiteral(", il contient des caractères incorrects"),
                          this, "onClickedNoPan");
        return;
    }
    if (m_toolTipLayer) {
        // The zone only announces the link; acting on it is left to the layer's listeners.
        ToolTipEvent open(ToolTipEvent::OPEN_HYPERLINK, m_hyperlink);
        m_toolTipLayer->dispatchEvent(open);
    }
}

// Has to run after the tools' release listeners: run earlier, it would drop the link before the
// click is announced.
void ToolTipObject::onPressEnded(MapInputEvent&)
{
    // A press that became a pan leaves no link waiting for a later click.
    disarmLink();
}

void ToolTipObject::disarmLink()
{
    // Cleared before the container check, so the flag is right even when the container is already
    // gone. Callers also come here with nothing armed.
    m_linkArmed = false;
    MapContainer* container = m_container.data();
    if (!container)
        return;
    container->removeEventListener(MapEvent::ON_CLICKED_NO_PAN, this, &ToolTipObject::onClickedNoPan);
    container->removeEventListener(MapInputEvent::MOUSE_UP, this, &ToolTipObject::onPressEnded);
}

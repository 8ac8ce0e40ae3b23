/*
 * Keeps one bubble per marker id, shows one of them at a time and places it above its marker.
 * addInfoBubble() makes or finds the bubble, showInfoBubble() hides the others and waits for its
 * layout, and refreshInfoBubblePosition() places it and, when asked, has holdInView() move the
 * map. The bubbles talk back through events: a resize, a close, a request for the sheet, a routing
 * request or a link. m_bubbles owns the bubbles, while m_shownInfoBubble only points at one of
 * them and has to be cleared before that one is destroyed.
 */
#include "map/bubbles/InfoBubbleManagerBase.h"

#include "app/ports/IFicheInfo.h"
#include "app/ports/IFicheInfoManager.h"
#include "layers/overlays/ToolTipLayer.h"
#include "map/bubbles/IInfoBubble.h"
#include "map/bubbles/IInfoBubbleFactory.h"
#include "map/markers/IMarkerClusterizable.h"
#include "map/bubbles/InfoBubbleEvent.h"
#include "map/bubbles/InfoBubbleSkinMobile.h"
#include "map/build/MapManagerBase.h"
#include "map/markers/MarkerManagerEvent.h"
#include "map/view/OverlayCanvas.h"
#include "mapcore/tools/BaseMappingTool.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/tools/MapNavigation.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/IFormatterFactory.h"
#include "protocol/net/RequestManager.h"

#include <QTimer>

#include <cstdlib>


InfoBubbleManagerBase::InfoBubbleManagerBase(QObject* parent) : ManagerBase(parent) {}

InfoBubbleManagerBase::~InfoBubbleManagerBase()
{
    // Cleared first, so that nothing run while the bubbles are destroyed finds a pointer to one of
    // them.
    m_shownInfoBubble = nullptr;
    m_bubbles.clear();
}

OverlayCanvas* InfoBubbleManagerBase::infoBubbleContainer() const
{
    return m_infoBubbleContainer.data();
}

void InfoBubbleManagerBase::setInfoBubbleContainer(OverlayCanvas* container)
{
    m_infoBubbleContainer = container;
    // Bubbles made before the group was known have no parent yet; they join it here.
    for (auto& [id, bubble] : m_bubbles)
        adopt(bubble.get());
}

MapManagerBase* InfoBubbleManagerBase::mapManager() const
{
    return m_mapManager.data();
}

void InfoBubbleManagerBase::setMapManager(MapManagerBase* manager)
{
    // Setting the same manager again must not add a second listener, or each extent change would
    // be handled twice.
    if (m_mapManager == manager)
        return;
    // The old manager may live on; without this its extent changes would still move the bubble.
    if (m_mapManager)
        m_mapManager->removeEventListener(IMapManager::ON_EXTENT_CHANGED, this, &InfoBubbleManagerBase::onExtentChanged);
    m_mapManager = manager;
    if (manager)
        manager->addEventListener(IMapManager::ON_EXTENT_CHANGED, this, &InfoBubbleManagerBase::onExtentChanged);
}

BaseMappingTool* InfoBubbleManagerBase::mappingTool() const
{
    return m_mappingTool.data();
}

void InfoBubbleManagerBase::setMappingTool(BaseMappingTool* tool)
{
    m_mappingTool = tool;
}

IFicheInfoManager* InfoBubbleManagerBase::ficheInfoManager() const
{
    return m_ficheInfoManager.data();
}

void InfoBubbleManagerBase::setFicheInfoManager(IFicheInfoManager* manager)
{
    m_ficheInfoManager = manager;
}

MapContainer* InfoBubbleManagerBase::mapContainer() const
{
    return m_mapManager ? m_mapManager->mapContainer() : nullptr;
}

void InfoBubbleManagerBase::adopt(IInfoBubble* bubble)
{
    if (!m_infoBubbleContainer || bubble->parentItem() == m_infoBubbleContainer)
        return;
    // The bubble is ours: the group only shows it.
    OverlayCanvas::setNotOwned(bubble);
    bubble->setParentItem(m_infoBubbleContainer);
}

void InfoBubbleManagerBase::addInfoBubble(const IMarkerPtr& marker, bool updateMapIfNeeded)
{
    if (!marker)
        return;
    const QString id = marker->uniqueId();
    // Tested before the cache, so without a factory even a bubble already made is not shown again.
    if (!m_infoBubbleFactory) {
        DebugLogger::error(NO_FACTORY_LOG, this, "addInfoBubble");
        return;
    }
    const auto cached = m_bubbles.find(id);
    if (cached != m_bubbles.end()) {
        IInfoBubble* bubble = cached->second.get();
        // A hidden cached bubble goes through the full show; one already on screen is only brought
        // back into view, and only if the caller lets the map move.
        if (!bubble->isVisible()) {
            whenCreated(bubble, [this, bubble, updateMapIfNeeded] { showInfoBubble(bubble, updateMapIfNeeded); });
        } else if (updateMapIfNeeded) {
            holdInView(bubble);
        }
        return;
    }
    std::unique_ptr<IInfoBubble> made = m_infoBubbleFactory->createInfoBubble(marker);
    if (!made) {
        DebugLogger::error(NO_FACTORY_LOG, this, "addInfoBubble");
        return;
    }
    IInfoBubble* bubble = made.get();
    // The listeners must be in place before refreshFicheInfo() below, because its "getInfo" event
    // has to reach onGetInfo() for the sheet to be filled.
    bubble->addEventListener(InfoBubbleEvent::REFRESH_POSITION, this, &InfoBubbleManagerBase::onRefreshPosition);
    bubble->addEventListener(InfoBubbleEvent::CLOSE_BUBBLE, this, &InfoBubbleManagerBase::onCloseBubbleEvent);
    bubble->addEventListener(InfoBubbleEvent::GET_INFO, this, &InfoBubbleManagerBase::onGetInfo);
    bubble->addEventListener(InfoBubbleEvent::ADD_TO_ROUTING, this, &InfoBubbleManagerBase::onAddToRouting);
    bubble->addEventListener(InfoBubbleEvent::ON_LINK_CLICKED, this, &InfoBubbleManagerBase::onLinkClicked);
    bubble->validateNow();
    // Stored before the delayed show, so getInfoBubble() finds the bubble at once and a removal or
    // reset in between can destroy it.
    m_bubbles[id] = std::move(made);
    adopt(bubble);
    bubble->refreshFicheInfo();
    // A bubble forgotten in the meantime is gone, and so is its show.
    QPointer<IInfoBubble> guard(bubble);
    QTimer::singleShot(SHOW_DELAY_MS, this, [this, guard, updateMapIfNeeded] {
        if (guard)
            showInfoBubble(guard.data(), updateMapIfNeeded);
    });
}

IInfoBubble* InfoBubbleManagerBase::getInfoBubble(const IMarkerPtr& marker) const
{
    if (!marker)
        return nullptr;
    const auto cached = m_bubbles.find(marker->uniqueId());
    return cached == m_bubbles.end() ? nullptr : cached->second.get();
}

// Runs the step now if the bubble has a size or is complete, otherwise once, when it reports its
// completion. The connection ends with the bubble or the manager, so a waiting step is not run for
// a bubble that has been destroyed.
void InfoBubbleManagerBase::whenCreated(IInfoBubble* bubble, std::function<void()> then)
{
    if (bubble->width() != 0 || bubble->isCreationComplete()) {
        then();
        return;
    }
    connect(bubble, &IInfoBubble::creationCompleted, this, std::move(then), Qt::SingleShotConnection);
}

void InfoBubbleManagerBase::showInfoBubble(IInfoBubble* bubble, bool updateMapIfNeeded)
{
    // The others are hidden, not destroyed, so their content is there when their markers are
    // chosen again.
    for (auto& [id, other] : m_bubbles) {
        if (other.get() != bubble)
            other->setVisible(false);
    }
    bubble->setVisible(true);
    const MapContainer* map = mapContainer();
    // Leaves MAX_HEIGHT_ROOM pixels of the map's height free; without a map the limit passed is 0.
    bubble->setMaxHeight(map ? int(map->mapHeight()) - MAX_HEIGHT_ROOM : 0);
    m_shownInfoBubble = bubble;
    selectObjectOnMap(bubble);
    QPointer<IInfoBubble> guard(bubble);
    whenCreated(bubble, [this, guard, updateMapIfNeeded] {
        // While the layout was awaited, another bubble may have been shown or this one closed;
        // then it must not be placed, as the refresh works on m_shownInfoBubble.
        if (guard && m_shownInfoBubble == guard)
            refreshInfoBubblePosition(updateMapIfNeeded);
    });
}

// Asks the server to select the object behind the bubble. Only a marker with a proximity result
// sends the request; a plain search result, an edition vertex or a cluster returns early.
void InfoBubbleManagerBase::selectObjectOnMap(IInfoBubble* bubble)
{
    if (!bubble || !bubble->marker() || !m_mapManager)
        return;
    const IMarkerPtr marker = bubble->marker();
    if (const auto* cluster = dynamic_cast<const IMarkerClusterizable*>(marker.get()); cluster && cluster->clustered())
        return;
    const ProxSearchSRMPtr prox = marker->model().proxSearchSRM();
    if (!prox || !prox->srm())
        return;
    const SearchResultModelPtr& srm = prox->srm();
    const QString command = FormatterFactory::getInstance()->createCartoCommand(
        m_mapManager->currentExtentFormattedOrvik(), m_mapManager->outputSize(), IFormatterFactory::NULL_XSL, false,
        true, srm->nameRech(), srm->champGeo(), QString(), true, true);
    // The answer may arrive after the manager is gone; the guarded pointer then turns the handler
    // into a no-op.
    QPointer<InfoBubbleManagerBase> self(this);
    RequestManager::getInstance()->sendRequest(
        command,
        [self](const XmlAnswer& answer) {
            if (self)
                self->selectObjectOnMapHandler(answer);
        },
        std::nullopt, true, false);
}

void InfoBubbleManagerBase::selectObjectOnMapHandler(const XmlAnswer&)
{
    // Whatever the answer, the map image is asked again, now with the object highlighted.
    if (m_mapManager)
        m_mapManager->resetExtent();
}

// Places the shown bubble over its marker. With updateMap false, a hidden marker hides its bubble
// too and the map stays put; with true, the marker is revealed first and the map may move to make
// room.
void InfoBubbleManagerBase::refreshInfoBubblePosition(bool updateMap)
{
    IInfoBubble* bubble = m_shownInfoBubble;
    if (!bubble)
        return;
    const IMarkerPtr marker = bubble->marker();
    // A marker without a position never gets its bubble placed.
    if (!marker || !marker->hasPosition()) {
        bubble->setVisible(false);
        return;
    }
    if (!marker->isVisible()) {
        if (!updateMap) {
            bubble->setVisible(false);
            return;
        }
        const MapContainer* map = mapContainer();
        const std::optional<QPointF> anchor =
            map ? map->convertSysToView(QPointF(marker->centerX(), marker->centerY())) : std::nullopt;
        if (!anchor) {
            bubble->setVisible(false);
            return;
        }
        // A hidden marker may hold an old screen position, so it is worked out again from its map
        // coordinates. The start point is the anchor and x, y the corner: anchor (200, 300) with
        // offsets (10, 30) puts the corner at (190, 270).
        marker->setVisible(true);
        marker->setStartX(anchor->x());
        marker->setStartY(anchor->y());
        marker->setX(marker->startX() - marker->offsetX());
        marker->setY(marker->startY() - marker->offsetY());
    }
    // The bubble is centred on tipX and its bottom, padding included, rests on baseY. With tipX
    // 200, baseY 250, a width of 120 and a height of 80 with padding, its corner lands at (140,
    // 170).
    const double tipX = marker->startX() - InfoBubbleSkinMobile::ARROW_OFFSET;
    const double baseY = marker->startY() - marker->offsetY() - InfoBubbleSkinMobile::ARROW_HEIGHT;
    // Before the first layout the sizes are 0, so the minimum sizes stand in for them.
    const int w = int(bubble->width() == 0 ? bubble->minWidth() : bubble->width());
    int h = int(bubble->measuredHeight() == 0 ? bubble->minHeight() : bubble->height());
    h += bubble->paddingTop();
    bubble->setPos(tipX - w / 2.0, baseY - h);
    bubble->setVisible(true);
    bringBubbleOnTop();
    if (updateMap)
        holdInView(bubble);
}

// Works in two steps: the map is centred on the marker if that lies too far from the middle, then
// panned by whatever the bubble still overlaps the margins. It gives up without a map, a group, a
// marker or a convertible position.
void InfoBubbleManagerBase::holdInView(IInfoBubble* bubble)
{
    const MapContainer* map = mapContainer();
    const IMarkerPtr marker = bubble->marker();
    if (!map || !marker || !m_infoBubbleContainer)
        return;
    const std::optional<QPointF> p = map->convertSysToView(QPointF(marker->centerX(), marker->centerY()));
    if (!p)
        return;
    // The shift that would bring the marker to the middle: in a group 800 wide, a marker at x 500
    // gives 400 - 500 = -100, so the content moves left by 100.
    const int dx0 = int(m_infoBubbleContainer->width() / 2 - p->x());
    const int dy0 = int(m_infoBubbleContainer->height() / 2 - p->y());
    if (std::abs(dx0) > MIN_CENTER_OFFSET || std::abs(dy0) > MIN_CENTER_OFFSET) {
        // m_mapManager needs no test here, since mapContainer() could not have returned a map
        // without it.
        m_mapManager->setCenter(marker->centerX(), marker->centerY());
        // The bubble takes the same shift as the map, so the margin tests below work with its
        // place after the centring.
        bubble->setPos(bubble->pos() + QPointF(dx0, dy0));
    }
    const double x = bubble->x();
    const double y = bubble->y();
    int dy = 0;
    if (y < MIN_TOP_PADDING)
        dy = int(MIN_TOP_PADDING - y);
    // The content may have changed since the last layout; the bottom and right edges need the
    // current size.
    bubble->validateNow();
    const double bottom = y + bubble->height();
    const double mapHeight = map->mapHeight();
    // Tested after the top, so when the bubble overlaps both margins the bottom one decides. An
    // overlap of 25 gives -25 less the arrow offset, which moves the content up.
    if (bottom > mapHeight - MIN_BOTTOM_PADDING)
        dy = -int(bottom - (mapHeight - MIN_BOTTOM_PADDING)) - m_offsetInfoBubbleYArrow;
    int dx = 0;
    if (x < MIN_LEFT_PADDING)
        dx = x >= 0 ? int(MIN_LEFT_PADDING - x) : int(MIN_TOP_PADDING - x);
    const double right = x + bubble->width();
    const double mapWidth = map->mapWidth();
    // As with the height, the right margin overrides the left one when the bubble is too wide for
    // both.
    if (right > mapWidth - MIN_RIGHT_PADDING)
        dx = -int(right - (mapWidth - MIN_RIGHT_PADDING));
    if (dx == 0 && dy == 0)
        return;
    DebugLogger::info(QStringLiteral("panBy: ") + QString::number(dx) + " " + QString::number(dy), this, "holdInView");
    // The tool does the pan when there is one; otherwise the map is panned directly through the
    // command manager.
    if (m_mappingTool)
        m_mappingTool->panBy(dx, dy);
    else
        MapNavigation::panBy(mapContainer(), m_commandManager, dx, dy);
}

// Raises the shown bubble just above its siblings and never lowers it: with siblings at 0 and 3, a
// bubble at 1 goes to 4, while one at 5 stays at 5.
void InfoBubbleManagerBase::bringBubbleOnTop()
{
    if (!m_shownInfoBubble)
        return;
    double top = m_shownInfoBubble->zValue();
    if (QGraphicsItem* parent = m_shownInfoBubble->parentItem()) {
        for (const QGraphicsItem* sibling : parent->childItems()) {
            if (sibling != m_shownInfoBubble)
                top = std::max(top, sibling->zValue() + 1);
        }
    }
    m_shownInfoBubble->setZValue(top);
}

// Tests a point given in the group's coordinates, or in the scene's when there is no group. A hit
// also clicks the bubble, so this is not a plain query and should be called once per pointer
// click.
bool InfoBubbleManagerBase::hitTest(const QPointF& point, double)
{
    if (!m_shownInfoBubble || !m_shownInfoBubble->isVisible())
        return false;
    const QPointF scenePoint = m_infoBubbleContainer ? m_infoBubbleContainer->mapToScene(point) : point;
    // The rectangle around the shape is tested, so a point beside the arrow but inside that
    // rectangle counts as a hit.
    if (!m_shownInfoBubble->mapRectToScene(m_shownInfoBubble->shape().boundingRect()).contains(scenePoint))
        return false;
    m_shownInfoBubble->click();
    return true;
}

// Hides the bubble but keeps it in m_bubbles, so addInfoBubble() can show it again without making
// a new one.
void InfoBubbleManagerBase::onCloseBubble()
{
    if (m_shownInfoBubble)
        m_shownInfoBubble->setVisible(false);
    m_shownInfoBubble = nullptr;
}

void InfoBubbleManagerBase::onMarkerRemoved(MarkerManagerEvent& event)
{
    if (!event.markers() || event.markers()->isEmpty())
        return;
    const IMarkerPtr& marker = event.markers()->first();
    if (!marker)
        return;
    const QString id = marker->uniqueId();
    if (!id.isNull())
        forget(id);
}

void InfoBubbleManagerBase::forget(const QString& uniqueId)
{
    const auto cached = m_bubbles.find(uniqueId);
    if (cached == m_bubbles.end())
        return;
    // The erase destroys the bubble, so the pointer to it has to be dropped first.
    if (m_shownInfoBubble == cached->second.get())
        m_shownInfoBubble = nullptr;
    m_bubbles.erase(cached);
}

void InfoBubbleManagerBase::reset()
{
    // Closing comes first because clearing the map destroys the shown bubble as well. Delayed
    // shows still waiting then find their guard null and do nothing.
    onCloseBubble();
    m_bubbles.clear();
}

void InfoBubbleManagerBase::onExtentChanged(Event&)
{
    // The refresh passes false, so following an extent change does not itself move the map;
    // otherwise a user could not drag a marker away from the middle without being pulled back.
    if (!m_shownInfoBubble)
        return;
    // After the markers and the group have taken the new extent.
    QTimer::singleShot(0, this, [this] { refreshInfoBubblePosition(false); });
}

void InfoBubbleManagerBase::onRefreshPosition(InfoBubbleEvent&)
{
    refreshInfoBubblePosition(true);
}

void InfoBubbleManagerBase::onCloseBubbleEvent(InfoBubbleEvent&)
{
    onCloseBubble();
}

// Has the sheet manager fill the bubble's sheet. A bubble without a sheet is ignored.
void InfoBubbleManagerBase::onGetInfo(InfoBubbleEvent& event)
{
    IInfoBubble* bubble = event.infoBubble();
    IFicheInfo* sheet = bubble ? bubble->ficheInfo() : nullptr;
    if (!sheet)
        return;
    const SearchResultModelPtr& result = event.searchResultModel();
    // Without a result or an info name there is nothing to load: the sheet is hidden, gives up its
    // room in the layout, and listeners are told by BUBBLE_OPENED, whose result may be null.
    if (!result || result->infoName().isEmpty()) {
        DebugLogger::info(NO_SHEET_LOG, this, "onGetInfo");
        sheet->setVisible(false);
        sheet->setIncludeInLayout(false);
        InfoBubbleEvent opened(InfoBubbleEvent::BUBBLE_OPENED, bubble, result);
        dispatchEvent(opened);
        return;
    }
    if (m_ficheInfoManager)
        m_ficheInfoManager->openInfo(result, sheet);
}

void InfoBubbleManagerBase::onAddToRouting(InfoBubbleEvent& event)
{
    // A copy is sent to the manager's own listeners, as the event received is still being
    // dispatched by the bubble.
    std::unique_ptr<Event> again = event.clone();
    dispatchEvent(*again);
}

void InfoBubbleManagerBase::onLinkClicked(InfoBubbleEvent& event)
{
    // Only web addresses reach the browser; anything else is refused and logged there.
    ToolTipLayer::openHyperLink(event.linkValue());
}

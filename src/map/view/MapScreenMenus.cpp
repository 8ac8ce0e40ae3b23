/*
 * Backs the pop-up lists of the map screen: an open method places the shared pop-up under a
 * button, sets its title and hands it a list of entries. The same list is kept in
 * m_currentAnchorDP, and onAnchorSelection later turns the picked index back into an entry and
 * sends it to the geolocation, map, measure or extras object. A GPS point takes a longer path when
 * no position is known: the request goes out, a listener waits, and onGeolocation runs addGPSPoint
 * again. The collaborators are held as QPointers and tested before use, so a pick whose target is
 * gone does nothing.
 */
#include "map/view/MapScreenMenus.h"

#include "app/menu/ExtrasManagerBase.h"
#include "app/menu/OrvikFunctionType.h"
#include "map/view/IGeolocationManager.h"
#include "map/build/MapManagerBase.h"
#include "map/view/MapMeasure.h"
#include "mapcore/view/MapContainer.h"
#include "protocol/ui/BasicAnchorPopUp.h"
#include "protocol/ui/ChoiceList.h"
#include "protocol/events/ListChangeEvent.h"

#include <QWidget>

namespace {
MenuItemPtr entry(const QString& id, const QString& label)
{
    auto item = std::make_shared<MenuItem>();
    item->setId(id);
    item->setLabel(label);
    return item;
}
}

MapScreenMenus::MapScreenMenus(BasicAnchorPopUp* anchor, QObject* parent)
    : QObject(parent)
    , m_anchor(anchor)
    , m_myPositionObject(entry(QStringLiteral("myPosition"), MY_POSITION_LABEL))
    , m_fitAllObject(entry(QStringLiteral("fitAll"), FIT_ALL_LABEL))
{
    // Without a pop-up the object still works for its entry lists and GPS points; the open methods
    // then return early.
    if (!m_anchor)
        return;
    m_anchor->setLabelFunction(&MapScreenMenus::entryLabel);
    m_anchor->addEventListener(ListChangeEvent::CHANGE, this, &MapScreenMenus::onAnchorSelection);
}

MapScreenMenus::~MapScreenMenus()
{
    listenToGeolocation(false);
    if (m_anchor)
        m_anchor->removeEventListener(ListChangeEvent::CHANGE, this, &MapScreenMenus::onAnchorSelection);
}

BasicAnchorPopUp* MapScreenMenus::anchor() const
{
    return m_anchor.data();
}

void MapScreenMenus::setGeolocationManager(IGeolocationManager* manager)
{
    // MapView::screenMenus() passes the manager again on each call, so an unchanged one must
    // return here; going on would drop the listener of a GPS point still waiting for its position.
    if (manager == m_geolocationManager)
        return;
    // A point that waits for the old one's position no longer comes.
    listenToGeolocation(false);
    m_geolocationListenerFlag = false;
    m_geolocationManager = manager;
}

void MapScreenMenus::setMapManager(MapManagerBase* manager)
{
    m_mapManager = manager;
}

void MapScreenMenus::setExtrasManager(ExtrasManagerBase* manager)
{
    m_extrasManager = manager;
}

void MapScreenMenus::setMeasure(MapMeasure* measure)
{
    m_measure = measure;
}

// Entries come in two shapes: menu items wrapped in a variant, and plain maps. The menu item is
// tried first, and a map without an "id" gives an empty text.
QString MapScreenMenus::entryId(const QVariant& entry)
{
    if (const MenuItemPtr item = MenuItem::fromVariant(entry))
        return item->id();
    return entry.toMap().value(QStringLiteral("id")).toString();
}

QString MapScreenMenus::entryLabel(const QVariant& entry)
{
    if (const MenuItemPtr item = MenuItem::fromVariant(entry))
        return item->label();
    return ChoiceList::defaultLabel(entry);
}

// --- The pop-up ---

bool MapScreenMenus::openAnchorFromButton(QWidget* button, int actionBarHeight)
{
    if (!m_anchor || !button)
        return false;
    m_anchor->setCenterMe(false);
    // A pop-up that is already open is reused and only moved to the new button; a failed opening
    // leaves title and entries untouched, because the callers stop on false.
    if (!m_anchor->isOpen() && !m_anchor->open())
        return false;
    m_anchor->setMaxWidth(MAX_INSIDE_WIDTH);
    // The button's top centre, where the pop-up lies.
    QPoint topCentre = button->mapToGlobal(QPoint(button->width() / 2, 0));
    // The button's position is turned into the coordinates of the pop-up's parent, since the arrow
    // offset below is counted there.
    if (QWidget* layer = m_anchor->parentWidget())
        topCentre = layer->mapFromGlobal(topCentre);
    const int screenWidth = m_anchor->hostWidth();
    m_anchor->move(0, 0);
    m_anchor->resize(screenWidth, m_anchor->height());
    m_anchor->setPaddingTop(actionBarHeight + BELOW_ACTION_BAR);
    // The offset runs from the right side: with a host 400 wide, a button centre at x = 300 and
    // insideRight() of 20, it is 400 - 300 - 20 = 80.
    m_anchor->setArrowOffset(screenWidth - topCentre.x() - m_anchor->insideRight());
    return true;
}

void MapScreenMenus::setAnchorDP(const std::optional<QVariantList>& entries)
{
    if (!entries || !m_anchor)
        return;
    // Kept in step with what the pop-up shows, because a selection event brings only an index.
    m_currentAnchorDP = entries;
    m_anchor->setAnchorDP(*entries);
}

void MapScreenMenus::openGeolocList(QWidget* button, int actionBarHeight, bool withGpsPoint)
{
    if (!openAnchorFromButton(button, actionBarHeight))
        return;
    m_anchor->setLabel(GEOLOC_TITLE);
    setAnchorDP(geolocEntries(withGpsPoint));
}

void MapScreenMenus::openModifGeomList(QWidget* button, int actionBarHeight)
{
    if (!openAnchorFromButton(button, actionBarHeight))
        return;
    m_anchor->setLabel(MODIF_GEOM_TITLE);
    QVariantList entries;
    for (const MenuItemPtr& item : std::as_const(m_modifGeomDP))
        entries.append(MenuItem::toVariant(item));
    setAnchorDP(entries);
}

void MapScreenMenus::openMeasureTypeList(QWidget* button, int actionBarHeight)
{
    if (!openAnchorFromButton(button, actionBarHeight))
        return;
    m_anchor->setLabel(MapMeasure::TYPE_LIST_TITLE);
    setAnchorDP(MapMeasure::measureTypeEntries());
}

QVariantList MapScreenMenus::geolocEntries(bool withGpsPoint) const
{
    QVariantList entries{MenuItem::toVariant(m_myPositionObject), MenuItem::toVariant(m_fitAllObject)};
    // This entry is made anew for each list, so onAnchorSelection knows it by its id and not by
    // its pointer.
    if (withGpsPoint)
        entries.prepend(MenuItem::toVariant(entry(PLACE_POINT_GPS, PLACE_POINT_GPS_LABEL)));
    return entries;
}

void MapScreenMenus::onAnchorSelection(ListChangeEvent& event)
{
    if (!m_currentAnchorDP)
        return;
    const int index = event.newIndex();
    // An index outside the current list, such as -1 for no selection, picks nothing.
    if (index < 0 || index >= m_currentAnchorDP->size())
        return;
    const QVariant picked = m_currentAnchorDP->at(index);
    const MenuItemPtr item = MenuItem::fromVariant(picked);
    const QString id = entryId(picked);
    // The two fixed entries are matched by identity, so an extras item that happens to carry the
    // same id still reaches the extras manager.
    if (item && item == m_myPositionObject) {
        if (m_geolocationManager)
            m_geolocationManager->getGeolocation();
    } else if (item && item == m_fitAllObject) {
        if (m_mapManager)
            m_mapManager->fitAll();
    } else if (id == PLACE_POINT_GPS) {
        addGPSPoint();
    } else if (id == MapMeasure::MEASURE_TYPE_DISTANCE) {
        if (m_measure)
            m_measure->onMeasureTypeDistance();
    } else if (id == MapMeasure::MEASURE_TYPE_SURFACE) {
        if (m_measure)
            m_measure->onMeasureTypeSurface();
    } else if (item && m_extrasManager) {
        m_extrasManager->onMenuItemSelection(item);
    }
}

// --- The device position as a point ---

void MapScreenMenus::addGPSPoint()
{
    if (!m_geolocationManager)
        return;
    const std::optional<QPointF> position = m_geolocationManager->latestPosition();
    if (!position) {
        // The flag keeps repeated picks from registering again while one is waiting. The listener
        // is added before the request, so an answer given during the call is heard too.
        if (!m_geolocationListenerFlag) {
            m_geolocationListenerFlag = true;
            listenToGeolocation(true);
        }
        m_geolocationManager->getGeolocation();
        return;
    }
    if (m_gpsPointSink)
        m_gpsPointSink(*position);
}

void MapScreenMenus::listenToGeolocation(bool on)
{
    // The listened manager is remembered apart from the current one, so the listener is removed
    // from the object it was added to. Removing first also means that at most one registration
    // exists.
    if (m_listenedGeolocation) {
        m_listenedGeolocation->removeEventListener(IGeolocationManager::ON_GEOLOCATION, this,
                                                   &MapScreenMenus::onGeolocation);
        m_listenedGeolocation = nullptr;
    }
    if (on && m_geolocationManager) {
        m_listenedGeolocation = m_geolocationManager;
        m_geolocationManager->addEventListener(IGeolocationManager::ON_GEOLOCATION, this,
                                               &MapScreenMenus::onGeolocation);
    }
}

void MapScreenMenus::onGeolocation(Event&)
{
    // Flag and listener are cleared before the retry: if there is still no position, addGPSPoint
    // can then register for the next event.
    m_geolocationListenerFlag = false;
    listenToGeolocation(false);
    addGPSPoint();
}

// --- Extras items ---

bool MapScreenMenus::displayModifGeomButton(const MenuItemList& items)
{
    // The list is rebuilt from scratch, so edit entries of an earlier extras list do not linger.
    m_modifGeomDP.clear();
    for (const MenuItemPtr& item : items)
        if (item && item->itemType() == OrvikFunctionType::MODIF_GEOM)
            m_modifGeomDP.append(item);
    return !m_modifGeomDP.isEmpty();
}

std::optional<bool> MapScreenMenus::extrasButtonVisibility(const MenuItemList& items)
{
    if (items.isEmpty())
        return false;
    // Null items count neither as edits nor as others. Two edits and one other entry give others =
    // 1, hence no decision; two other entries give true.
    int others = 0;
    for (const MenuItemPtr& item : items)
        if (item && item->itemType() != OrvikFunctionType::MODIF_GEOM)
            ++others;
    if (others > 1)
        return true;
    return std::nullopt;
}

/*
 * Runs the zoom buttons, the follow mode and the placing of the widgets laid over the map. The
 * build methods come first, since connecting, showing and placing use the widgets they create.
 * Follow mode is one flag: onZoomSearchResultAndPosition() sets it, a new device position then
 * refits the map through geolocationUpdateHandler(), and a press or wheel turn on the map, or a
 * zoom to just one of the two points, clears it. Managers are looked up through the view at the
 * time of use, and the zoom actions do nothing without theirs.
 */
#include "map/view/MapControls.h"

#include "app/widgets/GeolocationButton.h"
#include "app/shell/OrvikMobileGP.h"
#include "map/view/IGeolocationManager.h"
#include "map/build/MapManagerBase.h"
#include "map/view/MapMeasure.h"
#include "map/view/MapScreenMenus.h"
#include "map/view/MapView.h"
#include "map/view/MapViewIcons.h"
#include "map/markers/MarkerManagerBase.h"
#include "map/editing/ModifGeomManager.h"
#include "map/editing/ModifGeomMarkerManager.h"
#include "map/markers/MultiMarkerManager.h"
#include "map/view/OverlayCanvas.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/geo/MapExtent.h"
#include "mapcore/view/MapInputEvent.h"
#include "mapcore/tools/PanAndPinchMappingTool.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

// Pixels kept free below the search zoom buttons, in place of the margin of 12 used for the other
// overlays.
constexpr int SCALE_BAR_ROOM = 48;

} // namespace

MapControls::MapControls(MapView& view)
    : m_view(view)
{
}

void MapControls::buildBar()
{
    m_geolocButton = new GeolocationButton(&m_view);
    m_geolocButton->setObjectName(QStringLiteral("geolocButton"));
}

void MapControls::buildOverlays()
{
    m_zoomOutButton = MapViewIcons::mapButton(QStringLiteral("zoom_minus"), QStringLiteral("zoomOutButton"), &m_view);
    m_zoomInButton = MapViewIcons::mapButton(QStringLiteral("zoom_plus"), QStringLiteral("zoomInButton"), &m_view);
    m_singleTouchNavigation = MapViewIcons::buttonColumn(QStringLiteral("singleTouchNavigation"),
                                                         {m_zoomInButton, m_zoomOutButton}, &m_view);
    m_zoomPositionButton =
        MapViewIcons::mapButton(QStringLiteral("zoom_position"), QStringLiteral("zoomPositionButton"), &m_view);
    m_zoomSearchResultButton = MapViewIcons::mapButton(QStringLiteral("zoom_search_result"),
                                                       QStringLiteral("zoomSearchResultButton"), &m_view);
    m_zoomBothButton = MapViewIcons::mapButton(QStringLiteral("zoom_search_result_position"),
                                               QStringLiteral("zoomSearchResultAndPositionButton"), &m_view);
    m_searchZoomButtons = MapViewIcons::buttonColumn(
        QStringLiteral("searchZoomButtons"), {m_zoomPositionButton, m_zoomSearchResultButton, m_zoomBothButton},
        &m_view);
}

// The buttons must exist, so buildOverlays() comes first. The view is the context of these
// connections, so Qt drops them when it is destroyed; the lambdas use this object, which must live
// as long as the buttons can be clicked.
void MapControls::connectControls()
{
    QObject::connect(m_zoomOutButton, &QPushButton::clicked, &m_view, [this] { zoomOut(); });
    QObject::connect(m_zoomInButton, &QPushButton::clicked, &m_view, [this] { zoomIn(); });
    QObject::connect(m_zoomPositionButton, &QPushButton::clicked, &m_view, [this] { onZoomPosition(); });
    QObject::connect(m_zoomSearchResultButton, &QPushButton::clicked, &m_view, [this] { onZoomSearchResult(); });
    QObject::connect(m_zoomBothButton, &QPushButton::clicked, &m_view, [this] { onZoomSearchResultAndPosition(); });
}

// ---- Zoom and follow buttons ----

void MapControls::zoomOut()
{
    // Zooming goes through the pan and pinch tool, one step per click; without the tool a click
    // has no effect.
    if (PanAndPinchMappingTool* tool = m_view.app().panAndPinchMappingTool)
        tool->zoomBy(-1);
}

void MapControls::zoomIn()
{
    if (PanAndPinchMappingTool* tool = m_view.app().panAndPinchMappingTool)
        tool->zoomBy(1);
}

void MapControls::onZoomPosition()
{
    // Cleared before the request, so that a position announced during the call does not refit the
    // map to both points.
    m_zoomSearchResultAndPosition = false;
    if (IGeolocationManager* geolocation = m_view.geolocationManager())
        geolocation->getGeolocation();
}

// Gives the centre of the first search marker, even when there are several. No registry, no search
// manager, a manager of another type or an empty list all give nullopt, which the callers take as
// nothing to zoom to.
std::optional<QPointF> MapControls::searchResultPoint() const
{
    MultiMarkerManager* registry = m_view.app().multiMarkerManager;
    auto* results = registry
        ? dynamic_cast<MarkerManagerBase*>(registry->markerManager(MultiMarkerManager::SEARCH_MARKER_MANAGER_ID))
        : nullptr;
    if (!results || results->getMarkers().isEmpty())
        return std::nullopt;
    const IMarkerPtr& first = results->getMarkers().first();
    return QPointF(first->centerX(), first->centerY());
}

void MapControls::onZoomSearchResult()
{
    m_zoomSearchResultAndPosition = false;
    const std::optional<QPointF> point = searchResultPoint();
    MapManagerBase* manager = m_view.mapManagerBase();
    if (!point || !manager)
        return;
    // Centred at the scale the map has: an extent of no size would make the
    // server answer with the whole application.
    manager->setCenter(point->x(), point->y());
}

void MapControls::onZoomSearchResultAndPosition()
{
    // The listeners are added on the first click only; without this flag each later click would
    // register them again.
    if (!m_zoomSearchResultAndPositionInit) {
        m_zoomSearchResultAndPositionInit = true;
        if (MapContainer* container = m_view.mapContainer()) {
            container->addEventListener(MapInputEvent::MOUSE_DOWN, &m_view,
                                        [this](Event&) { onMapContainerInteraction(); });
            container->addEventListener(MapInputEvent::MOUSE_WHEEL, &m_view,
                                        [this](Event&) { onMapContainerInteraction(); });
        }
        if (IGeolocationManager* geolocation = m_view.geolocationManager())
            geolocation->addEventListener(IGeolocationManager::ON_GEOLOCATION, &m_view,
                                          [this](Event&) { geolocationUpdateHandler(); });
    }
    // Set before the direct call, which returns at once while the flag is off. If no position is
    // known yet, the mode stays on and the next ON_GEOLOCATION does the fit.
    m_zoomSearchResultAndPosition = true;
    geolocationUpdateHandler();
}

void MapControls::geolocationUpdateHandler()
{
    if (!m_zoomSearchResultAndPosition)
        return;
    const std::optional<QPointF> result = searchResultPoint();
    IGeolocationManager* geolocation = m_view.geolocationManager();
    const std::optional<QPointF> position = geolocation ? geolocation->latestPosition() : std::nullopt;
    MapManagerBase* manager = m_view.mapManagerBase();
    if (!result || !position || !manager)
        return;
    // Starts as a single point, the search result, then grows to take in the device position.
    MapExtent extent(result->y(), result->y(), result->x(), result->x());
    extent.enclosePoint(*position);
    // The result at the position: centred at the scale the map has, never on an extent of no size.
    if (extent.width() <= 0 && extent.height() <= 0) {
        manager->setCenter(result->x(), result->y());
        return;
    }
    // Widens by the same amount on both sides, so the centre stays, until the extent is at least
    // as wide as it is tall. If the height were 50, the width 10 and the buffer 5, four passes
    // would bring the width to 50. This also gives a width to two points that lie one above the
    // other.
    while (extent.height() > extent.width()) {
        extent.east += MapView::ZOOM_BUFFER;
        extent.west -= MapView::ZOOM_BUFFER;
    }
    // Side by side on one line: some height too.
    if (extent.height() <= 0) {
        extent.north += MapView::ZOOM_BUFFER;
        extent.south -= MapView::ZOOM_BUFFER;
    }
    // Grown a little more, so that the two points do not lie right on the edge.
    extent.inflateByCoeff(0.3);
    manager->setExtent(extent);
}

void MapControls::onMapContainerInteraction()
{
    // The listeners stay registered; with the flag off, later positions leave the map where the
    // user put it.
    m_zoomSearchResultAndPosition = false;
}

// ---- Device position ----

void MapControls::onGeolocClick(QWidget* button)
{
    const QString state = m_view.currentState();
    const bool drawing = state == MapView::MODIFGEOM_STATE || state == MapView::MEASURE_STATE;
    // A null button means the geolocation button of the normal bar. The last argument is true in
    // both the edit and the measure state, where a position can become a point of the shape.
    m_view.screenMenus()->openGeolocList(button ? button : m_geolocButton, m_view.actionBarHeight(), drawing);
}

void MapControls::addGPSPoint()
{
    m_view.screenMenus()->addGPSPoint();
}

void MapControls::addGPSPointAt(const QPointF& sysPoint)
{
    // The state when the position is there decides; a point that waited
    // through a change of state goes nowhere else.
    const QString state = m_view.currentState();
    if (state == MapView::MEASURE_STATE) {
        m_view.measure()->addMeasureSysPoint(sysPoint);
    } else if (state == MapView::MODIFGEOM_STATE) {
        // The vertex markers are reached through the concrete edit manager, hence the cast. If
        // either manager is missing, the point is dropped.
        auto* edit = dynamic_cast<ModifGeomManager*>(m_view.app().modifGeomManager);
        if (ModifGeomMarkerManager* vertices = edit ? edit->modifGeomMarkerManager() : nullptr)
            vertices->addMarkerAtPositionSys(sysPoint);
    }
}

// ---- Placing over the map ----

bool MapControls::isOverlay(QWidget* widget) const
{
    // Lists the widgets that layoutOverlays() places by hand. A new overlay has to be added in
    // both methods, or showControl() would treat it as action-bar content.
    return widget == m_singleTouchNavigation || widget == m_searchZoomButtons
        || widget == m_view.startMeasuringButton() || widget == m_view.deleteModifGeomImage()
        || widget == m_view.suggestList() || widget == m_view.emptySuggestionsGroup();
}

void MapControls::showControl(QWidget* widget, bool visible)
{
    // Action-bar content takes no place while hidden; overlays are placed by hand.
    if (isOverlay(widget))
        widget->setVisible(visible);
    else
        m_view.setContentVisible(widget, visible);
}

bool MapControls::isControlShown(QWidget* widget) const
{
    // isHidden() looks at the widget's own state, so an overlay still counts as shown while the
    // view around it is not on screen.
    return isOverlay(widget) ? !widget->isHidden() : m_view.isContentVisible(widget);
}

// Positions are computed from the view's present size, so this has to run again when that size
// changes. Columns and the start button are fitted to their content first, because their width and
// height enter the sums.
void MapControls::layoutOverlays()
{
    const QSize size = m_view.size();
    m_view.markersCanvas()->setSize(size.width(), size.height());
    m_view.infoBubbleCanvas()->setSize(size.width(), size.height());
    QListWidget* suggestList = m_view.suggestList();
    suggestList->setGeometry(0, 0, size.width(), size.height());
    m_view.emptySuggestionsGroup()->setGeometry(0, 0, size.width(), size.height());
    const int margin = 12;
    m_singleTouchNavigation->adjustSize();
    m_singleTouchNavigation->move(size.width() - m_singleTouchNavigation->width() - margin,
                                  size.height() - m_singleTouchNavigation->height() - margin);
    m_searchZoomButtons->adjustSize();
    // Above the scale bar of the server picture.
    m_searchZoomButtons->move(margin, size.height() - m_searchZoomButtons->height() - SCALE_BAR_ROOM);
    QWidget* startMeasuring = m_view.startMeasuringButton();
    startMeasuring->adjustSize();
    startMeasuring->move(size.width() - startMeasuring->width() - margin, margin);
    QLabel* deleteImage = m_view.deleteModifGeomImage();
    // Centred at the top: an image 48 wide in a view 480 wide starts at 216. It is moved but not
    // resized here.
    deleteImage->move((size.width() - deleteImage->width()) / 2, margin);
    // Lifted above the canvases and the suggestion list, which cover the same area and could hide
    // them.
    for (QWidget* overlay :
         {m_singleTouchNavigation, m_searchZoomButtons, startMeasuring, static_cast<QWidget*>(deleteImage)})
        overlay->raise();
    // In the search state the list goes back on top, over the buttons just raised.
    if (m_view.currentState() == MapView::SEARCH_STATE)
        suggestList->raise();
}

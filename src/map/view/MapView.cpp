/*
 * Holds the map screen together: it owns the map widget and the two overlay canvases, and leaves
 * the search, the map controls and the geometry edit to three parts that many methods here merely
 * forward to. The constructor builds the widgets, then creationComplete, queued on the event loop,
 * hands the map widget and canvases to the application's managers and connects the models.
 * Activation and data that come before that step are noted in flags and caught up at its end.
 * setCurrentState decides which widgets fill the action bar, and the search, edit and measure
 * flows all go through it.
 */
#include "map/view/MapView.h"

#include "map/view/MapControls.h"
#include "map/view/MapEditBar.h"
#include "map/view/MapSearchBar.h"

#include "app/shell/ActionEvent.h"
#include "app/config/ApplicationTheme.h"
#include "app/widgets/BackButton.h"
#include "app/config/CapabilitiesConfig.h"
#include "app/menu/ExtrasManager.h"
#include "app/menu/ExtrasManagerEvent.h"
#include "app/widgets/GeolocationButton.h"
#include "app/ports/IMapManager.h"
#include "app/ports/IProxSearchManager.h"
#include "app/menu/MenuItem.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/OrvikMobileGP.h"
#include "app/config/SearchPanelConfig.h"
#include "app/shell/ViewNavigator.h"
#include "layers/images/VYServerImageLayer.h"
#include "map/view/IGeolocationManager.h"
#include "map/search/IMapProxSearchManager.h"
#include "map/search/IMultiSuggestManager.h"
#include "map/search/IProxSearchModel.h"
#include "map/build/MapManagerBase.h"
#include "map/bubbles/InfoBubbleManager.h"
#include "map/view/MapViewIcons.h"
#include "map/markers/MarkerManagerFactory.h"
#include "map/markers/MultiMarkerManager.h"
#include "map/view/OverlayCanvas.h"
#include "map/build/RequestHandlerBase.h"
#include "mapcore/tools/AllInOneTool.h"
#include "mapcore/commands/CommandManager.h"
#include "mapcore/view/FxMapContainer.h"
#include "mapcore/tools/LongPressInfoTool.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/tools/PanAndPinchMappingTool.h"
#include "mapcore/tools/ToolManager.h"
#include "protocol/ui/BasicAnchorPopUp.h"
#include "protocol/ui/BasicLabel.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/events/EventBroker.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/ui/PopUpCloseEvent.h"
#include "protocol/net/RequestManager.h"
#include "protocol/ui/SimpleConfirmPopUp.h"
#include "protocol/events/SyncManagerEvent.h"
#include "protocol/model/User.h"
#include "protocol/ui/VyAlert.h"

#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QInputDevice>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointingDevice>
#include <QPushButton>
#include <QResizeEvent>
#include <QSysInfo>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Creates a widget and names it in one step; the type must have a constructor taking just the
// parent.
template <class W>
W* named(const QString& name, QWidget* parent)
{
    auto* widget = new W(parent);
    widget->setObjectName(name);
    return widget;
}

OverlayCanvas* overlayGroup(const QString& name, qreal z)
{
    auto* group = new OverlayCanvas();
    group->setObjectName(name);
    // Taps go to the map; the registry hit-tests markers and bubbles itself.
    group->setAcceptedMouseButtons(Qt::NoButton);
    // The higher value is drawn on top: info bubbles at 20 lie over markers at 10.
    group->setZValue(z);
    return group;
}

// Tests the stored type itself, since a variant holding a number would also convert to a string.
bool isText(const QVariant& data)
{
    return data.typeId() == QMetaType::QString;
}

} // namespace

// The shared flag lets several views agree that the first extent was already asked for. A caller
// that gives none gets a flag private to this view, starting at false.
MapView::MapView(OrvikMobileGP& application, std::shared_ptr<bool> firstExtentAsked, QWidget* parent)
    : View(parent)
    , m_application(application)
    , m_host(new FxMapContainer(this))
    , m_mapContainer(new MapContainer())
    , m_firstExtentAsked(firstExtentAsked ? std::move(firstExtentAsked) : std::make_shared<bool>(false))
    , m_redisplayTimer(new QTimer(this))
    , m_markersCanvas(overlayGroup(QStringLiteral("markersCanvas"), 10))
    , m_infoBubbleCanvas(overlayGroup(QStringLiteral("infoBubbleCanvas"), 20))
{
    setObjectName(QStringLiteral("mapView"));
    m_host->setObjectName(QStringLiteral("fxMapContainer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_host);
    m_host->setMapContainer(m_mapContainer);
    // Over the map widget in the same scene: they follow its pans by being moved.
    m_host->scene()->addItem(m_markersCanvas);
    m_host->scene()->addItem(m_infoBubbleCanvas);

    // The parts must exist before buildControls: it calls them, and so do the widget accessors it
    // uses.
    m_searchBar = std::make_unique<MapSearchBar>(*this);
    m_controls = std::make_unique<MapControls>(*this);
    m_editBar = std::make_unique<MapEditBar>(*this);
    // Single shot, because tryDisplayMap itself starts the next wait when it is still too early.
    m_redisplayTimer->setSingleShot(true);
    connect(m_redisplayTimer, &QTimer::timeout, this, &MapView::tryDisplayMap);

    buildControls();
    // Needs the finished controls, since it puts them into the action bar.
    setCurrentState(NORMAL_STATE);
    // Once laid out and shown, like the platform's creation notice.
    QTimer::singleShot(0, this, &MapView::creationComplete);
}

MapView::~MapView()
{
    // The scene owns the widget once the view was shown.
    if (m_mapContainer && !m_mapContainer->scene())
        delete m_mapContainer.data();
}

MapContainer* MapView::mapContainer() const
{
    // Can be null once the widget has been destroyed by its scene, so callers that may outlive it
    // have to check.
    return m_mapContainer;
}

// The parts hold these widgets.

const QList<MultiSuggestResult>& MapView::suggestions() const
{
    return m_searchBar->suggestions();
}

bool MapView::isFollowing() const
{
    return m_controls->isFollowing();
}

QListWidget* MapView::suggestList() const
{
    return m_searchBar->suggestList();
}

QWidget* MapView::emptySuggestionsGroup() const
{
    return m_searchBar->emptySuggestionsGroup();
}

QWidget* MapView::singleTouchNavigation() const
{
    return m_controls->singleTouchNavigation();
}

QPushButton* MapView::zoomOutButton() const
{
    return m_controls->zoomOutButton();
}

QPushButton* MapView::zoomInButton() const
{
    return m_controls->zoomInButton();
}

QWidget* MapView::searchZoomButtons() const
{
    return m_controls->searchZoomButtons();
}

QPushButton* MapView::zoomPositionButton() const
{
    return m_controls->zoomPositionButton();
}

QPushButton* MapView::zoomSearchResultButton() const
{
    return m_controls->zoomSearchResultButton();
}

QPushButton* MapView::zoomSearchResultAndPositionButton() const
{
    return m_controls->zoomSearchResultAndPositionButton();
}

QLabel* MapView::deleteModifGeomImage() const
{
    return m_editBar->deleteModifGeomImage();
}

QPushButton* MapView::searchButton() const
{
    return m_searchBar->searchButton();
}

QPushButton* MapView::modifGeomButton() const
{
    return m_editBar->modifGeomButton();
}

GeolocationButton* MapView::geolocButton() const
{
    return m_controls->geolocButton();
}

BackButton* MapView::searchBackButton() const
{
    return m_searchBar->searchBackButton();
}

QLineEdit* MapView::searchField() const
{
    return m_searchBar->searchField();
}

QPushButton* MapView::okButton() const
{
    return m_searchBar->okButton();
}

QPushButton* MapView::cancelModifGeomButton() const
{
    return m_editBar->cancelModifGeomButton();
}

QWidget* MapView::modifGeomTitleGroup() const
{
    return m_editBar->modifGeomTitleGroup();
}

GeolocationButton* MapView::geolocButtonMG() const
{
    return m_editBar->geolocButtonMG();
}

QPushButton* MapView::validModifGeomButton() const
{
    return m_editBar->validModifGeomButton();
}

// The order matters here: action-bar widgets first, then the pass that hides them, then the
// widgets over the map, and the connections last, when every button exists.
void MapView::buildControls()
{
    // Action bar of the normal state, then of the search, edit and measure states.
    m_searchBar->buildBar();
    m_extrasButton = MapViewIcons::iconButton(QStringLiteral("layers_1"), QStringLiteral("extrasButton"), this);
    m_poiButton = MapViewIcons::iconButton(QStringLiteral("pin_map"), QStringLiteral("poiButton"), this);
    m_controls->buildBar();
    m_parametersButton = MapViewIcons::iconButton(QStringLiteral("cog"), QStringLiteral("parametersButton"), this);
    m_editBar->buildBar();
    m_measureBackButton = named<BackButton>(QStringLiteral("measureBackButton"), this);
    m_measureResultLabel = named<BasicLabel>(QStringLiteral("measureResultLabel"), this);
    m_measureTypeButton
        = MapViewIcons::iconButton(QStringLiteral("arrow_two_head"), QStringLiteral("measureTypeButton"), this);
    m_geolocButtonMeasure = named<GeolocationButton>(QStringLiteral("geolocButtonMeasure"), this);
    // Each waits, hidden, until its state puts it in the action bar.
    for (QWidget* content : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (content != m_host)
            content->hide();
    }
    // Hidden until the searches, extras and capabilities say otherwise.
    for (QWidget* hidden : {static_cast<QWidget*>(searchButton()), static_cast<QWidget*>(modifGeomButton()),
                            static_cast<QWidget*>(m_poiButton), static_cast<QWidget*>(geolocButton()),
                            static_cast<QWidget*>(geolocButtonMG()), static_cast<QWidget*>(m_geolocButtonMeasure)})
        setContentVisible(hidden, false);

    // Over the map.
    m_searchBar->buildOverlays();
    m_controls->buildOverlays();
    QPushButton* measure =
        MapViewIcons::mapButton(QStringLiteral("arrow_two_head"), QStringLiteral("startMeasuring"), this);
    m_startMeasuringButton = MapViewIcons::buttonColumn(QStringLiteral("startMeasuringButton"), {measure}, this);
    m_editBar->buildOverlays();
    // These stay hidden until creationComplete or a part shows them; the first three depend on the
    // device or on the capability settings read there.
    for (QWidget* hidden : {singleTouchNavigation(), searchZoomButtons(), m_startMeasuringButton,
                            static_cast<QWidget*>(deleteModifGeomImage())})
        hidden->hide();
    m_anchor = new BasicAnchorPopUp(this);
    m_anchor->setObjectName(QStringLiteral("anchor"));
    m_anchor->hide();

    m_searchBar->connectControls();
    m_controls->connectControls();
    m_editBar->connectControls();
    connect(m_extrasButton, &QPushButton::clicked, this, &MapView::onLayerClick);
    connect(m_poiButton, &QPushButton::clicked, this, &MapView::onPOIClick);
    connect(m_parametersButton, &QPushButton::clicked, this, &MapView::onParametersClick);
    // One handler serves the three geolocation buttons; the captured button tells it under which
    // one the list has to open.
    for (GeolocationButton* button : {geolocButton(), geolocButtonMG(), m_geolocButtonMeasure})
        connect(button, &QPushButton::clicked, this, [this, button] { onGeolocClick(button); });
    connect(m_measureBackButton, &QPushButton::clicked, this, &MapView::onMeasureStopClick);
    connect(m_measureTypeButton, &QPushButton::clicked, this, &MapView::onMeasureTypeClick);
    connect(measure, &QPushButton::clicked, this, &MapView::onMeasureStart);
}

bool MapView::hasMultiTouchScreen()
{
    // A set override decides alone, whether true or false, and the devices are not looked at.
    if (multiTouchOverride)
        return *multiTouchOverride;
    for (const QInputDevice* device : QInputDevice::devices()) {
        const auto* pointing = qobject_cast<const QPointingDevice*>(device);
        // A touch screen that reports a single point does not count, as it cannot deliver a pinch.
        if (pointing && device->type() == QInputDevice::DeviceType::TouchScreen && pointing->maximumPoints() > 1)
            return true;
    }
    return false;
}

QString MapView::operatingSystemName()
{
    return operatingSystemOverride.isNull() ? QSysInfo::prettyProductName() : operatingSystemOverride;
}

void MapView::setGeolocationManager(IGeolocationManager* manager)
{
    m_geolocationManager = manager;
}

IGeolocationManager* MapView::geolocationManager() const
{
    return m_geolocationManager.data();
}

void MapView::setProxSearchModel(IProxSearchModel* model)
{
    m_proxSearchModel = model;
    // Before initialisation the model is only stored; creationComplete starts the listening then.
    if (m_isInit)
        listenToProxSearches();
}

void MapView::listenToProxSearches()
{
    // The flag is raised on the first registration and not lowered here, so a model set afterwards
    // replaces the stored one but gets no listener.
    if (!m_proxSearchModel || m_proxSearchesHeard)
        return;
    m_proxSearchesHeard = true;
    // Only the first list decides the points-of-interest button.
    auto once = std::make_shared<ListenerId>();
    // The handler needs its own listener id to remove itself, but the id is known only after
    // registration. Both sides therefore share it through a pointer. The model is held weakly so
    // that the handler does not rely on its lifetime.
    QPointer<IProxSearchModel> model = m_proxSearchModel;
    *once = model->addEventListener(IProxSearchModel::ON_PROX_SEARCHES_CHANGE, this, [this, model, once](Event& event) {
        if (model)
            model->removeEventListener(IProxSearchModel::ON_PROX_SEARCHES_CHANGE, *once);
        onProxSearchesChange(event);
    });
}

IProxSearchModel* MapView::proxSearchModel() const
{
    return m_proxSearchModel.data();
}

IMultiSuggestManager* MapView::multiSuggestManager() const
{
    // Null both when the application has no manager and when the manager lacks this interface;
    // callers have to test the result.
    return dynamic_cast<IMultiSuggestManager*>(m_application.multiSuggestManager);
}

MapManagerBase* MapView::mapManagerBase() const
{
    // The cast is repeated on each call, so a manager replaced in the application is picked up at
    // once. Null means none is there, or one of another kind.
    return dynamic_cast<MapManagerBase*>(m_application.mapManager);
}

// ---- States ----

void MapView::setCurrentState(const QString& state)
{
    // Stored first, then corrected in the last branch: an unknown name ends as NORMAL_STATE, and
    // m_state never keeps a name that has no action bar.
    m_state = state;
    if (state == SEARCH_STATE) {
        setTitle(QString());
        setNavigationContent({searchBackButton(), searchField()});
        setActionContent({okButton()});
    } else if (state == MODIFGEOM_STATE) {
        setTitle(QString());
        setNavigationContent({cancelModifGeomButton(), modifGeomTitleGroup()});
        setActionContent({geolocButtonMG(), validModifGeomButton()});
    } else if (state == MEASURE_STATE) {
        setTitle(QString());
        setNavigationContent({m_measureBackButton, m_measureResultLabel});
        setActionContent({m_measureTypeButton, m_geolocButtonMeasure});
    } else {
        m_state = NORMAL_STATE;
        setTitle(QString());
        setNavigationContent({});
        // Entering the normal state lists all its buttons, including those currently not offered.
        // Whether each one shows is governed apart from this, through setContentVisible.
        setActionContent({searchButton(), m_extrasButton, modifGeomButton(), m_poiButton, geolocButton(),
                          m_parametersButton});
    }
    // Uses the corrected m_state. The list is raised when shown because it shares the view with
    // the map and the other overlays, which could otherwise cover it.
    suggestList()->setVisible(m_state == SEARCH_STATE);
    if (m_state == SEARCH_STATE)
        suggestList()->raise();
}

void MapView::showControl(QWidget* widget, bool visible)
{
    m_controls->showControl(widget, visible);
}

bool MapView::isControlShown(QWidget* widget) const
{
    return m_controls->isControlShown(widget);
}

// ---- Creation, activation, data ----

void MapView::creationComplete()
{
    // Runs once; a second call would subscribe and register the same listeners again.
    if (m_mapManagerTaken)
        return;
    EventBroker::subscribe(SyncManagerEvent::ON_NETWORK_CHANGE, this, &MapView::onNetworkChange);
    m_mapManagerTaken = true;
    // The managers receive the map widget before a tool is chosen, so the tool manager already has
    // its map container when setTool is called.
    giveContainers();
    if (ToolManager* tools = m_application.toolManager) {
        // Pinching needs more than one finger; elsewhere the mouse tool pans,
        // zooms on a double tap and queries on a hold.
        if (hasMultiTouchScreen()) {
            tools->setTool<PanAndPinchMappingTool>();
            m_defaultTool = QStringLiteral("PanAndPinchMappingTool");
        } else {
            tools->setTool<AllInOneTool>();
        }
    }
    // A model set from outside beforehand wins over the one of the application's search manager.
    if (!m_proxSearchModel) {
        if (auto* searches = dynamic_cast<IMapProxSearchManager*>(m_application.proxSearchManager))
            m_proxSearchModel = searches->model();
    }
    listenToProxSearches();
    if (IMultiSuggestManager* suggest = multiSuggestManager()) {
        suggest->addEventListener(IMultiSuggestManager::ON_TEXT_SEARCHES_CHANGE, this,
                                  [this](Event& event) { m_searchBar->onTextSearchesChange(event); });
        // Gives the manager this view as its search view; the suggestions then come in through
        // methods such as addToDataProvider and resetSuggestions.
        suggest->setSearchView(this);
    } else {
        DebugLogger::error(NO_SUGGEST_MANAGER_LOG, this, QStringLiteral("multiSuggestManager"));
    }
    if (m_application.applicationTheme) {
        if (const SearchPanelConfig* search = m_application.applicationTheme->searchPanelConfig())
            searchField()->setPlaceholderText(search->searchPrompt);
    }
    // Set before the two catch-up steps below: activated() returns early while this is false and
    // would only mark itself as pending again.
    m_isInit = true;
    // An extent request that dataChanged received too early is sent now, when the managers have
    // their map.
    if (m_initOnComplete) {
        m_initOnComplete = false;
        getFirstExtent();
    }
    // Without multi-touch the buttons show on a system whose name lacks "Windows". On Windows or
    // with multi-touch they show only if the capability flag is set. For example, a single-touch
    // Linux device shows them and a Windows one does not, unless the flag says so.
    const bool zoomButtons = (!hasMultiTouchScreen() && !operatingSystemName().contains(QLatin1String("Windows")))
        || CapabilitiesConfig::showZoomButtonsStatic;
    singleTouchNavigation()->setVisible(zoomButtons);
    searchZoomButtons()->setVisible(CapabilitiesConfig::showSearchZoomButtonsStatic);
    m_startMeasuringButton->setVisible(CapabilitiesConfig::showMeasureButtonStatic);
    m_editBar->listenToModifGeomManager();
    // Comes after the visibility changes above, so the overlays are placed for the set that is
    // really shown.
    m_controls->layoutOverlays();
    // If the user has already left the screen, the flag stays set and nothing runs; the next
    // activation calls activated() itself.
    if (m_activationPending && isActive()) {
        m_activationPending = false;
        activated();
    }
}

void MapView::giveContainers()
{
    if (MultiMarkerManager* registry = m_application.multiMarkerManager) {
        // Markers and bubbles go into separate canvases, which keeps bubbles above markers
        // whatever the order in which they are added.
        registry->setMarkersContainer(m_markersCanvas);
        registry->setInfoBubbleContainer(m_infoBubbleCanvas);
    }
    if (MarkerManagerFactory* factory = m_application.markerManagerFactory)
        factory->setMarkersContainer(m_markersCanvas);
    if (InfoBubbleManager* bubbles = m_application.infoBubbleManager)
        bubbles->setInfoBubbleContainer(m_infoBubbleCanvas);
    if (m_application.commandManager)
        m_application.commandManager->setMapContainer(m_mapContainer);
    if (ToolManager* tools = m_application.toolManager) {
        // The hold query works whenever the map is shown.
        if (m_application.longPressInfoTool)
            tools->setPersistentTools({m_application.longPressInfoTool});
        tools->setMapContainer(m_mapContainer);
    }
    // Last: the map manager announces the widget to those waiting for it.
    if (MapManagerBase* manager = mapManagerBase()) {
        // The command manager is given before the map widget, so it is in place when
        // setMapContainer announces the map.
        manager->setCommandManager(m_application.commandManager);
        manager->setMapContainer(m_mapContainer);
    }
}

void MapView::activated()
{
    // The platform completes a screen before it first activates it.
    if (!m_isInit) {
        m_activationPending = true;
        return;
    }
    if (ExtrasManager* extras = m_application.extrasManager) {
        // Extras may have loaded before this screen was active; then the list is used at once.
        // Otherwise one listener is added, and m_extrasHeard stops later activations from adding
        // more. It is not removed here, so later lists update the buttons too.
        if (!extras->getExtrasItems().isEmpty()) {
            onExtraItems(extras->getExtrasItems());
        } else if (!m_extrasHeard) {
            m_extrasHeard = true;
            extras->addEventListener(ExtrasManagerEvent::ON_EXTRAS_ITEMS, this, [this](Event& event) {
                if (auto* e = dynamic_cast<ExtrasManagerEvent*>(&event); e && e->items())
                    onExtraItems(*e->items());
            });
        }
    }
    // Decided on the first activation only: a geolocation manager set later does not bring the
    // buttons back through this path.
    if (!m_wasActivated) {
        m_wasActivated = true;
        const bool supported = m_geolocationManager && m_geolocationManager->isSupported();
        for (GeolocationButton* button : {geolocButton(), geolocButtonMG(), m_geolocButtonMeasure})
            setContentVisible(button, supported);
        // The parameters button disappears in one case only: the capability asks for it and the
        // application is offline at this moment.
        setContentVisible(m_parametersButton,
                          !CapabilitiesConfig::hideParameterWhenOfflineStatic || RequestManager::IS_ONLINE);
    }
    // The selection and the current row are separate in Qt, so both are cleared to leave no
    // suggestion marked on return.
    suggestList()->clearSelection();
    suggestList()->setCurrentRow(-1);
    m_searchBar->leaveSearchState();
}

void MapView::dataChanged()
{
    // New data closes an open search whatever it contains, even when it is not text and is
    // otherwise ignored.
    m_searchBar->leaveSearchState();
    const QVariant& value = data();
    if (!isText(value))
        return;
    const QString text = value.toString();
    if (text == INIT) {
        // The first extent is asked once per run; later logins show the map again.
        if (*m_firstExtentAsked)
            return;
        if (!m_isInit)
            m_initOnComplete = true;
        return;
    }
    if (text == MODIFGEOM) {
        setCurrentState(MODIFGEOM_STATE);
        return;
    }
    DebugLogger::warn(UNKNOWN_DATA_LOG, this, QStringLiteral("set data"));
}

void MapView::getFirstExtent()
{
    // The flag goes up before the event is sent, so a call arriving while it is being handled, or
    // from another view sharing the flag, does not ask twice.
    if (*m_firstExtentAsked)
        return;
    *m_firstExtentAsked = true;
    ActionEvent first(ActionEvent::EXECUTE_ACTION, MobileConstants::GET_FIRST_EXTENT);
    m_application.navigator()->dispatchEvent(first);
}

// ---- Back key ----

bool MapView::backKeyPressed()
{
    // The key is left to others when this screen is not the one in front.
    if (!navigator() || navigator()->activeView() != this)
        return false;
    // In the search state the key only closes the search; the question about quitting needs
    // another press.
    if (m_state == SEARCH_STATE) {
        setCurrentState(NORMAL_STATE);
        searchField()->clearFocus();
        return true;
    }
    confirmQuit();
    return true;
}

// Returns while the pop-up is still open; the answer arrives later through the close listener.
void MapView::confirmQuit()
{
    auto* popUp = new SimpleConfirmPopUp();
    popUp->setObjectName(QStringLiteral("quitConfirmation"));
    popUp->setAlertTitle(QUIT_TITLE);
    popUp->setTextContent(QUIT_TEXT);
    popUp->setDeleteWhenClosed(true);
    popUp->setKeepCentred(true);
    // The view can be destroyed while the question is on screen, so the listener holds it weakly.
    QPointer<MapView> self(this);
    popUp->addEventListener(PopUpCloseEvent::CLOSE, popUp, [self](Event& event) {
        auto* close = dynamic_cast<PopUpCloseEvent*>(&event);
        // Any way of closing other than OK counts as a no.
        if (!self || !close || close->data() != ConfirmPopUpBase::DEFAULT_DATA_OK)
            return;
        ActionEvent quit(ActionEvent::EXECUTE_ACTION, MobileConstants::RESET_APP);
        self->m_application.navigator()->dispatchEvent(quit);
    });
    if (!popUp->open()) {
        // A pop-up that did not open will not close either, so setDeleteWhenClosed cannot free it.
        delete popUp;
        return;
    }
    popUp->repositionMe();
}

// ---- Network ----

void MapView::onNetworkChange(SyncManagerEvent& event)
{
    // Back online, the map is displayed again, possibly after some retries. Offline, the server
    // image layer is hidden and an open search is closed, with the focus given back to the
    // navigator so that it does not stay in a field no longer shown.
    if (event.available()) {
        tryDisplayMap();
    } else {
        MapManagerBase* manager = mapManagerBase();
        if (auto* handler = manager ? dynamic_cast<RequestHandlerBase*>(manager->requestHandler()) : nullptr) {
            if (VYServerImageLayer* layer = handler->serverImageLayer())
                layer->hide();
        }
        if (m_state == SEARCH_STATE) {
            setCurrentState(NORMAL_STATE);
            if (navigator())
                navigator()->setFocus();
        }
    }
    // Last, because the button follows the network state: online it depends on the text searches,
    // offline on the stored points.
    refreshSearchButton();
}

void MapView::tryDisplayMap()
{
    // One chain at a time: a return of the network while a retry waits joins it.
    m_redisplayTimer->stop();
    IFormatterFactory* formatter = FormatterFactory::getInstance();
    const std::shared_ptr<User> user = formatter ? formatter->user() : nullptr;
    MapManagerBase* manager = mapManagerBase();
    auto* handler = manager ? dynamic_cast<RequestHandlerBase*>(manager->requestHandler()) : nullptr;
    // After a reconnection the user or the request handler may not be there yet. While the user,
    // its id or the handler is missing, the timer tries again after redisplayRetryDelay, with no
    // limit on the number of tries.
    if (!user || user->id().isEmpty() || !handler) {
        m_redisplayTimer->start(redisplayRetryDelay);
        return;
    }
    // The layer is optional: without it the extent is still reset. Showing it first means it is
    // visible again when the reset takes place.
    if (VYServerImageLayer* layer = handler->serverImageLayer())
        layer->show();
    manager->resetExtent();
}

bool MapView::isRedisplayPending() const
{
    return m_redisplayTimer->isActive();
}

// ---- Resize ----

void MapView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    // The overlays are placed by code and not by the layout, so each new size has to place them
    // again.
    m_controls->layoutOverlays();
}

// ---- Search field and suggestions ----

void MapView::enterSearchState()
{
    m_searchBar->enterSearchState();
}

void MapView::submitSearch()
{
    m_searchBar->submitSearch();
}

void MapView::resetSuggestions()
{
    m_searchBar->resetSuggestions();
}

void MapView::addToDataProvider(const QList<MultiSuggestResult>& items)
{
    m_searchBar->addToDataProvider(items);
}

QString MapView::getEnteredText() const
{
    return m_searchBar->getEnteredText();
}

void MapView::reset()
{
    m_searchBar->reset();
}

void MapView::pickSuggestion(int row)
{
    m_searchBar->pickSuggestion(row);
}

void MapView::refreshSearchButton()
{
    m_searchBar->refreshSearchButton();
}

// ---- Zoom and follow buttons ----

void MapView::zoomOut()
{
    m_controls->zoomOut();
}

void MapView::zoomIn()
{
    m_controls->zoomIn();
}

void MapView::onZoomPosition()
{
    m_controls->onZoomPosition();
}

std::optional<QPointF> MapView::searchResultPoint() const
{
    return m_controls->searchResultPoint();
}

void MapView::onZoomSearchResult()
{
    m_controls->onZoomSearchResult();
}

void MapView::onZoomSearchResultAndPosition()
{
    m_controls->onZoomSearchResultAndPosition();
}

void MapView::geolocationUpdateHandler()
{
    m_controls->geolocationUpdateHandler();
}

void MapView::onMapContainerInteraction()
{
    m_controls->onMapContainerInteraction();
}

// ---- Geometry edit ----

void MapView::onValidModifGeomClick()
{
    m_editBar->onValidModifGeomClick();
}

void MapView::onCancelModifGeomClick()
{
    m_editBar->onCancelModifGeomClick();
}

// Gives the action bar's background as 0xRRGGBB, or -1 without an action bar, a value that
// setActionBarChromeColor ignores. Reading a colour and setting it back later therefore works in
// both cases.
int MapView::actionBarChromeColor() const
{
    ViewNavigator* nav = navigator();
    if (!nav || !nav->actionBar())
        return -1;
    // The mask removes the alpha byte: an opaque 0xFF336699 becomes 0x336699, which is 3368601.
    // With alpha left in, the int would be negative and be taken for no colour.
    return int(nav->actionBar()->palette().color(QPalette::Window).rgb() & 0xFFFFFF);
}

void MapView::setActionBarChromeColor(int color)
{
    ViewNavigator* nav = navigator();
    if (!nav || !nav->actionBar() || color < 0)
        return;
    // The palette is copied, changed and set again, which leaves the bar's other colours alone.
    QPalette palette = nav->actionBar()->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(QRgb(color)));
    nav->actionBar()->setPalette(palette);
}

// ---- Menus, anchored lists and measurement ----

#include "app/shell/NavigationEvent.h"
#include "map/view/MapMeasure.h"
#include "map/view/MapScreenMenus.h"
#include "map/markers/MarkerBitmapElement.h"
#include "map/markers/MultiMarkerManager.h"

MapMeasure* MapView::measure()
{
    // Created at first use with the view as parent, so the view deletes it. The result label is
    // given once, as it lives as long as the view.
    if (!m_measure) {
        m_measure = new MapMeasure(this);
        m_measure->setResultLabel(m_measureResultLabel);
    }
    // The managers are read from the application each time.
    m_measure->setMapManager(mapManagerBase());
    return m_measure;
}

MapScreenMenus* MapView::screenMenus()
{
    // The menus share the view's single pop-up. Their GPS point goes to m_controls, which receives
    // it when the position is known and not when the entry is picked.
    if (!m_screenMenus) {
        m_screenMenus = new MapScreenMenus(m_anchor, this);
        m_screenMenus->setGpsPointSink([this](const QPointF& point) { m_controls->addGPSPointAt(point); });
    }
    // Refreshed on every access, so callers should go through this method and not keep the members
    // for direct use. Passing the same geolocation manager again leaves a waiting GPS point
    // undisturbed.
    m_screenMenus->setGeolocationManager(m_geolocationManager);
    m_screenMenus->setMapManager(mapManagerBase());
    m_screenMenus->setExtrasManager(m_application.extrasManager);
    m_screenMenus->setMeasure(measure());
    return m_screenMenus;
}

int MapView::actionBarHeight() const
{
    ViewNavigator* nav = navigator();
    return nav && nav->actionBar() ? nav->actionBar()->height() : 0;
}

void MapView::onExtraItems(const QList<std::shared_ptr<MenuItem>>& items)
{
    // No value means the extras do not settle the question, and the button stays as it was. The
    // edit button is updated in either case.
    if (const std::optional<bool> shown = MapScreenMenus::extrasButtonVisibility(items))
        showControl(m_extrasButton, *shown);
    displayModifGeomButton(items);
}

void MapView::displayModifGeomButton(const QList<std::shared_ptr<MenuItem>>& items)
{
    m_editBar->displayModifGeomButton(items);
}

void MapView::onProxSearchesChange(Event&)
{
    // A missing model counts as an empty list and hides the button.
    showControl(m_poiButton, m_proxSearchModel && !m_proxSearchModel->proxMenuItems().isEmpty());
    // Offline, the search button depends on this same list, so it has to be judged again.
    refreshSearchButton();
}

void MapView::onLayerClick()
{
    NavigationEvent go(NavigationEvent::GO_TO_VIEW, MobileConstants::EXTRAS_VIEW);
    m_application.navigator()->dispatchEvent(go);
}

void MapView::onPOIClick()
{
    NavigationEvent go(NavigationEvent::GO_TO_VIEW, MobileConstants::POI_VIEW);
    m_application.navigator()->dispatchEvent(go);
}

void MapView::onParametersClick()
{
    NavigationEvent go(NavigationEvent::GO_TO_VIEW, MobileConstants::PARAMETERS_VIEW);
    m_application.navigator()->dispatchEvent(go);
}

void MapView::onModifGeomClick()
{
    m_editBar->onModifGeomClick();
}

void MapView::onGeolocClick(QWidget* button)
{
    m_controls->onGeolocClick(button);
}

void MapView::addGPSPoint()
{
    m_controls->addGPSPoint();
}

void MapView::onMeasureStart()
{
    // The measurement starts before anything on the screen changes: with no map to draw on, the
    // view stays in its state and the pins remain visible.
    if (!measure()->start())
        return;
    setCurrentState(MEASURE_STATE);
    VyAlert::infoLight(MapMeasure::START_TOAST);
    // The pins would hide the shape being drawn.
    if (m_application.multiMarkerManager)
        m_application.multiMarkerManager->temporaryHideMarkerManagers();
}

void MapView::onMeasureStopClick()
{
    // Undoes onMeasureStart: the drawn shape leaves the map, the normal action bar returns and the
    // pins hidden at the start are shown again. Leaving the measure state without this last step
    // would keep the pins hidden.
    measure()->stop();
    setCurrentState(NORMAL_STATE);
    if (m_application.multiMarkerManager)
        m_application.multiMarkerManager->temporaryShowMarkerManagers();
}

void MapView::onMeasureTypeClick()
{
    // Going through screenMenus() also refreshes its link to the measure object, which receives
    // the picked type.
    screenMenus()->openMeasureTypeList(m_measureTypeButton, actionBarHeight());
}

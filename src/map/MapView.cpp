/*
 * Runs the map screen: the map widget with its marker and bubble canvases, the action bar, and the
 * buttons and suggestion list laid over the map. The constructor builds the widgets;
 * creationComplete() runs from the event loop, hands the containers to the application's managers
 * and starts listening, and an activation that comes earlier is kept until then. One state name
 * (normal, search, edit or measure) decides the bar's content and where a GPS point goes. Clicks
 * mostly become events or calls to managers, which are looked up in the application at each use
 * and may be null.
 */
#include "map/MapView.h"

#include "app/ActionEvent.h"
#include "app/ApplicationTheme.h"
#include "app/BackButton.h"
#include "app/CapabilitiesConfig.h"
#include "app/ExtrasManager.h"
#include "app/ExtrasManagerEvent.h"
#include "app/GeolocationButton.h"
#include "app/IMapManager.h"
#include "app/IProxSearchManager.h"
#include "app/MenuItem.h"
#include "app/MobileConstants.h"
#include "app/OrvikMobileGP.h"
#include "app/SearchPanelConfig.h"
#include "app/ViewNavigator.h"
#include "layers/VYServerImageLayer.h"
#include "map/IGeolocationManager.h"
#include "map/IMapProxSearchManager.h"
#include "map/IMultiSuggestManager.h"
#include "map/IProxSearchModel.h"
#include "map/MapManagerBase.h"
#include "map/InfoBubbleManager.h"
#include "map/MapViewIcons.h"
#include "map/ModifGeomEvent.h"
#include "map/ModifGeomManagerEvent.h"
#include "map/UserValidationEvent.h"
#include "app/IModifGeomManager.h"
#include "map/MarkerManagerBase.h"
#include "map/MarkerManagerFactory.h"
#include "map/MultiMarkerManager.h"
#include "map/OverlayCanvas.h"
#include "map/RequestHandlerBase.h"
#include "map/MultiSuggestResultIR.h"
#include "map/SuggestEvent.h"
#include "mapcore/AllInOneTool.h"
#include "mapcore/CommandManager.h"
#include "mapcore/FxMapContainer.h"
#include "mapcore/LongPressInfoTool.h"
#include "mapcore/MapContainer.h"
#include "mapcore/MapExtent.h"
#include "mapcore/MapInputEvent.h"
#include "mapcore/PanAndPinchMappingTool.h"
#include "mapcore/ToolManager.h"
#include "protocol/BasicAnchorPopUp.h"
#include "protocol/BasicLabel.h"
#include "protocol/DebugLogger.h"
#include "protocol/EventBroker.h"
#include "protocol/FormatterFactory.h"
#include "protocol/PopUpCloseEvent.h"
#include "protocol/RequestManager.h"
#include "protocol/SimpleConfirmPopUp.h"
#include "protocol/SyncManagerEvent.h"
#include "protocol/User.h"
#include "protocol/VyAlert.h"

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

constexpr int SCALE_BAR_ROOM = 48;
constexpr int OK_BUTTON_WIDTH = 64;
// What a phone-wide bar leaves beside the back and OK buttons.
constexpr int SEARCH_FIELD_MIN_WIDTH = 150;

template <class W>
W* named(const QString& name, QWidget* parent)
{
    auto* widget = new W(parent);
    widget->setObjectName(name);
    return widget;
}

// A round button over the map, dark on a light disc so it reads on any map.
QPushButton* mapButton(const QString& icon, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    // With an icon side of 32 the button is 52 wide and high, and the radius is 52 / 2 = 26, half
    // its side, which makes the square a disc.
    const int side = MapViewIcons::currentSize();
    button->setIcon(QIcon(MapViewIcons::pixmap(icon, side, QColor(0x292F2F))));
    button->setIconSize(QSize(side, side));
    button->setFixedSize(side + 20, side + 20);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QPushButton { background: rgba(255,255,255,220); border: 1px solid #888;"
                                         " border-radius: %1px; }")
                              .arg((side + 20) / 2));
    return button;
}

// The buttons become children of the group, so showing, moving or raising the group acts on them
// together. No outer layout holds the group, so adjustSize() has to give it its size.
QWidget* buttonColumn(const QString& name, const QList<QPushButton*>& buttons, QWidget* parent)
{
    auto* group = new QWidget(parent);
    group->setObjectName(name);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (QPushButton* button : buttons) {
        button->setParent(group);
        layout->addWidget(button);
    }
    group->adjustSize();
    return group;
}

OverlayCanvas* overlayGroup(const QString& name, qreal z)
{
    auto* group = new OverlayCanvas();
    group->setObjectName(name);
    // Taps go to the map; the registry hit-tests markers and bubbles itself.
    group->setAcceptedMouseButtons(Qt::NoButton);
    // The higher value is drawn on top: the constructor passes 10 for the markers and 20 for the
    // bubbles, so a bubble covers the markers under it.
    group->setZValue(z);
    return group;
}

// Looks at the stored type itself: a number could be converted to a string, but it is not taken
// for a command by dataChanged().
bool isText(const QVariant& data)
{
    return data.typeId() == QMetaType::QString;
}

} // namespace

// A null firstExtentAsked is replaced by a flag of the view's own that starts false, so the
// pointer can be read later without a check. A shared one lets the flag outlive this view.
MapView::MapView(OrvikMobileGP& application, std::shared_ptr<bool> firstExtentAsked, QWidget* parent)
    : View(parent)
    , m_application(application)
    , m_host(new FxMapContainer(this))
    , m_mapContainer(new MapContainer())
    , m_firstExtentAsked(firstExtentAsked ? std::move(firstExtentAsked) : std::make_shared<bool>(false))
    , m_timerTyping(new QTimer(this))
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

    m_timerTyping->setSingleShot(true);
    connect(m_timerTyping, &QTimer::timeout, this, &MapView::onTypingTimer);
    m_redisplayTimer->setSingleShot(true);
    connect(m_redisplayTimer, &QTimer::timeout, this, &MapView::tryDisplayMap);

    // The controls must exist before the first state is set, because setCurrentState() puts them
    // in the action bar and shows or hides the suggestion list.
    buildControls();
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
    return m_mapContainer;
}

void MapView::buildControls()
{
    // Action bar of the normal state.
    m_searchButton = MapViewIcons::iconButton(QStringLiteral("zoom"), QStringLiteral("searchButton"), this);
    m_extrasButton = MapViewIcons::iconButton(QStringLiteral("layers_1"), QStringLiteral("extrasButton"), this);
    m_modifGeomButton = MapViewIcons::iconButton(QStringLiteral("pencil"), QStringLiteral("modifGeomButton"), this);
    m_poiButton = MapViewIcons::iconButton(QStringLiteral("pin_map"), QStringLiteral("poiButton"), this);
    m_geolocButton = named<GeolocationButton>(QStringLiteral("geolocButton"), this);
    m_parametersButton = MapViewIcons::iconButton(QStringLiteral("cog"), QStringLiteral("parametersButton"), this);
    // Search state.
    m_searchBackButton = named<BackButton>(QStringLiteral("searchBackButton"), this);
    m_searchField = named<QLineEdit>(QStringLiteral("searchField"), this);
    m_searchField->setPlaceholderText(SEARCH_PROMPT);
    m_searchField->setMinimumWidth(SEARCH_FIELD_MIN_WIDTH);
    m_searchField->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setFocusPolicy(Qt::NoFocus);
    m_okButton->setMaximumWidth(OK_BUTTON_WIDTH);
    // Edit state.
    m_cancelModifGeomButton
        = MapViewIcons::iconButton(QStringLiteral("cancel"), QStringLiteral("cancelModifGeomButton"), this);
    auto* title = new QLabel(QStringLiteral("Edition"), this);
    title->setObjectName(QStringLiteral("modifGeomTitleGroup"));
    title->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    m_modifGeomTitleGroup = title;
    m_geolocButtonMG = named<GeolocationButton>(QStringLiteral("geolocButtonMG"), this);
    m_validModifGeomButton
        = MapViewIcons::iconButton(QStringLiteral("checkmark"), QStringLiteral("validModifGeomButton"), this);
    // Measure state.
    m_measureBackButton = named<BackButton>(QStringLiteral("measureBackButton"), this);
    m_measureResultLabel = named<BasicLabel>(QStringLiteral("measureResultLabel"), this);
    m_measureTypeButton
        = MapViewIcons::iconButton(QStringLiteral("arrow_two_head"), QStringLiteral("measureTypeButton"), this);
    m_geolocButtonMeasure = named<GeolocationButton>(QStringLiteral("geolocButtonMeasure"), this);
    // Each waits, hidden, until its state puts it in the action bar.
    for (QWidget* content : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // The map host is a direct child as well and has to stay visible.
        if (content != m_host)
            content->hide();
    }
    // Hidden until the searches, extras and capabilities say otherwise.
    for (QWidget* hidden : {static_cast<QWidget*>(m_searchButton), static_cast<QWidget*>(m_modifGeomButton),
                            static_cast<QWidget*>(m_poiButton), static_cast<QWidget*>(m_geolocButton),
                            static_cast<QWidget*>(m_geolocButtonMG), static_cast<QWidget*>(m_geolocButtonMeasure)})
        setContentVisible(hidden, false);

    // Over the map.
    m_suggestList = new QListWidget(this);
    m_suggestList->setObjectName(QStringLiteral("suggestList"));
    m_suggestList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_suggestList->setItemDelegate(new MultiSuggestResultIR(m_suggestList));
    m_suggestList->hide();
    m_emptySuggestionsGroup = new QWidget(this);
    m_emptySuggestionsGroup->setObjectName(QStringLiteral("emptySuggestionsGroup"));
    // The group covers the whole view, so without this attribute it would take the touches meant
    // for the widgets below it.
    m_emptySuggestionsGroup->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_emptySuggestionsGroup->hide();
    m_zoomOutButton = mapButton(QStringLiteral("zoom_minus"), QStringLiteral("zoomOutButton"), this);
    m_zoomInButton = mapButton(QStringLiteral("zoom_plus"), QStringLiteral("zoomInButton"), this);
    m_singleTouchNavigation =
        buttonColumn(QStringLiteral("singleTouchNavigation"), {m_zoomInButton, m_zoomOutButton}, this);
    m_zoomPositionButton = mapButton(QStringLiteral("zoom_position"), QStringLiteral("zoomPositionButton"), this);
    m_zoomSearchResultButton =
        mapButton(QStringLiteral("zoom_search_result"), QStringLiteral("zoomSearchResultButton"), this);
    m_zoomBothButton = mapButton(QStringLiteral("zoom_search_result_position"),
                                 QStringLiteral("zoomSearchResultAndPositionButton"), this);
    m_searchZoomButtons = buttonColumn(QStringLiteral("searchZoomButtons"),
                                       {m_zoomPositionButton, m_zoomSearchResultButton, m_zoomBothButton}, this);
    QPushButton* measure = mapButton(QStringLiteral("arrow_two_head"), QStringLiteral("startMeasuring"), this);
    m_startMeasuringButton = buttonColumn(QStringLiteral("startMeasuringButton"), {measure}, this);
    m_deleteModifGeomImage = new QLabel(this);
    m_deleteModifGeomImage->setObjectName(QStringLiteral("deleteModifGeomImage"));
    m_deleteModifGeomImage->setPixmap(MapViewIcons::pixmap(QStringLiteral("trash"), 48, QColor(0xCC0000)));
    // The picture only marks a place; a drag that passes over it must still reach the map.
    m_deleteModifGeomImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_deleteModifGeomImage->adjustSize();
    for (QWidget* hidden : {m_singleTouchNavigation, m_searchZoomButtons, m_startMeasuringButton,
                            static_cast<QWidget*>(m_deleteModifGeomImage)})
        hidden->hide();
    m_anchor = new BasicAnchorPopUp(this);
    m_anchor->setObjectName(QStringLiteral("anchor"));
    m_anchor->hide();

    connect(m_searchButton, &QPushButton::clicked, this, &MapView::enterSearchState);
    connect(m_extrasButton, &QPushButton::clicked, this, &MapView::onLayerClick);
    connect(m_modifGeomButton, &QPushButton::clicked, this, &MapView::onModifGeomClick);
    connect(m_poiButton, &QPushButton::clicked, this, &MapView::onPOIClick);
    connect(m_parametersButton, &QPushButton::clicked, this, &MapView::onParametersClick);
    // Each state has a geolocation button of its own, so the lambda passes on the one clicked and
    // the list opens under it.
    for (GeolocationButton* button : {m_geolocButton, m_geolocButtonMG, m_geolocButtonMeasure})
        connect(button, &QPushButton::clicked, this, [this, button] { onGeolocClick(button); });
    connect(m_searchBackButton, &QPushButton::clicked, this, [this] {
        setCurrentState(NORMAL_STATE);
        if (navigator())
            navigator()->setFocus();
    });
    connect(m_okButton, &QPushButton::clicked, this, &MapView::submitSearch);
    connect(m_searchField, &QLineEdit::returnPressed, this, &MapView::submitSearch);
    connect(m_searchField, &QLineEdit::textChanged, this, [this] {
        // Each change of the text restarts the delay, so suggestions are asked for once the text
        // has rested for typingDelay, not at every letter.
        m_timerTyping->stop();
        m_timerTyping->start(typingDelay);
    });
    connect(m_suggestList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { pickSuggestion(m_suggestList->row(item)); });
    connect(m_validModifGeomButton, &QPushButton::clicked, this, &MapView::onValidModifGeomClick);
    connect(m_cancelModifGeomButton, &QPushButton::clicked, this, &MapView::onCancelModifGeomClick);
    connect(m_measureBackButton, &QPushButton::clicked, this, &MapView::onMeasureStopClick);
    connect(m_measureTypeButton, &QPushButton::clicked, this, &MapView::onMeasureTypeClick);
    connect(measure, &QPushButton::clicked, this, &MapView::onMeasureStart);
    connect(m_zoomOutButton, &QPushButton::clicked, this, &MapView::zoomOut);
    connect(m_zoomInButton, &QPushButton::clicked, this, &MapView::zoomIn);
    connect(m_zoomPositionButton, &QPushButton::clicked, this, &MapView::onZoomPosition);
    connect(m_zoomSearchResultButton, &QPushButton::clicked, this, &MapView::onZoomSearchResult);
    connect(m_zoomBothButton, &QPushButton::clicked, this, &MapView::onZoomSearchResultAndPosition);
}

// Tells whether two fingers can be used on the screen; the answer picks the map tool and takes
// part in the choice of the zoom buttons. A set override wins over the devices found.
bool MapView::hasMultiTouchScreen()
{
    if (multiTouchOverride)
        return *multiTouchOverride;
    for (const QInputDevice* device : QInputDevice::devices()) {
        const auto* pointing = qobject_cast<const QPointingDevice*>(device);
        // A touch screen that reports one point does not count, and neither does a touch pad,
        // however many points it has.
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

// Before creation the model is just kept: creationComplete() then listens to it and does not
// replace it with the application's own.
void MapView::setProxSearchModel(IProxSearchModel* model)
{
    m_proxSearchModel = model;
    if (m_isInit)
        listenToProxSearches();
}

void MapView::listenToProxSearches()
{
    if (!m_proxSearchModel || m_proxSearchesHeard)
        return;
    // Set when the listener is added and not when the list arrives, so a second call adds no
    // second listener.
    m_proxSearchesHeard = true;
    // Only the first list decides the points-of-interest button.
    auto once = std::make_shared<ListenerId>();
    // The listener needs its own id to remove itself, but the id exists only after
    // addEventListener() returns. The shared slot is filled then and read when the event comes;
    // the guarded pointer covers a model deleted in between.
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

// Null when the application holds no manager or one of another type, since the cast fails in both
// cases. mapManagerBase() works the same way, so the result of either must be checked before use.
IMultiSuggestManager* MapView::multiSuggestManager() const
{
    return dynamic_cast<IMultiSuggestManager*>(m_application.multiSuggestManager);
}

MapManagerBase* MapView::mapManagerBase() const
{
    return dynamic_cast<MapManagerBase*>(m_application.mapManager);
}

// ---- States ----

void MapView::setCurrentState(const QString& state)
{
    // Changes only what the screen shows: starting or ending an edit or a measurement is up to the
    // callers. The state is stored first, then the title, navigation and action contents are
    // replaced as a whole.
    m_state = state;
    if (state == SEARCH_STATE) {
        setTitle(QString());
        setNavigationContent({m_searchBackButton, m_searchField});
        setActionContent({m_okButton});
    } else if (state == MODIFGEOM_STATE) {
        setTitle(QString());
        setNavigationContent({m_cancelModifGeomButton, m_modifGeomTitleGroup});
        setActionContent({m_geolocButtonMG, m_validModifGeomButton});
    } else if (state == MEASURE_STATE) {
        setTitle(QString());
        setNavigationContent({m_measureBackButton, m_measureResultLabel});
        setActionContent({m_measureTypeButton, m_geolocButtonMeasure});
    } else {
        // An unknown name ends here too, and m_state is corrected, so the comparisons elsewhere
        // meet one of the four known states.
        m_state = NORMAL_STATE;
        setTitle(QString());
        setNavigationContent({});
        setActionContent({m_searchButton, m_extrasButton, m_modifGeomButton, m_poiButton, m_geolocButton,
                          m_parametersButton});
    }
    // The list fills the whole view, so it may be visible only while searching. It is raised
    // because the zoom and measure buttons keep their visibility in that state and would otherwise
    // lie over it.
    m_suggestList->setVisible(m_state == SEARCH_STATE);
    if (m_state == SEARCH_STATE)
        m_suggestList->raise();
}

// Decides which of the two ways of hiding showControl() uses. A new widget laid over the map must
// be added here, or it would be treated as action-bar content.
bool MapView::isOverlay(QWidget* widget) const
{
    return widget == m_singleTouchNavigation || widget == m_searchZoomButtons || widget == m_startMeasuringButton
        || widget == m_deleteModifGeomImage || widget == m_suggestList || widget == m_emptySuggestionsGroup;
}

void MapView::showControl(QWidget* widget, bool visible)
{
    // Action-bar content takes no place while hidden; overlays are placed by hand.
    if (isOverlay(widget))
        widget->setVisible(visible);
    else
        setContentVisible(widget, visible);
}

bool MapView::isControlShown(QWidget* widget) const
{
    // isHidden() reads the overlay's own setting; isVisible() would also be false whenever the
    // screen itself is not displayed.
    return isOverlay(widget) ? !widget->isHidden() : isContentVisible(widget);
}

// Touches no other state, so an edit or a measurement that is under way survives a new activation
// or new data.
void MapView::leaveSearchState()
{
    if (m_state == SEARCH_STATE)
        setCurrentState(NORMAL_STATE);
}

// ---- Creation, activation, data ----

void MapView::creationComplete()
{
    // The set-up below adds listeners and hands out containers, so it must run once; a second call
    // ends here.
    if (m_mapManagerTaken)
        return;
    EventBroker::subscribe(SyncManagerEvent::ON_NETWORK_CHANGE, this, &MapView::onNetworkChange);
    m_mapManagerTaken = true;
    // Done before a tool is chosen, so the tool manager already has its map widget when setTool()
    // is called below.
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
    // A model given through setProxSearchModel() wins; the application's own is taken only when
    // there is none.
    if (!m_proxSearchModel) {
        if (auto* searches = dynamic_cast<IMapProxSearchManager*>(m_application.proxSearchManager))
            m_proxSearchModel = searches->model();
    }
    listenToProxSearches();
    if (IMultiSuggestManager* suggest = multiSuggestManager()) {
        suggest->addEventListener(IMultiSuggestManager::ON_TEXT_SEARCHES_CHANGE, this, &MapView::onTextSearchesChange);
        suggest->setSearchView(this);
    } else {
        // Without this manager the search button stays hidden, because refreshSearchButton() then
        // returns before it changes anything.
        DebugLogger::error(NO_SUGGEST_MANAGER_LOG, this, QStringLiteral("multiSuggestManager"));
    }
    if (m_application.applicationTheme) {
        if (const SearchPanelConfig* search = m_application.applicationTheme->searchPanelConfig())
            m_searchField->setPlaceholderText(search->searchPrompt);
    }
    // Set after the containers, the tool and the listeners are in place. From here on activated()
    // does its work at once instead of putting it off.
    m_isInit = true;
    if (m_initOnComplete) {
        m_initOnComplete = false;
        getFirstExtent();
    }
    // A device without multi-touch gets the buttons unless its system name contains "Windows". A
    // Windows computer or a multi-touch tablet gets them only when showZoomButtonsStatic is set,
    // since the && binds before the ||.
    const bool zoomButtons = (!hasMultiTouchScreen() && !operatingSystemName().contains(QLatin1String("Windows")))
        || CapabilitiesConfig::showZoomButtonsStatic;
    m_singleTouchNavigation->setVisible(zoomButtons);
    m_searchZoomButtons->setVisible(CapabilitiesConfig::showSearchZoomButtonsStatic);
    m_startMeasuringButton->setVisible(CapabilitiesConfig::showMeasureButtonStatic);
    listenToModifGeomManager();
    layoutOverlays();
    // Makes up for an activation that came before creation, but only if the screen is still the
    // active one.
    if (m_activationPending && isActive()) {
        m_activationPending = false;
        activated();
    }
}

// Gives the same widget and the two canvases to each manager that draws on them or reads them.
// Each manager is optional and skipped when null; the map manager has to stay at the end.
void MapView::giveContainers()
{
    if (MultiMarkerManager* registry = m_application.multiMarkerManager) {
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
        // Comes before setMapContainer(), whose announcement then finds the map manager with its
        // command manager already set.
        manager->setCommandManager(m_application.commandManager);
        manager->setMapContainer(m_mapContainer);
    }
}

void MapView::listenToModifGeomManager()
{
    IModifGeomManager* edits = m_application.modifGeomManager;
    EventDispatcher* source = edits ? edits->eventSource() : nullptr;
    // With no edit manager, or one without an event source, the screen simply hears nothing about
    // edits.
    if (!source)
        return;
    source->addEventListener(ModifGeomManagerEvent::ON_START_DRAGGING, this, &MapView::onStartDragging);
    source->addEventListener(ModifGeomManagerEvent::ON_STOP_DRAGGING, this, &MapView::onStopDragging);
    source->addEventListener(ModifGeomManagerEvent::ON_DRAGGING_IN_DELETE_ZONE, this, &MapView::onDraggingInDeleteZone);
    source->addEventListener(ModifGeomManagerEvent::ON_DRAGGING_OUT_DELETE_ZONE, this,
                             &MapView::onDraggingOutDeleteZone);
    // Cancelling and validating share one handler, because the screen returns to its normal state
    // in both cases.
    source->addEventListener(ModifGeomEvent::ON_MODIF_GEOM_CANCELLATION, this, &MapView::onModifGeomEnded);
    source->addEventListener(ModifGeomEvent::ON_MODIF_GEOM_VALIDATION, this, &MapView::onModifGeomEnded);
}

void MapView::activated()
{
    // The platform completes a screen before it first activates it.
    if (!m_isInit) {
        m_activationPending = true;
        return;
    }
    if (ExtrasManager* extras = m_application.extrasManager) {
        // Items that are already loaded are applied again at each activation. If there are none
        // yet, a listener waits for them; m_extrasHeard keeps later activations from adding
        // another.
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
    // Evaluated at the first activation only. The parameters button is hidden just when
    // hideParameterWhenOfflineStatic is set and the device is offline at that moment; the three
    // geolocation buttons need a manager that reports support.
    if (!m_wasActivated) {
        m_wasActivated = true;
        const bool supported = m_geolocationManager && m_geolocationManager->isSupported();
        for (GeolocationButton* button : {m_geolocButton, m_geolocButtonMG, m_geolocButtonMeasure})
            setContentVisible(button, supported);
        setContentVisible(m_parametersButton,
                          !CapabilitiesConfig::hideParameterWhenOfflineStatic || RequestManager::IS_ONLINE);
    }
    m_suggestList->clearSelection();
    m_suggestList->setCurrentRow(-1);
    leaveSearchState();
}

void MapView::dataChanged()
{
    leaveSearchState();
    const QVariant& value = data();
    // An invalid QVariant, as onModifGeomEnded() sets, is no text and ends here without the
    // warning below.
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
    // The edit itself is started elsewhere; this text only asks the screen to show the edit
    // controls.
    if (text == MODIFGEOM) {
        setCurrentState(MODIFGEOM_STATE);
        return;
    }
    DebugLogger::warn(UNKNOWN_DATA_LOG, this, QStringLiteral("set data"));
}

void MapView::getFirstExtent()
{
    // The flag is checked here and set before the event goes out, so a handler that leads back to
    // this method while the event is dispatched does not ask twice.
    if (*m_firstExtentAsked)
        return;
    *m_firstExtentAsked = true;
    ActionEvent first(ActionEvent::EXECUTE_ACTION, MobileConstants::GET_FIRST_EXTENT);
    m_application.navigator()->dispatchEvent(first);
}

// ---- Back key ----

bool MapView::backKeyPressed()
{
    // The key belongs to the view on display; false tells the caller that this view did not use
    // it.
    if (!navigator() || navigator()->activeView() != this)
        return false;
    if (m_state == SEARCH_STATE) {
        setCurrentState(NORMAL_STATE);
        m_searchField->clearFocus();
        return true;
    }
    confirmQuit();
    return true;
}

void MapView::confirmQuit()
{
    auto* popUp = new SimpleConfirmPopUp();
    popUp->setObjectName(QStringLiteral("quitConfirmation"));
    popUp->setAlertTitle(QUIT_TITLE);
    popUp->setTextContent(QUIT_TEXT);
    // An opened pop-up deletes itself on closing. One that fails to open never closes, which is
    // why it is deleted by hand below.
    popUp->setDeleteWhenClosed(true);
    popUp->setKeepCentred(true);
    // The listener is tied to the pop-up, which may outlive this view, so the view is reached
    // through a guarded pointer that is checked when the answer comes.
    QPointer<MapView> self(this);
    popUp->addEventListener(PopUpCloseEvent::CLOSE, popUp, [self](Event& event) {
        auto* close = dynamic_cast<PopUpCloseEvent*>(&event);
        // Only the OK answer goes on to the reset; closing the question with other data leaves the
        // application as it is.
        if (!self || !close || close->data() != ConfirmPopUpBase::DEFAULT_DATA_OK)
            return;
        ActionEvent quit(ActionEvent::EXECUTE_ACTION, MobileConstants::RESET_APP);
        self->m_application.navigator()->dispatchEvent(quit);
    });
    if (!popUp->open()) {
        delete popUp;
        return;
    }
    popUp->repositionMe();
}

// ---- Network ----

void MapView::onNetworkChange(SyncManagerEvent& event)
{
    // A return of the network goes through tryDisplayMap(), which may have to wait for the user; a
    // loss takes the server picture off at once and leaves the search state.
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
    // Needed in both cases, because the rule for the button differs: online it looks at the text
    // searches, offline at the stored points of interest.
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
    // A missing user, a user without an id or a missing request handler all mean "not yet". The
    // timer calls this method again after redisplayRetryDelay, and the tries go on until
    // everything is there.
    if (!user || user->id().isEmpty() || !handler) {
        m_redisplayTimer->start(redisplayRetryDelay);
        return;
    }
    if (VYServerImageLayer* layer = handler->serverImageLayer())
        layer->show();
    // The manager cannot be null here, since the handler checked above was obtained from it.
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
    layoutOverlays();
}

// Places by hand the widgets that no layout holds. It runs at the end of creation and again at
// each resize; the canvases get the view's size as well, to cover the whole map.
void MapView::layoutOverlays()
{
    const QSize size = this->size();
    m_markersCanvas->setSize(size.width(), size.height());
    m_infoBubbleCanvas->setSize(size.width(), size.height());
    m_suggestList->setGeometry(0, 0, size.width(), size.height());
    m_emptySuggestionsGroup->setGeometry(0, 0, size.width(), size.height());
    const int margin = 12;
    m_singleTouchNavigation->adjustSize();
    // Sits in the bottom right corner: in a view of 400 by 600, a column of 52 by 112 goes to x
    // 400 - 52 - 12 = 336 and y 600 - 112 - 12 = 476.
    m_singleTouchNavigation->move(size.width() - m_singleTouchNavigation->width() - margin,
                                  size.height() - m_singleTouchNavigation->height() - margin);
    m_searchZoomButtons->adjustSize();
    // Above the scale bar of the server picture.
    m_searchZoomButtons->move(margin, size.height() - m_searchZoomButtons->height() - SCALE_BAR_ROOM);
    m_startMeasuringButton->adjustSize();
    m_startMeasuringButton->move(size.width() - m_startMeasuringButton->width() - margin, margin);
    // Centred at the top: in a view 400 wide, a picture of 48 starts at (400 - 48) / 2 = 176.
    m_deleteModifGeomImage->move((size.width() - m_deleteModifGeomImage->width()) / 2, margin);
    for (QWidget* overlay : {m_singleTouchNavigation, m_searchZoomButtons, m_startMeasuringButton,
                             static_cast<QWidget*>(m_deleteModifGeomImage)})
        overlay->raise();
    // The loop has just put the buttons above everything else, so during a search the list has to
    // come back on top.
    if (m_state == SEARCH_STATE)
        m_suggestList->raise();
}

// ---- Search field and suggestions ----

void MapView::enterSearchState()
{
    setCurrentState(SEARCH_STATE);
    if (!ON_SEARCH_MESSAGE.isEmpty())
        VyAlert::infoLight(ON_SEARCH_MESSAGE);
    // Comes last, when setCurrentState() has already put the field in the action bar.
    m_searchField->setFocus();
}

void MapView::onTypingTimer()
{
    m_timerTyping->stop();
    // The view does not search by itself: it sends the text as it stands when the delay ends, and
    // the results come back through addToDataProvider().
    SuggestEvent event(SuggestEvent::ON_GET_SUGGESTIONS, m_searchField->text());
    dispatchEvent(event);
}

void MapView::submitSearch()
{
    // Carries no text, unlike the event of the typing timer; a listener can read it with
    // getEnteredText().
    SuggestEvent event(SuggestEvent::RETRIEVE_RESULTS);
    dispatchEvent(event);
}

// m_dp and the list are emptied together, because pickSuggestion() uses the row number as an index
// into m_dp. If one were cleared alone, a tap would pick the wrong entry.
void MapView::resetSuggestions()
{
    m_dp = {};
    m_suggestList->clear();
}

void MapView::addToDataProvider(const QList<MultiSuggestResult>& items)
{
    if (!m_suggestList) {
        DebugLogger::error(NO_SUGGEST_LIST_LOG, this, QStringLiteral("addToDataProvider"));
        return;
    }
    // The limit applies to each call and not to the whole list: online, two calls may together add
    // twice MAX_RESULT_PER_SEARCH entries. Offline the block is taken in full.
    const QList<MultiSuggestResult> block = (items.size() <= MAX_RESULT_PER_SEARCH || !RequestManager::IS_ONLINE)
        ? items
        : items.mid(0, MAX_RESULT_PER_SEARCH);
    QList<MultiSuggestResult> next = m_dp;
    next.append(block);
    m_dp = next;
    // An item built with the list as its parent appends itself and belongs to the list, so the
    // rows keep the order of m_dp.
    for (const MultiSuggestResult& entry : block)
        MultiSuggestResultIR::fill(*new QListWidgetItem(m_suggestList), entry);
}

QString MapView::getEnteredText() const
{
    return m_searchField->text();
}

void MapView::reset()
{
    // Clearing a field that held text also fires textChanged, so the typing timer starts and a
    // request with the empty text follows unless something is typed first.
    if (m_searchField)
        m_searchField->clear();
    resetSuggestions();
}

void MapView::pickSuggestion(int row)
{
    // A row outside the results, negative ones included, and an entry that is not enabled are
    // ignored.
    if (row < 0 || row >= m_dp.size() || !m_dp.at(row).enabled)
        return;
    if (IMultiSuggestManager* suggest = multiSuggestManager())
        suggest->retrieveSearchResultsForSuggestion(m_dp.at(row));
}

void MapView::onTextSearchesChange(Event&)
{
    refreshSearchButton();
}

// Shows the search button only when a search could give something. Without a suggestion manager it
// returns at once and leaves the button alone.
void MapView::refreshSearchButton()
{
    IMultiSuggestManager* suggest = multiSuggestManager();
    if (!suggest)
        return;
    bool shown = false;
    // Online a search needs at least one text search; an empty list hides the button.
    if (RequestManager::IS_ONLINE) {
        shown = !suggest->textSearches().isEmpty();
    } else if (m_proxSearchModel) {
        // Offline the suggestions come from the stored points of interest:
        // any entry, a group's children included, is enough.
        shown = !m_proxSearchModel->proxMenuItems().isEmpty();
    }
    setContentVisible(m_searchButton, shown);
    const SearchPanelConfig* search =
        m_application.applicationTheme ? m_application.applicationTheme->searchPanelConfig() : nullptr;
    if (RequestManager::IS_ONLINE && shown && search)
        m_searchField->setPlaceholderText(search->searchPrompt);
}

// ---- Zoom and follow buttons ----

void MapView::zoomOut()
{
    // The buttons zoom through this tool whichever one is active on the map, so they also work
    // where creationComplete() chose AllInOneTool. One step out is -1, one step in is 1.
    if (m_application.panAndPinchMappingTool)
        m_application.panAndPinchMappingTool->zoomBy(-1);
}

void MapView::zoomIn()
{
    if (m_application.panAndPinchMappingTool)
        m_application.panAndPinchMappingTool->zoomBy(1);
}

void MapView::onZoomPosition()
{
    // Asking for the position alone ends the joint view; otherwise the answer would make
    // geolocationUpdateHandler() zoom on both points again.
    m_zoomSearchResultAndPosition = false;
    if (m_geolocationManager)
        m_geolocationManager->getGeolocation();
}

// The first search marker stands for the result, however many there are. Empty when the registry
// is missing, its search manager is of another type or there are no markers.
std::optional<QPointF> MapView::searchResultPoint() const
{
    MultiMarkerManager* registry = m_application.multiMarkerManager;
    auto* results = registry
        ? dynamic_cast<MarkerManagerBase*>(registry->markerManager(MultiMarkerManager::SEARCH_MARKER_MANAGER_ID))
        : nullptr;
    if (!results || results->getMarkers().isEmpty())
        return std::nullopt;
    const IMarkerPtr& first = results->getMarkers().first();
    return QPointF(first->centerX(), first->centerY());
}

void MapView::onZoomSearchResult()
{
    m_zoomSearchResultAndPosition = false;
    const std::optional<QPointF> point = searchResultPoint();
    MapManagerBase* manager = mapManagerBase();
    if (!point || !manager)
        return;
    // Centred at the scale the map has: an extent of no size would make the
    // server answer with the whole application.
    manager->setCenter(point->x(), point->y());
}

void MapView::onZoomSearchResultAndPosition()
{
    // The listeners are added at the first use and then stay. Afterwards
    // m_zoomSearchResultAndPosition alone decides whether a geolocation event has an effect, so
    // further clicks add nothing.
    if (!m_zoomSearchResultAndPositionInit) {
        m_zoomSearchResultAndPositionInit = true;
        if (m_mapContainer) {
            m_mapContainer->addEventListener(MapInputEvent::MOUSE_DOWN, this,
                                             [this](Event&) { onMapContainerInteraction(); });
            m_mapContainer->addEventListener(MapInputEvent::MOUSE_WHEEL, this,
                                             [this](Event&) { onMapContainerInteraction(); });
        }
        if (m_geolocationManager)
            m_geolocationManager->addEventListener(IGeolocationManager::ON_GEOLOCATION, this,
                                                   [this](Event&) { geolocationUpdateHandler(); });
    }
    // Must be set before the direct call, which does nothing without it. That call uses a position
    // already known; later ones come with each geolocation event while the flag stays on.
    m_zoomSearchResultAndPosition = true;
    geolocationUpdateHandler();
}

// Fits the map to the search result and the device position together. It needs the flag, both
// points and a map manager, and leaves the map as it is when one of them is missing.
void MapView::geolocationUpdateHandler()
{
    if (!m_zoomSearchResultAndPosition)
        return;
    const std::optional<QPointF> result = searchResultPoint();
    const std::optional<QPointF> position =
        m_geolocationManager ? m_geolocationManager->latestPosition() : std::nullopt;
    MapManagerBase* manager = mapManagerBase();
    if (!result || !position || !manager)
        return;
    // Starts as a single point on the search result and is then stretched to the position.
    MapExtent extent(result->y(), result->y(), result->x(), result->x());
    extent.enclosePoint(*position);
    // The result at the position: centred at the scale the map has, never on an extent of no size.
    if (extent.width() <= 0 && extent.height() <= 0) {
        manager->setCenter(result->x(), result->y());
        return;
    }
    // Widened in steps until it is at least as wide as it is high. With a height of 100, a width
    // of 20 and a ZOOM_BUFFER of 10, each pass adds 20, and the loop stops at 100 after four
    // passes.
    while (extent.height() > extent.width()) {
        extent.east += ZOOM_BUFFER;
        extent.west -= ZOOM_BUFFER;
    }
    // Side by side on one line: some height too.
    if (extent.height() <= 0) {
        // Reached only when the points differ in x, since equal points returned above. This adds
        // twice ZOOM_BUFFER to the height.
        extent.north += ZOOM_BUFFER;
        extent.south -= ZOOM_BUFFER;
    }
    extent.inflateByCoeff(0.3);
    manager->setExtent(extent);
}

// A press or a wheel turn on the map ends the joint view, so a later position does not pull the
// map away from where the user moved it.
void MapView::onMapContainerInteraction()
{
    m_zoomSearchResultAndPosition = false;
}

// ---- Geometry edit ----

void MapView::onValidModifGeomClick()
{
    broadcastModifGeomChoice(UserValidationEvent::ON_VALIDATION_MOD_GEOM);
}

void MapView::onCancelModifGeomClick()
{
    broadcastModifGeomChoice(UserValidationEvent::ON_CANCEL_MOD_GEOM);
}

void MapView::broadcastModifGeomChoice(const QString& type)
{
    // The screen stays in the edit state until the edit manager has answered.
    IModifGeomManager* edits = m_application.modifGeomManager;
    // The choice names the layer being edited; without an edit manager the name is a null string
    // and the choice is broadcast all the same.
    UserValidationEvent choice(type, {edits ? edits->currentEditedLayer() : QString()});
    EventBroker::broadcast(choice);
}

void MapView::onStartDragging(Event&)
{
    showControl(m_deleteModifGeomImage, true);
    m_deleteModifGeomImage->raise();
}

void MapView::onStopDragging(Event& event)
{
    showControl(m_deleteModifGeomImage, false);
    // A drag can end inside the delete zone, so the bar gets its colour back here as well.
    onDraggingOutDeleteZone(event);
}

void MapView::onDraggingInDeleteZone(Event&)
{
    // -1 means that no colour has been kept yet. The bar's own colour is read once, at the first
    // entry, so a repeated notice cannot keep the zone colour as the original.
    if (m_startupActionBarChromeColor == -1)
        m_startupActionBarChromeColor = actionBarChromeColor();
    setActionBarChromeColor(int(DELETE_ZONE_COLOR));
}

void MapView::onDraggingOutDeleteZone(Event&)
{
    // A drag that never touched the zone kept no colour, so there is nothing to put back.
    if (m_startupActionBarChromeColor != -1)
        setActionBarChromeColor(m_startupActionBarChromeColor);
}

void MapView::onModifGeomEnded(Event&)
{
    setCurrentState(NORMAL_STATE);
    // Takes back the text that asked for the edit state, so the view's data no longer names an
    // edit that is over.
    setData(QVariant());
}

int MapView::actionBarChromeColor() const
{
    ViewNavigator* nav = navigator();
    if (!nav || !nav->actionBar())
        return -1;
    // The mask drops the alpha byte: 0xFF292F2F becomes 0x292F2F. The result therefore fits a
    // positive int and leaves -1 free to mean that there is no action bar.
    return int(nav->actionBar()->palette().color(QPalette::Window).rgb() & 0xFFFFFF);
}

void MapView::setActionBarChromeColor(int color)
{
    ViewNavigator* nav = navigator();
    // Also lets the -1 of actionBarChromeColor() pass through without effect.
    if (!nav || !nav->actionBar() || color < 0)
        return;
    // Works on a copy of the bar's palette, so its other colours are kept. fromRgb() ignores the
    // missing alpha and gives an opaque colour.
    QPalette palette = nav->actionBar()->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(QRgb(color)));
    nav->actionBar()->setPalette(palette);
}

// ---- Menus, anchored lists and measurement ----

#include "app/NavigationEvent.h"
#include "map/MapMeasure.h"
#include "map/MapScreenMenus.h"
#include "map/MarkerBitmapElement.h"
#include "map/ModifGeomManager.h"
#include "map/ModifGeomMarkerManager.h"
#include "map/MultiMarkerManager.h"

MapMeasure* MapView::measure()
{
    // Created at the first use as a child of the view, which then deletes it. The label it writes
    // to comes from buildControls() and stays the same.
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
    // Needs the pop-up made by buildControls(). The sink is called when a position is known, which
    // can be long after the pick in the list.
    if (!m_screenMenus) {
        m_screenMenus = new MapScreenMenus(m_anchor, this);
        m_screenMenus->setGpsPointSink([this](const QPointF& point) { addGPSPointAt(point); });
    }
    m_screenMenus->setGeolocationManager(m_geolocationManager);
    m_screenMenus->setMapManager(mapManagerBase());
    m_screenMenus->setExtrasManager(m_application.extrasManager);
    // Creates the measuring object as well if it does not exist yet, so a pick of a measure type
    // finds it.
    m_screenMenus->setMeasure(measure());
    return m_screenMenus;
}

int MapView::actionBarHeight() const
{
    ViewNavigator* nav = navigator();
    // Without an action bar the height is 0, and the pop-up's top padding is then BELOW_ACTION_BAR
    // alone.
    return nav && nav->actionBar() ? nav->actionBar()->height() : 0;
}

void MapView::onExtraItems(const QList<std::shared_ptr<MenuItem>>& items)
{
    // An empty answer leaves the button as it is. One entry that is no edit gives that, two show
    // the button, and an empty list hides it.
    if (const std::optional<bool> shown = MapScreenMenus::extrasButtonVisibility(items))
        showControl(m_extrasButton, *shown);
    displayModifGeomButton(items);
}

void MapView::displayModifGeomButton(const QList<std::shared_ptr<MenuItem>>& items)
{
    // The call does two things: it keeps the edit entries for the list opened later and tells
    // whether there are any.
    showControl(m_modifGeomButton, screenMenus()->displayModifGeomButton(items));
}

void MapView::onProxSearchesChange(Event&)
{
    // Without a model the button is hidden, as with an empty list. The search button follows,
    // because offline it depends on the same entries.
    showControl(m_poiButton, m_proxSearchModel && !m_proxSearchModel->proxMenuItems().isEmpty());
    refreshSearchButton();
}

// Like the two handlers below, it only sends a navigation event to the application's navigator and
// changes no view itself.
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
    screenMenus()->openModifGeomList(m_modifGeomButton, actionBarHeight());
}

void MapView::onGeolocClick(QWidget* button)
{
    // The GPS point entry is offered just in these two states, the same ones in which
    // addGPSPointAt() has a shape to add to.
    const bool drawing = m_state == MODIFGEOM_STATE || m_state == MEASURE_STATE;
    screenMenus()->openGeolocList(button ? button : m_geolocButton, actionBarHeight(), drawing);
}

void MapView::addGPSPoint()
{
    screenMenus()->addGPSPoint();
}

void MapView::addGPSPointAt(const QPointF& sysPoint)
{
    // The state when the position is there decides; a point that waited
    // through a change of state goes nowhere else.
    if (m_state == MEASURE_STATE) {
        measure()->addMeasureSysPoint(sysPoint);
    } else if (m_state == MODIFGEOM_STATE) {
        // The vertex markers belong to this concrete class, so an edit manager of another type, or
        // one without markers, lets the point drop.
        auto* edit = dynamic_cast<ModifGeomManager*>(m_application.modifGeomManager);
        if (ModifGeomMarkerManager* vertices = edit ? edit->modifGeomMarkerManager() : nullptr)
            vertices->addMarkerAtPositionSys(sysPoint);
    }
}

void MapView::onMeasureStart()
{
    // Comes first: when there is no map to draw on, the screen keeps its state, shows no message
    // and hides no markers.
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
    // Undoes onMeasureStart(): the shape goes off the map, the normal bar returns, and the marker
    // sets hidden for the drawing are shown again. Leaving the measure state in another way would
    // keep them hidden.
    measure()->stop();
    setCurrentState(NORMAL_STATE);
    if (m_application.multiMarkerManager)
        m_application.multiMarkerManager->temporaryShowMarkerManagers();
}

void MapView::onMeasureTypeClick()
{
    screenMenus()->openMeasureTypeList(m_measureTypeButton, actionBarHeight());
}

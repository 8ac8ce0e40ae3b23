#pragma once

#include "app/shell/View.h"
#include "map/search/ISearchView.h"
#include "map/search/MultiSuggestResult.h"
#include "protocol/events/EventDispatcher.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class BackButton;
class BasicAnchorPopUp;
class BasicLabel;
class Event;
class ExtrasManagerEvent;
class FxMapContainer;
class GeolocationButton;
class IGeolocationManager;
class IMultiSuggestManager;
class IProxSearchModel;
class MapContainer;
class MapControls;
class MapEditBar;
class MapManagerBase;
class MapSearchBar;
class MenuItem;
class OrvikMobileGP;
class OverlayCanvas;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class SyncManagerEvent;

// The map screen: made once per run, it hosts the map widget with the marker
// and bubble overlays, hands them to the managers that draw on them, and
// starts the map when it is opened with "init". Its four states change the
// action bar: the normal buttons, the search field, the validate and cancel
// buttons of a geometry edit, and the measure result.
class MapView : public View, public ISearchView {
    Q_OBJECT
public:
    static inline const QString INIT = QStringLiteral("init");
    static inline const QString MODIFGEOM = QStringLiteral("modifgeom");

    static inline const QString NORMAL_STATE = QStringLiteral("normalState");
    static inline const QString SEARCH_STATE = QStringLiteral("searchState");
    static inline const QString MODIFGEOM_STATE = QStringLiteral("modifGeomState");
    static inline const QString MEASURE_STATE = QStringLiteral("measureState");

    static inline const QString UNKNOWN_DATA_LOG =
        QStringLiteral("Impossible de déterminer la data associée à la MapView");
    static inline const QString NO_SUGGEST_MANAGER_LOG = QStringLiteral("Impossible de trouver le MultiSuggestManager");
    static inline const QString NO_SUGGEST_LIST_LOG =
        QStringLiteral("Impossible de récupérer une référence sur la suggestList");
    static inline const QString QUIT_TITLE = QStringLiteral("Confirmation");
    static inline const QString QUIT_TEXT = QStringLiteral("Êtes-vous sûr de vouloir quitter l'application?");
    static inline const QString SEARCH_PROMPT = QStringLiteral("Rechercher...");

    // Shown as a toast when the search state is entered; none by default.
    static inline QString ON_SEARCH_MESSAGE;
    // Widening step of the follow extent, in map units.
    static inline int ZOOM_BUFFER = 400;
    // Entries of one block shown while online (its header included).
    static constexpr int MAX_RESULT_PER_SEARCH = 10;
    // From the last keystroke to the suggestion request.
    static constexpr int TYPING_TIMER = 500;
    // Between two tries to show the map again once the network is back.
    static constexpr int REDISPLAY_RETRY = 4000;
    // Tests shorten these.
    static inline int typingDelay = TYPING_TIMER;
    static inline int redisplayRetryDelay = REDISPLAY_RETRY;
    // The action bar colour over the delete zone of a geometry edit.
    static constexpr unsigned DELETE_ZONE_COLOR = 0xFF0000;

    // `firstExtentAsked` is shared by the screens of one run: the first
    // extent is asked once.
    MapView(OrvikMobileGP& application, std::shared_ptr<bool> firstExtentAsked, QWidget* parent = nullptr);
    ~MapView() override;

    OrvikMobileGP& app() const { return m_application; }
    // Collaborators of the libraries above the map; none until they exist.
    void setGeolocationManager(IGeolocationManager* manager);
    IGeolocationManager* geolocationManager() const;
    void setProxSearchModel(IProxSearchModel* model);
    IProxSearchModel* proxSearchModel() const;
    // The application object's suggestion engine, when it offers the search field's contract.
    IMultiSuggestManager* multiSuggestManager() const;

    // A touch screen that reports more than one touch point; tests override it.
    static bool hasMultiTouchScreen();
    static inline std::optional<bool> multiTouchOverride;
    // The operating system's name, as creation checks it for "Windows"; tests override it.
    static QString operatingSystemName();
    static inline QString operatingSystemOverride;

    bool isInit() const { return m_isInit; }
    // The class of the default map tool: "AllInOneTool", or "PanAndPinchMappingTool" on a multi-touch screen.
    QString defaultTool() const { return m_defaultTool; }

    QString currentState() const { return m_state; }
    // Puts the controls of that state in the action bar.
    void setCurrentState(const QString& state);

    // Dispatches the "GET_FIRST_EXTENT" action on the navigator.
    void getFirstExtent();
    // Shows the server image and reloads the extent once the session and the
    // map are there; tries again later otherwise (one chain at a time).
    void tryDisplayMap();
    bool isRedisplayPending() const;

    // Search field and suggestions.
    void resetSuggestions() override;
    void addToDataProvider(const QList<MultiSuggestResult>& items) override;
    QString getEnteredText() const override;
    void reset();
    const QList<MultiSuggestResult>& suggestions() const;
    void refreshSearchButton();
    // The search button's tap.
    void enterSearchState();
    // The OK button and the enter key.
    void submitSearch();
    // A tap on a row of the suggestion list.
    void pickSuggestion(int row);

    // Zoom and follow buttons.
    void zoomOut();
    void zoomIn();
    void onZoomPosition();
    void onZoomSearchResult();
    void onZoomSearchResultAndPosition();
    void geolocationUpdateHandler();
    void onMapContainerInteraction();
    bool isFollowing() const;
    // The first marker of the search results, in map units.
    std::optional<QPointF> searchResultPoint() const;

    // Geometry edit: the validate and cancel buttons broadcast the user's
    // choice; the edit manager's answer brings the screen back to normal.
    void onValidModifGeomClick();
    void onCancelModifGeomClick();

    // The widgets of the screen.
    MapContainer* mapContainer() const;
    FxMapContainer* host() const { return m_host; }
    FxMapContainer* fxMapContainer() const { return m_host; }
    OverlayCanvas* markersCanvas() const { return m_markersCanvas; }
    OverlayCanvas* infoBubbleCanvas() const { return m_infoBubbleCanvas; }
    QListWidget* suggestList() const;
    QWidget* emptySuggestionsGroup() const;
    QWidget* singleTouchNavigation() const;
    QPushButton* zoomOutButton() const;
    QPushButton* zoomInButton() const;
    QWidget* searchZoomButtons() const;
    QPushButton* zoomPositionButton() const;
    QPushButton* zoomSearchResultButton() const;
    QPushButton* zoomSearchResultAndPositionButton() const;
    QWidget* startMeasuringButton() const { return m_startMeasuringButton; }
    QLabel* deleteModifGeomImage() const;
    BasicAnchorPopUp* anchor() const { return m_anchor; }

    QPushButton* searchButton() const;
    QPushButton* extrasButton() const { return m_extrasButton; }
    QPushButton* modifGeomButton() const;
    QPushButton* poiButton() const { return m_poiButton; }
    GeolocationButton* geolocButton() const;
    QPushButton* parametersButton() const { return m_parametersButton; }
    BackButton* searchBackButton() const;
    QLineEdit* searchField() const;
    QPushButton* okButton() const;
    QPushButton* cancelModifGeomButton() const;
    QWidget* modifGeomTitleGroup() const;
    GeolocationButton* geolocButtonMG() const;
    QPushButton* validModifGeomButton() const;
    BackButton* measureBackButton() const { return m_measureBackButton; }
    BasicLabel* measureResultLabel() const { return m_measureResultLabel; }
    QPushButton* measureTypeButton() const { return m_measureTypeButton; }
    GeolocationButton* geolocButtonMeasure() const { return m_geolocButtonMeasure; }

    // Shown and in the layout, or hidden and out of it (action bar or overlay).
    void showControl(QWidget* widget, bool visible);
    bool isControlShown(QWidget* widget) const;

    // The action bar colour, 0xRRGGBB; -1 when the bar has none of its own.
    int actionBarChromeColor() const;

    bool backKeyPressed() override;

protected:
    void activated() override;
    void dataChanged() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void creationComplete();
    void giveContainers();
    void listenToProxSearches();
    void onNetworkChange(SyncManagerEvent& event);
    void confirmQuit();
    void setActionBarChromeColor(int color);
    MapManagerBase* mapManagerBase() const;

    // The parts of the screen reach its state, its managers and its action bar.
    friend class MapSearchBar;
    friend class MapControls;
    friend class MapEditBar;
    std::unique_ptr<MapSearchBar> m_searchBar;
    std::unique_ptr<MapControls> m_controls;
    std::unique_ptr<MapEditBar> m_editBar;

    OrvikMobileGP& m_application;
    FxMapContainer* m_host;
    QPointer<MapContainer> m_mapContainer;
    std::shared_ptr<bool> m_firstExtentAsked;
    QPointer<IGeolocationManager> m_geolocationManager;
    QPointer<IProxSearchModel> m_proxSearchModel;

    QString m_state = NORMAL_STATE;
    bool m_mapManagerTaken = false;
    bool m_isInit = false;
    bool m_initOnComplete = false;
    bool m_wasActivated = false;
    QString m_defaultTool = QStringLiteral("AllInOneTool");
    QTimer* m_redisplayTimer;
    bool m_extrasHeard = false;
    bool m_proxSearchesHeard = false;
    bool m_activationPending = false;

    OverlayCanvas* m_markersCanvas;
    OverlayCanvas* m_infoBubbleCanvas;
    QWidget* m_startMeasuringButton = nullptr;
    BasicAnchorPopUp* m_anchor = nullptr;

    QPushButton* m_extrasButton = nullptr;
    QPushButton* m_poiButton = nullptr;
    QPushButton* m_parametersButton = nullptr;
    BackButton* m_measureBackButton = nullptr;
    BasicLabel* m_measureResultLabel = nullptr;
    QPushButton* m_measureTypeButton = nullptr;
    GeolocationButton* m_geolocButtonMeasure = nullptr;

public:
    // ---- Menus, anchored lists and measurement ----
    // The screen calls these from its buttons, its activation and its
    // creation; their bodies sit together at the end of MapView.cpp.
    void onExtraItems(const QList<std::shared_ptr<MenuItem>>& items);
    void onProxSearchesChange(Event& event);
    void onLayerClick();
    void onPOIClick();
    void onParametersClick();
    void onModifGeomClick();
    // From a tapped geolocation button; none: from geolocButton.
    void onGeolocClick(QWidget* button = nullptr);
    void onMeasureStart();
    void onMeasureStopClick();
    void onMeasureTypeClick();
    // The edits button follows the edit entries of the extras.
    void displayModifGeomButton(const QList<std::shared_ptr<MenuItem>>& items);
    // The device position into the edited shape or the measured one.
    void addGPSPoint();
    // Made with the first use (declared here, so this block keeps to itself).
    class MapMeasure* measure();
    class MapScreenMenus* screenMenus();

private:
    int actionBarHeight() const;

    MapMeasure* m_measure = nullptr;
    MapScreenMenus* m_screenMenus = nullptr;
};

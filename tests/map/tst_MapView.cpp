/*
 * Tests the map screen inside the application object, with doubles for suggestions, geolocation,
 * proximity searches and edits. init sets up the shell and the map installer, then openMap puts
 * the doubles in place and opens the screen. From there tests press keys and buttons or send the
 * managers' events, and read back the screen's state, its bars and the map's extent. Every action
 * is recorded as it passes the navigator, and the request for the first extent is stopped there.
 * The static settings that init and the tests change are read by the screen, so they are set
 * before it opens.
 */
#include "../app/Screenshots.h"
#include "../app/ShellTestSupport.h"
#include "MapViewDoubles.h"

#include "app/shell/ActionEvent.h"
#include "app/widgets/BackButton.h"
#include "app/config/CapabilitiesConfig.h"
#include "app/widgets/GeolocationButton.h"
#include "app/shell/MobileConstants.h"
#include "app/menu/TextSearch.h"
#include "map/build/MapInstaller.h"
#include "map/editing/ModifGeomEvent.h"
#include "map/editing/ModifGeomManagerEvent.h"
#include "map/view/UserValidationEvent.h"
#include "protocol/events/EventBroker.h"
#include "map/build/MapManagerBase.h"
#include "map/markers/MarkerManagerFactory.h"
#include "map/markers/MarkerModel.h"
#include "map/markers/MobileMarkerManager.h"
#include "map/markers/MultiMarkerManager.h"
#include "map/view/OverlayCanvas.h"
#include "map/markers/ResultsMarkerManager.h"
#include "mapcore/view/MapInputEvent.h"
#include "protocol/model/SearchResultModel.h"
#include "map/view/MapView.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/ui/IPopUpHost.h"
#include "protocol/ui/BasicAnchorPopUp.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/ui/BasicLabel.h"
#include "protocol/ui/SimpleConfirmPopUp.h"
#include "mapcore/view/MapContainer.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

// The map screen on its own in the application object: its states, the data
// it is given, the back key, the search field and the buttons over the map.
class tst_MapView : public QObject {
    Q_OBJECT

    ShellFixture shell;
    // Belongs to the application through its Qt parent, so it is never deleted here, only
    // forgotten in cleanup.
    SuggestManagerDouble* suggest = nullptr;
    // The application gets these two as plain pointers; cleanup destroys them only after the shell
    // is down.
    std::unique_ptr<GeolocationDouble> geolocation;
    std::unique_ptr<ProxSearchModelDouble> proxSearches;
    // Ids of the actions in the order they were asked for, the stopped one included.
    QStringList actions;
    int exits = 0;

    // Opens the map screen; the doubles are in place before it completes.
    MapView* openMap(const QVariant& data = QVariant(), bool withSuggestions = true)
    {
        if (withSuggestions) {
            suggest = new SuggestManagerDouble();
            suggest->setParent(shell.app.get());
            shell.app->multiSuggestManager = suggest;
        }
        return openMapView(*shell.app, geolocation.get(), proxSearches.get(), data);
    }
    // Object names make the bars' contents comparable as plain lists, and a failed check readable.
    static QStringList names(const QList<QWidget*>& widgets)
    {
        QStringList result;
        for (QWidget* widget : widgets)
            result << widget->objectName();
        return result;
    }
    // Gives the text of each cached log message, whatever its level, since the log was last reset.
    static QStringList warnings()
    {
        QStringList result;
        for (const DebugMessage& message : DebugLogger::cacheLog())
            result << message.message();
        return result;
    }
    // Null when the question was not asked. A pop-up found here may be closed already, so a test
    // that needs it open checks isOpen as well.
    SimpleConfirmPopUp* openConfirmation() const
    {
        return shell.window->findChild<SimpleConfirmPopUp*>(QStringLiteral("quitConfirmation"));
    }

private slots:
    void init()
    {
        shell.setUp();
        // Comes before any screen is opened: the tests count on the map manager that is then in
        // the application object.
        MapInstaller::install(*shell.app);
        geolocation = std::make_unique<GeolocationDouble>();
        proxSearches = std::make_unique<ProxSearchModelDouble>();
        actions.clear();
        exits = 0;
        // Short, so that the typing test does not have to wait for the real delay.
        MapView::typingDelay = 30;
        // The two overrides replace what would be read from the machine, so results do not depend
        // on where the tests run.
        MapView::multiTouchOverride = false;
        MapView::operatingSystemOverride = QStringLiteral("Debian GNU/Linux");
        // Counts the exits, so that a confirmed quit does not end the test program.
        shell.app->setExitHandler([this] { ++exits; });
        // The priority of 100 is there to hear each action ahead of the listeners that carry it
        // out. The first extent is stopped after it is recorded; the other actions go on.
        shell.navigator()->addEventListener(
            ActionEvent::EXECUTE_ACTION,
            [this](Event& e) {
                const QString id = static_cast<ActionEvent&>(e).actionId();
                actions << id;
                if (id == MobileConstants::GET_FIRST_EXTENT)
                    e.stopImmediatePropagation();
            },
            100);
    }
    void cleanup()
    {
        // The shell comes down first, while the doubles it may still use exist.
        shell.tearDown();
        suggest = nullptr;
        geolocation.reset();
        proxSearches.reset();
        MapView::typingDelay = MapView::TYPING_TIMER;
        // Emptying the override gives the decision back to the real screen detection.
        MapView::multiTouchOverride.reset();
        MapView::operatingSystemOverride = QString();
    }

    void eachStateShowsItsOwnControls_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("navigation");
        QTest::addColumn<QStringList>("action");
        QTest::newRow("normal") << MapView::NORMAL_STATE << QStringList()
                                << QStringList{"searchButton", "extrasButton", "modifGeomButton", "poiButton",
                                               "geolocButton", "parametersButton"};
        QTest::newRow("search") << MapView::SEARCH_STATE << QStringList{"searchBackButton", "searchField"}
                                << QStringList{"okButton"};
        QTest::newRow("edit") << MapView::MODIFGEOM_STATE
                              << QStringList{"cancelModifGeomButton", "modifGeomTitleGroup"}
                              << QStringList{"geolocButtonMG", "validModifGeomButton"};
        QTest::newRow("measure") << MapView::MEASURE_STATE << QStringList{"measureBackButton", "measureResultLabel"}
                                 << QStringList{"measureTypeButton", "geolocButtonMeasure"};
    }
    void eachStateShowsItsOwnControls()
    {
        QFETCH(QString, state);
        QFETCH(QStringList, navigation);
        QFETCH(QStringList, action);
        MapView* view = openMap();
        QVERIFY(view);
        suggest->setTextSearches({std::make_shared<TextSearch>()});
        // All four states are entered from a newly opened screen, so a row says nothing about
        // going from one special state to another.
        view->setCurrentState(state);
        QCOMPARE(view->currentState(), state);
        // The content lists also hold controls that are hidden at the moment; the order in the
        // list is checked too.
        QCOMPARE(names(view->navigationContent()), navigation);
        QCOMPARE(names(view->actionContent()), action);
        // Shown in the bar itself, not only listed.
        const QList<QWidget*> all = view->navigationContent() + view->actionContent();
        // A control may be listed and yet switched off, so only those that should be seen are
        // checked on the screen.
        for (QWidget* widget : all) {
            if (view->isContentVisible(widget))
                QVERIFY2(widget->isVisible(), qPrintable(widget->objectName()));
        }
        QCOMPARE(view->suggestList()->isVisible(), state == MapView::SEARCH_STATE);
        // No state's bar is wider than a phone: the map keeps its size.
        QCoreApplication::processEvents();
        QCOMPARE(shell.window->width(), 400);
        // The suggestions and the measured text are only there to fill the screenshots.
        if (state == MapView::SEARCH_STATE)
            view->addToDataProvider({MultiSuggestResult::header("Rues"),
                                     MultiSuggestResult::suggestion("Rues", "Rue de la Gare", QString(), "rue"),
                                     MultiSuggestResult::suggestion("Rues", "Rue du Port", QString(), "rue")});
        if (state == MapView::MEASURE_STATE)
            view->measureResultLabel()->setText(QStringLiteral("523.457 m / -"));
        QVERIFY(!writeScreenshot(view, QStringLiteral("mapView_") + state).isEmpty());
    }

    void dataChangesTheState_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QVariant>("data");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("warned");
        QTest::newRow("edit from normal") << MapView::NORMAL_STATE << QVariant(MapView::MODIFGEOM)
                                          << MapView::MODIFGEOM_STATE << false;
        QTest::newRow("edit from search") << MapView::SEARCH_STATE << QVariant(MapView::MODIFGEOM)
                                          << MapView::MODIFGEOM_STATE << false;
        // Null data ends a search but not an edit, as the next row shows: unsaved changes are not
        // dropped just because the screen is shown again.
        QTest::newRow("null leaves search") << MapView::SEARCH_STATE << QVariant() << MapView::NORMAL_STATE << false;
        QTest::newRow("null keeps the edit") << MapView::MODIFGEOM_STATE << QVariant() << MapView::MODIFGEOM_STATE
                                             << false;
        // An unknown text falls back to the normal state and is logged.
        QTest::newRow("unknown text") << MapView::SEARCH_STATE << QVariant(QStringLiteral("carte"))
                                      << MapView::NORMAL_STATE << true;
        // "init" does not interrupt a measurement.
        QTest::newRow("init while measuring") << MapView::MEASURE_STATE << QVariant(MapView::INIT)
                                              << MapView::MEASURE_STATE << false;
        // Data that is not a text is ignored: the state stays and nothing is logged.
        QTest::newRow("not a text") << MapView::MODIFGEOM_STATE << QVariant(12) << MapView::MODIFGEOM_STATE << false;
    }
    void dataChangesTheState()
    {
        QFETCH(QString, from);
        QFETCH(QVariant, data);
        QFETCH(QString, to);
        QFETCH(bool, warned);
        MapView* view = openMap();
        view->setCurrentState(from);
        // Clears what opening and the change of state have logged, so only setData can cause the
        // message.
        DebugLogger::reset();
        view->setData(data);
        QCOMPARE(view->currentState(), to);
        QCOMPARE(warnings().contains(MapView::UNKNOWN_DATA_LOG), warned);
    }

    void initAsksTheFirstExtentOnceAtTheEndOfCreation()
    {
        // Goes through the navigator and not through openMap, because the test needs the screen
        // before its creation is complete.
        NavigationEvent go(NavigationEvent::GO_TO_VIEW, MobileConstants::MAP_VIEW, MapView::INIT);
        shell.app->navigator()->dispatchEvent(go);
        auto* view = qobject_cast<MapView*>(shell.navigator()->activeView());
        // The screen is active but not yet initialised; that happens when the events are processed
        // below.
        QVERIFY(view && !view->isInit());
        // A second "init" while the first is still pending must not double the request.
        shell.app->navigator()->dispatchEvent(go);
        // Nothing is asked before the creation ends, and one request for both calls comes after
        // it.
        QCOMPARE(actions.count(MobileConstants::GET_FIRST_EXTENT), 0);
        QCoreApplication::processEvents();
        QVERIFY(view->isInit());
        QCOMPARE(actions.count(MobileConstants::GET_FIRST_EXTENT), 1);
        // A later login routes "init" again to the same screen.
        shell.app->navigator()->dispatchEvent(go);
        QCOMPARE(shell.navigator()->activeView(), view);
        QCOMPARE(actions.count(MobileConstants::GET_FIRST_EXTENT), 1);
    }

    void backKeyLeavesTheSearchOrAsksToQuit_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("exitsAfter");
        // This row needs no answer: the test returns before a pop-up would be used.
        QTest::newRow("search state") << MapView::SEARCH_STATE << QString() << 0;
        QTest::newRow("normal, ok") << MapView::NORMAL_STATE << "ok" << 1;
        QTest::newRow("normal, cancel") << MapView::NORMAL_STATE << "cancel" << 0;
        QTest::newRow("edit, ok") << MapView::MODIFGEOM_STATE << "ok" << 1;
        QTest::newRow("measure, cancel") << MapView::MEASURE_STATE << "cancel" << 0;
    }
    void backKeyLeavesTheSearchOrAsksToQuit()
    {
        QFETCH(QString, state);
        QFETCH(QString, answer);
        QFETCH(int, exitsAfter);
        MapView* view = openMap();
        view->setCurrentState(state);
        // True means that the key was used up, here by the map screen in each of its states.
        QVERIFY(shell.navigator()->backKeyPressed());
        SimpleConfirmPopUp* popUp = openConfirmation();
        // In a search the key only goes back to the normal state, without a question.
        if (state == MapView::SEARCH_STATE) {
            QCOMPARE(view->currentState(), MapView::NORMAL_STATE);
            QVERIFY(!popUp);
            return;
        }
        // Neither the edit nor the measurement ends on the back key.
        QCOMPARE(view->currentState(), state);
        // The pointer is tested first, since there may be no pop-up to ask.
        QVERIFY(popUp && popUp->isOpen());
        QCOMPARE(popUp->alertTitle(), MapView::QUIT_TITLE);
        QCOMPARE(popUp->textContent(), MapView::QUIT_TEXT);
        // The picture is taken in one row only, while the question is still open. Ok is the left
        // button and cancel the right one.
        if (state == MapView::NORMAL_STATE && answer == QLatin1String("ok"))
            QVERIFY(!writeScreenshot(view, QStringLiteral("mapView_quitConfirmation")).isEmpty());
        (answer == QLatin1String("ok") ? popUp->leftButton() : popUp->rightButton())->click();
        // Gives the click's effects time to arrive before the exits are counted.
        QCoreApplication::processEvents();
        QCOMPARE(exits, exitsAfter);
        // Neither answer changes the state, not even "ok", as the exit handler only counts.
        QCOMPARE(view->currentState(), state);
    }

    void backKeyIsLeftAloneWhileAnotherScreenCoversTheMap()
    {
        MapView* view = openMap();
        view->setCurrentState(MapView::SEARCH_STATE);
        // The map screen stays in the navigator below this one and is no longer the active view.
        shell.navigator()->pushView(std::make_unique<View>());
        // False leaves the key to others; the covered map must neither ask to quit nor end its
        // search.
        QVERIFY(!view->backKeyPressed());
        QVERIFY(!openConfirmation());
        QCOMPARE(view->currentState(), MapView::SEARCH_STATE);
        // Back on the map: activation ends the search.
        QVERIFY(shell.navigator()->popView());
        QCOMPARE(view->currentState(), MapView::NORMAL_STATE);
    }

    void backKeyWithTheAnchoredListOpenClosesOnlyTheList()
    {
        MapView* view = openMap();
        view->setCurrentState(MapView::MEASURE_STATE);
        // The list is opened over a measurement, a state in which the back key would otherwise ask
        // to quit.
        QVERIFY(view->anchor()->open());
        view->anchor()->setAnchorDP({QStringLiteral("Distance"), QStringLiteral("Surface")});
        // Sent to the window as a real key press, not to the navigator, so that the open list can
        // take it first.
        QTest::keyClick(shell.window->windowHandle(), Qt::Key_Back);
        QVERIFY(!view->anchor()->isOpen());
        QVERIFY(!openConfirmation());
        QCOMPARE(view->currentState(), MapView::MEASURE_STATE);
        // With the list closed, the same key now reaches the map screen.
        QTest::keyClick(shell.window->windowHandle(), Qt::Key_Back);
        QVERIFY(openConfirmation());
    }

    void typingAsksSuggestionsOnceWithTheLastText()
    {
        MapView* view = openMap();
        view->enterSearchState();
        // The three texts come without a pause, so all fall within one typing delay and the two
        // earlier ones must never be asked.
        for (const QString& text : {QStringLiteral("r"), QStringLiteral("ru"), QStringLiteral("rue")})
            view->searchField()->setText(text);
        QTRY_COMPARE(suggest->asked.size(), 1);
        QCOMPARE(suggest->asked.first(), QStringLiteral("rue"));
        // Three delays of 30 give a late second request time to show itself.
        QTest::qWait(3 * MapView::typingDelay);
        QCOMPARE(suggest->asked.size(), 1);
    }

    void enterAndOkSubmitTheSameSearch()
    {
        MapView* view = openMap();
        view->enterSearchState();
        view->searchField()->setText(QStringLiteral("gare"));
        // The key and the button each submit at once, so the text is expected twice and no typing
        // delay is involved.
        QTest::keyClick(view->searchField(), Qt::Key_Return);
        view->okButton()->click();
        QCOMPARE(suggest->submitted, (QStringList{"gare", "gare"}));
    }

    void blocksOfSuggestionsAreCutOnlyOnline_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("blockSize");
        QTest::addColumn<int>("shown");
        // Online a block is cut to 10 entries, its header included; a block of exactly 10 stays
        // whole. Offline nothing is cut.
        QTest::newRow("online, 15") << true << 15 << 10;
        QTest::newRow("online, 10") << true << 10 << 10;
        QTest::newRow("offline, 15") << false << 15 << 15;
    }
    void blocksOfSuggestionsAreCutOnlyOnline()
    {
        QFETCH(bool, online);
        QFETCH(int, blockSize);
        QFETCH(int, shown);
        MapView* view = openMap();
        RequestManager::IS_ONLINE = online;
        // The size counts the header: 15 gives one header and the suggestions 1 to 14.
        auto block = [](const QString& search, int size) {
            QList<MultiSuggestResult> entries{MultiSuggestResult::header(search)};
            for (int i = 1; i < size; ++i)
                entries.append(MultiSuggestResult::suggestion(search, search + QString::number(i), QString(), QString()));
            return entries;
        };
        view->addToDataProvider(block(QStringLiteral("Rues"), blockSize));
        // A second, short block shows that the cut is made for each block and not for the whole
        // list.
        view->addToDataProvider(block(QStringLiteral("Lieux"), 3));
        // Online 10 + 3 = 13 entries, offline 15 + 3 = 18. The data and the visible list must
        // agree.
        QCOMPARE(view->suggestions().size(), shown + 3);
        QCOMPARE(view->suggestList()->count(), shown + 3);
        QCOMPARE(view->suggestions().at(0).display(), QStringLiteral("Rues"));
        // With 10 shown, index 9 holds "Rues9" and index 10 the header "Lieux": the cut takes
        // entries from the end of the block.
        QCOMPARE(view->suggestions().at(shown - 1).display(), QStringLiteral("Rues") + QString::number(shown - 1));
        QCOMPARE(view->suggestions().at(shown).display(), QStringLiteral("Lieux"));
        view->resetSuggestions();
        QCOMPARE(view->suggestList()->count(), 0);
    }

    void tappingAHeaderDoesNothingAndASuggestionRunsItsSearch()
    {
        MapView* view = openMap();
        view->enterSearchState();
        view->addToDataProvider({MultiSuggestResult::header("Rues"),
                                 MultiSuggestResult::suggestion("Rues", "Rue de la Gare", QString(), "gare")});
        // The viewport is clicked because visualItemRect gives its rectangle in viewport
        // coordinates.
        QTest::mouseClick(view->suggestList()->viewport(), Qt::LeftButton, {},
                          view->suggestList()->visualItemRect(view->suggestList()->item(0)).center());
        // The header was hit and gave no search; the next click, on row 1, gives exactly one.
        QVERIFY(suggest->picked.isEmpty());
        QTest::mouseClick(view->suggestList()->viewport(), Qt::LeftButton, {},
                          view->suggestList()->visualItemRect(view->suggestList()->item(1)).center());
        QCOMPARE(suggest->picked, QStringList{"Rue de la Gare"});
    }

    void searchButtonFollowsTheSearchesOnlineAndOffline_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("textSearches");
        QTest::addColumn<int>("proxSearches");
        QTest::addColumn<bool>("shown");
        // Online only the text searches count for the button, offline only the proximity searches.
        // The rows pair each kind with both modes.
        QTest::newRow("online, text searches") << true << 1 << 0 << true;
        QTest::newRow("online, proximity only") << true << 0 << 2 << false;
        QTest::newRow("offline, proximity only") << false << 0 << 2 << true;
        QTest::newRow("offline, text searches only") << false << 1 << 0 << false;
    }
    void searchButtonFollowsTheSearchesOnlineAndOffline()
    {
        QFETCH(bool, online);
        QFETCH(int, textSearches);
        // This local number hides the member of the same name, which is why the loop below goes
        // through proxSearches_add.
        QFETCH(int, proxSearches);
        QFETCH(bool, shown);
        MapView* view = openMap();
        RequestManager::IS_ONLINE = online;
        for (int i = 0; i < proxSearches; ++i)
            proxSearches_add();
        QList<std::shared_ptr<MenuItem>> texts;
        for (int i = 0; i < textSearches; ++i)
            texts << std::make_shared<TextSearch>();
        suggest->setTextSearches(texts);
        // Checks both the bar's own record and the widget on the screen.
        QCOMPARE(view->isContentVisible(view->searchButton()), shown);
        QCOMPARE(view->searchButton()->isVisible(), shown);
    }

    void withoutSuggestManagerTheErrorIsLoggedAndTheScreenWorks()
    {
        MapView* view = openMap(QVariant(), false);
        // The screen must finish its creation even though the error was logged on the way.
        QVERIFY(view && view->isInit());
        QVERIFY(warnings().contains(MapView::NO_SUGGEST_MANAGER_LOG));
        // Each of these steps would normally involve the suggest manager; none may depend on it
        // being there. Entries added by hand are still listed.
        view->refreshSearchButton();
        view->setCurrentState(MapView::SEARCH_STATE);
        view->searchField()->setText(QStringLiteral("x"));
        view->addToDataProvider({MultiSuggestResult::header("Rues")});
        QCOMPARE(view->suggestList()->count(), 1);
    }

    void buttonsOverTheMapFollowTheDeviceAndTheTheme_data()
    {
        QTest::addColumn<bool>("multiTouch");
        QTest::addColumn<QString>("system");
        QTest::addColumn<bool>("showZoomButtons");
        QTest::addColumn<bool>("zoomShown");
        // The zoom buttons are meant for a single touch screen, but not on Windows. The capability
        // shows them in any case, as in the last row.
        QTest::newRow("single touch") << false << "Debian GNU/Linux 12" << false << true;
        QTest::newRow("multi touch") << true << "Android 13" << false << false;
        QTest::newRow("single touch, Windows") << false << "Windows 11" << false << false;
        QTest::newRow("multi touch, capability") << true << "Android 13" << true << true;
    }
    void buttonsOverTheMapFollowTheDeviceAndTheTheme()
    {
        QFETCH(bool, multiTouch);
        QFETCH(QString, system);
        QFETCH(bool, showZoomButtons);
        QFETCH(bool, zoomShown);
        // All of these settings are static and have to be in place before the screen is opened.
        MapView::multiTouchOverride = multiTouch;
        MapView::operatingSystemOverride = system;
        CapabilitiesConfig::showZoomButtonsStatic = showZoomButtons;
        CapabilitiesConfig::showSearchZoomButtonsStatic = showZoomButtons;
        // Set to the opposite of the zoom capability, so that the two cannot be mixed up
        // unnoticed.
        CapabilitiesConfig::showMeasureButtonStatic = !showZoomButtons;
        MapView* view = openMap();
        QCOMPARE(view->singleTouchNavigation()->isVisible(), zoomShown);
        QCOMPARE(view->searchZoomButtons()->isVisible(), showZoomButtons);
        QCOMPARE(view->startMeasuringButton()->isVisible(), !showZoomButtons);
        // The tool depends on the touch screen alone, not on the system or on the capabilities.
        QCOMPARE(view->defaultTool(), multiTouch ? QStringLiteral("PanAndPinchMappingTool") : QStringLiteral("AllInOneTool"));
        if (zoomShown && showZoomButtons)
            QVERIFY(!writeScreenshot(view, QStringLiteral("mapView_buttonsOverTheMap")).isEmpty());
    }

    void geolocationAndParametersButtonsAreDecidedAtTheFirstActivation_data()
    {
        QTest::addColumn<bool>("supported");
        QTest::addColumn<bool>("hideWhenOffline");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("parametersShown");
        // The parameters button is hidden only when the application is offline and the capability
        // asks for it. The geolocation buttons follow the support for it alone.
        QTest::newRow("supported, online") << true << true << true << true;
        QTest::newRow("unsupported, offline") << false << true << false << false;
        QTest::newRow("offline, capability unset") << true << false << false << true;
    }
    void geolocationAndParametersButtonsAreDecidedAtTheFirstActivation()
    {
        QFETCH(bool, supported);
        QFETCH(bool, hideWhenOffline);
        QFETCH(bool, online);
        QFETCH(bool, parametersShown);
        // Support, capability and connection are set before openMap, because the decision falls
        // when the screen is first activated.
        geolocation->supported = supported;
        CapabilitiesConfig::hideParameterWhenOfflineStatic = hideWhenOffline;
        RequestManager::IS_ONLINE = online;
        MapView* view = openMap();
        // The buttons are converted to a common type so that one list can hold them.
        for (QWidget* button : {static_cast<QWidget*>(view->geolocButton()),
                                static_cast<QWidget*>(view->geolocButtonMG()),
                                static_cast<QWidget*>(view->geolocButtonMeasure())})
            QCOMPARE(view->isContentVisible(button), supported);
        QCOMPARE(view->isContentVisible(view->parametersButton()), parametersShown);
    }

    void zoomToBothFramesTheResultAndThePositionUntilTheMapIsTouched()
    {
        // Made before the screen opens, which then gives its canvases to the registry and the
        // factory. It is a local, so it leaves the application before cleanup takes the shell
        // down.
        MarkerRegistry registry(*shell.app);
        MapView* view = openMap();
        QCOMPARE(registry.registry.markersContainer(), view->markersCanvas());
        QCOMPARE(registry.factory.markersContainer(), view->markersCanvas());
        QCOMPARE(registry.registry.infoBubbleContainer(), view->infoBubbleCanvas());
        MapContainer* map = view->mapContainer();
        // The arguments run from the larger to the smaller value, x before y: 2000 wide and 2000
        // high around (6000, 2000).
        map->setExtent(MapExtent(7000, 5000, 3000, 1000));
        const MapExtent start = map->getExtent();

        // No search yet: both buttons leave the map alone.
        geolocation->position = QPointF(1000, 1500);
        // A position alone is not enough: without a result there is nothing to frame.
        view->onZoomSearchResult();
        view->onZoomSearchResultAndPosition();
        view->onZoomSearchResultAndPosition();
        QCOMPARE(map->getExtent().toString(), start.toString());

        // The result at y 1000 and the position at y 1500 give a frame centred at 1250.
        registry.addResult(1000, 1000);
        view->onZoomSearchResultAndPosition();
        // 0 wide and 500 high, widened once to 800, then 1.6 times both ways.
        MapExtent framed = map->getExtent();
        QCOMPARE(framed.center().lon, 1000.0);
        QCOMPARE(framed.center().lat, 1250.0);
        // The map may widen one side to fit its own proportions. Both sides must therefore be
        // large enough here, and the next check wants at least one of them to be tight, within 1
        // %.
        QVERIFY2(framed.width() >= 1280 - 1e-6 && framed.height() >= 800 - 1e-6, qPrintable(framed.toString()));
        QVERIFY(framed.width() < 1280 * 1.01 || framed.height() < 800 * 1.01);

        // The frame follows the position without another press: halfway between 1000 and 3000 is
        // 2000.
        geolocation->move(QPointF(1000, 3000));
        QCOMPARE(map->getExtent().center().lat, 2000.0);
        // Registered once although the button was pressed three times.
        QCOMPARE(geolocation->hasEventListener(IGeolocationManager::ON_GEOLOCATION), true);
        // Touching the map ends the following, so the move to 9000 below changes nothing.
        MapInputEvent press(MapInputEvent::MOUSE_DOWN, QPointF(10, 10));
        map->dispatchEvent(press);
        const QString afterTouch = map->getExtent().toString();
        geolocation->move(QPointF(1000, 9000));
        QCOMPARE(map->getExtent().toString(), afterTouch);

        // Centres on the result alone, whatever the position is now.
        view->onZoomSearchResult();
        QCOMPARE(map->getExtent().center().lon, 1000.0);
        QCOMPARE(map->getExtent().center().lat, 1000.0);
        view->onZoomPosition();
        // Framing uses the position already known; only this button asks for a new one.
        QCOMPARE(geolocation->requests, 1);
    }

    void zoomToBothNeverFramesAnExtentOfNoSize_data()
    {
        QTest::addColumn<QPointF>("position");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        // At the result: centred there at the map's own size.
        QTest::newRow("at the result") << QPointF(1000, 1000) << 2000.0 << 2000.0;
        // East of it on the same line: 500 wide, given 800 of height, then 1.6 times both ways.
        QTest::newRow("east on the same line") << QPointF(1500, 1000) << 800.0 << 1280.0;
    }
    void zoomToBothNeverFramesAnExtentOfNoSize()
    {
        QFETCH(QPointF, position);
        QFETCH(double, width);
        QFETCH(double, height);
        MarkerRegistry registry(*shell.app);
        MapView* view = openMap();
        MapContainer* map = view->mapContainer();
        // The map's own size is 2000 each way, which is the size expected in the first row.
        map->setExtent(MapExtent(7000, 5000, 3000, 1000));
        registry.addResult(1000, 1000);
        geolocation->position = position;
        view->onZoomSearchResultAndPosition();
        const MapExtent framed = map->getExtent();
        QCOMPARE(framed.center().lat, 1000.0);
        // The middle between the result and the position: 1000 when they are the same, 1250 for
        // the position at 1500.
        QCOMPARE(framed.center().lon, (1000 + position.x()) / 2);
        // The map may widen one side to its own proportions.
        QVERIFY2(framed.width() >= width - 1e-6 && framed.height() >= height - 1e-6, qPrintable(framed.toString()));
    }

    void validateAndCancelAskTheEditManagerAndWaitForItsAnswer_data()
    {
        QTest::addColumn<bool>("validate");
        QTest::newRow("validate") << true;
        QTest::newRow("cancel") << false;
    }
    void validateAndCancelAskTheEditManagerAndWaitForItsAnswer()
    {
        QFETCH(bool, validate);
        ModifGeomManagerDouble edits;
        edits.layer = QStringLiteral("Parcelles");
        // Given to the application before the screen opens, so that the screen can find it and
        // listen to it.
        shell.app->modifGeomManager = &edits;
        MapView* view = openMap();
        view->setData(MapView::MODIFGEOM);
        QCOMPARE(view->currentState(), MapView::MODIFGEOM_STATE);
        QStringList heard;
        const QString type = validate ? UserValidationEvent::ON_VALIDATION_MOD_GEOM : UserValidationEvent::ON_CANCEL_MOD_GEOM;
        // The listener refers to a local list, so it is removed right after the click and cannot
        // outlive the test.
        const ListenerId id = EventBroker::subscribe(type, [&heard](Event& e) {
            heard << static_cast<UserValidationEvent&>(e).modGeomName();
        });
        (validate ? view->validModifGeomButton() : view->cancelModifGeomButton())->click();
        EventBroker::unsubscribe(type, id);
        // The event carries the name of the layer being edited, as the edit manager gives it.
        QCOMPARE(heard, QStringList{"Parcelles"});
        // An answer still to come (a report to confirm, a server exchange) keeps the edit.
        QCOMPARE(view->currentState(), MapView::MODIFGEOM_STATE);
        // Plays the manager's answer: the edit state ends on this event, not on the click.
        ModifGeomEvent answer(validate ? ModifGeomEvent::ON_MODIF_GEOM_VALIDATION : ModifGeomEvent::ON_MODIF_GEOM_CANCELLATION,
                              {QStringLiteral("Parcelles")});
        edits.dispatchEvent(answer);
        QCOMPARE(view->currentState(), MapView::NORMAL_STATE);
        // The data that opened the edit is cleared along with the state.
        QVERIFY(view->data().isNull());
        // The double is a local object; the application must not keep a pointer to it into
        // cleanup.
        shell.app->modifGeomManager = nullptr;
    }

    void draggingIntoTheDeleteZoneTurnsTheBarRedAndRestoresTheFirstColour()
    {
        ModifGeomManagerDouble edits;
        shell.app->modifGeomManager = &edits;
        MapView* view = openMap();
        view->setData(MapView::MODIFGEOM);
        // Read before the first drag, as the colour that every drag has to end on.
        const int original = view->actionBarChromeColor();
        QVERIFY(original != int(MapView::DELETE_ZONE_COLOR));
        auto send = [&edits](const QString& type) {
            ModifGeomManagerEvent event(type);
            edits.dispatchEvent(event);
        };
        // The second drag shows that the remembered colour is still the first one and has not been
        // replaced by the red of the drag before.
        for (int drag = 0; drag < 2; ++drag) {
            send(ModifGeomManagerEvent::ON_START_DRAGGING);
            QVERIFY(view->deleteModifGeomImage()->isVisible());
            send(ModifGeomManagerEvent::ON_DRAGGING_IN_DELETE_ZONE);
            QCOMPARE(view->actionBarChromeColor(), int(MapView::DELETE_ZONE_COLOR));
            // The first drag goes in, out and in again; the second goes in once. Both are dropped
            // while the bar is red.
            if (drag == 0) {
                QVERIFY(!writeScreenshot(view, QStringLiteral("mapView_modifGeomState_deleteZone")).isEmpty());
                send(ModifGeomManagerEvent::ON_DRAGGING_OUT_DELETE_ZONE);
                QCOMPARE(view->actionBarChromeColor(), original);
                send(ModifGeomManagerEvent::ON_DRAGGING_IN_DELETE_ZONE);
            }
            // Dropped in the zone: the stop restores the bar.
            send(ModifGeomManagerEvent::ON_STOP_DRAGGING);
            // The stop must do two things: hide the delete image and give the bar its colour back.
            QVERIFY(!view->deleteModifGeomImage()->isVisible());
            QCOMPARE(view->actionBarChromeColor(), original);
        }
        shell.app->modifGeomManager = nullptr;
    }

private:
    // The registry with a search-results set, as the installer will hold it.
    struct MarkerRegistry {
        explicit MarkerRegistry(OrvikMobileGP& app) : app(app)
        {
            // The manager that the installer put in the application during init.
            auto* maps = dynamic_cast<MapManagerBase*>(app.mapManager);
            factory.setMapManager(maps);
            factory.setBasicMarkerManager([] { return new MobileMarkerManager(); });
            factory.setMarkerManagerClass(MultiMarkerManager::SEARCH_MARKER_MANAGER_ID,
                                          [] { return new ResultsMarkerManager(); });
            // The registry makes its sets through the factory, which is therefore filled first.
            registry.setMarkerManagerFactory(&factory);
            registry.setMapManager(maps);
            app.multiMarkerManager = &registry;
            app.markerManagerFactory = &factory;
        }
        // Takes both pointers back, since the application lives longer than this object.
        ~MarkerRegistry()
        {
            app.multiMarkerManager = nullptr;
            app.markerManagerFactory = nullptr;
        }
        // Adds a search result as a marker at map coordinates. The id is made of the result's two
        // names, "RECH" and "1", joined by two bars.
        void addResult(double x, double y)
        {
            auto result = std::make_shared<SearchResultModel>();
            result->setNameRech(QStringLiteral("RECH"));
            result->setChampGeo(QStringLiteral("1"));
            result->setCenterX(x);
            result->setCenterY(y);
            QVERIFY(registry.addMarker(MultiMarkerManager::SEARCH_MARKER_MANAGER_ID, MarkerModel(result),
                                       QStringLiteral("RECH||1")));
        }
        OrvikMobileGP& app;
        // Declared before the registry and so destroyed after it, as the registry keeps a pointer
        // to it.
        MarkerManagerFactory factory;
        MultiMarkerManager registry;
    };

    // Reaches the member from a test where a local of the same name hides it.
    void proxSearches_add() { proxSearches->items << std::make_shared<MenuItem>(); }
};

QTEST_MAIN(tst_MapView)
#include "tst_MapView.moc"

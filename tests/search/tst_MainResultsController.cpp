/*
 * Drives the search results controller inside a running client against a test server that records
 * each command. Suggestion rows go in, and the tests look at the request that was sent, the
 * markers of the search layer, the view that was opened and the bubble or message shown. Some
 * tests skip the request and hand the controller an answer text, a tap on the map or a stored
 * point. Client and server work through the event loop, so results are waited for and not read
 * straight after a call. Static settings are changed during a test and must be put back.
 */
#include "../map/SampleClientRunTest.h"

#include "app/widgets/LoadingOverlay.h"
#include "app/menu/TextSearch.h"
#include "infosheet/sheet/FicheInfo.h"
#include "infosheet/sheet/IFicheInfoData.h"
#include "infosheet/sheet/InfoSheetInstaller.h"
#include "infosheet/sheet/InfoSheetView.h"
#include "map/build/ClickMapToolHandler.h"
#include "map/bubbles/IInfoBubble.h"
#include "map/markers/IMarker.h"
#include "map/bubbles/InfoBubbleManager.h"
#include "map/markers/MarkerManagerBase.h"
#include "map/markers/MarkerModel.h"
#include "map/markers/MultiMarkerManager.h"
#include "mapcore/view/MapEvent.h"
#include "protocol/ui/BasicPopUp.h"
#include "protocol/ui/OverlayPopUpHost.h"
#include "protocol/ui/LightPopUp.h"
#include "protocol/ui/PopUpBase.h"
#include "protocol/ui/VyAlert.h"
#include "protocol/net/XmlAnswer.h"
#include "search/search/MainResultsController.h"
#include "search/search/SearchInstaller.h"

#include "FakeTextSearches.h"

// Lets a data table column hold a list of rows. The macro has to stand outside any namespace and
// before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(QList<MultiSuggestResult>)

namespace {

// One text fills all three value arguments, so the posted value can be compared with the text
// given here.
MultiSuggestResult row(const QString& search, const QString& value)
{
    return MultiSuggestResult::suggestion(search, value, value, value);
}

MultiSuggestResult header(const QString& search)
{
    return MultiSuggestResult::header(search);
}

std::shared_ptr<TextSearch> textSearch(const QString& label, const QString& filter, bool toggled = true)
{
    auto search = std::make_shared<TextSearch>();
    search->setLabel(label);
    search->setFilterName(filter);
    search->setToggled(toggled);
    return search;
}

// The id goes into the name and the street as well, so items with different ids differ in all
// their texts. The position can be set to 0, 0 for an object that has none.
QByteArray school(const QString& id, double x, double y)
{
    return FakeTextSearches::resultItem(id, "École " + id, "rue " + id, x, y);
}

}

// The results controller in the running client with the sample application:
// suggestion values become one "Recherche", whose answer shows markers of the
// search layer on the map or the results screen.
class tst_MainResultsController : public SampleClientRunTest {
    Q_OBJECT

    MainResultsController* controller() const { return m_run->app->mainResultsController; }
    // Null when the manager of the search layer is missing or is of another type. markerIds then
    // gives an empty list.
    MarkerManagerBase* searchLayer() const
    {
        return dynamic_cast<MarkerManagerBase*>(
            m_run->app->multiMarkerManager->markerManager(MultiMarkerManager::SEARCH_MARKER_MANAGER_ID));
    }
    QStringList markerIds() const
    {
        QStringList ids;
        if (MarkerManagerBase* layer = searchLayer())
            for (const IMarkerPtr& marker : layer->getMarkers())
                ids << marker->uniqueId();
        // Sorted so that the order of the server's answer doesn't matter. Expected lists in the
        // tests have to be written in sorted order too.
        ids.sort();
        return ids;
    }
    // Reads the texts of the message boxes that are open at this moment. Other kinds of pop-up are
    // passed over.
    QStringList shownErrors() const
    {
        QStringList texts;
        if (auto* host = dynamic_cast<OverlayPopUpHost*>(IPopUpHost::current()))
            for (PopUpBase* p : host->openPopUps())
                if (auto* message = qobject_cast<BasicPopUp*>(p))
                    texts << message->alertText();
        return texts;
    }
    QString lastView() const { return m_run->views.isEmpty() ? QString() : m_run->views.last(); }
    // Waits for the answer of the next search, once the busy state is over.
    bool answered(int searchesBefore)
    {
        // Both conditions are needed. Before the request leaves, the client isn't loading yet, and
        // once the server has the command the answer may still be on its way. Pass the number of
        // searches sent so far, 0 for the first one.
        return MapClientRun::waitFor([this, searchesBefore] {
            return m_server->commands("Recherche").size() > searchesBefore && !m_run->app->isLoading();
        });
    }
    void useSearches(const MainResultsController::TextSearchList& searches)
    {
        controller()->setTextSearches(searches);
        // A search chosen earlier must not influence which one the controller picks next.
        controller()->setCurrentTextSearch(nullptr);
    }
    // The sample's address search and the schools' search, both switched on.
    void useSampleSearches()
    {
        useSearches({textSearch(FakeTextSearches::ADDRESS_SEARCH, FakeTextSearches::ADDRESS_FILTER),
                     textSearch(QStringLiteral("Ecoles"), QStringLiteral("NOM_ECOLE"))});
    }

private slots:
    void init()
    {
        // The delays are set to zero before the client starts, so the waits in the tests aren't
        // spent on fades and bubble delays.
        LoadingOverlay::FADE_DURATION = 0;
        InfoBubbleManagerBase::SHOW_DELAY_MS = 0;
        setUpRun(false);
        runToMap();
        // The installers work on the running application, so they come after the run has reached
        // the map. The controller that the tests use is checked right after them.
        InfoSheetInstaller::install(*m_run->app);
        SearchInstaller::install(*m_run->app);
        QVERIFY(controller());
        // Forgets the views opened while starting up, so lastView reports only what the test
        // itself caused.
        m_run->views.clear();
    }
    void cleanup()
    {
        // The run ends before the statics get their usual values back, so no part of it still sees
        // them change.
        tearDownRun();
        LoadingOverlay::FADE_DURATION = LoadingOverlay::DEFAULT_FADE_DURATION;
        InfoBubbleManagerBase::SHOW_DELAY_MS = 100;
    }

    // The rows show how the search is picked: in the order of the controller's searches, not of
    // the suggestion rows. In the second case "Ecoles" comes first among the rows, yet the address
    // search is sent because it is first in the controller's list, and with both of its values.
    void aSubmitSendsTheFirstToggledSearchWithValues_data()
    {
        QTest::addColumn<QList<MultiSuggestResult>>("rows");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QStringList>("values");

        const QString address = FakeTextSearches::ADDRESS_SEARCH;
        QTest::newRow("headers and empty values never count")
            << QList<MultiSuggestResult>{header(address), row(address, QString("")), header("Ecoles"),
                                         row("Ecoles", "Hugo")}
            << "Ecoles" << QStringList{"Hugo"};
        QTest::newRow("the first search in list order wins")
            << QList<MultiSuggestResult>{row("Ecoles", "Hugo"), row(address, "rue"), row(address, "place")}
            << address << QStringList{"rue", "place"};
        QTest::newRow("a search switched off sends nothing")
            << QList<MultiSuggestResult>{row("Parcelles", "AB 101")} << QString() << QStringList{};
        QStringList many;
        QList<MultiSuggestResult> manyRows;
        // 150 values are offered and "rue 0" to "rue 99" are expected, so the list is cut at its
        // end and the order is kept.
        for (int i = 0; i < 150; ++i) {
            many << QStringLiteral("rue %1").arg(i);
            manyRows << row(address, many.last());
        }
        QTest::newRow("only the first hundred values") << manyRows << address << many.mid(0, 100);
    }
    void aSubmitSendsTheFirstToggledSearchWithValues()
    {
        QFETCH(QList<MultiSuggestResult>, rows);
        QFETCH(QString, sent);
        QFETCH(QStringList, values);
        useSearches({textSearch(FakeTextSearches::ADDRESS_SEARCH, FakeTextSearches::ADDRESS_FILTER),
                     textSearch(QStringLiteral("Ecoles"), QStringLiteral("NOM_ECOLE")),
                     textSearch(QStringLiteral("Parcelles"), QStringLiteral("NUMERO"), false)});

        controller()->getSearchResultForMultiSuggestResults(rows);
        if (sent.isEmpty()) {
            // There is no event to wait for when nothing should happen. The short wait gives a
            // wrongly sent request time to reach the server.
            QTest::qWait(50);
            QVERIFY(m_server->commands("Recherche").isEmpty());
            QVERIFY(!controller()->currentTextSearch());
            return;
        }
        QVERIFY(answered(0));
        QCOMPARE(m_server->commands("Recherche").size(), 1);
        const FakeRequest request = m_server->commands("Recherche").first();
        // The whole string is compared, so a change in the order of its parts or in one of the
        // flags fails here.
        QCOMPARE(request.value("ACTION"),
                 "Recherche!NAME=" + sent + "!INTERACTIVE=0!ALLFILTERS=0!ALLFILLED=0");
        const QString filter = controller()->currentTextSearch()->filterName();
        QCOMPARE(controller()->currentTextSearch()->label(), sent);
        QStringList posted;
        // Each value is posted as a pair of its own under the filter's name, so the name repeats
        // in the request. Reading a single value would miss all the others.
        for (const auto& pair : request.pairs)
            if (pair.first == filter)
                posted << pair.second;
        QCOMPARE(posted, values);
        QCOMPARE(request.value("XSL"), QStringLiteral("null"));
    }

    void aTappedRowOfAnUnknownSearchSendsNothing()
    {
        useSearches({textSearch(FakeTextSearches::ADDRESS_SEARCH, FakeTextSearches::ADDRESS_FILTER)});
        // The second argument marks the row as tapped. Its search isn't in the list, and the
        // controller must not fall back on the address search instead.
        controller()->getSearchResultForMultiSuggestResults({row("Inconnue", "rue")}, true);
        QTest::qWait(50);
        QVERIFY(m_server->commands("Recherche").isEmpty());
    }

    // The first two rows lead to the same single marker but to different screens. What decides is
    // not just the number of results but also whether another search has values: with "Hugo" given
    // for the schools, the user may want to step on to that search.
    void resultsGoToTheMapOrTheResultsScreen_data()
    {
        QTest::addColumn<QList<MultiSuggestResult>>("rows");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QStringList>("markers");

        const QString address = FakeTextSearches::ADDRESS_SEARCH;
        QTest::newRow("one result of the only search with values goes to the map")
            << QList<MultiSuggestResult>{row(address, "Jules Ferry")} << MobileConstants::MAP_VIEW
            << QStringList{"Adresse||12"};
        QTest::newRow("one result while two searches have values goes to the results screen")
            << QList<MultiSuggestResult>{row(address, "Jules Ferry"), row("Ecoles", "Hugo")}
            << MobileConstants::RESULTS_VIEW << QStringList{"Adresse||12"};
        QTest::newRow("two results go to the results screen")
            << QList<MultiSuggestResult>{row(address, "rue"), row(address, "place")} << MobileConstants::RESULTS_VIEW
            << QStringList{"Adresse||12", "Adresse||13"};
    }
    void resultsGoToTheMapOrTheResultsScreen()
    {
        QFETCH(QList<MultiSuggestResult>, rows);
        QFETCH(QString, view);
        QFETCH(QStringList, markers);
        useSampleSearches();

        controller()->getSearchResultForMultiSuggestResults(rows);
        QVERIFY(answered(0));
        // Markers can appear a little after the loading state has ended, so they are waited for as
        // well.
        QVERIFY(MapClientRun::waitFor([&] { return markerIds() == markers; }));
        QVERIFY(lastView().startsWith(view));
        // The map is framed on the objects by the server.
        QVERIFY(MapClientRun::waitFor([this] {
            // Object 12 is among the results in each row, so its id must turn up in a map request
            // whichever screen is shown.
            for (const FakeRequest& map : m_server->commands("BuildMap"))
                if (map.value("ACTION").contains("12"))
                    return true;
            return false;
        }));
        InfoBubbleManager* bubbles = m_run->app->infoBubbleManager;
        if (view == MobileConstants::MAP_VIEW) {
            QVERIFY(MapClientRun::waitFor([bubbles] { return bubbles->shownInfoBubble() != nullptr; }));
            QCOMPARE(bubbles->shownInfoBubble()->marker()->uniqueId(), markers.first());
        } else {
            // On the results screen no bubble may open, and this again can only be seen by letting
            // some time pass.
            QTest::qWait(50);
            QVERIFY(!bubbles->shownInfoBubble());
        }
    }

    // An empty view, error or toast means that none is expected. For the view this works because
    // the recorded views are cleared just before the answer is parsed.
    void anAnswerReplacesOrKeepsTheShownResults_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("markers");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("toast");

        const QString tooMany = MainResultsController::TOO_MANY_RESULTS;
        QTest::newRow("too many objects keeps the markers")
            << FakeTextSearches::TOO_MANY_ANSWER << QStringList{"Adresse||12", "Adresse||13"} << QString() << tooMany
            << QString();
        QTest::newRow("no object empties the search layer")
            << FakeTextSearches::searchAnswer("Adresse", "Ecoles", {}) << QStringList{} << QString() << QString()
            << QString();
        // The two items with id 7 have different positions, which shows below which of them is
        // kept. Item 8 lies at 1, 2: only 0, 0 stands for no position.
        QTest::newRow("a marker id twice gives one marker")
            << FakeTextSearches::searchAnswer("Adresse", "Ecoles", {school("7", 651000, 6861000), school("8", 1, 2),
                                                                   school("7", 652000, 6862000)})
            << QStringList{"Adresse||7", "Adresse||8"} << MobileConstants::RESULTS_VIEW << QString() << QString();
        QTest::newRow("a single result without a position shows no marker")
            << FakeTextSearches::searchAnswer("Adresse", "Ecoles", {school("7", 0, 0)}) << QStringList{}
            << MobileConstants::MAP_VIEW << QString() << MainResultsController::NO_RESULT_POSITION;
        // The first search is empty and the second has an object. The results screen opens, but no
        // marker of the second search may appear.
        QTest::newRow("only the first search of an answer is shown")
            << ("<RESULTAT><RECHERCHE><NAME>Adresse</NAME><REPONSES/></RECHERCHE>"
                + FakeTextSearches::searchElement("Ecoles", "Ecoles", {school("7", 651000, 6861000)}) + "</RESULTAT>")
            << QStringList{} << MobileConstants::RESULTS_VIEW << QString() << QString();
    }
    void anAnswerReplacesOrKeepsTheShownResults()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, markers);
        QFETCH(QString, view);
        QFETCH(QString, error);
        QFETCH(QString, toast);
        useSampleSearches();
        // Starts from two shown markers, 12 and 13, so that keeping, emptying and replacing can be
        // told apart.
        controller()->getSearchResultForMultiSuggestResults({row("Adresse", "rue"), row("Adresse", "place")});
        QVERIFY(answered(0));
        QVERIFY(MapClientRun::waitFor([this] { return markerIds().size() == 2; }));
        m_run->views.clear();

        const XmlAnswer xml = XmlAnswer::parseText(answer);
        // The answer is given to the controller directly and handled within the call, so markers,
        // view and errors are checked without waiting.
        controller()->parseResults(xml.root());
        QCOMPARE(markerIds(), markers);
        // A recorded view can carry more text after a colon, and only the part before it is
        // compared. With no view recorded this gives an empty string, as the rows without a view
        // expect.
        QCOMPARE(lastView().section(QLatin1Char(':'), 0, 0), view);
        QCOMPARE(shownErrors().contains(error), !error.isEmpty());
        if (!toast.isEmpty())
            QVERIFY(VyAlert::lightPopUp() && VyAlert::lightPopUp()->alertText() == toast);
        if (markers.contains("Adresse||7")) {
            const IMarkerPtr seven = searchLayer()->getMarkerById("Adresse||7");
            // The second item with id 7 has x 652000 and the first 651000, so the later one must
            // have replaced the earlier.
            QCOMPARE(seven->model().searchResult()->centerX(), 652000.0);
        }
    }

    void aTapOnTheMapShowsTheObjectThenItsSheet()
    {
        MapContainer* map = m_run->mapManager()->mapContainer();
        const FakeTextSearches::School target = FakeTextSearches::schools().first();
        // The event is dispatched on the map container itself, with the exact position of a known
        // school, so no mouse input or screen coordinates are needed.
        MapEvent tap(MapEvent::ON_CLICK_MAP_INFO, {QPointF(target.x, target.y), 5.0});
        map->dispatchEvent(tap);

        InfoBubbleManager* bubbles = m_run->app->infoBubbleManager;
        QVERIFY(MapClientRun::waitFor([bubbles] { return bubbles->shownInfoBubble() != nullptr; }));
        // A marker id joins the name of the search and the id of the object, here "Ecoles" and 12.
        // The same two parts come back in the GetInfo request at the end of this test.
        QCOMPARE(markerIds(), QStringList{"Ecoles||12"});
        QCOMPARE(controller()->currentTextSearch()->label(), QStringLiteral("Ecoles"));
        // The query's search keeps its results: stepping to it sends nothing.
        controller()->onSelectedTextSearch(controller()->currentTextSearch());
        QCOMPARE(markerIds(), QStringList{"Ecoles||12"});
        QVERIFY(m_server->commands("Recherche").isEmpty());

        // A bubble can be shown before its content is built. A click is only sent once creation is
        // complete.
        QVERIFY(MapClientRun::waitFor([bubbles] {
            return bubbles->shownInfoBubble() && bubbles->shownInfoBubble()->isCreationComplete();
        }));
        bubbles->shownInfoBubble()->click();
        // The school's own sheet, as the server keeps it.
        QVERIFY(MapClientRun::waitFor([this] {
            // The sheet opens and loads in steps, so the active view, its sheet and its data can
            // each still be missing. Any of these just means waiting for another round.
            auto* sheet = qobject_cast<InfoSheetView*>(m_run->app->viewNavigator()->activeView());
            if (!sheet || !sheet->ficheInfo() || !sheet->ficheInfo()->dataToLoad())
                return false;
            for (const UIFicheInfoElementPtr& element : sheet->ficheInfo()->dataToLoad()->ficheInfoComps())
                if (element->getName() == QLatin1String("NOM"))
                    return true;
            return false;
        }));
        QVERIFY(m_server->commands("GetInfo").last().value("ACTION").contains("SELECT=Ecoles!ALPHAJ=12@"));
    }

    void offlineATappedSuggestionShowsItsStoredPoint()
    {
        useSampleSearches();
        auto point = std::make_shared<SearchResultModel>();
        point->setChampGeo(QStringLiteral("12"));
        point->setNameRech(QStringLiteral("Ecoles"));
        point->setCenterX(651200);
        point->setCenterY(6861500);
        MultiSuggestResult stored = MultiSuggestResult::suggestion(QStringLiteral("Ecoles"), QStringLiteral("12"),
                                                                   QStringLiteral("École Jules Ferry"), QString(""));
        // The stored point is what makes the tapped row work without a server. It holds the object
        // id, the search name and the position that the marker needs.
        stored.srm = point;

        RequestManager::IS_ONLINE = false;
        controller()->getSearchResultForMultiSuggestResults({stored});
        // Without a tap the same row must show nothing while offline. The ids are kept in a
        // variable because checking them here could leave the function too early.
        const QStringList untapped = markerIds();
        controller()->getSearchResultForMultiSuggestResults({stored}, true);
        // A failed check returns from the test at once. The flag is therefore set back before the
        // first check, or a failure would leave the following tests offline.
        RequestManager::IS_ONLINE = true;

        QVERIFY(untapped.isEmpty());
        QCOMPARE(markerIds(), QStringList{"Ecoles||12"});
        const std::optional<MapExtent> extent = m_run->mapManager()->currentExtent();
        QVERIFY(extent);
        // The middle of the extent must lie within one metre of the stored point on both axes. The
        // width limit after it shows that the map has zoomed in as well.
        QVERIFY(qAbs((extent->east + extent->west) / 2 - 651200) < 1);
        QVERIFY(qAbs((extent->north + extent->south) / 2 - 6861500) < 1);
        QVERIFY(extent->east - extent->west < 2000);
        InfoBubbleManager* bubbles = m_run->app->infoBubbleManager;
        QVERIFY(MapClientRun::waitFor([bubbles] { return bubbles->shownInfoBubble() != nullptr; }));
    }
};

QTEST_MAIN(tst_MainResultsController)
#include "tst_MainResultsController.moc"

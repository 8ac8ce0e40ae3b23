/*
 * Runs the client against a fake server and follows a search from request to markers. Text results
 * arrive in a results screen, and a tapped row or the globe button leads back to the map, where
 * the search layer holds the markers and a bubble opens on one; a tapped proximity search gets its
 * markers in a layer under its own name. Answers, screens and bubbles come asynchronously, so the
 * steps are separated by waitFor() on a state that can be observed. init() installs the screens
 * and switches delays off for the process, cleanup() puts them back.
 */
#include "../app/Screenshots.h"
#include "../map/SampleClientRunTest.h"

#include "app/widgets/IconItemRenderer.h"
#include "app/widgets/ItemList.h"
#include "app/widgets/LoadingOverlay.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "app/menu/TextSearch.h"
#include "infosheet/sheet/InfoSheetInstaller.h"
#include "map/bubbles/IInfoBubble.h"
#include "map/markers/IMarker.h"
#include "app/widgets/BackButton.h"
#include "app/menu/ExtrasManagerBase.h"
#include "map/bubbles/InfoBubbleManager.h"
#include "map/build/MapManagerBase.h"
#include "map/markers/MarkerManagerBase.h"
#include "map/markers/MultiMarkerManager.h"
#include "map/search/MultiSuggestResult.h"
#include "storage/stores/ModifGeomPersistorManager.h"
#include "storage/stores/POIPersistorMaster.h"
#include "search/search/MainResultsController.h"
#include "search/search/POIView.h"
#include "search/search/ProxSearchManager.h"
#include "search/search/ProxSearchModel.h"
#include "search/search/ResultsView.h"
#include "search/search/SearchInstaller.h"

#include "FakeTextSearches.h"

#include <QPushButton>

// The search screens in the running client with the sample application: a
// search with several results opens the results screen, whose rows and globe
// button bring the results back to the map; the map's proximity button opens
// the proximity searches, where a tap shows a search's markers.
class tst_SearchScreensClientRun : public SampleClientRunTest {
    Q_OBJECT

    MainResultsController* controller() const { return m_run->app->mainResultsController; }
    // Null whenever another screen is active, so it serves as a condition to wait for.
    ResultsView* resultsView() const { return qobject_cast<ResultsView*>(m_run->app->viewNavigator()->activeView()); }
    // Sorted, so that comparisons do not depend on the layer's order; without a search layer the
    // list is empty.
    QStringList markerIds() const
    {
        QStringList ids;
        if (auto* layer = dynamic_cast<MarkerManagerBase*>(
                m_run->app->multiMarkerManager->markerManager(MultiMarkerManager::SEARCH_MARKER_MANAGER_ID)))
            for (const IMarkerPtr& marker : layer->getMarkers())
                ids << marker->uniqueId();
        ids.sort();
        return ids;
    }
    // The sample's address search sent for two values that find both schools.
    void searchBothSchools()
    {
        // The suggestions carry the search's label as their name, and both values go out in a
        // single request: two calls of this method make two "Recherche" commands.
        auto address = std::make_shared<TextSearch>();
        address->setLabel(FakeTextSearches::ADDRESS_SEARCH);
        address->setFilterName(FakeTextSearches::ADDRESS_FILTER);
        address->setToggled(true);
        controller()->setTextSearches(IMainResultsController::TextSearchList{address});
        const QString name = FakeTextSearches::ADDRESS_SEARCH;
        controller()->getSearchResultForMultiSuggestResults(
            {MultiSuggestResult::suggestion(name, "rue", "rue", "rue"),
             MultiSuggestResult::suggestion(name, "place", "place", "place")});
    }

    POIView* poiView() const { return qobject_cast<POIView*>(m_run->app->viewNavigator()->activeView()); }
    ProxSearchManager* proxSearches() const { return dynamic_cast<ProxSearchManager*>(m_run->app->proxSearchManager); }
    // Gives 0 also while the layer does not exist yet, so it can be polled during a wait.
    int markersOf(const QString& searchName) const
    {
        auto* layer = dynamic_cast<MarkerManagerBase*>(m_run->app->multiMarkerManager->markerManager(searchName));
        return layer ? int(layer->getMarkers().size()) : 0;
    }

private slots:
    void init()
    {
        // These are static values shared by the whole process. They are set before the client
        // starts and have to be restored in cleanup().
        LoadingOverlay::FADE_DURATION = 0;
        InfoBubbleManagerBase::SHOW_DELAY_MS = 0;
        setUpRun(false);
        // Installed before the login, so that the functionality tree reaches the proximity searches.
        runToMap([](OrvikMobileGP& app) {
            InfoSheetInstaller::install(app);
            SearchInstaller::install(app);
        });
    }
    void cleanup()
    {
        // The client goes down first, so it does not see the delays change while it runs.
        tearDownRun();
        LoadingOverlay::FADE_DURATION = LoadingOverlay::DEFAULT_FADE_DURATION;
        InfoBubbleManagerBase::SHOW_DELAY_MS = 100;
    }

    void severalResultsOpenTheResultsScreenWhoseRowGoesToTheMap()
    {
        searchBothSchools();
        QVERIFY(MapClientRun::waitFor([this] { return resultsView() && !m_run->app->isLoading(); }));
        ResultsView* view = resultsView();
        QCOMPARE(view->title(), FakeTextSearches::ADDRESS_SEARCH);
        QCOMPARE(view->mainList()->rowCount(), 2);
        // Both markers are in the layer already, before any row is tapped; the tap below has to
        // reduce them to one.
        QCOMPARE(markerIds(), (QStringList{"Adresse||12", "Adresse||13"}));
        writeScreenshot(&m_run->window, QStringLiteral("results_view_client"));

        // The same search again while the screen is shown: no second screen.
        const int screens = m_run->app->viewNavigator()->length();
        searchBothSchools();
        // Waits for the second request before looking at isLoading(), which could still be false
        // right after the call and end the wait too early.
        QVERIFY(MapClientRun::waitFor([this] { return m_server->commands("Recherche").size() == 2; }));
        QVERIFY(MapClientRun::waitFor([this] { return !m_run->app->isLoading(); }));
        QCOMPARE(m_run->app->viewNavigator()->length(), screens);
        QCOMPARE(resultsView(), view);

        IconItemRenderer* second = view->mainList()->row(1);
        // The id is read from dp(), which is in row order, rather than written out, so the test
        // holds whichever school is the second row.
        const QString id = QStringLiteral("Adresse||") + view->dp().at(1)->champGeo();
        QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(20, second->height() / 2));
        QVERIFY(MapClientRun::waitFor([this] { return m_run->mapView() != nullptr; }));
        QCOMPARE(markerIds(), QStringList{id});
        InfoBubbleManager* bubbles = m_run->app->infoBubbleManager;
        QVERIFY(MapClientRun::waitFor([bubbles] { return bubbles->shownInfoBubble() != nullptr; }));
        QCOMPARE(bubbles->shownInfoBubble()->marker()->uniqueId(), id);
    }

    void theGlobeShowsEveryRowOnTheMap()
    {
        searchBothSchools();
        QVERIFY(MapClientRun::waitFor([this] { return resultsView() && !m_run->app->isLoading(); }));
        ResultsView* view = resultsView();
        // Read before the click, as the map then takes this screen's place and view should not be
        // used any more.
        const QString first = QStringLiteral("Adresse||") + view->dp().first()->champGeo();
        view->globeButton()->click();
        QVERIFY(MapClientRun::waitFor([this] { return m_run->mapView() != nullptr; }));
        QCOMPARE(markerIds(), (QStringList{"Adresse||12", "Adresse||13"}));
        InfoBubbleManager* bubbles = m_run->app->infoBubbleManager;
        QVERIFY(MapClientRun::waitFor([bubbles] { return bubbles->shownInfoBubble() != nullptr; }));
        QCOMPARE(bubbles->shownInfoBubble()->marker()->uniqueId(), first);
    }

    void theProximityButtonListsTheSearchesAndATapShowsTheirMarkers()
    {
        QVERIFY(proxSearches());
        // The proximity menu is filled from the functionality tree, so its items are waited for
        // before the screen is opened.
        QVERIFY(MapClientRun::waitFor([this] { return !proxSearches()->model()->proxMenuItems().isEmpty(); }));
        auto* button = m_run->window.findChild<QPushButton*>(QStringLiteral("poiButton"));
        QVERIFY(button);
        button->click();
        QVERIFY(MapClientRun::waitFor([this] { return poiView() != nullptr; }));
        POIView* view = poiView();
        QCOMPARE(view->rows(), POIView::removeHierarchy(proxSearches()->model()->proxMenuItems()));
        MenuItemPtr primary;
        int at = -1;
        // Finds the item and its row index together. If the label is missing, at stays -1 and the
        // check on primary ends the test before row(at) is used.
        for (int i = 0; i < view->rows().size(); ++i)
            if (view->rows().at(i)->label() == QStringLiteral("Ecoles primaires"))
                primary = view->rows().at(at = i);
        QVERIFY(primary);
        QVERIFY(!primary->toggled());

        // Counted before the tap, so that mid(requests) below leaves out the searches sent
        // earlier.
        const int requests = int(m_server->commands("Recherche").size());
        IconItemRenderer* row = view->mainList()->row(at);
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2));
        QVERIFY(primary->toggled());
        // The '!' after the name ends the field, so a longer name that starts alike does not
        // match. The same request has to carry FILTER_EXTENT as well.
        QVERIFY(MapClientRun::waitFor([&] {
            for (const FakeRequest& sent : m_server->commands("Recherche").mid(requests))
                if (sent.value("ACTION").contains(QStringLiteral("NAME=Ecoles primaires!"))
                    && sent.value("ACTION").contains(QStringLiteral("!FILTER_EXTENT=")))
                    return true;
            return false;
        }));
        writeScreenshot(&m_run->window, QStringLiteral("poi_view_client"));
        view->backButton()->click();
        QVERIFY(MapClientRun::waitFor([this] { return m_run->mapView() != nullptr; }));
        // The answer may come after the map is back, so the markers are waited for, in the layer
        // named after the search.
        QVERIFY(MapClientRun::waitFor([this] { return markersOf(QStringLiteral("Ecoles primaires")) > 0; }));
    }
};

QTEST_MAIN(tst_SearchScreensClientRun)
#include "tst_SearchScreensClientRun.moc"

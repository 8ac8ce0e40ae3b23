/*
 * Runs the client against a fake server and follows one proximity search from login to painted
 * pins. init() installs the search parts and brings the run to the map; each test then waits for
 * markers and compares them with the ids the search manager received and with the requests the
 * server saw. Answers arrive asynchronously, so counts and ids are read only after a wait.
 */
#include "../app/Screenshots.h"
#include "../map/SampleClientRunTest.h"

#include "app/shell/OrvikMobileGP.h"
#include "app/menu/ProxSearch.h"
#include "infosheet/sheet/InfoSheetInstaller.h"
#include "map/markers/MarkerManagerBase.h"
#include "map/markers/MultiMarkerManager.h"
#include "search/search/ProxSearchManager.h"
#include "search/search/SearchInstaller.h"
#include "storage/sql/ConnectionPool.h"

#include "FakeProxSearches.h"

#include <QPushButton>

// The running client with the sample application: its start-up proximity
// search shows the schools of the view on the map, and moving the map asks
// only for the schools not shown yet.
class tst_ProxSearchClientRun : public SampleClientRunTest {
    Q_OBJECT

    ProxSearchManager* searches() const { return dynamic_cast<ProxSearchManager*>(m_run->app->proxSearchManager); }
    // Counts the markers held by the set, painted or not. A set that does not exist yet counts as
    // 0, so waiting for more than 0 also waits for its creation.
    int schoolMarkers() const
    {
        auto* set = dynamic_cast<MarkerManagerBase*>(
            m_run->app->multiMarkerManager->markerManager(FakeProxSearches::SCHOOLS));
        return set ? int(set->getMarkers().size()) : 0;
    }
    // Pins painted on the map, clusters counting once.
    int paintedPins() const
    {
        auto* set = dynamic_cast<MarkerManagerBase*>(
            m_run->app->multiMarkerManager->markerManager(FakeProxSearches::SCHOOLS));
        if (!set)
            return 0;
        const IMarkerList& shown = set->displayedMarkers();
        return int(std::count_if(shown.begin(), shown.end(), [](const IMarkerPtr& m) { return m->isVisible(); }));
    }
    QList<FakeRequest> proxRequests() const { return FakeProxSearches::proximityRequests(*m_server); }

private slots:
    void init()
    {
        // Process-wide, so it is set before the run starts in case another mode was left behind.
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
        setUpRun(false);
        // As the program does: every installer before the login.
        runToMap([](OrvikMobileGP& app) {
            InfoSheetInstaller::install(app);
            SearchInstaller::install(app);
        });
    }
    void cleanup()
    {
        // These searches are static and would otherwise outlive the run they were added in.
        ProxSearchManagerBase::FAKE_PROX_SEARCH.clear();
        tearDownRun();
    }

    void startupSearchShowsTheSchoolsOfTheView()
    {
        QVERIFY(searches());
        QCOMPARE(searches()->model()->proxMenuItems().size(), 2);
        QVERIFY(m_run->mapView()->poiButton()->isVisibleTo(m_run->mapView()));
        QVERIFY(MapClientRun::waitFor([this] { return schoolMarkers() > 0; }));
        QVERIFY(searches()->getProxSearchByProperty(FakeProxSearches::SCHOOLS)->toggled());
        // Two searches are in the menu but one request is expected: only the start-up search is
        // asked for.
        QCOMPARE(proxRequests().size(), 1);
        const QHash<QString, QString> items = FakeCommandAnswers::actionItems(proxRequests().first());
        QCOMPARE(items.value("NAME"), FakeProxSearches::SCHOOLS);
        QCOMPARE(items.value("FILTER_EXTENT"), m_run->mapManager()->currentExtentFormattedOrvik());
        // Shown markers are the points the server answered for the view, each once.
        QCOMPARE(schoolMarkers(), searches()->receivedIds().value(FakeProxSearches::SCHOOLS).size());
        QVERIFY(MapClientRun::waitFor([this] { return paintedPins() > 0; }));
        QVERIFY(!writeScreenshot(m_run->mapView(), QStringLiteral("proximity_search_startup")).isEmpty());
    }

    void movingTheMapAsksOnlyForNewSchools()
    {
        QVERIFY(MapClientRun::waitFor([this] { return schoolMarkers() > 0; }));
        const int before = schoolMarkers();
        // Copied before the move, because the list of received ids grows with the next answer
        // while the request must name the ids known at this point.
        const QStringList shown = searches()->receivedIds().value(FakeProxSearches::SCHOOLS);
        MapContainer* map = m_run->mapManager()->mapContainer();
        const std::optional<MapExtent> extent = m_run->mapManager()->currentExtent();
        QVERIFY(extent);
        const double width = extent->width();
        // Moves the view east by its full width, so the old east edge becomes the new west edge.
        // An extent from 650000 to 652000 would become 652000 to 654000, sharing only that border.
        map->setExtent(MapExtent(extent->north, extent->south, extent->east + width, extent->west + width));
        QVERIFY(MapClientRun::waitFor([this] { return proxRequests().size() == 2 && !m_run->app->isLoading(); }));
        QVERIFY(MapClientRun::waitFor([this] { return !RequestManager::getInstance()->requestsLeft(); }));
        // Each id is followed by "@", the last one included, which join() alone would leave out.
        QCOMPARE(FakeCommandAnswers::actionItems(proxRequests().last()).value("IGNORE_FEATURES"),
                 shown.join(QLatin1Char('@')) + QLatin1Char('@'));
        // The new area may hold no school, so the number may stay the same, but markers already
        // shown must not be lost.
        QVERIFY(schoolMarkers() >= before);
    }
};

QTEST_MAIN(tst_ProxSearchClientRun)
#include "tst_ProxSearchClientRun.moc"

/*
 * Tests the proximity-search manager with real marker sets, map extents and stores, but a fake
 * server. A refresh or a change of extent makes the manager ask the server, or the store when
 * offline or for a selection search; the answer fills the search's marker set, and the received
 * ids and answered extents decide what is asked next. init() builds the objects anew for each test
 * and links them by raw pointers, and cleanup() takes them apart in a fixed order. Answers are
 * asynchronous, so tests wait for a marker count, or for a short time when nothing should be sent.
 */
#include "../layers/TestSession.h"
#include "../map/BitmapMarkerFixture.h"
#include "../storage/StorageTestSupport.h"
#include "FakeCommandAnswers.h"
#include "FakeProxSearches.h"
#include "FakeServer.h"

#include "app/menu/OrvikFunctionType.h"
#include "app/menu/ProxSearch.h"
#include "map/build/MapManagerBase.h"
#include "map/markers/MarkerManagerBase.h"
#include "map/markers/MarkerManagerFactory.h"
#include "map/markers/MobileMarkerManager.h"
#include "map/markers/MultiMarkerManager.h"
#include "map/markers/NonGraphicMarker.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/model/SearchResults.h"
#include "search/search/ProxSearchManager.h"
#include "search/search/ProxSearchManagerEvent.h"
#include "search/search/ProxSearchModel.h"
#include "search/search/ProxSearchModelEvent.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/ModifGeomEdition.h"
#include "storage/stores/ModifGeomEditionPersistor.h"
#include "storage/stores/ModifGeomPersistorManager.h"
#include "storage/stores/POIPersistor.h"
#include "storage/stores/POIPersistorMaster.h"

#include <QtTest>

namespace {

const QString SCHOOLS = QStringLiteral("Ecoles");
const QString PRIMARY = QStringLiteral("Ecoles primaires");

// Where the sample's schools 12, 100, 101, 108 and 109 stand.
const MapExtent START(6862000, 6860000, 652000, 650000);
// Inside START.
const MapExtent ZOOMED(6861600, 6860400, 651600, 650400);
// Half new: 101 and 109 again, 102 and 110 new.
const MapExtent PANNED(6862000, 6860000, 653000, 651000);

std::shared_ptr<ProxSearch> search(const QString& label, bool toggled = false)
{
    auto entry = std::make_shared<ProxSearch>();
    entry->setLabel(label);
    entry->setItemType(OrvikFunctionType::SEARCH);
    entry->setToggled(toggled);
    return entry;
}

// dontRequestMe keeps the group itself from being asked for: it can be switched, but only the
// searches below it lead to requests.
std::shared_ptr<ProxSearch> group(const QString& label, const MenuItemList& children)
{
    auto entry = std::make_shared<ProxSearch>();
    entry->setLabel(label);
    entry->setDontRequestMe(true);
    entry->setChildren(children);
    return entry;
}

// The position is given as x, y, while MapExtent takes north, south, east, west, so the two read
// in opposite order. The search name is SCHOOLS whatever store the point is later written to.
SearchResultModelPtr stored(const QString& id, double x, double y)
{
    auto model = std::make_shared<SearchResultModel>();
    model->setChampGeo(id);
    model->setName(QStringLiteral("École ") + id);
    model->setDisplay1(QStringLiteral("École ") + id);
    model->setCenterX(x);
    model->setCenterY(y);
    model->setNameRech(SCHOOLS);
    model->setInfoName(SCHOOLS);
    return model;
}

bool logged(const QString& text)
{
    const auto& log = DebugLogger::cacheLog();
    return std::any_of(log.begin(), log.end(), [&text](const DebugMessage& m) { return m.message().contains(text); });
}

} // namespace

// The server and its sample answers are shared by the whole class. The map, the managers and the
// stores are made again for each test, so markers, received ids and answered extents start empty.
class tst_ProxSearchManager : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void extentChangesAskOnlyForWhatIsNew();
    void answerWithoutObjectsRecordsItsExtentButTooManyDoesNot_data();
    void answerWithoutObjectsRecordsItsExtentButTooManyDoesNot();
    void offlineReadsTheStoreLeavingOutWhatIsShown();
    void selectionSearchReadsItsStoreEvenOnline();
    void storedObjectsWithPendingEditsAreHighlighted();
    void switchingAGroupSwitchesAndAsksForItsSearches();
    void seventhShownSearchSwitchesOffTheOldest();
    void searchWithoutLabelStopsItsToggle();
    void startupSearchesRunOncePerRun();
    void newTreeKeepsOnlyTheTopLevelSwitches();
    void resetEmptiesTheSetsAndAsksAgainAfterTheDelay();
    void lookupPrefersSelectionSearchesAndCanGiveTheGroup();
    void treesNestedDeepAreWalkedInOrder();

private:
    // The markers of a search's set; none when the set does not exist.
    QStringList markerIds(const QString& searchName) const;
    // Waits for exactly this number: a set that ends up with more markers makes it run into its
    // timeout and return false.
    bool waitForMarkers(const QString& searchName, int count);
    QList<FakeRequest> proxRequests() const;
    void useTree(const MenuItemList& items) { m_manager->setProxMenuItems(items); }
    // Writes the points into the search's store and waits until they are there.
    void store(const QString& searchName, const QList<SearchResultModelPtr>& points);

    FakeServer m_server;
    // The original answer to "Recherche", kept because a test may replace it and the server
    // outlives that test.
    FakeServer::Handler m_sampleSearch;
    StorageFixture m_storage;
    // From here on the objects refer to each other by raw pointer. cleanup() resets them
    // explicitly instead of leaving it to the declaration order.
    std::unique_ptr<BitmapMarkerFixture> m_map;
    std::unique_ptr<MapManagerBase> m_mapManager;
    std::unique_ptr<MarkerManagerFactory> m_factory;
    std::unique_ptr<MultiMarkerManager> m_markers;
    std::unique_ptr<POIPersistorMaster> m_pois;
    std::unique_ptr<ProxSearchManager> m_manager;
};

void tst_ProxSearchManager::initTestCase()
{
    FakeCommandAnswers::install(m_server);
    // Read after install(), which registers the handler, and before any test can replace it.
    m_sampleSearch = m_server.handler(QStringLiteral("Recherche"));
    QVERIFY(m_server.listen());
}

void tst_ProxSearchManager::init()
{
    m_storage.setUp();
    PersistorBase::PREFIX_APPNAME = QStringLiteral("prox");
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
    openTestSession(m_server);
    // Opening the session sends requests of its own. They are dropped here, so the tests count
    // from zero.
    m_server.clearRequests();
    // The highest number of searches shown at once. It is static, so it is set for each test;
    // seventhShownSearchSwitchesOffTheOldest() depends on the value 6.
    MultiMarkerManager::NB_SIMULT_SEARCH = 6;

    m_map = std::make_unique<BitmapMarkerFixture>(false);
    // Set before the map manager exists, so this first extent cannot trigger a search. START spans
    // 2000 units each way.
    m_map->map->setExtent(START);
    m_mapManager = std::make_unique<MapManagerBase>();
    m_mapManager->setMapContainer(m_map->map);
    m_factory = std::make_unique<MarkerManagerFactory>();
    m_factory->setMapManager(m_mapManager.get());
    m_factory->setMarkersContainer(m_map->canvas);
    m_factory->setBasicMarkerManager([] { return new MobileMarkerManager(); });
    m_markers = std::make_unique<MultiMarkerManager>();
    m_markers->setMarkerManagerFactory(m_factory.get());
    m_markers->setMapManager(m_mapManager.get());
    m_markers->setMarkersContainer(m_map->canvas);
    m_pois = std::make_unique<POIPersistorMaster>();

    m_manager = std::make_unique<ProxSearchManager>();
    m_manager->setMapManager(m_mapManager.get());
    m_manager->setMultiMarkerManager(m_markers.get());
    m_manager->setPoiPersistorMaster(m_pois.get());
    // The two managers need each other, so this link back can only be made once both exist.
    m_markers->setProxSearchManager(m_manager.get());
    // A static pointer to an object that lives for one test; cleanup() must clear it before that
    // object is destroyed.
    MobileMarkerManager::setProxSearchManager(m_manager.get());
}

// Takes things apart from the user to the used. The static pointer is cleared first, then the
// search manager goes, then the marker sets, the factory and the map manager it pointed to, and
// the map after them. The storage is torn down last, when the stores are gone.
void tst_ProxSearchManager::cleanup()
{
    m_server.setHandler(QStringLiteral("Recherche"), m_sampleSearch);
    MobileMarkerManager::setProxSearchManager(nullptr);
    ProxSearchManagerBase::FAKE_PROX_SEARCH.clear();
    m_manager.reset();
    m_markers.reset();
    m_factory.reset();
    m_mapManager.reset();
    m_map.reset();
    m_pois.reset();
    POIPersistor::resetShared();
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
    m_storage.tearDown();
}

// Sorted as text, so "Ecoles||100" comes before "Ecoles||12". A set that does not exist gives an
// empty list, just like a set without markers.
QStringList tst_ProxSearchManager::markerIds(const QString& searchName) const
{
    QStringList ids;
    if (auto* set = dynamic_cast<MarkerManagerBase*>(m_markers->markerManager(searchName))) {
        for (const IMarkerPtr& marker : set->getMarkers())
            ids << marker->uniqueId();
    }
    ids.sort();
    return ids;
}

bool tst_ProxSearchManager::waitForMarkers(const QString& searchName, int count)
{
    return QTest::qWaitFor([&] { return markerIds(searchName).size() == count; }, 5000);
}

void tst_ProxSearchManager::store(const QString& searchName, const QList<SearchResultModelPtr>& points)
{
    m_pois->putPOI(searchName, points);
    // The master lists its stores under the formatted name, not the name passed to putPOI(). The
    // store must exist, be initialised and hold as many keys as there are points before a test may
    // read it.
    const QString table = POIPersistor::formatSearchName(searchName);
    QVERIFY(QTest::qWaitFor([&] {
        POIPersistor* poi = m_pois->getPOIList().value(table);
        return poi && poi->isInit() && poi->keysInDB().size() == points.size();
    }, 5000));
}

QList<FakeRequest> tst_ProxSearchManager::proxRequests() const
{
    return FakeProxSearches::proximityRequests(m_server);
}

void tst_ProxSearchManager::extentChangesAskOnlyForWhatIsNew()
{
    useTree({search(SCHOOLS, true), search(PRIMARY)});
    // Taken now because the view moves later, while the first request must carry the extent of the
    // moment it was sent.
    const QString startText = m_mapManager->currentExtentFormattedOrvik();
    m_manager->forceRefresh();
    QVERIFY(waitForMarkers(SCHOOLS, 5));
    QCOMPARE(proxRequests().size(), 1);
    const FakeRequest first = proxRequests().first();
    const QHash<QString, QString> items = FakeCommandAnswers::actionItems(first);
    QCOMPARE(items.value("NAME"), SCHOOLS);
    // With nothing shown yet the list of ids to leave out is a lone "@"; later every id is
    // followed by one.
    QCOMPARE(items.value("IGNORE_FEATURES"), QStringLiteral("@"));
    QCOMPARE(items.value("FILTER_EXTENT"), startText);
    QCOMPARE(items.value("INTERACTIVE"), QStringLiteral("0"));
    QCOMPARE(first.value("MAX_RESULTS"), QStringLiteral("70"));
    QCOMPARE(markerIds(SCHOOLS), (QStringList{"Ecoles||100", "Ecoles||101", "Ecoles||108", "Ecoles||109",
                                              "Ecoles||12"}));
    QCOMPARE(m_manager->answeredExtents().value(SCHOOLS).size(), 1);

    // Zooming in stays inside what was answered: nothing is sent.
    m_map->map->setExtent(ZOOMED);
    // A request that must not come gives nothing to wait for, so the events run for a moment
    // before counting. ZOOMED lies wholly inside the answered START.
    QTest::qWait(50);
    QCOMPARE(proxRequests().size(), 1);

    // Panning out asks once, leaving out the five objects already shown.
    m_map->map->setExtent(PANNED);
    // PANNED overlaps the east half of START. The five markers stay, 102 and 110 are added, and
    // 101 and 109 must not appear twice: 5 + 2 = 7.
    QVERIFY(waitForMarkers(SCHOOLS, 7));
    QCOMPARE(proxRequests().size(), 2);
    // The ids come in the order they were received, not in the text order that markerIds() gives.
    QCOMPARE(FakeCommandAnswers::actionItems(proxRequests().last()).value("IGNORE_FEATURES"),
             QStringLiteral("12@100@101@108@109@"));
    QVERIFY(markerIds(SCHOOLS).contains("Ecoles||102"));
    // The switched-off search was never asked.
    QVERIFY(markerIds(PRIMARY).isEmpty());
}

// "recorded" is the number of extents the answer adds. An empty answer settles its area, so it
// adds 1; a "too many" answer says nothing about which objects are there, so it adds 0 and the
// area stays open.
void tst_ProxSearchManager::answerWithoutObjectsRecordsItsExtentButTooManyDoesNot_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("recorded");
    QTest::newRow("too many") << QByteArray("<REPONSE><RESULTAT><TOOMANY/></RESULTAT></REPONSE>") << 0;
    QTest::newRow("no object") << QByteArray("<RESULTAT><RECHERCHE><NAME>Ecoles</NAME><REPONSES/></RECHERCHE>"
                                             "</RESULTAT>")
                               << 1;
}

void tst_ProxSearchManager::answerWithoutObjectsRecordsItsExtentButTooManyDoesNot()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, recorded);
    useTree({search(SCHOOLS, true)});
    m_manager->forceRefresh();
    QVERIFY(waitForMarkers(SCHOOLS, 5));

    // Replaced only after the first five markers have arrived, so the first extent is answered
    // with the sample data and only the panned one gets this answer.
    m_server.setAnswer("Recherche", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + answer);
    m_map->map->setExtent(PANNED);
    // Seeing the second request is not enough: the manager must also have dealt with its answer,
    // so the wait goes on until no request is left.
    QVERIFY(QTest::qWaitFor(
        [&] { return m_server.requestCount() >= 2 && !RequestManager::getInstance()->requestsLeft(); }, 5000));
    // The 1 is START, answered by the sample data. After "no object" there are two extents, after
    // "too many" still one.
    QCOMPARE(m_manager->answeredExtents().value(SCHOOLS).size(), 1 + recorded);
    // The markers already shown stay.
    QCOMPARE(markerIds(SCHOOLS).size(), 5);

    // The same view is asked again only when nothing was recorded for it.
    m_manager->forceRefresh();
    QTest::qWait(100);
    // An extent already recorded sends nothing, so the count stays at 2. Without a record the same
    // view is asked for a third time.
    QCOMPARE(proxRequests().size(), recorded ? 2 : 3);
}

void tst_ProxSearchManager::offlineReadsTheStoreLeavingOutWhatIsShown()
{
    // Points 1 and 2 lie inside START, which covers x from 650000 to 652000 and y from 6860000 to
    // 6862000. Point 3, at x 660000 and y 6870000, lies outside until the view is widened.
    store(SCHOOLS, {stored("1", 651000, 6861000), stored("2", 651500, 6861500), stored("3", 660000, 6870000)});
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::OFFLINE;
    useTree({search(SCHOOLS, true)});
    m_manager->forceRefresh();
    QVERIFY(waitForMarkers(SCHOOLS, 2));
    QCOMPARE(markerIds(SCHOOLS), (QStringList{"Ecoles||1", "Ecoles||2"}));
    QCOMPARE(m_manager->receivedIds().value(SCHOOLS), (QStringList{"1", "2"}));

    // Every extent change reads again, and gets only what is not shown yet.
    m_map->map->setExtent(MapExtent(6871000, 6860000, 661000, 650000));
    QVERIFY(waitForMarkers(SCHOOLS, 3));
    // Point 3 is appended to the ids already received. Had 1 and 2 been read again, they would be
    // listed twice.
    QCOMPARE(m_manager->receivedIds().value(SCHOOLS), (QStringList{"1", "2", "3"}));
    QVERIFY(proxRequests().isEmpty());
}

void tst_ProxSearchManager::selectionSearchReadsItsStoreEvenOnline()
{
    const QString selection = QStringLiteral("SEL1points");
    store(selection, {stored("7", 651000, 6861000)});
    // The search is known only through this call; no menu tree is set in this test.
    m_manager->addFakeProxSearch(selection);
    // Asked on every refresh, shown or not.
    m_markers->setVisibility(selection, false);
    m_manager->forceRefresh();
    QVERIFY(waitForMarkers(selection, 1));
    // The marker id starts with the name of the search that was asked, although the stored point
    // itself carries "Ecoles" as its search name.
    QCOMPARE(markerIds(selection), QStringList{selection + "||7"});
    QVERIFY(proxRequests().isEmpty());
}

void tst_ProxSearchManager::storedObjectsWithPendingEditsAreHighlighted()
{
    // A local object that the manager only points to, so the pointer is set back to null at the
    // end of the test, before the object is destroyed.
    ModifGeomPersistorManager edits;
    ModifGeomEditionPersistor* queue = edits.getModifGeomEditionPersistor();
    QVERIFY(StorageFixture::waitReady(*queue));
    auto pending = std::make_shared<ModifGeomEdition>();
    pending->setInfoName(SCHOOLS);
    // Matches the id of the second stored point. Together with the info name it ties the edit to
    // that object, so only marker 2 may be highlighted.
    pending->setAlphaJ(QStringLiteral("2"));
    pending->setUpdateFields(QStringLiteral("NOM=École Jean Zay"));
    pending->setDate(QDateTime::currentDateTime());
    queue->addMGE({pending});
    // The edit has to be in its store before the refresh, since the highlight is worked out from
    // the pending edits.
    QVERIFY(StorageFixture::waitIdle(*queue));
    m_manager->setModifGeomPersistorManager(&edits);

    store(SCHOOLS, {stored("1", 651000, 6861000), stored("2", 651500, 6861500)});
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::OFFLINE;
    useTree({search(SCHOOLS, true)});
    m_manager->forceRefresh();
    QVERIFY(waitForMarkers(SCHOOLS, 2));
    // A marker that is missing or of another type counts as not highlighted, so the lambda can be
    // polled before the marker exists.
    const auto highlighted = [this](const QString& id) {
        auto* marker = dynamic_cast<NonGraphicMarker*>(m_markers->getMarker(SCHOOLS, SCHOOLS + "||" + id).get());
        return marker && marker->highlighted();
    };
    // The highlight may come after the markers, so it is waited for. Marker 1 is checked only
    // then, when a wrong highlight would have had its chance to show.
    QTRY_VERIFY(highlighted("2"));
    QVERIFY(!highlighted("1"));
    m_manager->setModifGeomPersistorManager(nullptr);
}

void tst_ProxSearchManager::switchingAGroupSwitchesAndAsksForItsSearches()
{
    const auto schools = search(SCHOOLS);
    const auto primary = search(PRIMARY);
    const auto all = group(QStringLiteral("Autour de moi"), {schools, primary});
    useTree({all});

    // The screen flips the group; the manager does the rest.
    all->setToggled(true);
    // Called after the flag has been changed, as a tap on the screen would do: the manager passes
    // the state on to the children and asks for them.
    m_manager->onPOISelection(all, true);
    QVERIFY(schools->toggled() && primary->toggled());
    QVERIFY(waitForMarkers(SCHOOLS, 5));
    QVERIFY(waitForMarkers(PRIMARY, 3));
    // One request for each child and none for the group.
    QCOMPARE(proxRequests().size(), 2);

    m_manager->tryToggleProxSearch(SCHOOLS, false);
    QVERIFY(!schools->toggled());
    // A group stays on as long as one of its searches is on. Switching off the second, a few lines
    // further down, switches the group off too.
    QVERIFY(all->toggled());
    QVERIFY(!m_markers->shownIds().contains(SCHOOLS));
    // Hidden, the set keeps its markers.
    QCOMPARE(markerIds(SCHOOLS).size(), 5);
    m_manager->tryToggleProxSearch(PRIMARY, false);
    QVERIFY(!all->toggled());
}

void tst_ProxSearchManager::seventhShownSearchSwitchesOffTheOldest()
{
    MenuItemList tree;
    for (int i = 1; i <= 7; ++i)
        tree << search(QStringLiteral("Recherche %1").arg(i));
    useTree(tree);
    // Switches on "Recherche 1" to "Recherche 7" in turn. The limit is 6, so the seventh pushes
    // out the first, and 2 to 7 remain.
    for (const MenuItemPtr& entry : tree) {
        entry->setToggled(true);
        m_manager->onPOISelection(entry, true);
    }
    QVERIFY(!tree.first()->toggled());
    for (int i = 1; i < 7; ++i)
        QVERIFY(tree[i]->toggled());
    // The entry's flag and the visible sets must agree, so the first search has to be missing from
    // both.
    QCOMPARE(m_markers->shownIds().size(), 6);
    QVERIFY(!m_markers->shownIds().contains(tree.first()->label()));
}

void tst_ProxSearchManager::searchWithoutLabelStopsItsToggle()
{
    const auto child = search(SCHOOLS);
    const auto unnamed = search(QStringLiteral(""));
    unnamed->setChildren({child});
    useTree({unnamed});
    m_manager->tryToggleProxSearch(QStringLiteral(""), true);
    // The entry's own switch is set before its label is checked. The check then logs and stops, so
    // nothing is passed on to the child and no request is made.
    QVERIFY(unnamed->toggled());
    QVERIFY(logged(ProxSearchManagerBase::EMPTY_LABEL_LOG));
    // Its children are left as they were, and nothing is asked.
    QVERIFY(!child->toggled());
    QTest::qWait(50);
    QVERIFY(proxRequests().isEmpty());
}

void tst_ProxSearchManager::startupSearchesRunOncePerRun()
{
    useTree({search(SCHOOLS), search(PRIMARY)});
    m_manager->addStartupProxSearchName(SCHOOLS);
    // A repeated name is kept once. A name that no entry has, like "Piscines", is accepted here
    // and only reported in the log at launch.
    m_manager->addStartupProxSearchName(SCHOOLS);
    m_manager->addStartupProxSearchName(QStringLiteral("Piscines"));
    QCOMPARE(m_manager->startupProxSearchNames(), (QStringList{SCHOOLS, "Piscines"}));

    m_manager->tryLaunchStartupProxSearches();
    // The second launch must do nothing: one request is expected after both calls.
    m_manager->tryLaunchStartupProxSearches();
    QVERIFY(waitForMarkers(SCHOOLS, 5));
    QVERIFY(m_manager->getProxSearchByProperty(SCHOOLS)->toggled());
    QVERIFY(logged(ProxSearchManagerBase::STARTUP_NOT_FOUND_LOG + "Piscines"));
    QCOMPARE(proxRequests().size(), 1);

    // A name found nowhere sends nothing.
    m_manager->getProxSearchResultsForSearchName(QStringLiteral("Piscines"));
    QVERIFY(logged(ProxSearchManagerBase::NOT_FOUND_LOG + "Piscines"));
    QTest::qWait(50);
    QCOMPARE(proxRequests().size(), 1);
}

// Switches are carried over from the old tree for top-level entries only. "Ecoles" comes in
// switched off and is switched on again, while "Ecoles primaires", on inside the old group, stays
// off in the new one.
void tst_ProxSearchManager::newTreeKeepsOnlyTheTopLevelSwitches()
{
    useTree({search(SCHOOLS, true), group(QStringLiteral("Groupe"), {search(PRIMARY, true)})});
    int changes = 0;
    // Registered after the first tree was set, so only the replacement is counted.
    m_manager->model()->addEventListener(ProxSearchModelEvent::ON_PROX_SEARCHES_CHANGE, [&changes](Event&) { ++changes; });

    const auto schools = search(SCHOOLS);
    const auto primary = search(PRIMARY);
    const auto holder = group(QStringLiteral("Groupe"), {primary});
    holder->setToggled(false);
    useTree({schools, holder, search(QStringLiteral("Nouvelle"))});
    QCOMPARE(changes, 1);
    QVERIFY(schools->toggled());
    QVERIFY(!primary->toggled());
    QCOMPARE(m_manager->model()->proxMenuItems().size(), 3);
}

void tst_ProxSearchManager::resetEmptiesTheSetsAndAsksAgainAfterTheDelay()
{
    useTree({search(SCHOOLS, true)});
    m_manager->forceRefresh();
    QVERIFY(waitForMarkers(SCHOOLS, 5));

    // Short, so that the second round of requests comes soon after the reset.
    m_manager->setResetRefreshDelay(20);
    m_manager->reset(true);
    // These checks run before control returns to the event loop, so they see the emptied state and
    // not yet the delayed refresh.
    QVERIFY(markerIds(SCHOOLS).isEmpty());
    QVERIFY(m_manager->answeredExtents().isEmpty());
    QVERIFY(m_manager->receivedIds().isEmpty());
    // Asked again from scratch: the same five, with an empty ignore list.
    QVERIFY(waitForMarkers(SCHOOLS, 5));
    QCOMPARE(proxRequests().size(), 2);
    QCOMPARE(FakeCommandAnswers::actionItems(proxRequests().last()).value("IGNORE_FEATURES"), QStringLiteral("@"));
}

void tst_ProxSearchManager::lookupPrefersSelectionSearchesAndCanGiveTheGroup()
{
    const auto primary = search(PRIMARY);
    primary->setIconPath(QStringLiteral("http://h/icone.png"));
    const auto holder = group(QStringLiteral("Groupe"), {primary});
    useTree({search(SCHOOLS), holder});

    QCOMPARE(m_manager->getProxSearchByProperty(PRIMARY), primary);
    // With the last argument true the lookup gives the group that holds the match instead of the
    // match itself.
    QCOMPARE(m_manager->getProxSearchByProperty(PRIMARY, MenuItem::LABEL, nullptr, true), holder);
    QCOMPARE(m_manager->labelForIconPath(QStringLiteral("http://h/icone.png")), PRIMARY);
    // An unknown path gives a null string, which Qt tells apart from an empty one.
    QVERIFY(m_manager->labelForIconPath(QStringLiteral("http://h/autre.png")).isNull());

    m_manager->addFakeProxSearch(SCHOOLS);
    // Two searches now have the label "Ecoles", one from the tree and one added as a selection.
    // The pointers are compared, because the labels cannot tell them apart.
    const std::shared_ptr<ProxSearch> selection = m_manager->getProxSearchByProperty(SCHOOLS);
    QVERIFY(selection);
    QVERIFY(selection != m_manager->model()->proxMenuItems().first());
}

void tst_ProxSearchManager::treesNestedDeepAreWalkedInOrder()
{
    // A functionality tree may nest to any depth: every walk over it goes
    // without recursion, in the order of the tree.
    constexpr int DEPTH = 100000;
    const auto primary = search(PRIMARY, true);
    MenuItemList levels{primary};
    std::shared_ptr<ProxSearch> top;
    // Builds from the inside out: "Groupe 0" holds the search, and each round wraps the previous
    // group in a new one. The last, "Groupe 99999", ends up on top.
    for (int i = 0; i < DEPTH; ++i) {
        top = group(QStringLiteral("Groupe %1").arg(i), levels);
        levels = {top};
    }
    const auto schools = search(SCHOOLS, true);
    useTree({top, schools});

    QCOMPARE(m_manager->getProxSearchByProperty(PRIMARY), primary);
    // The holder returned is the top-level entry, not the direct parent: the search sits in
    // "Groupe 0", but the lookup answers with "Groupe 99999".
    QCOMPARE(m_manager->getProxSearchByProperty(PRIMARY, MenuItem::LABEL, nullptr, true), top);
    const std::shared_ptr<ProxSearch> holder = m_manager->getProxSearchByProperty(QStringLiteral("Groupe 0"));
    QVERIFY(holder && holder->children() == MenuItemList{primary});
    QVERIFY(!m_manager->getProxSearchByProperty(QStringLiteral("Absente")));

    // Toggled searches are asked for depth first, the deep one before the next entry.
    QStringList asked;
    // Notes the name and stops the event, so listeners behind this one do not act on it. The order
    // is then read from the names alone, without waiting for any answer.
    m_manager->addEventListener(ProxSearchManagerEvent::GET_PROX_SEARCH_RESULTS,
                                [&asked](Event& event) {
                                    asked << static_cast<ProxSearchManagerEvent&>(event).searchName();
                                    event.stopImmediatePropagation();
                                },
                                1);
    m_manager->forceRefresh();
    // Checked right after the refresh with no wait, because the events are dispatched during the
    // call.
    QCOMPARE(asked, (QStringList{PRIMARY, SCHOOLS}));

    // Switching the top group switches everything below it, down to the deep search.
    asked.clear();
    // The groups are numbered from 0, so the top one carries DEPTH - 1.
    const QString topLabel = QStringLiteral("Groupe %1").arg(DEPTH - 1);
    m_manager->tryToggleProxSearch(topLabel, true);
    QVERIFY(primary->toggled() && holder->toggled() && top->toggled());
    // Of the 100000 groups switched on none is asked for, as they are marked not to be requested;
    // only the search at the bottom is.
    QCOMPARE(asked, QStringList{PRIMARY});
    asked.clear();
    m_manager->tryToggleProxSearch(topLabel, false);
    QVERIFY(!primary->toggled());
    QVERIFY(!holder->toggled());
    QVERIFY(!top->toggled());
    // This search stands beside the group, not below it, so it keeps its state. Switching off asks
    // for nothing, which is why the list stays empty.
    QVERIFY(schools->toggled());
    QVERIFY(asked.isEmpty());
}

QTEST_MAIN(tst_ProxSearchManager)
#include "tst_ProxSearchManager.moc"

/*
 * Exercises the registry of marker sets against a real map widget and canvas from a fixture, with
 * doubles for the proximity searches and the bubbles. Each test starts from a registry wired
 * afresh in init, adds results under a set's id and then checks the sets, the lists of shown ids,
 * the log or the effect of a tap. Adding doesn't draw, so tests that look at painted pins call
 * refresh or refreshAll first. The search double calls back into the registry, which makes
 * switching a search off run the full round trip. The last test leaves this wiring aside and
 * checks the one the application installs.
 */
#include "BitmapMarkerFixture.h"

#include "app/shell/OrvikMobileGP.h"
#include "app/menu/ProxSearch.h"
#include "map/build/MapInstaller.h"
#include "map/build/MapManager.h"
#include "map/markers/OfflineMarkerManager.h"
#include "map/markers/GeolocationMarkerManager.h"
#include "map/bubbles/IInfoBubble.h"
#include "map/bubbles/IInfoBubbleFactory.h"
#include "map/search/IMapProxSearchManager.h"
#include "map/bubbles/InfoBubbleManager.h"
#include "map/bubbles/InfoBubbleManagerBase.h"
#include "map/markers/MarkerFactory.h"
#include "map/build/MapManagerBase.h"
#include "map/markers/MarkerManager.h"
#include "map/markers/MarkerManagerCountEvent.h"
#include "map/markers/MarkerManagerFactory.h"
#include "map/markers/MobileMarkerManager.h"
#include "map/markers/MultiMarkerManager.h"
#include "map/markers/MultiMarkerManagerEvent.h"
#include "map/markers/ProxSearchSRM.h"
#include "map/markers/ResultsMarkerManager.h"
#include "mapcore/view/MapEvent.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/RequestManager.h"

#include <QtTest>

namespace {

// Proximity searches by label; a switched-off search hides its set in the
// registry, as the real manager does.
class ProxSearchesDouble : public IMapProxSearchManager {
public:
    // A known label yields a new, blank search at each call, so the answer just tells whether the
    // label is a search. The second argument is ignored.
    std::shared_ptr<ProxSearch> getProxSearchByProperty(const QString& value, const QString&) override
    {
        return known.contains(value) ? std::make_shared<ProxSearch>() : nullptr;
    }
    // Calls the registry back while its own setVisibility is still running, so that method has to
    // stand being re-entered. Names that are not known are recorded but change nothing.
    void tryToggleProxSearch(const QString& name, bool on) override
    {
        // The flag is written as a number, so switching s1 off reads "toggle s1 0".
        calls << QStringLiteral("toggle %1 %2").arg(name).arg(on);
        if (known.contains(name) && registry)
            registry->setVisibility(name, on);
    }
    IProxSearchModel* model() const override { return nullptr; }
    void forceRefresh() override { calls << QStringLiteral("forceRefresh"); }
    // A name that was not listed gives a null pointer, the case of a search without a menu entry.
    std::shared_ptr<MenuItem> getMenuItemInPSLFromSearchName(const QString& name) override
    {
        return listed.value(name);
    }
    void applyParentRecursion(const QString& name) override { calls << QStringLiteral("parent ") + name; }

    // Labels taken for searches; while it is empty, no set counts as one.
    QStringList known;
    QHash<QString, std::shared_ptr<MenuItem>> listed;
    // Calls in the order they came. Lookups are not recorded, so tests can compare the whole list.
    QStringList calls;
    // Not owned, and may be null, in which case a toggle is just recorded.
    MultiMarkerManager* registry = nullptr;
};

// A set the registry cannot hold.
class UnmanagedSet : public MarkerManagerBase {
public:
    using MarkerManagerBase::MarkerManagerBase;
};

// A bubble body of 120 by 60 pixels, laid out at once, that counts the clicks it gets.
class BubbleDouble : public IInfoBubble {
public:
    IMarkerPtr marker() const override { return m_marker; }
    void setMarker(const IMarkerPtr& marker) override { m_marker = marker; }
    IFicheInfo* ficheInfo() const override { return nullptr; }
    bool showRouting() const override { return false; }
    void setShowRouting(bool) override {}
    bool showStreetView() const override { return false; }
    void setShowStreetView(bool) override {}
    void setMaxHeight(int) override {}
    void refreshFicheInfo() override {}
    double width() const override { return 120; }
    double height() const override { return 60; }
    double minWidth() const override { return 120; }
    double minHeight() const override { return 60; }
    double measuredHeight() const override { return 60; }
    int paddingTop() const override { return 0; }
    void validateNow() override {}
    // Reports the layout as finished from the start, so nothing has to wait for a creation step.
    bool isCreationComplete() const override { return true; }
    void click() override { ++clicks; }
    // Has to agree with width and height above, since the graphics scene takes an item's extent
    // from this rectangle.
    QRectF boundingRect() const override { return QRectF(0, 0, 120, 60); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

    int clicks = 0;

private:
    IMarkerPtr m_marker;
};

// Builds bodies of the counting kind, which is why a test may cast a shown bubble to BubbleDouble.
class BubbleFactoryDouble : public IInfoBubbleFactory {
public:
    std::unique_ptr<IInfoBubble> createInfoBubble(const IMarkerPtr& marker) override
    {
        auto bubble = std::make_unique<BubbleDouble>();
        bubble->setMarker(marker);
        return bubble;
    }
};

// Looks for a message with exactly this text, at any place in the cached log. The log is cleared
// in init, so a match comes from the current test.
bool logged(const QString& text)
{
    const auto& log = DebugLogger::cacheLog();
    return std::any_of(log.begin(), log.end(), [&text](const DebugMessage& m) { return m.message() == text; });
}

// Wraps a fixture result in a search carrying the label. The tests build the marker id from the
// same two values, such as "A||1" for label A and champGeo 1.
ProxSearchSRMPtr proxResult(const QString& label, const QString& champGeo, double x, double y)
{
    auto search = std::make_shared<ProxSearch>();
    search->setLabel(label);
    return std::make_shared<ProxSearchSRM>(search, BitmapMarkerFixture::result(champGeo, x, y));
}

}

// Qt Test calls init and cleanup around each test function and around each row of its data. The
// objects refer to one another by raw pointer, so they are built and released in a fixed order.
class tst_MultiMarkerManager : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void addingToAnUnknownSetCreatesAndAnnouncesIt();
    void addingWithoutModelOnlyOpensTheSet();
    void emptyingSparesTheDevicePosition();
    void registrationRefusals_data();
    void registrationRefusals();
    void setsCreatedHiddenStayHidden();
    void aSeventhShownSetSwitchesTheOldestSearchOff();
    void anOldestSetThatIsNoSearchLeavesTheListButStaysShown();
    void withoutLimitTemporaryHideHidesNothing();
    void temporaryHideRemembersTheSetsShownAtThatMoment();
    void tapOpensTheNearestPinOfAllPaintedSets_data();
    void tapOpensTheNearestPinOfAllPaintedSets();
    void tapOnTheShownBubbleNeverReachesThePinBehindIt();
    void tapOnEmptyMapClosesAndForgetsTheBubbles();
    void dragMovesBothGroupsAndItsEndPutsThemBack();
    void anAnswerOfTheQueueLeavesTheClusteredSetsToTheirOwnRefreshes();
    void countsOfListedSearchesAreRecorded();
    void theApplicationGetsOneRegistryWhoseSetsFollowTheirIds();

private:
    std::unique_ptr<BitmapMarkerFixture> m_fixture;
    std::unique_ptr<MapManagerBase> m_mapManager;
    std::unique_ptr<MarkerManagerFactory> m_factory;
    std::unique_ptr<MultiMarkerManager> m_registry;
    // Held by value and handed to the registry by address. It is overwritten in init rather than
    // replaced, so that address stays the same.
    ProxSearchesDouble m_searches;
    // Bubbles over the map; a tap on a pin opens its bubble.
    void openBubbles();
    // Taps at a point in the map's pixels; true when the tap was taken.
    bool tap(const QPointF& point);
    std::unique_ptr<OverlayCanvas> m_bubbleGroup;
    BubbleFactoryDouble m_bubbleFactory;
    std::unique_ptr<InfoBubbleManagerBase> m_bubbles;
};

void tst_MultiMarkerManager::init()
{
    // The log, the request manager and the search limit are shared by the whole process. Without
    // these resets, a message or a limit of -1 from one test would reach the next.
    DebugLogger::reset();
    RequestManager::resetInstance();
    MultiMarkerManager::NB_SIMULT_SEARCH = 6;
    m_fixture = std::make_unique<BitmapMarkerFixture>();
    m_mapManager = std::make_unique<MapManagerBase>();
    m_mapManager->setMapContainer(m_fixture->map);
    m_factory = std::make_unique<MarkerManagerFactory>();
    m_factory->setMapManager(m_mapManager.get());
    m_factory->setMarkersContainer(m_fixture->canvas);
    // This maker serves ids that have no class of their own; the search id gets one just below.
    m_factory->setBasicMarkerManager([] { return new MobileMarkerManager(); });
    m_factory->setMarkerManagerClass(MultiMarkerManager::SEARCH_MARKER_MANAGER_ID,
                                     [] { return new ResultsMarkerManager(); });
    m_registry = std::make_unique<MultiMarkerManager>();
    m_registry->setMarkerManagerFactory(m_factory.get());
    m_registry->setMapManager(m_mapManager.get());
    m_registry->setMarkersContainer(m_fixture->canvas);
    // Clears the known labels, the listed entries and the recorded calls of the previous test
    // before the double is tied to the new registry.
    m_searches = ProxSearchesDouble();
    m_searches.registry = m_registry.get();
    m_registry->setProxSearchManager(&m_searches);
}

// Called at the start of a test, before the first marker is added, so that the factory has the
// bubble manager by the time it creates a set.
void tst_MultiMarkerManager::openBubbles()
{
    // Removes the wait before a bubble opens. The tests still use QTRY_VERIFY, which runs the
    // event loop until the bubble is there.
    InfoBubbleManagerBase::SHOW_DELAY_MS = 0;
    m_bubbleGroup = std::make_unique<OverlayCanvas>();
    m_bubbleGroup->setSize(BitmapMarkerFixture::SIZE, BitmapMarkerFixture::SIZE);
    m_bubbles = std::make_unique<InfoBubbleManagerBase>();
    m_bubbles->setInfoBubbleFactory(&m_bubbleFactory);
    m_bubbles->setInfoBubbleContainer(m_bubbleGroup.get());
    m_bubbles->setMapManager(m_mapManager.get());
    // Factory and registry must get the same manager: the registry handles the taps, and the sets
    // come from the factory.
    m_factory->setInfoBubbleManager(m_bubbles.get());
    m_registry->setInfoBubbleManager(m_bubbles.get());
    m_registry->setInfoBubbleContainer(m_bubbleGroup.get());
}

// The event is dispatched synchronously, so the prevented flag already holds the listeners'
// verdict on the next line.
bool tst_MultiMarkerManager::tap(const QPointF& point)
{
    MapEvent click(MapEvent::ON_CLICKED_NO_PAN, {point, 12.0});
    m_fixture->map->dispatchEvent(click);
    return click.isDefaultPrevented();
}

// Releases the users before what they use: the registry holds plain pointers to the bubbles, the
// factory, the map manager and the fixture's canvas. Releasing the fixture first would leave those
// pointers dangling while the others are torn down.
void tst_MultiMarkerManager::cleanup()
{
    m_registry.reset();
    m_bubbles.reset();
    m_bubbleGroup.reset();
    m_factory.reset();
    m_mapManager.reset();
    m_fixture.reset();
}

void tst_MultiMarkerManager::addingToAnUnknownSetCreatesAndAnnouncesIt()
{
    // Collects the announced sets, so the test can check both which set was announced and that a
    // second add to it announces nothing.
    QList<IMarkerManager*> announced;
    m_registry->addEventListener(MultiMarkerManagerEvent::ON_MARKER_MANAGER_ADDED, [&announced](Event& e) {
        announced << static_cast<MultiMarkerManagerEvent&>(e).markerManager();
    });
    const IMarkerPtr first = m_registry->addMarker("Écoles", proxResult("Écoles", "7", 100, 100), "Écoles||7");
    QVERIFY(first);
    IMarkerManager* set = m_registry->markerManager("Écoles");
    QVERIFY(qobject_cast<MobileMarkerManager*>(set));
    QCOMPARE(announced, QList<IMarkerManager*>{set});
    QCOMPARE(set->id(), QStringLiteral("Écoles"));
    QVERIFY(logged(MultiMarkerManager::ADDING_LOG + "Écoles"));
    // Adding never redraws.
    QVERIFY(static_cast<MobileMarkerManager*>(set)->displayedMarkers().isEmpty());

    const auto second = proxResult("Écoles", "7", 200, 200);
    // A second add under a taken id returns null and makes no new marker. The first marker stays,
    // but now carries the second result, so pointers to it remain valid.
    QVERIFY(!m_registry->addMarker("Écoles", second, "Écoles||7"));
    QCOMPARE(m_registry->getMarker("Écoles", "Écoles||7"), first);
    QCOMPARE(first->model().proxSearchSRM(), second);
    QCOMPARE(announced.size(), 1);

    // The comma expression first opens the set and then looks it up, which shows that this id gets
    // its own class and not the basic one.
    QVERIFY(qobject_cast<ResultsMarkerManager*>(
        (m_registry->addMarker(MultiMarkerManager::SEARCH_MARKER_MANAGER_ID), 
         m_registry->markerManager(MultiMarkerManager::SEARCH_MARKER_MANAGER_ID))));
    QVERIFY(!m_registry->getMarker("absent", "x"));
}

void tst_MultiMarkerManager::addingWithoutModelOnlyOpensTheSet()
{
    // Null is the normal answer here, since there is no result to make a marker from; the set is
    // created all the same.
    QVERIFY(!m_registry->addMarker("selection_parcs"));
    auto* set = qobject_cast<MarkerManagerBase*>(m_registry->markerManager("selection_parcs"));
    QVERIFY(set);
    QVERIFY(set->getMarkers().isEmpty());
    QCOMPARE(m_registry->markerManagerIds(), QStringList{"selection_parcs"});

    // Without a factory an unknown set can't be created, so the add returns null and logs the
    // error. Sets that already exist don't go through this path.
    m_registry->setMarkerManagerFactory(nullptr);
    QVERIFY(!m_registry->addMarker("other", proxResult("other", "1", 10, 10), "other||1"));
    QVERIFY(logged(MultiMarkerManager::CREATION_ERROR));
}

void tst_MultiMarkerManager::emptyingSparesTheDevicePosition()
{
    // init registers no class for the device position, so without this line the id would get the
    // basic manager.
    m_factory->setMarkerManagerClass(MultiMarkerManager::GEOLOCATION_MARKER_MANAGER_ID,
                                     [] { return new GeolocationMarkerManager(); });
    MarkerFactory markers;
    m_registry->setMarkerFactory(&markers);
    QVERIFY(m_registry->addMarker(MultiMarkerManager::GEOLOCATION_MARKER_MANAGER_ID,
                                  BitmapMarkerFixture::result("FAKE_SRM", 200, 200), BitmapMarkerFixture::markerId("FAKE_SRM")));
    QVERIFY(m_registry->addMarker("A", proxResult("A", "1", 100, 200), "A||1"));
    QVERIFY(m_registry->addMarker(MultiMarkerManager::SEARCH_MARKER_MANAGER_ID, BitmapMarkerFixture::result("2", 50, 50),
                                  BitmapMarkerFixture::markerId("2")));

    // Emptying this set by its id is ignored, and the position is still there afterwards. The
    // reset further down spares it too, while it clears the search set.
    m_registry->emptyMarkerManager(MultiMarkerManager::GEOLOCATION_MARKER_MANAGER_ID);
    QVERIFY(m_registry->getMarker(MultiMarkerManager::GEOLOCATION_MARKER_MANAGER_ID, BitmapMarkerFixture::markerId("FAKE_SRM")));
    m_registry->emptyMarkerManager("A");
    QVERIFY(!m_registry->getMarker("A", "A||1"));
    QVERIFY(logged(MultiMarkerManager::EMPTYING_LOG + "A"));
    m_registry->reset();
    QVERIFY(!m_registry->getMarker(MultiMarkerManager::SEARCH_MARKER_MANAGER_ID, BitmapMarkerFixture::markerId("2")));
    QVERIFY(m_registry->getMarker(MultiMarkerManager::GEOLOCATION_MARKER_MANAGER_ID, BitmapMarkerFixture::markerId("FAKE_SRM")));
    // Emptied sets stay registered.
    QCOMPARE(m_registry->markerManagerIds().size(), 3);
}

void tst_MultiMarkerManager::registrationRefusals_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("managed");
    QTest::addColumn<QString>("log");
    // The empty log text means that no message is looked for in this row.
    QTest::newRow("empty id") << QString() << true << QString();
    QTest::newRow("id taken") << QStringLiteral("taken") << true << MultiMarkerManager::ALREADY_ADDED;
    QTest::newRow("not managed") << QStringLiteral("free") << false
                                 << MultiMarkerManager::NOT_MANAGED + QStringLiteral("IMulipleMarkerManaged");
}

void tst_MultiMarkerManager::registrationRefusals()
{
    QFETCH(QString, id);
    QFETCH(bool, managed);
    QFETCH(QString, log);
    // Takes the id first, so that a candidate with the same id has something to collide with.
    // Registration also gives the set its link back to the registry.
    MarkerManager first;
    m_registry->addMarkerManager("taken", &first);
    QCOMPARE(first.multiMarkerManager(), m_registry.get());

    std::unique_ptr<MarkerManagerBase> candidate;
    if (managed)
        candidate = std::make_unique<MarkerManager>();
    else
        candidate = std::make_unique<UnmanagedSet>();
    m_registry->addMarkerManager(id, candidate.get());
    // Whatever the reason for the refusal, the registry must hold just the first set, under the id
    // it had.
    QCOMPARE(m_registry->markerManagerIds(), QStringList{"taken"});
    QCOMPARE(m_registry->markerManager("taken"), &first);
    if (!log.isEmpty())
        QVERIFY(logged(log));
}

void tst_MultiMarkerManager::setsCreatedHiddenStayHidden()
{
    // Asking for the visibility of an unknown id creates the set, already hidden. A marker added
    // later follows that state, even after a refresh.
    m_registry->setVisibility("Parcs", false);
    auto* set = qobject_cast<MarkerManagerBase*>(m_registry->markerManager("Parcs"));
    QVERIFY(set);
    QVERIFY(!set->markersShown());
    QVERIFY(logged(MultiMarkerManager::VISIBILITY_LOG + "Parcs"));
    m_registry->addMarker("Parcs", proxResult("Parcs", "1", 100, 100), "Parcs||1");
    m_registry->refresh("Parcs");
    QVERIFY(!set->getMarkers().first()->isVisible());
    QVERIFY(m_registry->shownIds().isEmpty());
}

void tst_MultiMarkerManager::aSeventhShownSetSwitchesTheOldestSearchOff()
{
    const QStringList ids{"s1", "s2", "s3", "s4", "s5", "s6", "s7"};
    // With all seven labels known, the registry treats each set as a search and can ask for it to
    // be switched off.
    m_searches.known = ids;
    // Fills the list to its limit of six.
    for (const QString& id : ids.mid(0, 6))
        m_registry->setVisibility(id, true);
    // Showing a shown set again keeps its place.
    m_registry->setVisibility("s1", true);
    QCOMPARE(m_registry->shownIds(), ids.mid(0, 6));
    QVERIFY(m_searches.calls.isEmpty());

    m_registry->setVisibility("s7", true);
    // The seventh set pushes out s1 alone. The registry asks the search manager, whose double
    // hides s1 in the registry, and the shown list becomes s2 to s7. Had the repeated call above
    // moved s1 to the end, s2 would have been switched off instead.
    QCOMPARE(m_searches.calls, QStringList{"toggle s1 0"});
    QCOMPARE(m_registry->shownIds(), ids.mid(1));
    QVERIFY(!qobject_cast<MarkerManagerBase*>(m_registry->markerManager("s1"))->markersShown());
}

void tst_MultiMarkerManager::anOldestSetThatIsNoSearchLeavesTheListButStaysShown()
{
    // No label is known here, so there is no search to switch off. The list still drops its oldest
    // entry to stay at six, but s1 remains painted: the list of shown ids and what is on the map
    // can differ.
    for (int i = 1; i <= 7; ++i)
        m_registry->setVisibility(QStringLiteral("s%1").arg(i), true);
    QCOMPARE(m_registry->shownIds().size(), 6);
    QCOMPARE(m_registry->shownIds().first(), QStringLiteral("s2"));
    QVERIFY(qobject_cast<MarkerManagerBase*>(m_registry->markerManager("s1"))->markersShown());
}

void tst_MultiMarkerManager::withoutLimitTemporaryHideHidesNothing()
{
    // With -1 there is no limit and the shown ids are not recorded. The temporary hide works from
    // that list, so it finds nothing to hide and all eight sets stay visible.
    MultiMarkerManager::NB_SIMULT_SEARCH = -1;
    for (int i = 1; i <= 8; ++i)
        m_registry->setVisibility(QStringLiteral("s%1").arg(i), true);
    QVERIFY(m_registry->shownIds().isEmpty());
    m_registry->temporaryHideMarkerManagers();
    for (int i = 1; i <= 8; ++i)
        QVERIFY(qobject_cast<MarkerManagerBase*>(m_registry->markerManager(QStringLiteral("s%1").arg(i)))->markersShown());
}

void tst_MultiMarkerManager::temporaryHideRemembersTheSetsShownAtThatMoment()
{
    m_registry->setVisibility("a", true);
    m_registry->setVisibility("b", true);
    // Moves the shown ids to the remembered list and leaves the shown list empty.
    m_registry->temporaryHideMarkerManagers();
    QCOMPARE(m_registry->temporarilyHiddenIds(), (QStringList{"a", "b"}));
    QVERIFY(m_registry->shownIds().isEmpty());
    m_registry->setVisibility("c", true);
    // Replaces the remembered list instead of adding to it, so a and b are forgotten and only c
    // can come back.
    m_registry->temporaryHideMarkerManagers();
    QCOMPARE(m_registry->temporarilyHiddenIds(), QStringList{"c"});

    m_registry->temporaryShowMarkerManagers();
    QCOMPARE(m_registry->shownIds(), QStringList{"c"});
    QVERIFY(!qobject_cast<MarkerManagerBase*>(m_registry->markerManager("a"))->markersShown());
    QVERIFY(m_registry->temporarilyHiddenIds().isEmpty());
    // Two hides and one show lead to a single forced refresh and no toggle, so hiding for a while
    // doesn't switch the searches themselves off.
    QCOMPARE(m_searches.calls, QStringList{"forceRefresh"});
}

void tst_MultiMarkerManager::tapOpensTheNearestPinOfAllPaintedSets_data()
{
    QTest::addColumn<QPointF>("tap");
    QTest::addColumn<QString>("expected");
    // Pins of the blank size stand on (100, 200) and (160, 200); their middles
    // lie half a pin higher.
    const double middle = 200 - MobileMarkerManager::MARKER_RESULT_RECTANGLE.value_or(QRect(0, 0, 24, 36)).height() / 2.0;
    // With a pin height of 36 the middles lie at 200 - 18 = 182. Each tap of the first four rows
    // is at that height, so the distance is purely horizontal: x = 125 is 25 from the first pin
    // and 35 from the second.
    QTest::newRow("nearer the first") << QPointF(125, middle) << QStringLiteral("A||1");
    QTest::newRow("nearer the second") << QPointF(135, middle) << QStringLiteral("B||2");
    // The reach is a strict limit: 209 - 160 = 49 still hits, while 210 - 160 = 50 does not.
    QTest::newRow("49 pixels from the second") << QPointF(209, middle) << QStringLiteral("B||2");
    QTest::newRow("exactly 50 pixels from the second") << QPointF(210, middle) << QString();
    QTest::newRow("empty map") << QPointF(300, 350) << QString();
}

void tst_MultiMarkerManager::tapOpensTheNearestPinOfAllPaintedSets()
{
    QFETCH(QPointF, tap);
    QFETCH(QString, expected);
    m_registry->addMarker("A", proxResult("A", "1", 100, 200), "A||1");
    m_registry->addMarker("B", proxResult("B", "2", 160, 200), "B||2");
    // Makes both sets paint their pins, without which there would be nothing to hit.
    m_registry->refreshAll();

    const MultiMarkerManager::Hit hit = m_registry->nearestMarker(tap);
    QCOMPARE(hit.marker ? hit.marker->uniqueId() : QString(), expected);

    // The column variable hides the tap helper of the same name, so the event is sent by hand. The
    // lookup and the real tap must agree: the tap is taken exactly when a pin was in reach.
    MapEvent click(MapEvent::ON_CLICKED_NO_PAN, {tap, 12.0});
    m_fixture->map->dispatchEvent(click);
    QCOMPARE(click.isDefaultPrevented(), !expected.isEmpty());
}

void tst_MultiMarkerManager::tapOnTheShownBubbleNeverReachesThePinBehindIt()
{
    openBubbles();
    const IMarkerPtr below = m_registry->addMarker("A", proxResult("A", "1", 200, 250), "A||1");
    const IMarkerPtr behind = m_registry->addMarker("B", proxResult("B", "2", 200, 180), "B||2");
    m_registry->refreshAll();
    // With pins 36 high, the first pin's middle is at y = 232, 3 pixels from the tap, and the
    // second's at 162, 73 pixels away. The tap therefore opens the first pin's bubble.
    QVERIFY(tap(QPointF(200, 235)));
    QTRY_VERIFY(m_bubbles->shownInfoBubble());
    auto* bubble = static_cast<BubbleDouble*>(m_bubbles->shownInfoBubble());
    QCOMPARE(bubble->marker(), below);

    // The bubble stands over the first pin and covers the second.
    const QPointF middleOfBehind(200, behind->y() + behind->height() / 2);
    // The lookup knows nothing of bubbles and does find the covered pin. It is the handling of the
    // tap that has to try the shown bubble first.
    QVERIFY(m_registry->nearestMarker(middleOfBehind).marker == behind);
    QVERIFY(tap(middleOfBehind));
    // The bubble got the click and is still the one shown, and no bubble was made for the covered
    // pin.
    QCOMPARE(bubble->clicks, 1);
    QCOMPARE(m_bubbles->shownInfoBubble(), bubble);
    QVERIFY(!m_bubbles->getInfoBubble(behind));
}

void tst_MultiMarkerManager::tapOnEmptyMapClosesAndForgetsTheBubbles()
{
    openBubbles();
    const IMarkerPtr marker = m_registry->addMarker("A", proxResult("A", "1", 200, 250), "A||1");
    m_registry->refresh("A");
    QVERIFY(tap(QPointF(200, 235)));
    QTRY_VERIFY(m_bubbles->shownInfoBubble());

    // The tap is left to the other listeners of plain taps.
    QVERIFY(!tap(QPointF(380, 380)));
    QVERIFY(!m_bubbles->shownInfoBubble());
    // The bubble is dropped and not just hidden, so the next tap on the pin has to make a new one.
    QVERIFY(!m_bubbles->getInfoBubble(marker));

    QVERIFY(tap(QPointF(200, 235)));
    QTRY_VERIFY(m_bubbles->shownInfoBubble());
    // Emptying a set must also close the bubble of a marker it held, or the bubble would outlive
    // its pin.
    m_registry->emptyMarkerManager("A");
    QVERIFY(!m_bubbles->shownInfoBubble());
}

void tst_MultiMarkerManager::dragMovesBothGroupsAndItsEndPutsThemBack()
{
    OverlayCanvas bubbles;
    m_registry->setInfoBubbleContainer(&bubbles);
    // Offsets add up over the moves: 5 + 2 = 7 and -3 + 1 = -2. Both groups must move alike, or
    // the bubbles would drift away from their pins.
    m_fixture->map->onPanned(QPointF(5, -3));
    m_fixture->map->onPanned(QPointF(2, 1));
    QCOMPARE(m_fixture->canvas->pos(), QPointF(7, -2));
    QCOMPARE(bubbles.pos(), QPointF(7, -2));
    // The groups return to the origin at the end of a drag, so the offsets don't pile up from one
    // drag to the next.
    m_fixture->map->onStopPanning();
    QCOMPARE(m_fixture->canvas->pos(), QPointF(0, 0));
    QCOMPARE(bubbles.pos(), QPointF(0, 0));
}

void tst_MultiMarkerManager::anAnswerOfTheQueueLeavesTheClusteredSetsToTheirOwnRefreshes()
{
    const auto result = proxResult("A", "1", 100, 200);
    const IMarkerPtr marker = m_registry->addMarker("A", result, "A||1");
    m_registry->refresh("A");
    QCOMPARE(marker->startX(), 100.0);
    // A proximity result's marker reads its position from the result.
    result->srm()->setCenterX(50);
    QCOMPARE(marker->startX(), 100.0);
    // Clustered sets refresh on the map's own events, not on the queue's answers.
    Event release(RequestManager::RELEASE_APPLICATION);
    RequestManager::getInstance()->dispatchEvent(release);
    QCOMPARE(marker->startX(), 100.0);
    // The set's own refresh picks up 50, which proves that the change was there to be found and
    // that the queue's event had not triggered it.
    m_registry->refresh("A");
    QCOMPARE(marker->startX(), 50.0);
}

void tst_MultiMarkerManager::countsOfListedSearchesAreRecorded()
{
    // This entry is shared with the double, so what the registry writes into it can be read here.
    auto listed = std::make_shared<ProxSearch>();
    m_searches.listed.insert("A", listed);
    m_registry->addMarker("A", proxResult("A", "1", 100, 200), "A||1");
    m_registry->addMarker("A", proxResult("A", "2", 300, 200), "A||2");
    // Both pins lie on the map, so the count in the extent is 2. The refresh also marks the entry
    // as toggled and passes the change on to its parents.
    m_registry->refresh("A");
    QVERIFY(listed->toggled());
    QCOMPARE(listed->numInExtent(), 2);
    QVERIFY(m_searches.calls.contains("parent A"));

    // Without a search manager the refresh still runs and leaves a message in place of the counts.
    m_registry->setProxSearchManager(nullptr);
    m_registry->refresh("A");
    QVERIFY(logged(MultiMarkerManager::NO_PROX_SEARCH_MANAGER));
}

void tst_MultiMarkerManager::theApplicationGetsOneRegistryWhoseSetsFollowTheirIds()
{
    OrvikMobileGP application;
    MapInstaller::install(application);
    QVERIFY(application.multiMarkerManager);
    QVERIFY(application.markerManagerFactory);
    QCOMPARE(application.multiMarkerManager->markerManagerFactory(), application.markerManagerFactory);
    // Taps go to the application's bubble manager first.
    QVERIFY(application.infoBubbleManager);
    // The cast gives both sides the same pointer type, which QCOMPARE requires.
    QCOMPARE(application.multiMarkerManager->infoBubbleManager(),
             static_cast<InfoBubbleManagerBase*>(application.infoBubbleManager));
    QCOMPARE(application.markerManagerFactory->infoBubbleManager(),
             static_cast<InfoBubbleManagerBase*>(application.infoBubbleManager));
    // The map screen hands over its markers group.
    application.markerManagerFactory->setMarkersContainer(m_fixture->canvas);
    MultiMarkerManager* registry = application.multiMarkerManager;
    // These three ids share one class of set; the offline and device position sets below have
    // their own.
    for (const QString& id : {MultiMarkerManager::SEARCH_MARKER_MANAGER_ID, MultiMarkerManager::ITINERAIRE_MARKER_MANAGER_ID,
                              MultiMarkerManager::GEOCODING_MARKER_MANAGER_ID}) {
        registry->addMarker(id);
        QVERIFY(qobject_cast<ResultsMarkerManager*>(registry->markerManager(id)));
    }
    registry->addMarker(MultiMarkerManager::OFFLINE_MARKER_MANAGER_ID);
    QVERIFY(qobject_cast<OfflineMarkerManager*>(registry->markerManager(MultiMarkerManager::OFFLINE_MARKER_MANAGER_ID)));
    registry->addMarker(MultiMarkerManager::GEOLOCATION_MARKER_MANAGER_ID);
    QVERIFY(qobject_cast<GeolocationMarkerManager*>(
        registry->markerManager(MultiMarkerManager::GEOLOCATION_MARKER_MANAGER_ID)));
    QCOMPARE(registry->markerFactory(), application.markerFactory);
    // An id without a class of its own falls back to the basic manager. A qobject_cast also
    // accepts subclasses, so the second check is needed to rule out the results manager.
    registry->addMarker("Écoles");
    auto* search = registry->markerManager("Écoles");
    QVERIFY(qobject_cast<MobileMarkerManager*>(search));
    QVERIFY(!qobject_cast<ResultsMarkerManager*>(search));
    // The registry follows the map manager's widget.
    auto* mapManager = dynamic_cast<MapManager*>(application.mapManager);
    QVERIFY(mapManager);
    // The widget is handed over after the installation, so the registry has to notice the change
    // and not just read the widget once.
    mapManager->setMapContainer(m_fixture->map);
    QCOMPARE(registry->mapContainer(), m_fixture->map);
}

// Supplies main with an application object for the widgets. The moc file is included because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_MultiMarkerManager)
#include "tst_MultiMarkerManager.moc"

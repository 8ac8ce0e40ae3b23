/*
 * Drives the bubble manager with a real map container and overlay canvas, bubbles of preset size
 * and a map manager that counts its refreshes. markerAt() and proxMarkerAt() build a marker at a
 * view position, and showFor() adds its bubble and waits until the manager reports it as shown.
 * Tests then compare the bubble's place and visibility, the pan lines in the debug log, and the
 * BuildMap commands that reached the fake server. The show is delayed, so the event loop has to
 * run between adding a bubble and checking it.
 */
#include "../app/AppTestSupport.h"
#include "../app/SheetBodyDouble.h"
#include "FakeCommandAnswers.h"
#include "FakeServer.h"
#include "MapTestSession.h"
#include "MarkerTestSupport.h"

#include "app/ports/IFicheInfo.h"
#include "app/ports/IFicheInfoManager.h"
#include "map/bubbles/IInfoBubble.h"
#include "map/bubbles/IInfoBubbleFactory.h"
#include "map/bubbles/InfoBubbleEvent.h"
#include "map/bubbles/InfoBubbleManagerBase.h"
#include "map/build/MapManagerBase.h"
#include "map/markers/MarkerManagerEvent.h"
#include "map/view/OverlayCanvas.h"
#include "mapcore/view/MapContainer.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/events/EventBroker.h"
#include "protocol/net/RequestManager.h"

#include <QDesktopServices>
#include <QtTest>

namespace {

class FicheInfoManagerDouble : public IFicheInfoManager {
public:
    // Only notes the request, so a test can tell which result was asked for and which sheet was to
    // receive it.
    void openInfo(const SearchResultModelPtr& result, IFicheInfo* sheet) override { opened << qMakePair(result, sheet); }
    QList<QPair<SearchResultModelPtr, IFicheInfo*>> opened;
};

// A bubble of a fixed body size.
class BubbleDouble : public IInfoBubble {
public:
    IMarkerPtr marker() const override { return m_marker; }
    void setMarker(const IMarkerPtr& marker) override { m_marker = marker; }
    IFicheInfo* ficheInfo() const override { return sheet; }
    bool showRouting() const override { return false; }
    void setShowRouting(bool) override {}
    bool showStreetView() const override { return false; }
    void setShowStreetView(bool) override {}
    void setMaxHeight(int height) override { maxHeight = height; }
    void refreshFicheInfo() override
    {
        // The bubble does not fill its sheet itself: it sends its result along with GET_INFO and
        // leaves the rest to the listening manager.
        InfoBubbleEvent event(InfoBubbleEvent::GET_INFO, this, result);
        dispatchEvent(event);
    }
    double width() const override { return w; }
    double height() const override { return h; }
    double minWidth() const override { return 50; }
    double minHeight() const override { return 50; }
    double measuredHeight() const override { return h; }
    int paddingTop() const override { return 0; }
    // There is no layout to wait for, so completion is signalled before the call returns.
    void validateNow() override { emit creationCompleted(); }
    bool isCreationComplete() const override { return true; }
    void click() override { ++clicks; }
    // The body starts at the item's origin, so pos() is its top left corner. The position checks
    // rely on this.
    QRectF boundingRect() const override { return QRectF(0, 0, w, h); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

    double w = 100;
    double h = 100;
    // Stays at -1 until the manager sets a limit.
    int maxHeight = -1;
    int clicks = 0;
    IFicheInfo* sheet = nullptr;
    SearchResultModelPtr result;
    IMarkerPtr m_marker;
};

class BubbleFactoryDouble : public IInfoBubbleFactory {
public:
    std::unique_ptr<IInfoBubble> createInfoBubble(const IMarkerPtr& marker) override
    {
        auto bubble = std::make_unique<BubbleDouble>();
        // Size and sheet are copied at creation, so a test has to set them on the factory before
        // it calls showFor().
        bubble->w = w;
        bubble->h = h;
        bubble->sheet = sheet;
        bubble->result = marker->model().shownResult();
        bubble->setMarker(marker);
        // The caller owns the bubble, and this pointer is not removed when the bubble goes. The
        // tests read only the size of the list, as the number of bubbles ever made.
        made << bubble.get();
        return bubble;
    }
    double w = 100;
    double h = 100;
    IFicheInfo* sheet = nullptr;
    QList<BubbleDouble*> made;
};

// Counts the map refreshes the highlight answer asks for.
class MapManagerCounting : public MapManagerBase {
public:
    void resetExtent() override
    {
        // Counted before the base class does the real refresh, so the map still behaves as usual.
        ++resets;
        MapManagerBase::resetExtent();
    }
    int resets = 0;
};

// Pans are observed through the debug log. The result is the latest "panBy: " line, or an empty
// string when the map was not panned.
QString lastPanLog()
{
    QString last;
    for (const DebugMessage& m : DebugLogger::cacheLog()) {
        if (m.message().startsWith(QStringLiteral("panBy: ")))
            last = m.message();
    }
    return last;
}

} // namespace

// The map is 400 by 300 pixels at one map unit per pixel (view y = 300 - map y);
// the bubble group is 400 by 400, so its centre is (200, 200).
class tst_InfoBubbleManagerBase : public QObject {
    Q_OBJECT
public:
    // QDesktopServices calls its handler by name, so the method must be known to the meta-object
    // system.
    Q_INVOKABLE void openInBrowser(const QUrl& url) { opened << url; }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void bubbleIsHeldInViewNearEveryEdge_data();
    void bubbleIsHeldInViewNearEveryEdge();
    void arrowTipStandsOverTheMarker();
    void secondTapOnTheShownMarkerMakesNoNewBubble();
    void withoutFactoryNothingIsShown();
    void proximityResultIsHighlightedEachTimeItIsShown();
    void searchResultsAndClustersAreNotHighlighted_data();
    void searchResultsAndClustersAreNotHighlighted();
    void tapReachesOnlyTheShownBubble();
    void forgottenBubbleIsNotShownByItsPendingShow();
    void removedMarkerGetsANewBubble();
    void hiddenMarkerHidesTheBubbleUnlessTheMapMayMove();
    void extentChangePlacesTheBubbleAgain();
    void sheetRequestFillsOrHidesTheSheet();
    void linksOpenOnlyWebAddresses_data();
    void linksOpenOnlyWebAddresses();

private:
    // Positions are view pixels, y downwards; the marker's model gets the matching map position.
    // Without a result a new one is made.
    std::shared_ptr<NonGraphicMarker> markerAt(double px, double py, const SearchResultModelPtr& result = {});
    std::shared_ptr<NonGraphicMarker> proxMarkerAt(double px, double py, const QString& champGeo);
    BubbleDouble* showFor(const IMarkerPtr& marker, bool updateMap = true);

    FakeServer m_server;
    std::unique_ptr<MapContainer> m_map;
    std::unique_ptr<MapManagerCounting> m_mapManager;
    std::unique_ptr<OverlayCanvas> m_canvas;
    std::unique_ptr<BubbleFactoryDouble> m_factory;
    std::unique_ptr<InfoBubbleManagerBase> m_manager;
    QList<QUrl> opened;
};

void tst_InfoBubbleManagerBase::initTestCase()
{
    QVERIFY(m_server.listen());
    FakeCommandAnswers::install(m_server);
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openInBrowser");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openInBrowser");
    // These two schemes are taken over as well, so a link that wrongly got through would show up
    // in `opened` instead of going to the system.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openInBrowser");
    QDesktopServices::setUrlHandler(QStringLiteral("javascript"), this, "openInBrowser");
}

void tst_InfoBubbleManagerBase::init()
{
    DebugLogger::reset();
    m_server.clearRequests();
    openTestSession(m_server);
    opened.clear();
    // Static, so it holds for every manager until cleanup() puts 100 back. Even with 0, showFor()
    // polls for the bubble.
    InfoBubbleManagerBase::SHOW_DELAY_MS = 0;
    m_map = std::make_unique<MapContainer>(400, 300);
    m_map->initialize(400, 300);
    // The order is north, south, east, west: 300 units over 300 pixels and 400 over 400.
    m_map->setExtent(MapExtent(300, 0, 400, 0), false);
    m_mapManager = std::make_unique<MapManagerCounting>();
    m_mapManager->setMapContainer(m_map.get());
    m_canvas = std::make_unique<OverlayCanvas>();
    m_canvas->setSize(400, 400);
    m_factory = std::make_unique<BubbleFactoryDouble>();
    m_manager = std::make_unique<InfoBubbleManagerBase>();
    m_manager->setMapManager(m_mapManager.get());
    m_manager->setInfoBubbleContainer(m_canvas.get());
    m_manager->setInfoBubbleFactory(m_factory.get());
}

void tst_InfoBubbleManagerBase::cleanup()
{
    // The manager goes before the objects it was given as raw pointers. The canvas is also the
    // parent item of the shown bubble, and a graphics item deletes its children.
    m_manager.reset();
    m_factory.reset();
    m_canvas.reset();
    m_mapManager.reset();
    m_map.reset();
    InfoBubbleManagerBase::SHOW_DELAY_MS = 100;
    RequestManager::resetInstance();
    EventBroker::clearAllSubscriptions();
    DebugLogger::reset();
}

std::shared_ptr<NonGraphicMarker> tst_InfoBubbleManagerBase::markerAt(double px, double py,
                                                                      const SearchResultModelPtr& result)
{
    // Runs on across all tests, so two markers made without a result never share an id.
    static int next = 1;
    const SearchResultModelPtr model =
        result ? result : searchResult(QStringLiteral("Ecoles"), QString::number(next++), px, 300 - py);
    // A result passed in is moved too: one created at 0, 0 and passed with pixel (200, 200) ends
    // up at map position (200, 100).
    model->setCenterX(px);
    model->setCenterY(300 - py);
    auto marker = std::make_shared<NonGraphicMarker>();
    marker->setModel(MarkerModel(model));
    marker->setVisible(true);
    // No marker manager runs here, so the pin's view position is set by hand. It has to agree with
    // the map position above.
    marker->setStartX(px);
    marker->setStartY(py);
    return marker;
}

std::shared_ptr<NonGraphicMarker> tst_InfoBubbleManagerBase::proxMarkerAt(double px, double py,
                                                                          const QString& champGeo)
{
    auto marker = std::make_shared<NonGraphicMarker>();
    // The result belongs to a proximity search, which is what makes the manager send a highlight
    // command; champGeo is the id expected in it.
    marker->setModel(MarkerModel(proxResult(proxSearch(QStringLiteral("Pharmacies")), champGeo, px, 300 - py)));
    marker->setVisible(true);
    marker->setStartX(px);
    marker->setStartY(py);
    return marker;
}

// Returns null if the bubble is not the shown one within two seconds. Being shown does not mean
// being visible: the manager may hold it as current while it is hidden. With updateMap the map may
// be moved to make room.
BubbleDouble* tst_InfoBubbleManagerBase::showFor(const IMarkerPtr& marker, bool updateMap)
{
    m_manager->addInfoBubble(marker, updateMap);
    // The bubble exists as soon as addInfoBubble() returns; only its showing is delayed. The cast
    // holds because every bubble comes from BubbleFactoryDouble.
    auto* bubble = static_cast<BubbleDouble*>(m_manager->getInfoBubble(marker));
    if (!QTest::qWaitFor([&] { return bubble && m_manager->shownInfoBubble() == bubble; }, 2000))
        return nullptr;
    return bubble;
}

void tst_InfoBubbleManagerBase::bubbleIsHeldInViewNearEveryEdge_data()
{
    // The bubble's left edge is the anchor's x + 30 - w / 2, its top the anchor's y - 13 - h.
    QTest::addColumn<QPointF>("anchor");
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("h");
    QTest::addColumn<bool>("recentred");
    QTest::addColumn<QString>("pan");

    // The body runs from (180, 87) to (280, 187), so nothing has to move.
    QTest::newRow("inside every margin") << QPointF(200, 200) << 100.0 << 100.0 << false << QString();
    // 200 - 13 - 167 = 20, and the pan of 40 takes the top edge to 60.
    QTest::newRow("top edge at 20") << QPointF(200, 200) << 100.0 << 167.0 << false << "panBy: 0 40";
    // The body ends at 318 - 13 = 305 on a map 300 high, and the pan takes that edge to 245.
    QTest::newRow("bottom 5 past the map") << QPointF(200, 318) << 100.0 << 50.0 << false << "panBy: 0 -60";
    // 90 + 30 - 135 = -15. An edge outside the map is brought well inside, to 60, and not just to
    // the margin.
    QTest::newRow("left edge at -15") << QPointF(90, 200) << 270.0 << 100.0 << false << "panBy: 75 0";
    // 90 + 30 - 116 = 4. An edge still on the map is only moved out to the margin, at 10.
    QTest::newRow("left edge at 4") << QPointF(90, 200) << 232.0 << 100.0 << false << "panBy: 6 0";
    // 300 + 30 + 65 = 395, moved back to 390. The next row ends exactly at 390 and stays.
    QTest::newRow("right edge 5 inside the map") << QPointF(300, 200) << 130.0 << 100.0 << false << "panBy: -5 0";
    QTest::newRow("right edge on the margin") << QPointF(300, 200) << 120.0 << 100.0 << false << QString();
    QTest::newRow("120 right of the centre") << QPointF(320, 200) << 60.0 << 100.0 << false << QString();
    // More than 120 from the group's centre, the map is centred on the marker instead. The right
    // edge would be at 401, yet no pan is logged.
    QTest::newRow("121 right of the centre") << QPointF(321, 200) << 100.0 << 100.0 << true << QString();
    QTest::newRow("121 below the centre") << QPointF(200, 321) << 100.0 << 100.0 << true << QString();
}

void tst_InfoBubbleManagerBase::bubbleIsHeldInViewNearEveryEdge()
{
    QFETCH(QPointF, anchor);
    QFETCH(double, w);
    QFETCH(double, h);
    QFETCH(bool, recentred);
    QFETCH(QString, pan);

    m_factory->w = w;
    m_factory->h = h;
    const auto marker = markerAt(anchor.x(), anchor.y());
    QVERIFY(showFor(marker));

    const MapExtent extent = m_map->getExtent();
    const QPointF centre((extent.west + extent.east) / 2, (extent.south + extent.north) / 2);
    // Both points are in map units. The tolerance absorbs rounding, and the comparison also fails
    // if the map was centred when it should not have been.
    QCOMPARE(QLineF(centre, QPointF(marker->centerX(), marker->centerY())).length() < 1e-6, recentred);
    QCOMPARE(lastPanLog(), pan);
    // One pan at most: a correction made in several steps would fail even if the last line
    // matched.
    QCOMPARE(loggedCount(QStringLiteral("panBy: ")), pan.isEmpty() ? 0 : 1);
}

void tst_InfoBubbleManagerBase::arrowTipStandsOverTheMarker()
{
    m_factory->w = 100;
    m_factory->h = 80;
    const auto marker = markerAt(200, 200);
    // The pin's height lifts the bubble: its top is at 200 - 30 = 170, so the body ends at 157 and
    // starts at 77.
    marker->setWidth(20);
    marker->setHeight(30);
    BubbleDouble* bubble = showFor(marker);
    QVERIFY(bubble);
    QVERIFY(bubble->isVisible());
    // Tip x = left + w / 2 - 30 = anchor x; body bottom + 13 = pin top.
    QCOMPARE(bubble->pos(), QPointF(200 + 30 - 50, 200 - 30 - 13 - 80));
    // The limit comes from the map's height of 300, not from the canvas's 400.
    QCOMPARE(bubble->maxHeight, 300 - 130);
    QCOMPARE(bubble->parentItem(), m_canvas.get());
}

void tst_InfoBubbleManagerBase::secondTapOnTheShownMarkerMakesNoNewBubble()
{
    // A proximity marker is used because showing it sends a BuildMap command, so a needless second
    // show would be visible in the count as well.
    const auto marker = proxMarkerAt(200, 200, QStringLiteral("7"));
    BubbleDouble* bubble = showFor(marker);
    QVERIFY(bubble);
    QTRY_COMPARE(m_server.commands("BuildMap").size(), 1);

    m_manager->addInfoBubble(marker, true);
    QTest::qWait(20);
    QCOMPARE(m_factory->made.size(), 1);
    QCOMPARE(m_manager->shownInfoBubble(), bubble);
    QCOMPARE(m_server.commands("BuildMap").size(), 1);
}

void tst_InfoBubbleManagerBase::withoutFactoryNothingIsShown()
{
    // Takes away the factory set in init(). The manager has to log the reason and carry on without
    // a bubble.
    m_manager->setInfoBubbleFactory(nullptr);
    const auto marker = markerAt(200, 200);
    m_manager->addInfoBubble(marker);
    QTest::qWait(10);
    QVERIFY(!m_manager->getInfoBubble(marker));
    QVERIFY(!m_manager->shownInfoBubble());
    QVERIFY(loggedCount(InfoBubbleManagerBase::NO_FACTORY_LOG));
}

void tst_InfoBubbleManagerBase::proximityResultIsHighlightedEachTimeItIsShown()
{
    const auto marker = proxMarkerAt(200, 200, QStringLiteral("42"));
    QVERIFY(showFor(marker));
    QTRY_COMPARE(m_server.commands("BuildMap").size(), 1);
    const FakeRequest first = m_server.commands("BuildMap").first();
    const QString action = first.value("ACTION");
    // ALPHAJ carries the id given to proxMarkerAt().
    QVERIFY2(action.contains("!SELECT=srm!ALPHAJ=42!"), qPrintable(action));
    QVERIFY2(action.contains("EMPRISE=" + m_mapManager->currentExtentFormattedOrvik()), qPrintable(action));
    QCOMPARE(first.value("XSL"), QStringLiteral("null"));
    // The answer, whatever it holds, asks for the map image again.
    QTRY_COMPARE(m_mapManager->resets, 1);

    // Closing hides the bubble but keeps it. The second show therefore sends a new highlight while
    // the factory's count stays at 1.
    m_manager->onCloseBubble();
    QVERIFY(!m_manager->shownInfoBubble());
    QVERIFY(showFor(marker));
    QTRY_COMPARE(m_server.commands("BuildMap").size(), 2);
    QCOMPARE(m_factory->made.size(), 1);
}

void tst_InfoBubbleManagerBase::searchResultsAndClustersAreNotHighlighted_data()
{
    QTest::addColumn<bool>("cluster");
    QTest::newRow("search result") << false;
    QTest::newRow("cluster of proximity results") << true;
}

void tst_InfoBubbleManagerBase::searchResultsAndClustersAreNotHighlighted()
{
    QFETCH(bool, cluster);
    std::shared_ptr<NonGraphicMarker> marker;
    if (cluster) {
        // The members are proximity results, which would be highlighted on their own; being
        // clustered is what must prevent it.
        marker = proxMarkerAt(200, 200, QStringLiteral("1"));
        marker->setClustered(true);
        marker->setClusteredData({marker->model(), marker->model()});
    } else {
        marker = markerAt(200, 200);
    }
    QVERIFY(showFor(marker));
    // The absence of a command cannot be awaited, so one gets 50 ms to arrive.
    QTest::qWait(50);
    QCOMPARE(m_server.commands("BuildMap").size(), 0);
}

void tst_InfoBubbleManagerBase::tapReachesOnlyTheShownBubble()
{
    // With no bubble shown yet, a tap is not taken.
    QVERIFY(!m_manager->hitTest(QPointF(200, 200), 5));

    m_factory->w = 100;
    m_factory->h = 100;
    BubbleDouble* bubble = showFor(markerAt(200, 200));
    QVERIFY(bubble);
    // Body from (180, 87) to (280, 187); the group may sit anywhere in the scene.
    m_canvas->setPos(15, 25);
    // In the group, x = 170 is 10 left of the body's edge at 180, beyond the tolerance of 5. At
    // 190 the tap is inside.
    QVERIFY(!m_manager->hitTest(QPointF(170, 150), 5));
    QCOMPARE(bubble->clicks, 0);
    QVERIFY(m_manager->hitTest(QPointF(190, 150), 5));
    QCOMPARE(bubble->clicks, 1);

    m_manager->onCloseBubble();
    QVERIFY(!m_manager->hitTest(QPointF(190, 150), 5));
    QCOMPARE(bubble->clicks, 1);
}

void tst_InfoBubbleManagerBase::forgottenBubbleIsNotShownByItsPendingShow()
{
    // Long enough for reset() to come between adding the bubble and its show. The wait of 80 ms
    // below then outlasts the delay.
    InfoBubbleManagerBase::SHOW_DELAY_MS = 30;
    const auto marker = markerAt(200, 200);
    m_manager->addInfoBubble(marker);
    QVERIFY(m_manager->getInfoBubble(marker));
    m_manager->reset();
    QVERIFY(!m_manager->getInfoBubble(marker));
    QTest::qWait(80);
    QVERIFY(!m_manager->shownInfoBubble());
    QVERIFY(m_canvas->childItems().isEmpty());
}

void tst_InfoBubbleManagerBase::removedMarkerGetsANewBubble()
{
    const auto marker = markerAt(200, 200);
    const auto other = markerAt(210, 200);
    BubbleDouble* first = showFor(marker);
    QVERIFY(first);
    BubbleDouble* second = showFor(other);
    QVERIFY(second);
    QVERIFY(!first->isVisible());

    // An event without a marker list has to be ignored, leaving both bubbles in place.
    MarkerManagerEvent noList(MarkerManagerEvent::ON_MARKER_REMOVED, nullptr);
    m_manager->onMarkerRemoved(noList);
    // `other` is first in the list and also has the shown bubble. Only its bubble is forgotten;
    // that of `marker` stays although it is listed too.
    MarkerManagerEvent removed(MarkerManagerEvent::ON_MARKER_REMOVED, nullptr, IMarkerList{other, marker});
    m_manager->onMarkerRemoved(removed);
    QVERIFY(!m_manager->getInfoBubble(other));
    QVERIFY(m_manager->getInfoBubble(marker));
    QVERIFY(!m_manager->shownInfoBubble());

    QVERIFY(showFor(other));
    // One for each marker, and a third because the bubble of `other` had been forgotten.
    QCOMPARE(m_factory->made.size(), 3);
}

void tst_InfoBubbleManagerBase::hiddenMarkerHidesTheBubbleUnlessTheMapMayMove()
{
    const auto marker = markerAt(200, 200);
    BubbleDouble* bubble = showFor(marker, false);
    QVERIFY(bubble);

    // Changing the marker alone does not touch the bubble; the refresh below is what reads the
    // marker's state.
    marker->setVisible(false);
    m_manager->refreshInfoBubblePosition(false);
    QVERIFY(!bubble->isVisible());

    // With the map allowed to move, the marker is put back at its view position.
    m_manager->refreshInfoBubblePosition(true);
    QVERIFY(bubble->isVisible());
    QVERIFY(marker->isVisible());
    QCOMPARE(QPointF(marker->startX(), marker->startY()), QPointF(200, 200));

    // A marker without a position never gets its bubble.
    auto nowhere = std::make_shared<NonGraphicMarker>();
    nowhere->setVisible(true);
    nowhere->setModel(MarkerModel(searchResult(QStringLiteral("Ecoles"), QStringLiteral("99"), 0, 0)));
    BubbleDouble* lost = showFor(nowhere);
    // showFor() succeeds because the manager holds the bubble as its current one, although it is
    // never made visible.
    QVERIFY(lost);
    QVERIFY(!lost->isVisible());
}

void tst_InfoBubbleManagerBase::extentChangePlacesTheBubbleAgain()
{
    const auto marker = markerAt(200, 200);
    BubbleDouble* bubble = showFor(marker, false);
    QVERIFY(bubble);
    const QPointF before = bubble->pos();
    // The marker manager has moved the pin before the next frame.
    marker->setStartX(150);
    // Moves the view 50 units east, so a fixed map point goes 50 pixels left and the bubble's left
    // edge from 180 to 130.
    m_map->setExtent(MapExtent(300, 0, 450, 50), false);
    // The bubble is placed later from the event loop, not inside setExtent(), which leaves time
    // for the pins to be moved first.
    QCOMPARE(bubble->pos(), before);
    QTRY_COMPARE(bubble->pos(), before - QPointF(50, 0));
}

void tst_InfoBubbleManagerBase::sheetRequestFillsOrHidesTheSheet()
{
    FicheInfoManagerDouble sheets;
    m_manager->setFicheInfoManager(&sheets);
    SheetBodyDouble sheet;
    // Both bubbles below share this one sheet, so the second can be checked for hiding what the
    // first had opened.
    m_factory->sheet = &sheet;
    int openedEvents = 0;
    m_manager->addEventListener(InfoBubbleEvent::BUBBLE_OPENED, [&](Event&) { ++openedEvents; });

    auto withSheet = searchResult(QStringLiteral("Ecoles"), QStringLiteral("5"), 0, 0);
    // The info name is what makes the manager ask for a sheet; results from markerAt() are not
    // given one.
    withSheet->setInfoName(QStringLiteral("FicheEcole"));
    QVERIFY(showFor(markerAt(200, 200, withSheet)));
    QCOMPARE(sheets.opened.size(), 1);
    QCOMPARE(sheets.opened.first().first, withSheet);
    QCOMPARE(sheets.opened.first().second, &sheet);
    // While a sheet is being requested, the manager does not announce the bubble as opened.
    // Without a sheet, as in the second half, it does so at once.
    QCOMPARE(openedEvents, 0);

    QVERIFY(showFor(markerAt(220, 200)));
    QCOMPARE(sheets.opened.size(), 1);
    QVERIFY(!sheet.visible);
    QVERIFY(!sheet.inLayout);
    QCOMPARE(openedEvents, 1);
    QVERIFY(loggedCount(InfoBubbleManagerBase::NO_SHEET_LOG));
}

void tst_InfoBubbleManagerBase::linksOpenOnlyWebAddresses_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opens");
    QTest::newRow("http") << "http://example.org/fiche?id=3" << true;
    QTest::newRow("https") << "https://example.org/" << true;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("local file") << "file:///etc/passwd" << false;
    // Without a scheme the text is a relative URL, so it counts as neither http nor https.
    QTest::newRow("no scheme") << "example.org" << false;
}

void tst_InfoBubbleManagerBase::linksOpenOnlyWebAddresses()
{
    QFETCH(QString, link);
    QFETCH(bool, opens);
    BubbleDouble* bubble = showFor(markerAt(200, 200));
    QVERIFY(bubble);
    InfoBubbleEvent click(InfoBubbleEvent::ON_LINK_CLICKED, bubble, nullptr, link);
    // Sent from the bubble, as a click in its sheet would be. The checks follow without a wait, so
    // the manager has to react within the dispatch.
    bubble->dispatchEvent(click);
    QCOMPARE(opened.size(), opens ? 1 : 0);
    // Each refused link leaves exactly one log line, and an opened one leaves none.
    QCOMPARE(loggedCount(QStringLiteral("Lien refusé")), opens ? 0 : 1);
    if (opens)
        QCOMPARE(opened.first(), QUrl(link));
}

QTEST_MAIN(tst_InfoBubbleManagerBase)
#include "tst_InfoBubbleManagerBase.moc"

/*
 * Sends simulated mouse and wheel events to a view and checks what AllInOneTool, PanMapTool and
 * MouseWheelTool make of them. The fixture's journal records map events in order, and take()
 * returns and clears them, so a second take() shows only what came later. The starting extent is
 * 1280 by 960 at 2 map units per pixel, so pixel (100, 100) is map point (200, 960 - 200) = (200,
 * 760). Tools react only after activate(), and hold and double-click timing comes from static
 * values restored after each test.
 */
#include "ToolTestFixture.h"

#include "mapcore/tools/AllInOneTool.h"
#include "mapcore/tools/MouseWheelTool.h"
#include "mapcore/tools/PanMapTool.h"
#include "mapcore/tools/ToolManagerEvent.h"

#include <QWheelEvent>

namespace {
// Milliseconds; well below the usual 700 so that tests which wait for a hold stay short.
constexpr double kHoldDelay = 120;
}

class TestMouseTools : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void dragPansByTheMovement();
    void clickWithoutMoveIsATap();
    void panCursorWhileTheButtonIsDown();
    void rollingOutReleasesOnce();
    void holdRaisesClickMapInfo_data();
    void holdRaisesClickMapInfo();
    void holdDelayIsTakenAtActivation();
    void preventedHoldAppliesThePanAndIgnoresTheButtonUp();
    void doubleClickZooms_data();
    void doubleClickZooms();
    void lateDoubleClickIsAPlainClick();
    void deactivatedToolIgnoresTheMouse();
    void wheelSteps_data();
    void wheelSteps();
    void wheelOutAtTopLevelDoesNothing();
    void wheelThrottleIgnoresEventsUntilItsTick();

private:
    void wheel(int lines);

    std::unique_ptr<ToolFixture> f;
};

void TestMouseTools::init()
{
    // Has to be set before a test activates its tool, because the tool copies the delay at that
    // moment.
    AllInOneTool::INFO_TAP_DELAY = kHoldDelay;
    f = std::make_unique<ToolFixture>();
}

void TestMouseTools::cleanup()
{
    // The fixture goes first, so nothing in it is still running when the static delays change
    // back.
    f.reset();
    AllInOneTool::INFO_TAP_DELAY = 700;
    DoubleTapRule::INTERVAL = 400;
}

void TestMouseTools::wheel(int lines)
{
    const QPointF p(100, 100);
    // Qt counts 120 angle units for one notch of a common wheel, so 3 lines are one notch. The
    // pixel delta is left null.
    QWheelEvent event(p, f->view.viewport()->mapToGlobal(p), QPoint(), QPoint(0, lines * 40), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent() returns after the event was handled, so callers can check the result at once.
    QApplication::sendEvent(f->view.viewport(), &event);
}

void TestMouseTools::dragPansByTheMovement()
{
    AllInOneTool tool(&f->tools);
    tool.activate();
    f->mousePress(QPoint(100, 100));
    f->mouseMove(QPoint(110, 100));
    f->mouseRelease(QPoint(110, 100));
    // Moves report pixels, and the extent changes once, on release: 10 pixels to the right are 20
    // units, so west becomes -20.
    QCOMPARE(f->journal->take(), (QStringList{"startPanning", "panned:10,0", "onExtentChanged:-20@0@1280@960",
                                              "stopPanning"}));
}

void TestMouseTools::clickWithoutMoveIsATap()
{
    AllInOneTool tool(&f->tools);
    tool.activate();
    f->mousePress(QPoint(100, 100));
    f->mouseRelease(QPoint(100, 100));
    // A press already starts a pan. With no movement, the release reports a click and closes the
    // pan without an extent change.
    QCOMPARE(f->journal->take(), (QStringList{"startPanning", "onClickedNoPan:100,100:t80", "stopPanning"}));
    QCOMPARE(f->extent(), QStringLiteral("0@0@1280@960"));
}

void TestMouseTools::panCursorWhileTheButtonIsDown()
{
    PanMapTool tool(&f->tools);
    tool.setDefaultCursor(Qt::OpenHandCursor);
    tool.setCursorOnPan(Qt::ClosedHandCursor);
    QStringList cursors;
    f->tools.addEventListener(ToolManagerEvent::ON_SET_CURSOR, [&](Event& e) {
        auto& c = static_cast<ToolManagerEvent&>(e);
        // Writes the cursor as its number, or -1 for none, and adds ! if the change must not wait.
        cursors << QStringLiteral("%1%2").arg(c.cursor() ? int(*c.cursor()) : -1).arg(c.dontWait() ? "!" : "");
    });
    tool.activate();
    f->mousePress(QPoint(100, 100));
    f->mouseMove(QPoint(100, 110));
    f->mouseRelease(QPoint(100, 110));
    // Activation sets the default cursor without urgency; press and release switch at once. The
    // move in between adds no entry.
    QCOMPARE(cursors, (QStringList{QString::number(Qt::OpenHandCursor), QString::number(Qt::ClosedHandCursor) + "!",
                                   QString::number(Qt::OpenHandCursor) + "!"}));
    QCOMPARE(f->extent(), QStringLiteral("0@20@1280@960"));
}

void TestMouseTools::rollingOutReleasesOnce()
{
    PanMapTool tool(&f->tools);
    tool.activate();
    f->mousePress(QPoint(600, 100));
    // 1280 units at 2 per pixel make the view 640 pixels wide, so x = 700 is outside. Leaving ends
    // the drag as a release would, and the later real release must add nothing.
    f->mouseMove(QPoint(700, 100));
    QCOMPARE(f->journal->take(), (QStringList{"startPanning", "panned:100,0", "onExtentChanged:-200@0@1280@960",
                                              "stopPanning"}));
    f->mouseRelease(QPoint(700, 100));
    QCOMPARE(f->journal->take(), QStringList());
}

void TestMouseTools::holdRaisesClickMapInfo_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<QStringList>("expected");
    // The query reports the map point of the press, (200, 760), even in the 30 px row, where the
    // pointer has moved on since.
    QTest::newRow("still") << 0 << QStringList{"startPanning", "onClickMapInfo:200,760:t80"};
    // Within 30 px the map pans while the hold goes on.
    QTest::newRow("30 px") << 30 << QStringList{"startPanning", "panned:30,0", "onClickMapInfo:200,760:t80"};
    // Beyond, the hold ends and that move is not passed on.
    QTest::newRow("31 px") << 31 << QStringList{"startPanning"};
}

void TestMouseTools::holdRaisesClickMapInfo()
{
    QFETCH(int, dx);
    QFETCH(QStringList, expected);
    AllInOneTool tool(&f->tools);
    tool.activate();
    f->mousePress(QPoint(100, 100));
    if (dx)
        f->mouseMove(QPoint(100 + dx, 100));
    // Waiting runs the event loop, without which the hold timer could not fire; 80 ms are spare.
    // The button stays down, so no stopPanning is expected.
    QTest::qWait(int(kHoldDelay) + 80);
    QCOMPARE(f->journal->take(), expected);
}

void TestMouseTools::holdDelayIsTakenAtActivation()
{
    AllInOneTool tool(&f->tools);
    AllInOneTool::INFO_TAP_DELAY = 700;
    tool.activate();
    AllInOneTool::INFO_TAP_DELAY = 150;
    // The delay was 700 when the tool was activated. The later change to 150 takes effect only
    // after it is deactivated and activated again.
    QCOMPARE(tool.holdDelay(), 700);
    tool.deactivate();
    tool.activate();
    QCOMPARE(tool.holdDelay(), 150);

    // The tool still holds 150 and the 200 ms wait exceeds it, so a count of 0 shows that the
    // static value is looked at again after activation.
    AllInOneTool::INFO_TAP_DELAY = 10; // the hold query is off
    f->mousePress(QPoint(100, 100));
    QTest::qWait(200);
    f->mouseRelease(QPoint(100, 100));
    QCOMPARE(f->journal->count(MapEvent::ON_CLICK_MAP_INFO), 0);
}

void TestMouseTools::preventedHoldAppliesThePanAndIgnoresTheButtonUp()
{
    AllInOneTool tool(&f->tools);
    tool.activate();
    f->map->addEventListener(MapEvent::ON_CLICK_MAP_INFO, [](Event& e) { e.preventDefault(); }, 3);
    f->mousePress(QPoint(100, 100));
    f->mouseMove(QPoint(120, 100));
    QTRY_COMPARE(f->journal->count(MapEvent::ON_CLICK_MAP_INFO), 1);
    // Preventing the default ends the drag at the query: the 20 pixels panned so far are applied
    // as 40 units and the pan is closed. Later moves and the real release are ignored, or the map
    // would pan twice.
    QCOMPARE(f->journal->take(), (QStringList{"startPanning", "panned:20,0", "onClickMapInfo:200,760:t80",
                                              "onExtentChanged:-40@0@1280@960", "stopPanning"}));
    f->mouseMove(QPoint(150, 100));
    f->mouseRelease(QPoint(150, 100));
    QCOMPARE(f->journal->take(), QStringList());
}

void TestMouseTools::doubleClickZooms_data()
{
    QTest::addColumn<bool>("shift");
    // Halving keeps (200, 760) in place by halving its distance to the sides: west is 200 - 100 =
    // 100 and south 760 - 380 = 380.
    QTest::addColumn<QString>("extent");
    // About the map point (200, 760) under the pointer.
    QTest::newRow("halves") << false << "100@380@640@480";
    // Doubling does the reverse: west is 200 - 400 = -200 and south 760 - 1520 = -760.
    QTest::newRow("shift doubles") << true << "-200@-760@2560@1920";
}

void TestMouseTools::doubleClickZooms()
{
    QFETCH(bool, shift);
    QFETCH(QString, extent);
    AllInOneTool tool(&f->tools);
    tool.activate();
    f->mouseDoubleClick(QPoint(100, 100), shift ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(f->extent(), extent);
    // Both clicks are still reported as taps; the zoom comes in addition to them.
    QCOMPARE(f->journal->count(MapEvent::ON_CLICKED_NO_PAN), 2);
    QCOMPARE(f->journal->count(MapEvent::ZOOMED), 1);
}

void TestMouseTools::lateDoubleClickIsAPlainClick()
{
    AllInOneTool tool(&f->tools);
    tool.activate();
    // Set after activation and still effective, unlike the hold delay: with the usual 400, the
    // pause of 100 ms would count as a double click and zoom.
    DoubleTapRule::INTERVAL = 60;
    f->mousePress(QPoint(100, 100));
    f->mouseRelease(QPoint(100, 100));
    QTest::qWait(100);
    // The platform calls the second click a double click; the map's own rule does not.
    QTest::mouseDClick(f->view.viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    f->mouseRelease(QPoint(100, 100));
    QCOMPARE(f->journal->count(MapEvent::ON_CLICKED_NO_PAN), 2);
    QCOMPARE(f->journal->count(MapEvent::ZOOMED), 0);
    QCOMPARE(f->extent(), QStringLiteral("0@0@1280@960"));
}

void TestMouseTools::deactivatedToolIgnoresTheMouse()
{
    AllInOneTool tool(&f->tools);
    tool.activate();
    tool.deactivate();
    f->mousePress(QPoint(100, 100));
    f->mouseMove(QPoint(150, 100));
    f->mouseRelease(QPoint(150, 100));
    f->mouseDoubleClick(QPoint(100, 100));
    // Waits past the hold delay too, so a timer started by the ignored press would show up in the
    // journal.
    QTest::qWait(int(kHoldDelay) + 50);
    QCOMPARE(f->journal->take(), QStringList());
}

void TestMouseTools::wheelSteps_data()
{
    // Wheel movement in lines. The step does not grow evenly with it, so the rows cover the limits
    // one by one.
    QTest::addColumn<int>("delta");
    QTest::addColumn<double>("width"); // of the extent after the wheel, from 1280
    QTest::newRow("1") << 1 << 640.0;
    QTest::newRow("3") << 3 << 640.0;
    QTest::newRow("5") << 5 << 640.0;
    // Two notches zoom with factor 2, and 1280 / (2 * 2) = 320.
    QTest::newRow("6") << 6 << 320.0;
    // 9 and 10 both give factor 3, and 1280 / (2 * 3) is about 213.3. Above 10 the zoom falls back
    // to a single step, 640.
    QTest::newRow("9") << 9 << 1280.0 / 6;
    QTest::newRow("10") << 10 << 1280.0 / 6;
    QTest::newRow("above 10") << 11 << 640.0;
    // A movement of 2 lines is ignored, though 1 and 3 both zoom.
    QTest::newRow("2: no step") << 2 << 1280.0;
    QTest::newRow("-1") << -1 << 2560.0;
    // Outwards the size is multiplied instead: 1280 * 2 * 2 = 5120.
    QTest::newRow("-6") << -6 << 5120.0;
    QTest::newRow("below -10") << -11 << 2560.0;
}

void TestMouseTools::wheelSteps()
{
    QFETCH(int, delta);
    QFETCH(double, width);
    MouseWheelTool tool(&f->tools);
    tool.activate();
    wheel(delta);
    QVERIFY(std::abs(f->map->getExtent().width() - width) < 1e-9);
    if (width != 1280.0) {
        // About the pointer: the map point under it stays there.
        const QPointF under = *f->map->convertViewToSys(QPointF(100, 100));
        // Pixel 100 was over map x 100 * 2 = 200 before the wheel turned and has to be there
        // afterwards.
        QVERIFY(std::abs(under.x() - 200) < 1e-9);
    }
}

void TestMouseTools::wheelOutAtTopLevelDoesNothing()
{
    TestResolutionProvider provider;
    provider.coordinate = Coordinate{0, 0, 0};
    f->map->addLayerAt(new TestLayer(f->map, QStringLiteral("tms"), &provider));
    MouseWheelTool tool(&f->tools);
    tool.activate();
    // At level 0 turning outwards raises no event at all, while turning inwards still halves the
    // extent.
    wheel(-3);
    QCOMPARE(f->journal->take(), QStringList());
    wheel(3);
    QCOMPARE(f->extent(), QStringLiteral("100@380@640@480"));
    // The layer points to the local provider, but the fixture's map outlives this function, so the
    // layer has to go before the provider does.
    f->map->layerManager()->removeLayerById(QStringLiteral("tms"));
}

void TestMouseTools::wheelThrottleIgnoresEventsUntilItsTick()
{
    MouseWheelTool tool(&f->tools);
    tool.setWheelThrottle(true);
    tool.activate();
    wheel(3);
    // The event loop does not run between these two calls, so the throttle's tick cannot come and
    // the second wheel event is dropped, not queued.
    wheel(3);
    QCOMPARE(f->journal->count(MapEvent::ZOOMED), 1);
    // Runs the event loop long enough for the tick, after which the wheel is accepted again.
    QTest::qWait(20);
    wheel(3);
    QCOMPARE(f->journal->count(MapEvent::ZOOMED), 2);
}

QTEST_MAIN(TestMouseTools)
#include "tst_MouseTools.moc"

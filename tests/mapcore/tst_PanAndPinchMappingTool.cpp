/*
 * Sends scripted touches to a map that carries an active pan-and-pinch tool, then compares the
 * events the map raised, and its extent, with exact expectations. The fixture turns press, move,
 * release and cancel calls into input and advances the frame tick on request. Its journal notes
 * events as short strings, which take() returns and empties while count() leaves them in place.
 * Pixels become map units at 2 to 1: the starting extent is 1280 by 960 units with its south-west
 * corner at 0,0, so pixel (100, 100) is map point (200, 760). Hold delay, transition duration and
 * image freeze are statics shared by all tests, so setup and cleanup set the first two afresh.
 */
#include "ToolTestFixture.h"

#include "mapcore/layers/IVYServerImageLayer.h"
#include "mapcore/layers/MapLayer.h"
#include "mapcore/tools/PanAndPinchMappingTool.h"

namespace {
// Milliseconds. Short enough to wait out in a test; the waits below add 50 or 80 ms so that a hold
// that was still running would have fired.
constexpr double kHoldDelay = 120;

// Records whether the server image was frozen each time it was given an extent.
class FreezeProbe : public TestServerImageLayer {
public:
    using TestServerImageLayer::TestServerImageLayer;
    void setExtent(const MapExtent& extent) override
    {
        TestServerImageLayer::setExtent(extent);
        frozen.append(IVYServerImageLayer::FREEZE);
    }
    QList<bool> frozen;
};

// Compares the four edges with an absolute tolerance, because the scaled extents are fractions
// such as 13/14 of the original. A mismatch is recorded as a failure and leaves this helper, not
// the test that called it.
void compareExtent(const MapExtent& actual, const MapExtent& expected)
{
    QVERIFY2(std::abs(actual.north - expected.north) < 1e-6 && std::abs(actual.south - expected.south) < 1e-6
                 && std::abs(actual.east - expected.east) < 1e-6 && std::abs(actual.west - expected.west) < 1e-6,
             qPrintable(actual.toString() + QStringLiteral(" != ") + expected.toString()));
}
}

class TestPanAndPinchMappingTool : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void activationTakesRawTouchAndDropsTransitions();
    void shortMoveIsATap_data();
    void shortMoveIsATap();
    void panAppliesOnlyTheMovementAfterItsStart();
    void secondFingerDropsThePan();
    void pinchStepScalesAboutTheMidpointWithTheImageFrozen();
    void pinchStepsNeedAChangeInsideTheWindow_data();
    void pinchStepsNeedAChangeInsideTheWindow();
    void atMostOnePinchStepPerFrame();
    void thirdFingerStopsTheSteps();
    void pinchEndRestoresSnappingAndRequestsTheFinalImage();
    void holdRaisesClickMapInfoAtTheTouchPoint();
    void holdIsCancelled_data();
    void holdIsCancelled();
    void shortDelaySetAfterCreationSwitchesHoldsOff();
    void preventedHoldEndsThePressWithoutExtentChange();
    void doubleTapHalvesTheExtentAboutThePoint();
    void touchRollingOutOfTheMapReleasesOnce();
    void deactivatedToolIgnoresInput();
    void rollingOntoAnotherMapIsNoRelease();
    void oneFingerToolFollowsTouchMoves();
    void cancelledTouchEndsTheGestureUnseen_data();
    void cancelledTouchEndsTheGestureUnseen();
    void cancelledTouchEndsTheOneFingerPanUnseen();

private:
    // Declared before the tool because the tool is built on a pointer into the fixture: members
    // are destroyed in reverse order, so the tool goes first here too, as it does in cleanup().
    std::unique_ptr<ToolFixture> f;
    std::unique_ptr<PanAndPinchMappingTool> tool;
};

void TestPanAndPinchMappingTool::init()
{
    // Must come before the tool is made, since the tool takes its hold delay from this static at
    // creation.
    PanAndPinchMappingTool::INFO_TAP_DELAY = kHoldDelay;
    f = std::make_unique<ToolFixture>();
    tool = std::make_unique<PanAndPinchMappingTool>(&f->tools);
    tool->activate();
    // Empties the journal, so each test starts with nothing left over from activation.
    f->journal->take();
}

void TestPanAndPinchMappingTool::cleanup()
{
    // The tool still refers to the fixture's tools, so it has to go before them. The two statics
    // are then put back, as activation sets the transition duration to 0 and a test may change the
    // tap delay.
    tool.reset();
    f.reset();
    PanAndPinchMappingTool::INFO_TAP_DELAY = 700;
    MapLayer::TRANSITION_DURATION = 200;
}

void TestPanAndPinchMappingTool::activationTakesRawTouchAndDropsTransitions()
{
    tool->deactivate();
    QVERIFY(!f->map->touchPointInput());
    // The activation in init() has already zeroed the duration. A non-zero value here makes the 0
    // below the work of the second activation.
    MapLayer::TRANSITION_DURATION = 200;
    tool->activate();
    QVERIFY(f->map->touchPointInput());
    QCOMPARE(MapLayer::TRANSITION_DURATION, 0);
    QCOMPARE(tool->holdDelay(), int(kHoldDelay));
    // The frame tick runs only while a finger is down.
    QVERIFY(!FrameTicker::getInstance()->isRunning());
    f->press(0, QPoint(100, 100));
    QVERIFY(FrameTicker::getInstance()->isRunning());
    f->release(0, QPoint(100, 100));
    QVERIFY(!FrameTicker::getInstance()->isRunning());
}

// The two rows sit on either side of the pan threshold. At 14 px the lift counts as a tap at the
// lifted position; at 15 px a pan starts, but it counts movement from its starting place, so there
// is nothing to apply. The t80 is the 40 px tolerance in map units: 40 x 2.
void TestPanAndPinchMappingTool::shortMoveIsATap_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("14 px: tap") << 14 << QStringList{"onClickedNoPan:114,100:t80", "stopPanning"};
    QTest::newRow("15 px: pan starts, nothing moved after it")
        << 15 << QStringList{"startPanning", "stopPanning"};
}

void TestPanAndPinchMappingTool::shortMoveIsATap()
{
    QFETCH(int, dx);
    QFETCH(QStringList, expected);
    const QString before = f->extent();
    f->press(0, QPoint(100, 100));
    // The pan tool looks at the finger on the frame tick, so a frame is needed after the move for
    // the 15 px row to start its pan before the lift.
    f->frame();
    f->move(0, QPoint(100 + dx, 100));
    f->frame();
    f->release(0, QPoint(100 + dx, 100));
    QCOMPARE(f->journal->take(), expected);
    QCOMPARE(f->extent(), before);
}

void TestPanAndPinchMappingTool::panAppliesOnlyTheMovementAfterItsStart()
{
    // The first 15 px are used up by starting the pan, so the distance is counted from (115, 100).
    // The next frame reads (215, 150), which gives panned:100,50. The intermediate (180, 120)
    // leaves no event of its own.
    f->press(0, QPoint(100, 100));
    f->move(0, QPoint(115, 100));
    f->frame();
    // The position is read once per frame: moves between frames add up.
    f->move(0, QPoint(180, 120));
    f->move(0, QPoint(215, 150));
    f->frame();
    f->release(0, QPoint(215, 150));
    // 100 px right and 50 px down at 2 units per pixel: 200 units west, 100 north.
    QCOMPARE(f->journal->take(), (QStringList{"startPanning", "panned:100,50", "onExtentChanged:-200@100@1280@960",
                                              "stopPanning"}));
    // The drag sets the extent once, on release, and so leaves a single entry to undo.
    QCOMPARE(f->commands.undoList().size(), 1);
}

void TestPanAndPinchMappingTool::secondFingerDropsThePan()
{
    f->press(0, QPoint(100, 100));
    f->move(0, QPoint(130, 100));
    f->frame();
    f->move(0, QPoint(150, 100));
    f->frame();
    // The pan started at x = 130, so x = 150 is 20 px of movement. No extent change is listed,
    // because a pan in progress reports its offset and leaves the extent alone until the lift.
    QCOMPARE(f->journal->take(), (QStringList{"startPanning", "panned:20,0"}));

    f->press(1, QPoint(400, 300));
    // The pan is stopped without being applied: the 20 px already shown are given up and the
    // extent stays where it was before the first touch.
    QCOMPARE(f->journal->take(), QStringList{"stopPanning"});
    QCOMPARE(f->extent(), QStringLiteral("0@0@1280@960"));
    // The first finger now drives the pinch, not the pan.
    f->frame();
    f->move(0, QPoint(170, 100));
    f->frame();
    QCOMPARE(f->journal->count(MapEvent::PANNED), 0);
    QCOMPARE(tool->touches(), (QList<int>{0, 1}));
}

void TestPanAndPinchMappingTool::pinchStepScalesAboutTheMidpointWithTheImageFrozen()
{
    auto* image = new FreezeProbe(f->map, QStringLiteral("image"));
    f->map->addLayerAt(image);
    QStringList order;
    f->map->addEventListener(MapEvent::ZOOMED, [&](Event&) { order << QStringLiteral("zoomed"); });
    f->map->addEventListener(MapEvent::ON_EXTENT_CHANGED, [&](Event&) {
        order << (IVYServerImageLayer::FREEZE ? QStringLiteral("changed frozen") : QStringLiteral("changed"));
    });

    // The fingers land 198 px apart and then move 1 px each in a single touch event, which sets
    // the reference at 200 px. The landing distance is not the reference: in the window test a
    // later 205 px gives no step, though it is 7 px more than 198.
    f->press(0, QPoint(201, 240));
    f->press(1, QPoint(399, 240));
    f->frame();
    f->touch({{'m', 0, QPoint(200, 240)}, {'m', 1, QPoint(400, 240)}}); // reference: 200 px
    f->frame();
    // Drops what was recorded while the layer was added and the fingers landed, so the list holds
    // just the pinch step.
    image->frozen.clear();
    f->move(1, QPoint(410, 240)); // 210 px: one step, factor 0.5 + 10/260

    // 13/14 of the size, about the fingers' midpoint (305, 240), that is the map point (610, 480).
    const double r = 13.0 / 14;
    // Each edge keeps its distance from the fixed point times r. North is 480 + 445.71 = 925.71
    // and west is 610 - 566.43 = 43.57, so the point (610, 480) stays under the fingers. The
    // MapExtent arguments run north, south, east, west.
    const double north = 480 + r * 480;
    const double west = 610 - r * 610;
    compareExtent(f->map->getExtent(), MapExtent(north, north - 960 * r, west + 1280 * r, west));
    // The zoom is announced before the extent changes, and the freeze is on while the change is
    // being announced. It has to be off again once the step is over, or later extents would be
    // applied frozen as well.
    QCOMPARE(order, (QStringList{"zoomed", "changed frozen"}));
    QCOMPARE(image->frozen, QList<bool>{true});
    QVERIFY(!IVYServerImageLayer::FREEZE);
}

// The distance must differ from the reference by more than 5 px and less than 500 px. With the
// first finger at 200 and a reference of 200 px, x = 405 is a change of 5 and x = 899 a change of
// 499. A rejected change does not move the reference: 404 is ignored, then 406 counts as 6; 950 is
// a change of 550, then 420 counts as 20.
void TestPanAndPinchMappingTool::pinchStepsNeedAChangeInsideTheWindow_data()
{
    QTest::addColumn<QList<int>>("positions"); // of the second finger, one frame each
    QTest::addColumn<int>("steps");
    QTest::newRow("exactly 5 px") << QList<int>{405} << 0;
    QTest::newRow("exactly 500 px") << QList<int>{900} << 0;
    QTest::newRow("499 px") << QList<int>{899} << 1;
    QTest::newRow("4 then 6 px add up against the kept reference") << QList<int>{404, 406} << 1;
    QTest::newRow("a jump is ignored until the fingers come back") << QList<int>{950, 420} << 1;
}

void TestPanAndPinchMappingTool::pinchStepsNeedAChangeInsideTheWindow()
{
    QFETCH(QList<int>, positions);
    QFETCH(int, steps);
    f->press(0, QPoint(201, 240));
    f->press(1, QPoint(399, 240));
    f->frame();
    f->touch({{'m', 0, QPoint(200, 240)}, {'m', 1, QPoint(400, 240)}});
    f->journal->take();
    for (int x : positions) {
        // A frame has to pass before each move, since a frame allows one step. Without it a row
        // with two positions could not tell a rejected distance from a second move in the same
        // frame.
        f->frame();
        f->move(1, QPoint(x, 240));
    }
    QCOMPARE(f->journal->count(MapEvent::ZOOMED), steps);
}

void TestPanAndPinchMappingTool::atMostOnePinchStepPerFrame()
{
    f->press(0, QPoint(201, 240));
    f->press(1, QPoint(399, 240));
    f->frame();
    f->touch({{'m', 0, QPoint(200, 240)}, {'m', 1, QPoint(400, 240)}});
    f->journal->take();
    f->frame();
    f->move(1, QPoint(420, 240));
    // This move comes in the frame whose step is already spent, so it adds none. The counts build
    // up because count() does not empty the journal: 1 here, 2 after the next frame.
    f->move(1, QPoint(440, 240));
    QCOMPARE(f->journal->count(MapEvent::ZOOMED), 1);
    f->frame();
    f->move(1, QPoint(460, 240));
    QCOMPARE(f->journal->count(MapEvent::ZOOMED), 2);
}

void TestPanAndPinchMappingTool::thirdFingerStopsTheSteps()
{
    f->press(0, QPoint(201, 240));
    f->press(1, QPoint(399, 240));
    f->frame();
    f->touch({{'m', 0, QPoint(200, 240)}, {'m', 1, QPoint(400, 240)}});
    f->press(2, QPoint(300, 400));
    f->frame();
    // With three pinch points, neither the new finger's move nor the 50 px move of finger 1 gives
    // a step. The latter is well inside the window and would do so with two fingers.
    f->move(2, QPoint(301, 400));
    f->frame();
    f->move(1, QPoint(450, 240));
    QCOMPARE(tool->pinchPoints().size(), 3);
    QCOMPARE(f->journal->count(MapEvent::ZOOMED), 0);
}

void TestPanAndPinchMappingTool::pinchEndRestoresSnappingAndRequestsTheFinalImage()
{
    auto* image = new FreezeProbe(f->map, QStringLiteral("image"));
    f->map->addLayerAt(image);
    // Switched on first so that the restoring can be seen: one finger leaves it alone, the second
    // finger switches it off for the pinch, and ending the pinch puts it back.
    f->map->setForceExtent(true);
    f->press(0, QPoint(201, 240));
    QVERIFY(f->map->forceExtent());
    f->press(1, QPoint(399, 240));
    QVERIFY(!f->map->forceExtent());
    f->frame();
    f->touch({{'m', 0, QPoint(200, 240)}, {'m', 1, QPoint(400, 240)}});
    f->frame();
    f->move(1, QPoint(460, 240));
    const MapExtent zoomed = f->map->getExtent();
    // Clears the frozen step made by the pinch, so the one entry left afterwards belongs to the
    // release.
    image->frozen.clear();
    f->journal->take();

    // Lifting one of the two fingers ends the whole pinch and empties the pinch points. The
    // remaining finger does not become a pan, although its next move of 100 px is far beyond the
    // threshold.
    f->release(1, QPoint(460, 240));
    QVERIFY(f->map->forceExtent());
    // The extent is applied again, unfrozen; unchanged, so not announced.
    QCOMPARE(image->frozen, QList<bool>{false});
    QCOMPARE(image->extents.last(), zoomed);
    QCOMPARE(f->journal->take(), QStringList{"multiTouchEnd"});
    QVERIFY(tool->pinchPoints().isEmpty());

    // The finger left down does nothing until it is lifted.
    f->frame();
    f->move(0, QPoint(100, 240));
    f->frame();
    f->release(0, QPoint(100, 240));
    QCOMPARE(f->journal->take(), QStringList());
    QVERIFY(tool->touches().isEmpty());
}

void TestPanAndPinchMappingTool::holdRaisesClickMapInfoAtTheTouchPoint()
{
    f->press(0, QPoint(100, 100));
    f->frame();
    // 10 px is below both the 15 px pan threshold and the 30 px hold limit, so the hold goes on.
    // It reports where the finger landed, x = 200 in map units; the moved position would have been
    // 220.
    f->move(0, QPoint(110, 100));
    QVERIFY(tool->isHoldRunning());
    QTRY_COMPARE(f->journal->count(MapEvent::ON_CLICK_MAP_INFO), 1);
    // The map point where the finger first touched, with 40 px in map units.
    QCOMPARE(f->journal->take(), QStringList{"onClickMapInfo:200,760:t80"});
    // A hold that nobody took leaves the press running: the lift is a tap.
    f->frame();
    f->release(0, QPoint(110, 100));
    // Tap events carry view pixels at the place of the lift, unlike the hold event, which carries
    // map units at the place of the press.
    QCOMPARE(f->journal->take(), (QStringList{"onClickedNoPan:110,100:t80", "stopPanning"}));
}

// The limit is inclusive: 30 px from the press keeps the hold, 31 px ends it. It is separate from
// the 15 px at which a pan starts, so a hold can still fire during a pan.
void TestPanAndPinchMappingTool::holdIsCancelled_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<int>("holds");
    QTest::newRow("move of exactly 30 px") << "move30" << 1;
    QTest::newRow("move of 31 px") << "move31" << 0;
    QTest::newRow("move of another finger") << "other" << 0;
    QTest::newRow("lifted") << "lift" << 0;
}

void TestPanAndPinchMappingTool::holdIsCancelled()
{
    QFETCH(QString, gesture);
    QFETCH(int, holds);
    f->press(0, QPoint(100, 100));
    if (gesture == QLatin1String("move30"))
        f->move(0, QPoint(130, 100));
    else if (gesture == QLatin1String("move31"))
        f->move(0, QPoint(131, 100));
    else if (gesture == QLatin1String("other"))
        f->press(1, QPoint(300, 300)); // a second finger ends the hold
    else
        f->release(0, QPoint(100, 100));
    // Runs the event loop past the delay. The rows that expect 0 prove something only once the
    // timer would have had time to fire.
    QTest::qWait(int(kHoldDelay) + 80);
    QCOMPARE(f->journal->count(MapEvent::ON_CLICK_MAP_INFO), holds);
}

void TestPanAndPinchMappingTool::shortDelaySetAfterCreationSwitchesHoldsOff()
{
    // The tool keeps the 120 ms it took at creation, yet the static still has a say when a finger
    // goes down: with 10 set, a press that lasts longer than 120 ms ends as a plain tap.
    PanAndPinchMappingTool::INFO_TAP_DELAY = 10;
    QCOMPARE(tool->holdDelay(), int(kHoldDelay));
    f->press(0, QPoint(100, 100));
    QTest::qWait(int(kHoldDelay) + 80);
    f->release(0, QPoint(100, 100));
    QCOMPARE(f->journal->take(), (QStringList{"onClickedNoPan:100,100:t80", "stopPanning"}));
}

// The finger is 30 px from the press, so a pan has started and the hold is still alive. When a
// listener prevents the hold event, the tool stops the pan at once and applies no offset.
void TestPanAndPinchMappingTool::preventedHoldEndsThePressWithoutExtentChange()
{
    // An edit vertex near the point takes the hold before the tool's own listener.
    f->map->addEventListener(MapEvent::ON_CLICK_MAP_INFO, [](Event& e) { e.preventDefault(); }, 3);
    const QString before = f->extent();
    f->press(0, QPoint(100, 100));
    f->move(0, QPoint(130, 100));
    f->frame();
    QTRY_COMPARE(f->journal->count(MapEvent::ON_CLICK_MAP_INFO), 1);
    QCOMPARE(f->journal->take(), (QStringList{"startPanning", "onClickMapInfo:200,760:t80", "stopPanning"}));
    QCOMPARE(f->extent(), before);

    // No more dragging; the lift still runs the release once more.
    f->move(0, QPoint(160, 100));
    f->frame();
    f->release(0, QPoint(160, 100));
    // The pan has ended, so the lift at (160, 100) is reported as a tap even though the finger is
    // 60 px from where it landed.
    QCOMPARE(f->journal->take(), (QStringList{"onClickedNoPan:160,100:t80", "stopPanning"}));
    QCOMPARE(f->extent(), before);
}

// The second tap, 4 px away, first reports itself as a tap and then zooms. Halving the distances
// from (208, 760) puts the west edge at 208 - 104 = 104 and the south edge at 760 - 380 = 380,
// with a size of 640 by 480.
void TestPanAndPinchMappingTool::doubleTapHalvesTheExtentAboutThePoint()
{
    f->tap(QPoint(100, 100));
    f->tap(QPoint(104, 100));
    // The map point under (104, 100) stays there: (208, 760).
    QCOMPARE(f->journal->take(), (QStringList{"onClickedNoPan:100,100:t80", "stopPanning",
                                              "onClickedNoPan:104,100:t80", "stopPanning", "zoomed",
                                              "onExtentChanged:104@380@640@480"}));
}

// The map is 640 px wide, so x = 700 lies outside it. The move itself runs the release, and the
// finger is forgotten, which is why the real lift adds nothing.
void TestPanAndPinchMappingTool::touchRollingOutOfTheMapReleasesOnce()
{
    f->press(0, QPoint(600, 100));
    f->move(0, QPoint(700, 100));
    QCOMPARE(f->journal->take(), (QStringList{"onClickedNoPan:700,100:t80", "stopPanning"}));
    QVERIFY(tool->touches().isEmpty());
    f->release(0, QPoint(700, 100));
    QCOMPARE(f->journal->take(), QStringList());
}

void TestPanAndPinchMappingTool::deactivatedToolIgnoresInput()
{
    f->press(0, QPoint(100, 100));
    // Deactivating in mid-press has to drop the finger, the frame tick and the pending hold
    // together. The wait below outlasts the hold delay to show that no timer was left behind.
    tool->deactivate();
    QVERIFY(!f->map->touchPointInput());
    QVERIFY(!FrameTicker::getInstance()->isRunning());
    f->release(0, QPoint(100, 100));
    f->tap(QPoint(100, 100));
    f->tap(QPoint(100, 100));
    QTest::qWait(int(kHoldDelay) + 50);
    QCOMPARE(f->journal->take(), QStringList());
    QCOMPARE(f->extent(), QStringLiteral("0@0@1280@960"));
    QVERIFY(tool->touches().isEmpty());
}

void TestPanAndPinchMappingTool::rollingOntoAnotherMapIsNoRelease()
{
    // Placed at x = 640, the second map lies under (700, 100). The touch then stays with the first
    // map's tool until the lift, whereas leaving for empty space releases it at once.
    auto* neighbour = new MapContainer();
    f->view.scene()->addItem(neighbour);
    neighbour->setPos(640, 0);
    f->press(0, QPoint(600, 100));
    f->move(0, QPoint(700, 100));
    QCOMPARE(f->journal->take(), QStringList());
    QCOMPARE(tool->touches(), QList<int>{0});
    f->release(0, QPoint(700, 100));
    QCOMPARE(f->journal->take(), (QStringList{"onClickedNoPan:700,100:t80", "stopPanning"}));
    // The scene owns the item after addItem(). Deleting it here also takes it out of the scene, so
    // it is not deleted a second time.
    delete neighbour;
}

void TestPanAndPinchMappingTool::oneFingerToolFollowsTouchMoves()
{
    PanTouchMapTool oneFinger(&f->tools);
    // Activating one tool deactivates the other on the same tools object, yet raw touch input
    // stays on because this tool uses it as well.
    oneFinger.activate();
    QVERIFY(!tool->isActive());
    QVERIFY(f->map->touchPointInput());
    QCOMPARE(oneFinger.panDeltaMin(), 15);
    // Every move is a drag step, without waiting for a frame.
    f->press(0, QPoint(100, 100));
    f->move(0, QPoint(120, 100));
    f->move(0, QPoint(150, 110));
    f->release(0, QPoint(150, 110));
    // The pan starts at (120, 100), so the last move gives 30 and 10 px. At 2 units per pixel the
    // extent goes 60 west and 20 north when the finger is lifted.
    QCOMPARE(f->journal->take(), (QStringList{"startPanning", "panned:30,10", "onExtentChanged:-60@20@1280@960",
                                              "stopPanning"}));
    // With a minimum of -1 a touch that does not move already starts a pan, and the lift still
    // counts as a tap between the start and stop events.
    oneFinger.setPanDeltaMin(-1);
    f->tap(QPoint(300, 300));
    QCOMPARE(f->journal->take(), (QStringList{"startPanning", "onClickedNoPan:300,300:t80", "stopPanning"}));
    oneFinger.deactivate();
    QVERIFY(!f->map->touchPointInput());
}

// Each gesture runs twice, once followed by a touch with the same id and once with a new id, so
// state kept under the old id would show up. The tap and hold rows make the same single press; the
// hold row also waits out the delay after the cancel.
void TestPanAndPinchMappingTool::cancelledTouchEndsTheGestureUnseen_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<int>("nextId");
    QTest::addColumn<QStringList>("expected"); // from the cancel on
    for (int nextId : {0, 7}) {
        const char* next = nextId ? ", next touch gets a new id" : ", next touch reuses the id";
        QTest::newRow(qPrintable(QStringLiteral("tap") + next)) << "tap" << nextId << QStringList{"stopPanning"};
        QTest::newRow(qPrintable(QStringLiteral("pan") + next)) << "pan" << nextId << QStringList{"stopPanning"};
        QTest::newRow(qPrintable(QStringLiteral("hold") + next)) << "hold" << nextId << QStringList{"stopPanning"};
        // The zoom steps already made stay; the image of that extent is asked for.
        QTest::newRow(qPrintable(QStringLiteral("pinch") + next))
            << "pinch" << nextId << QStringList{"multiTouchEnd"};
    }
}

void TestPanAndPinchMappingTool::cancelledTouchEndsTheGestureUnseen()
{
    QFETCH(QString, gesture);
    QFETCH(int, nextId);
    QFETCH(QStringList, expected);
    f->map->setForceExtent(true);
    f->press(0, QPoint(100, 100));
    if (gesture == QLatin1String("pan")) {
        f->move(0, QPoint(130, 100));
        f->frame();
        f->move(0, QPoint(150, 100));
        f->frame();
    } else if (gesture == QLatin1String("pinch")) {
        f->press(1, QPoint(400, 100));
        f->frame();
        // Sets the reference at 301 px. The later move to x = 420 makes it 320 px, a change of 19,
        // which is one zoom step.
        f->touch({{'m', 0, QPoint(100, 100)}, {'m', 1, QPoint(401, 100)}});
        f->frame();
        f->move(1, QPoint(420, 100));
        QCOMPARE(f->journal->count(MapEvent::ZOOMED), 1);
    }
    // Read after the gesture and before the cancel, so for the pinch row it already holds the
    // zoomed extent that must survive.
    const QString before = f->extent();
    f->journal->take();

    f->cancelTouches();
    QCOMPARE(f->journal->take(), expected);
    QCOMPARE(f->extent(), before);
    QVERIFY(tool->touches().isEmpty());
    QVERIFY(tool->pinchPoints().isEmpty());
    QVERIFY(f->map->forceExtent());
    QVERIFY(!tool->isHoldRunning());
    QVERIFY(!FrameTicker::getInstance()->isRunning());
    if (gesture == QLatin1String("hold")) {
        QTest::qWait(int(kHoldDelay) + 80);
        QCOMPARE(f->journal->take(), QStringList());
    }

    // The next touch is a touch of its own: a tap, then a pan.
    f->press(nextId, QPoint(300, 300));
    f->frame();
    f->release(nextId, QPoint(300, 300));
    const QStringList tap = f->journal->take();
    // Two events mean a single tap. Had the cancelled touch been remembered as a first tap, a zoom
    // and an extent change could follow here.
    QCOMPARE(tap.size(), 2);
    // The tolerance is left out of the comparison because it is given in map units, and the pinch
    // row has changed the scale by now.
    QVERIFY2(tap[0].startsWith(QStringLiteral("onClickedNoPan:300,300:")), qPrintable(tap[0]));
    QCOMPARE(tap[1], QStringLiteral("stopPanning"));
    QCOMPARE(f->extent(), before);
    f->press(nextId, QPoint(500, 200));
    f->move(nextId, QPoint(520, 200));
    f->frame();
    f->move(nextId, QPoint(540, 200));
    f->frame();
    f->release(nextId, QPoint(540, 200));
    // The pan counts from x = 520, so 20 px remain. The expected extent is read from the map
    // because it depends on the gesture before it; the line below then makes sure that it moved at
    // all.
    QCOMPARE(f->journal->take(), (QStringList{"startPanning", "panned:20,0",
                                              "onExtentChanged:" + f->extent(), "stopPanning"}));
    QVERIFY(f->extent() != before);
    QVERIFY(tool->touches().isEmpty());
}

void TestPanAndPinchMappingTool::cancelledTouchEndsTheOneFingerPanUnseen()
{
    PanTouchMapTool oneFinger(&f->tools);
    oneFinger.activate();
    f->press(0, QPoint(100, 100));
    f->move(0, QPoint(120, 100));
    f->move(0, QPoint(150, 110));
    f->cancelTouches();
    // The offset had been shown but not applied, so the cancel stops the pan with neither an
    // extent change nor a tap.
    QCOMPARE(f->journal->take(), (QStringList{"startPanning", "panned:30,10", "stopPanning"}));
    QCOMPARE(f->extent(), QStringLiteral("0@0@1280@960"));
    f->tap(QPoint(300, 300), 0);
    QCOMPARE(f->journal->take(), (QStringList{"onClickedNoPan:300,300:t80", "stopPanning"}));
}

QTEST_MAIN(TestPanAndPinchMappingTool)
#include "tst_PanAndPinchMappingTool.moc"

/*
 * Simulates touches on a map and checks which tooltip events a long-press tool sends over the
 * broker and whether its hold timer runs. The first finger going down hides the tooltips and
 * starts the timer; lifting or cancelling it shows them again and stops the timer. init builds the
 * fixture, then the tool on top of it, then the subscriptions that write event names into bus, and
 * cleanup undoes this in reverse.
 */
#include "ToolTestFixture.h"

#include "mapcore/tools/LongPressInfoTool.h"
#include "mapcore/layers/ToolTipEvent.h"
#include "protocol/events/EventBroker.h"

class TestLongPressTool : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void primaryTouchHidesTooltipsUntilItLifts_data();
    void primaryTouchHidesTooltipsUntilItLifts();
    void secondFingerChangesNothing();
    void onlyRawTouchInputReachesIt();
    void movingPastTheLimitStopsTheHold();
    void cancelledTouchShowsTheTooltipsAndStopsTheHold();
    void pressDelayReplacesTheTimer();
    void eventTypes();

private:
    // The tool is built on the fixture's tools, so f is declared first and thereby destroyed last.
    std::unique_ptr<ToolFixture> f;
    std::unique_ptr<LongPressInfoTool> tool;
    // Event names in order of arrival.
    QStringList bus;
};

void TestLongPressTool::init()
{
    f = std::make_unique<ToolFixture>();
    tool = std::make_unique<LongPressInfoTool>(&f->tools);
    f->tools.setPersistentTools({tool.get()});
    tool->activate();
    // The navigation tool of multi-touch devices switches raw touch input on.
    f->map->setTouchPointInput(true);
    for (const QString& type : {ToolTipEvent::HIDE_TOOLTIP_LAYER, ToolTipEvent::SHOW_TOOLTIP_LAYER})
        EventBroker::subscribe(type, [this](Event& e) { bus << e.type(); });
    // One test object serves all slots, so names from the previous test would otherwise remain.
    bus.clear();
}

void TestLongPressTool::cleanup()
{
    // Subscriptions outlive a test unless dropped; with the old ones left in place, the next test
    // would record each event twice.
    EventBroker::clearAllSubscriptions();
    tool.reset();
    f.reset();
}

void TestLongPressTool::primaryTouchHidesTooltipsUntilItLifts_data()
{
    QTest::addColumn<int>("dx");
    QTest::newRow("still") << 0;
    // 80 pixels exceed the limit of 30, which ends the hold early but must not bring the tooltips
    // back before the lift.
    QTest::newRow("moved") << 80;
}

void TestLongPressTool::primaryTouchHidesTooltipsUntilItLifts()
{
    QFETCH(int, dx);
    f->press(0, QPoint(100, 100));
    QCOMPARE(bus, QStringList{"hideToolTipLayer"});
    // The press origin is kept twice, in view pixels and in map units.
    QCOMPARE(tool->originDragPointView(), std::optional<QPointF>(QPointF(100, 100)));
    QCOMPARE(tool->originMovePointSystem(), std::optional<QPointF>(QPointF(200, 760)));
    QVERIFY(tool->timer()->isActive());
    f->move(0, QPoint(100 + dx, 100));
    f->release(0, QPoint(100 + dx, 100));
    QCOMPARE(bus, (QStringList{"hideToolTipLayer", "showToolTipLayer"}));
    QVERIFY(!tool->timer()->isActive());
    // Nothing follows the lift.
    f->move(0, QPoint(100, 100));
    QCOMPARE(bus.size(), 2);
}

void TestLongPressTool::secondFingerChangesNothing()
{
    f->press(0, QPoint(100, 100));
    f->press(1, QPoint(300, 300));
    // This finger travels 100 pixels, well past the limit, yet the hold belongs to the first
    // finger and goes on.
    f->move(1, QPoint(400, 300));
    QVERIFY(tool->timer()->isActive());
    f->release(1, QPoint(400, 300));
    QCOMPARE(bus, QStringList{"hideToolTipLayer"});
    f->release(0, QPoint(100, 100));
    QCOMPARE(bus, (QStringList{"hideToolTipLayer", "showToolTipLayer"}));
}

void TestLongPressTool::onlyRawTouchInputReachesIt()
{
    // Overrides what init switched on, so the same press now goes unheard.
    f->map->setTouchPointInput(false);
    f->press(0, QPoint(100, 100));
    f->release(0, QPoint(100, 100));
    QVERIFY(bus.isEmpty());
}

void TestLongPressTool::movingPastTheLimitStopsTheHold()
{
    f->press(0, QPoint(100, 100));
    // The limit is inclusive: 30 pixels keep the hold and 31 end it.
    f->move(0, QPoint(130, 100));
    QVERIFY(tool->timer()->isActive());
    f->move(0, QPoint(131, 100));
    QVERIFY(!tool->timer()->isActive());
    f->release(0, QPoint(131, 100));
}

void TestLongPressTool::cancelledTouchShowsTheTooltipsAndStopsTheHold()
{
    f->press(0, QPoint(100, 100));
    f->cancelTouches();
    QCOMPARE(bus, (QStringList{"hideToolTipLayer", "showToolTipLayer"}));
    QVERIFY(!tool->timer()->isActive());
    // The next touch, on the same id as on Android, is a hold of its own.
    f->press(0, QPoint(200, 200));
    QCOMPARE(tool->originDragPointView(), std::optional<QPointF>(QPointF(200, 200)));
    QVERIFY(tool->timer()->isActive());
    f->release(0, QPoint(200, 200));
    QCOMPARE(bus, (QStringList{"hideToolTipLayer", "showToolTipLayer", "hideToolTipLayer", "showToolTipLayer"}));
}

void TestLongPressTool::pressDelayReplacesTheTimer()
{
    QCOMPARE(tool->pressDelay(), 1000);
    QCOMPARE(tool->panDeltaMax(), 30);
    const QTimer* first = tool->timer();
    QCOMPARE(first->interval(), 1000);
    QVERIFY(first->isSingleShot());
    // Setting the current delay keeps the timer object; a different delay is checked through
    // tool->timer() again, because first may no longer be valid then.
    tool->setPressDelay(1000);
    QCOMPARE(tool->timer(), first);
    tool->setPressDelay(10);
    QCOMPARE(tool->pressDelay(), 10);
    QCOMPARE(tool->timer()->interval(), 10);
    QVERIFY(tool->timer()->isSingleShot());

    // A completed hold raises nothing: the navigation tool reports the query.
    f->press(0, QPoint(100, 100));
    // Runs the event loop for 40 ms, long enough for the 10 ms timer to fire before the lift.
    QTest::qWait(40);
    f->release(0, QPoint(100, 100));
    QCOMPARE(f->journal->count(MapEvent::ON_CLICK_MAP_INFO), 0);
}

void TestLongPressTool::eventTypes()
{
    QCOMPARE(tool->getEventType(), QStringLiteral("onClickMapInfo"));
    LongPressTool base;
    // The base class has no event of its own and throws; a subclass has to supply the type.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, base.getEventType());
}

QTEST_MAIN(TestLongPressTool)
#include "tst_LongPressTool.moc"

// Touches on a map without raw touch input, as on devices with at most one
// touch point: the platform turns them into mouse input. Touch events only
// here: mouse calls in the same executable would skew the platform's own
// double-click timing.

#include "ToolTestFixture.h"

#include "mapcore/tools/AllInOneTool.h"
#include "mapcore/tools/ClickMapTool.h"
#include "mapcore/view/DoubleTapRule.h"

namespace {
constexpr double kHoldDelay = 120;

class CircleQueryTool : public ClickMapTool {
public:
    using ClickMapTool::ClickMapTool;
    QString getEventType() const override { return QStringLiteral("onQuery"); }
};
}

class TestTouchAsMouse : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void cancelledTouchEndsThePressUnseen_data();
    void cancelledTouchEndsThePressUnseen();
    void cancelledCircleDragRaisesNoQuery();
    void secondTapZoomsOnlyWithinTheMapsRule_data();
    void secondTapZoomsOnlyWithinTheMapsRule();

private:
    std::unique_ptr<ToolFixture> f;
    std::unique_ptr<AllInOneTool> tool;
};

void TestTouchAsMouse::init()
{
    AllInOneTool::INFO_TAP_DELAY = kHoldDelay;
    f = std::make_unique<ToolFixture>();
    tool = std::make_unique<AllInOneTool>(&f->tools);
    tool->activate();
    QVERIFY(!f->map->touchPointInput());
}

void TestTouchAsMouse::cleanup()
{
    tool.reset();
    f.reset();
    AllInOneTool::INFO_TAP_DELAY = 700;
    DoubleTapRule::INTERVAL = 400;
}

void TestTouchAsMouse::cancelledTouchEndsThePressUnseen_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("nextId");
    QTest::addColumn<QStringList>("expected");
    const QStringList still{"startPanning", "stopPanning"};
    const QStringList panned{"startPanning", "panned:20,0", "stopPanning"};
    QTest::newRow("still, next touch reuses the id") << 0 << 0 << still;
    QTest::newRow("still, next touch gets a new id") << 0 << 7 << still;
    QTest::newRow("panning, next touch reuses the id") << 20 << 0 << panned;
    QTest::newRow("panning, next touch gets a new id") << 20 << 7 << panned;
}

void TestTouchAsMouse::cancelledTouchEndsThePressUnseen()
{
    QFETCH(int, dx);
    QFETCH(int, nextId);
    QFETCH(QStringList, expected);
    f->press(0, QPoint(100, 100));
    if (dx)
        f->move(0, QPoint(100 + dx, 100));
    QVERIFY(tool->isHoldRunning());
    f->cancelTouches();
    // The platform then lets go of the mouse button it pressed for the finger.
    f->release(0, QPoint(100 + dx, 100));
    QCOMPARE(f->journal->take(), expected);
    QCOMPARE(f->extent(), QStringLiteral("0@0@1280@960"));
    // The hold went with the touch: no query follows.
    QVERIFY(!tool->isHoldRunning());

    f->tap(QPoint(300, 300), nextId);
    QCOMPARE(f->journal->take(), (QStringList{"startPanning", "onClickedNoPan:300,300:t80", "stopPanning"}));
    f->press(nextId, QPoint(500, 200));
    f->move(nextId, QPoint(510, 200));
    f->release(nextId, QPoint(510, 200));
    QCOMPARE(f->extent(), QStringLiteral("-20@0@1280@960"));
}

void TestTouchAsMouse::cancelledCircleDragRaisesNoQuery()
{
    CircleQueryTool circle(&f->tools);
    circle.setUseCircle(true);
    circle.activate();
    int queries = 0;
    f->map->addEventListener(QStringLiteral("onQuery"), [&](Event&) { ++queries; });
    f->press(0, QPoint(100, 100));
    f->move(0, QPoint(130, 100));
    QVERIFY(circle.circle()->isVisible());
    f->cancelTouches();
    f->release(0, QPoint(130, 100));
    QCOMPARE(queries, 0);
    QCOMPARE(f->journal->count(MapEvent::ON_CLICKED_NO_PAN), 0);
    QVERIFY(!circle.circle()->isVisible());
    // The next drag is a query of its own.
    f->press(1, QPoint(300, 300));
    f->move(1, QPoint(340, 300));
    f->release(1, QPoint(340, 300));
    QCOMPARE(queries, 1);
}

void TestTouchAsMouse::secondTapZoomsOnlyWithinTheMapsRule_data()
{
    QTest::addColumn<int>("pause");
    QTest::addColumn<int>("zooms");
    QTest::newRow("second tap at once") << 0 << 1;
    // The platform still reports this one as a double click.
    QTest::newRow("second tap after the map's interval") << 100 << 0;
}

void TestTouchAsMouse::secondTapZoomsOnlyWithinTheMapsRule()
{
    QFETCH(int, pause);
    QFETCH(int, zooms);
    f->tap(QPoint(100, 100));
    if (pause) {
        DoubleTapRule::INTERVAL = 60;
        QTest::qWait(pause);
    }
    f->tap(QPoint(100, 100));
    QCOMPARE(f->journal->count(MapEvent::ON_CLICKED_NO_PAN), 2);
    QCOMPARE(f->journal->count(MapEvent::ZOOMED), zooms);
    QCOMPARE(f->extent(), zooms ? QStringLiteral("100@380@640@480") : QStringLiteral("0@0@1280@960"));
}

QTEST_MAIN(TestTouchAsMouse)
#include "tst_TouchAsMouse.moc"

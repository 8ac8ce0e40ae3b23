/*
 * Sends simulated mouse input to a click tool on a fixture map and checks what comes out. The init
 * method wires two recorders: events takes the query and move events sent on the map, and bus
 * takes the tooltip-layer events sent through the static EventBroker. A press without a drag gives
 * either a tap or a query, depending on whether the fixture's journal is there to listen for taps,
 * so tests that want a query from such a press drop the journal first.
 */
#include "LogCapture.h"
#include "ToolTestFixture.h"

#include "mapcore/tools/ClickMapTool.h"
#include "mapcore/layers/ToolTipEvent.h"
#include "protocol/events/EventBroker.h"

namespace {
class QueryTool : public ClickMapTool {
public:
    using ClickMapTool::ClickMapTool;
    QString getEventType() const override { return QStringLiteral("onQuery"); }
    QString getMoveEventType() const override { return moveType; }
    // Null until a test sets it, which matches the base class; the drag test fills it to receive
    // move events.
    QString moveType;
};
}

class TestClickMapTool : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void plainPressQueriesWithTheClickTolerance();
    void plainPressIsATapWhenSomeoneListens();
    void circleTapCountsAsATap_data();
    void circleTapCountsAsATap();
    void circleRadiusBecomesTheTolerance();
    void circleLivesWhileTheToolListens();
    void modeChangeIsLogged();
    void baseHasNoEventType();

private:
    std::unique_ptr<ToolFixture> f;
    // Built on f->tools, so it is declared after f and must be destroyed before it.
    std::unique_ptr<QueryTool> tool;
    QStringList events;
    QStringList bus;
};

void TestClickMapTool::init()
{
    f = std::make_unique<ToolFixture>();
    tool = std::make_unique<QueryTool>(&f->tools);
    for (const QString& type : {QStringLiteral("onQuery"), QStringLiteral("onQueryMove")})
        f->map->addEventListener(type, [this](Event& e) { events << ToolJournal::describe(e); });
    for (const QString& type : {ToolTipEvent::HIDE_TOOLTIP_LAYER, ToolTipEvent::SHOW_TOOLTIP_LAYER})
        EventBroker::subscribe(type, [this](Event& e) { bus << e.type(); });
}

void TestClickMapTool::cleanup()
{
    // The subscriptions are static and capture this. If they stayed, the next init would add a
    // second pair and bus would record each tooltip event twice.
    EventBroker::clearAllSubscriptions();
    tool.reset();
    f.reset();
    events.clear();
    bus.clear();
}

void TestClickMapTool::plainPressQueriesWithTheClickTolerance()
{
    f->journal.reset(); // nobody listens for taps
    tool->activate();
    f->mousePress(QPoint(100, 100));
    f->mouseRelease(QPoint(100, 100));
    // 40 px at 2 map units per pixel.
    QCOMPARE(events, QStringList{"onQuery:200,760:t80"});
}

void TestClickMapTool::plainPressIsATapWhenSomeoneListens()
{
    tool->activate();
    f->mousePress(QPoint(100, 100));
    // No release has been sent yet: the tap is already reported on the press and takes the place
    // of the query.
    QVERIFY(events.isEmpty());
    // The widget's own tap carries no point.
    QCOMPARE(f->journal->take(), QStringList{"onClickedNoPan"});
}

void TestClickMapTool::circleTapCountsAsATap_data()
{
    QTest::addColumn<bool>("tapListened");
    QTest::addColumn<QStringList>("taps");
    QTest::addColumn<QStringList>("queries");
    QTest::newRow("tap listened") << true << QStringList{"onClickedNoPan"} << QStringList();
    // The smallest tolerance: 5 px in map units.
    QTest::newRow("no tap listener") << false << QStringList() << QStringList{"onQuery:200,760:t10"};
}

void TestClickMapTool::circleTapCountsAsATap()
{
    QFETCH(bool, tapListened);
    QFETCH(QStringList, taps);
    QFETCH(QStringList, queries);
    if (!tapListened)
        f->journal.reset();
    tool->setUseCircle(true);
    tool->activate();
    f->mousePress(QPoint(100, 100));
    f->mouseRelease(QPoint(100, 100));
    QCOMPARE(events, queries);
    // In the other row the journal is null, so there is nothing to read.
    if (tapListened)
        QCOMPARE(f->journal->take(), taps);
    // Tooltips are hidden and shown again once, whether the press ends as a tap or as a query.
    QCOMPARE(bus, (QStringList{"hideToolTipLayer", "showToolTipLayer"}));
}

void TestClickMapTool::circleRadiusBecomesTheTolerance()
{
    f->map->setExtent(MapExtent(480, 0, 640, 0)); // 1 map unit per pixel
    tool->moveType = QStringLiteral("onQueryMove");
    tool->setUseCircle(true);
    tool->activate();
    // The press and its moves go to the tool alone.
    int otherPresses = 0;
    f->map->addEventListener(MapInputEvent::MOUSE_DOWN, [&](Event&) { ++otherPresses; });
    f->mousePress(QPoint(100, 100));
    // The press alone shows no circle; it takes a move to make it visible.
    QVERIFY(!tool->circle()->isVisible());
    f->mouseMove(QPoint(130, 100));
    QVERIFY(tool->circle()->isVisible());
    // The query keeps the press point, not the release point: x is 100 and y is 480 - 100 = 380,
    // since map y grows upwards while pixel y grows downwards.
    f->mouseRelease(QPoint(130, 100));
    QCOMPARE(otherPresses, 0);
    QVERIFY(!tool->circle()->isVisible());
    // 30 px dragged: about 29 map units.
    QCOMPARE(events, (QStringList{"onQueryMove:t29", "onQuery:100,380:t29"}));
}

void TestClickMapTool::circleLivesWhileTheToolListens()
{
    tool->setUseCircle(true);
    tool->activate();
    // A QPointer becomes null when its object is deleted, so the check after deactivate proves
    // that the circle is destroyed and not just hidden.
    QPointer<QGraphicsObject> first = tool->circle();
    QVERIFY(first);
    QCOMPARE(first->parentItem(), f->map);
    tool->deactivate();
    QVERIFY(!first);
    // Without a circle the radius reads -1, which no real radius can be.
    QCOMPARE(tool->circleRadius(), -1.0);
    tool->activate();
    QVERIFY(tool->circle());
    QCOMPARE(tool->circle()->parentItem(), f->map);
    // The mode takes effect at the next activation.
    tool->setUseCircle(false);
    QVERIFY(tool->circle());
    // No deactivate comes first: activating an already active tool is enough to drop the old
    // circle.
    tool->activate();
    QVERIFY(!tool->circle());
}

void TestClickMapTool::modeChangeIsLogged()
{
    LogCapture capture;
    tool->setUseCircle(false);
    QCOMPARE(capture.count(QStringLiteral("Utilisation de l'outil onQuery en mode cercle")), 1);
}

void TestClickMapTool::baseHasNoEventType()
{
    ClickMapTool base;
    QVERIFY_THROWS_EXCEPTION(std::logic_error, base.getEventType());
    QVERIFY(base.getMoveEventType().isNull());
}

QTEST_MAIN(TestClickMapTool)
#include "tst_ClickMapTool.moc"

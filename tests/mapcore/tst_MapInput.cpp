/*
 * Drives the map with synthetic touch, mouse, wheel and leave input and checks the events it
 * relays. Before a test runs, init builds a fixture with touch input switched on and hooks a log
 * to its map, which turns relayed events into short text lines. A test then sends gestures through
 * the fixture or the viewport and compares the lines or counts them by type. Taking the lines also
 * empties the log, so a later comparison covers just what came after. The double tap interval is
 * shared static state, which cleanup puts back.
 */
#include "ToolTestFixture.h"

#include <QWheelEvent>

namespace {
// The map widget's relayed input, one line per event.
class InputLog {
public:
    // The listeners capture this, so the log must stay alive and in place for as long as input can
    // reach the map.
    explicit InputLog(MapContainer* map)
    {
        for (const QString& type :
             {MapInputEvent::MOUSE_DOWN, MapInputEvent::MOUSE_MOVE, MapInputEvent::MOUSE_UP, MapInputEvent::ROLL_OUT,
              MapInputEvent::DOUBLE_CLICK, MapInputEvent::MOUSE_WHEEL, MapInputEvent::MOUSE_LEAVE,
              MapInputEvent::TOUCH_BEGIN, MapInputEvent::TOUCH_MOVE, MapInputEvent::TOUCH_END,
              MapInputEvent::TOUCH_ROLL_OUT})
            map->addEventListener(type, [this](Event& e) {
                auto& in = static_cast<MapInputEvent&>(e);
                QString line = QStringLiteral("%1 %2,%3").arg(e.type()).arg(in.localPos.x()).arg(in.localPos.y());
                // Touch lines end in the point id, with a star for the primary finger: "touchBegin
                // 10,10 #0*" against "touchBegin 200,200 #1".
                if (in.isTouch())
                    line += QStringLiteral(" #%1%2").arg(in.touchPointId).arg(in.isPrimaryTouchPoint ? "*" : "");
                if (in.cancelled)
                    line += QStringLiteral(" cancelled");
                // A delta of zero leaves no mark, so a wheel event without lines would show as a
                // bare position.
                if (in.delta)
                    line += QStringLiteral(" d%1").arg(in.delta);
                if (in.shiftKey())
                    line += QStringLiteral(" shift");
                lines << line;
            });
    }
    QStringList take()
    {
        QStringList out = lines;
        lines.clear();
        return out;
    }
    // The space after the type makes the whole first word match, so a type that merely begins with
    // the same letters is not counted.
    int count(const QString& type) const
    {
        int n = 0;
        for (const QString& line : lines)
            n += line.startsWith(type + u' ') ? 1 : 0;
        return n;
    }
    QStringList lines;
};
}

class TestMapInput : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void touchPointsCarryTheirIdAndPrimaryFlag();
    void touchesArriveAsMouseWithoutTouchInput();
    void doubleTap_data();
    void doubleTap();
    void cancelledTouchesEndAsCancelled_data();
    void cancelledTouchesEndAsCancelled();
    void newSequenceEndsTheFingersWhoseEndWasLost();
    void mouseDoubleClickFollowsTheSecondRelease();
    void mouseDoubleClickNeedsTheMapsRule_data();
    void mouseDoubleClickNeedsTheMapsRule();
    void rollOutWhenThePointerLeavesTheWidget();
    void wheelCountsLines();
    void pointerLeavingTheView();

private:
    void wheel(QPoint angle);

    // Declared before the log, so that even without cleanup the log is destroyed first and the map
    // after it.
    std::unique_ptr<ToolFixture> f;
    std::unique_ptr<InputLog> log;
};

void TestMapInput::init()
{
    f = std::make_unique<ToolFixture>();
    // The touch tests expect point ids, so this is the common setting; the test of touches
    // arriving as mouse input switches it off again.
    f->map->setTouchPointInput(true);
    log = std::make_unique<InputLog>(f->map);
}

void TestMapInput::cleanup()
{
    // The map's listeners still hold the log's address here, so no input may be sent between this
    // line and the end of the fixture.
    log.reset();
    f.reset();
    // Two tests shorten this static value to 60; left that way, later tests would see slow but
    // valid double clicks rejected.
    DoubleTapRule::INTERVAL = 400;
}

void TestMapInput::wheel(QPoint angle)
{
    // The wheel lines in the log carry this position, hence "mouseWheel 50,60".
    const QPointF p(50, 60);
    QWheelEvent event(p, f->view.viewport()->mapToGlobal(p), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent delivers before it returns, so the log can be read straight after the call.
    QApplication::sendEvent(f->view.viewport(), &event);
}

void TestMapInput::touchPointsCarryTheirIdAndPrimaryFlag()
{
    // Before the first input there is no pointer position at all, not a point at 0,0.
    QVERIFY(!f->map->pointerPosition());
    f->press(0, QPoint(10, 10));
    f->press(1, QPoint(200, 200));
    // Both fingers move in one touch event, which the map splits into one touchMove per point, in
    // the order given.
    f->touch({{'m', 0, QPoint(20, 30)}, {'m', 1, QPoint(210, 200)}});
    QCOMPARE(f->map->pointerPosition(), std::optional<QPointF>(QPointF(20, 30)));
    f->release(0, QPoint(20, 30));
    // The finger left is not primary: the pointer stays where the primary lifted.
    f->move(1, QPoint(220, 200));
    QCOMPARE(f->map->pointerPosition(), std::optional<QPointF>(QPointF(20, 30)));
    f->release(1, QPoint(220, 200));
    // With both earlier fingers up, id 2 opens a new sequence and becomes primary; the flag
    // follows the order of landing, not the id 0.
    f->press(2, QPoint(5, 5));
    QCOMPARE(log->take(), (QStringList{"touchBegin 10,10 #0*", "touchBegin 200,200 #1", "touchMove 20,30 #0*",
                                       "touchMove 210,200 #1", "touchEnd 20,30 #0*", "touchMove 220,200 #1",
                                       "touchEnd 220,200 #1", "touchBegin 5,5 #2*"}));
    f->release(2, QPoint(5, 5));
}

void TestMapInput::touchesArriveAsMouseWithoutTouchInput()
{
    f->map->setTouchPointInput(false);
    f->press(0, QPoint(10, 10));
    f->move(0, QPoint(20, 10));
    f->release(0, QPoint(20, 10));
    QCOMPARE(log->take(), (QStringList{"mouseDown 10,10", "mouseMove 20,10", "mouseUp 20,10"}));
}

void TestMapInput::doubleTap_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<int>("doubleTaps");
    QTest::newRow("two taps") << "taps" << 1;
    // The third tap lies 4 px from the second and follows at once, yet it makes no second double
    // click: a completed pair uses up its taps.
    QTest::newRow("three taps make one") << "three" << 1;
    QTest::newRow("second tap 31 px away") << "far" << 0;
    QTest::newRow("first tap slid") << "slid" << 0;
    QTest::newRow("second tap too late") << "late" << 0;
    QTest::newRow("a second finger between") << "two fingers" << 0;
}

void TestMapInput::doubleTap()
{
    QFETCH(QString, gesture);
    QFETCH(int, doubleTaps);
    // Kept short so that the late row gets past it with a wait of 100 ms.
    DoubleTapRule::INTERVAL = 60;
    const QPoint p(100, 100);
    // The finger slides 40 px away and lifts exactly where it landed, so comparing press and
    // release positions would not be enough to refuse this tap.
    if (gesture == QLatin1String("slid")) {
        f->press(0, p);
        f->move(0, QPoint(140, 100));
        f->release(0, p);
    } else if (gesture == QLatin1String("two fingers")) {
        // The second finger lands and lifts while the first is still down, which spoils the first
        // tap although that finger did not move.
        f->press(0, p);
        f->press(1, QPoint(300, 300));
        f->release(1, QPoint(300, 300));
        f->release(0, p);
    } else {
        f->tap(p);
    }
    if (gesture == QLatin1String("late"))
        QTest::qWait(100);
    // The second tap has its own id, 5, since a new contact may get a new one; place and time must
    // pair the taps. It is 4 px from the first, or 31 px in the far row.
    f->tap(gesture == QLatin1String("far") ? QPoint(131, 100) : QPoint(104, 100), 5);
    if (gesture == QLatin1String("three"))
        f->tap(p, 6);
    QCOMPARE(log->count(MapInputEvent::DOUBLE_CLICK), doubleTaps);
    // The double click is reported at the second tap, 104,100, not at the first or between them.
    if (doubleTaps)
        QVERIFY(log->lines.contains(QStringLiteral("doubleClick 104,100")));
}

void TestMapInput::cancelledTouchesEndAsCancelled_data()
{
    QTest::addColumn<int>("nextId");
    // Id 1 belonged to one of the cancelled fingers, so stale state kept under it would spoil the
    // new touch; 7 has not been used before.
    QTest::newRow("next touch reuses an id") << 1;
    QTest::newRow("next touch gets a new id") << 7;
}

void TestMapInput::cancelledTouchesEndAsCancelled()
{
    QFETCH(int, nextId);
    f->press(0, QPoint(10, 10));
    f->press(1, QPoint(200, 200));
    f->move(1, QPoint(210, 200));
    log->take();
    f->cancelTouches();
    // The cancelled ends carry the last known position of their finger: id 1 landed at 200,200 but
    // ends at 210,200, where it had moved.
    QCOMPARE(log->take(), (QStringList{"touchEnd 10,10 #0* cancelled", "touchEnd 210,200 #1 cancelled"}));
    // Nothing is left down: the next touch is the primary one of a new sequence.
    f->tap(QPoint(50, 50), nextId);
    const QString id = QString::number(nextId);
    QCOMPARE(log->take(), (QStringList{"touchBegin 50,50 #" + id + "*", "touchEnd 50,50 #" + id + "*"}));
}

void TestMapInput::newSequenceEndsTheFingersWhoseEndWasLost()
{
    f->press(0, QPoint(10, 10));
    // The lift never reaches the map, yet the platform begins a new sequence.
    f->down.clear();
    f->press(5, QPoint(50, 50));
    // The order matters: finger 0 is ended as cancelled before finger 5 begins, which is why 5 can
    // be the primary one.
    QCOMPARE(log->take(),
             (QStringList{"touchBegin 10,10 #0*", "touchEnd 10,10 #0* cancelled", "touchBegin 50,50 #5*"}));
    f->release(5, QPoint(50, 50));
}

void TestMapInput::mouseDoubleClickFollowsTheSecondRelease()
{
    f->mouseDoubleClick(QPoint(100, 100), Qt::ShiftModifier);
    // The double click comes after the second mouseUp, so a listener has seen two complete clicks
    // by then, and the shift key is reported on all five events.
    QCOMPARE(log->take(), (QStringList{"mouseDown 100,100 shift", "mouseUp 100,100 shift", "mouseDown 100,100 shift",
                                       "mouseUp 100,100 shift", "doubleClick 100,100 shift"}));
}

void TestMapInput::mouseDoubleClickNeedsTheMapsRule_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<int>("doubleClicks");
    QTest::newRow("in time on the spot") << "in time" << 1;
    QTest::newRow("second click late") << "late" << 0;
    QTest::newRow("second click 31 px away") << "far" << 0;
    QTest::newRow("first click dragged") << "first dragged" << 0;
    QTest::newRow("second click dragged") << "second dragged" << 0;
}

void TestMapInput::mouseDoubleClickNeedsTheMapsRule()
{
    QFETCH(QString, gesture);
    QFETCH(int, doubleClicks);
    const QPoint p(100, 100);
    // The dragged row presses 40 px to the left and releases at the common point, so both clicks
    // end close together and just the drag can rule the pair out.
    f->mousePress(gesture == QLatin1String("first dragged") ? QPoint(60, 100) : p);
    if (gesture == QLatin1String("first dragged"))
        f->mouseMove(p);
    f->mouseRelease(p);
    if (gesture == QLatin1String("late")) {
        // Shortened after the first click and in this row alone; the others keep 400, so a slow
        // machine does not make them late.
        DoubleTapRule::INTERVAL = 60;
        QTest::qWait(100);
    }
    // Whatever the platform's own rule, it reports the second press as a double click.
    const QPoint second = gesture == QLatin1String("far") ? QPoint(131, 100) : QPoint(104, 100);
    QTest::mouseDClick(f->view.viewport(), Qt::LeftButton, {}, second);
    if (gesture == QLatin1String("second dragged"))
        f->mouseMove(QPoint(140, 100));
    // The pair is judged at this release, which lets a drag during the second press still refuse
    // the double click.
    f->mouseRelease(gesture == QLatin1String("second dragged") ? QPoint(140, 100) : second);
    QCOMPARE(log->count(MapInputEvent::DOUBLE_CLICK), doubleClicks);
    // Either way the second press is a press of its own.
    QCOMPARE(log->count(MapInputEvent::MOUSE_DOWN), 2);
}

void TestMapInput::rollOutWhenThePointerLeavesTheWidget()
{
    // x 600 is inside the widget, 650 and beyond outside. Going to 700 rolls out once, 710 adds
    // nothing, and after the return to 600 the move to 650 rolls out again: two in total.
    f->mousePress(QPoint(600, 100));
    f->mouseMove(QPoint(700, 100));
    f->mouseMove(QPoint(710, 100));
    f->mouseMove(QPoint(600, 100));
    f->mouseMove(QPoint(650, 100));
    f->mouseRelease(QPoint(650, 100));
    QCOMPARE(log->count(MapInputEvent::ROLL_OUT), 2);

    // A finger is treated the same way, with one roll out for two moves outside, and its touchEnd
    // still arrives from beyond the edge.
    f->press(0, QPoint(600, 100));
    f->move(0, QPoint(700, 100));
    f->move(0, QPoint(720, 100));
    f->release(0, QPoint(720, 100));
    QCOMPARE(log->count(MapInputEvent::TOUCH_ROLL_OUT), 1);
    QVERIFY(log->lines.contains(QStringLiteral("touchEnd 720,100 #0*")));
}

void TestMapInput::wheelCountsLines()
{
    // An angle of 40 makes one line, so 120 gives 3 and -240 gives -6.
    wheel(QPoint(0, 120));
    QCOMPARE(log->take(), QStringList{"mouseWheel 50,60 d3"});
    wheel(QPoint(0, -240));
    QCOMPARE(log->take(), QStringList{"mouseWheel 50,60 d-6"});
    // A fine wheel adds up to a line.
    wheel(QPoint(0, 20));
    // 20 is half a line: nothing is relayed yet, but the remainder is kept, and the next 20
    // completes the line.
    QCOMPARE(log->take(), QStringList());
    wheel(QPoint(0, 20));
    QCOMPARE(log->take(), QStringList{"mouseWheel 50,60 d1"});
    // A turn about the horizontal axis is not relayed.
    wheel(QPoint(120, 0));
    QCOMPARE(log->take(), QStringList());
}

void TestMapInput::pointerLeavingTheView()
{
    f->mousePress(QPoint(30, 40));
    f->mouseRelease(QPoint(30, 40));
    log->take();
    // A plain leave event has no position, so the map has to report the last one it knew, 30,40.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(f->view.viewport(), &leave);
    QCOMPARE(log->take(), QStringList{"mouseLeave 30,40"});
}

// The class with Q_OBJECT lives in this source file, so its moc output has to be included below.
QTEST_MAIN(TestMapInput)
#include "tst_MapInput.moc"

/*
 * Checks that the frame source runs while it has subscribers, calling tick() by hand for exact
 * counts and leaving one test to the timer. The tests share one singleton, so each ends with no
 * subscription left; a leftover would upset the next test's checks.
 */
#include "mapcore/FrameTick.h"

#include <QtTest>

#include <memory>

class TestFrameTick : public QObject {
    Q_OBJECT
private slots:
    void runsOnlyWhileListened();
    void changesDuringFrameTakeEffectNextFrame();
    void deadContextDropped();
    void timerDrivesFrames();
};

void TestFrameTick::runsOnlyWhileListened()
{
    FrameTick* tick = FrameTick::getInstance();
    QCOMPARE(tick->listenerCount(), 0);
    QVERIFY(!tick->isRunning());
    int frames = 0;
    const FrameTick::Token token = tick->subscribe(this, [&frames] { ++frames; });
    QVERIFY(tick->isRunning());
    tick->tick();
    tick->tick();
    QCOMPARE(frames, 2);
    tick->unsubscribe(token);
    QVERIFY(!tick->isRunning());
    tick->tick();
    QCOMPARE(frames, 2);
}

void TestFrameTick::changesDuringFrameTakeEffectNextFrame()
{
    FrameTick* tick = FrameTick::getInstance();
    QStringList calls;
    FrameTick::Token second = 0;
    FrameTick::Token first = 0;
    first = tick->subscribe(this, [&] {
        calls << "first";
        // A callback that drops itself and adds another mid-frame must not disturb that frame: the
        // first tick logs "first" alone, the second adds "second" once.
        tick->unsubscribe(first);
        second = tick->subscribe(this, [&] { calls << "second"; });
    });
    tick->tick();
    QCOMPARE(calls, QStringList{"first"});
    tick->tick();
    QCOMPARE(calls, (QStringList{"first", "second"}));
    tick->unsubscribe(second);
    QVERIFY(!tick->isRunning());
}

void TestFrameTick::deadContextDropped()
{
    FrameTick* tick = FrameTick::getInstance();
    int frames = 0;
    auto context = std::make_unique<QObject>();
    tick->subscribe(context.get(), [&frames] { ++frames; });
    // The token was not kept, so the context's death is what ends this subscription.
    context.reset();
    tick->tick();
    QCOMPARE(frames, 0);
    QVERIFY(!tick->isRunning());
}

void TestFrameTick::timerDrivesFrames()
{
    FrameTick* tick = FrameTick::getInstance();
    int frames = 0;
    const FrameTick::Token token = tick->subscribe(this, [&frames] { ++frames; });
    // The macro spins the event loop while it waits, which lets the timer fire.
    QTRY_VERIFY_WITH_TIMEOUT(frames >= 3, 2000);
    tick->unsubscribe(token);
}

QTEST_MAIN(TestFrameTick)
#include "tst_FrameTick.moc"

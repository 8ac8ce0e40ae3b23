// The shared frame tick runs only while a live listener wants frames.
#include "mapcore/view/FrameTicker.h"

#include <QtTest>

namespace {

// Two handlers let one owner hold two listeners at once. Both raise the same count.
class FrameCounter : public QObject {
    Q_OBJECT
public:
    int frames = 0;
    void onFrame(Event&) { ++frames; }
    void onOtherFrame(Event&) { ++frames; }
};

} // namespace

// The ticker is one shared instance, so every test must leave it without listeners; otherwise the
// next one starts with it already running.
class TestFrameTicker : public QObject {
    Q_OBJECT
private slots:
    void runsWhileSomeoneListens();
    void stopsWhenItsOnlyListenersOwnerDies();
    void ownerDyingDuringAFrameIsNotCalledAgain();
};

void TestFrameTicker::runsWhileSomeoneListens()
{
    FrameTicker* ticker = FrameTicker::getInstance();
    FrameCounter a;
    FrameCounter b;
    QVERIFY(!ticker->isRunning());
    ticker->addFrameListener(&a, &FrameCounter::onFrame);
    ticker->addFrameListener(&b, &FrameCounter::onFrame);
    QVERIFY(ticker->isRunning());
    // Calling tick directly delivers a frame at once, so the test need not wait for a timer.
    ticker->tick();
    QCOMPARE(a.frames, 1);
    QCOMPARE(b.frames, 1);
    ticker->removeFrameListener(&a, &FrameCounter::onFrame);
    QVERIFY(ticker->isRunning());
    // This removes by owner, without naming the handler, and the last removal stops the ticker.
    ticker->removeFrameListenersOf(&b);
    QVERIFY(!ticker->isRunning());
    QVERIFY(!ticker->hasEventListener(FrameTicker::ENTER_FRAME));
}

void TestFrameTicker::stopsWhenItsOnlyListenersOwnerDies()
{
    FrameTicker* ticker = FrameTicker::getInstance();
    auto* survivor = new FrameCounter;
    auto* counter = new FrameCounter;
    ticker->addFrameListener(counter, &FrameCounter::onFrame);
    ticker->addFrameListener(counter, &FrameCounter::onOtherFrame);
    ticker->addFrameListener(survivor, &FrameCounter::onFrame);
    // Both of this owner's listeners vanish with it, while the survivor's keeps the ticker
    // running.
    delete counter;
    QVERIFY(ticker->isRunning());
    QVERIFY(ticker->hasEventListener(FrameTicker::ENTER_FRAME));
    delete survivor;
    // At once, without waiting for a frame.
    QVERIFY(!ticker->isRunning());
    QVERIFY(!ticker->hasEventListener(FrameTicker::ENTER_FRAME));
    QVERIFY(!ticker->willTrigger(FrameTicker::ENTER_FRAME));
}

void TestFrameTicker::ownerDyingDuringAFrameIsNotCalledAgain()
{
    FrameTicker* ticker = FrameTicker::getInstance();
    auto* doomed = new QObject;
    auto* killer = new QObject;
    int doomedFrames = 0;
    // Priority 1 runs before the default, so the owner dies before its own listener's turn. The
    // exchange leaves null behind, making a further frame harmless.
    ticker->addEventListener(FrameTicker::ENTER_FRAME, killer, [&](Event&) { delete std::exchange(doomed, nullptr); },
                             1);
    ticker->addEventListener(FrameTicker::ENTER_FRAME, doomed, [&](Event&) { ++doomedFrames; });
    ticker->tick();
    QCOMPARE(doomedFrames, 0);
    // The killer still listens.
    QVERIFY(ticker->isRunning());
    delete killer;
    QVERIFY(!ticker->isRunning());
}

QTEST_MAIN(TestFrameTicker)
#include "tst_FrameTicker.moc"

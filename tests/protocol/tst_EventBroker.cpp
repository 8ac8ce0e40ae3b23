/*
 * Checks the static EventBroker: who is called for an event type, in which order, and when changes
 * to the subscriptions take effect. Subscribers append to a QStringList local to the test, and the
 * expected list is the exact order of calls. Subscriptions and removals made during a broadcast
 * wait until the broadcasting flag is lowered, which the end of a nested broadcast also does. The
 * subscriptions are shared by the whole process, so they are cleared before each test.
 */
#include "protocol/events/EventBroker.h"
#include "protocol/events/SyncManagerEvent.h"

#include <QtTest>

#include <stdexcept>

namespace {

const QString TYPE = QStringLiteral("typeA");
const QString OTHER = QStringLiteral("typeB");

// A QObject owner for member subscriptions. It does not own the log, which therefore has to
// outlive every broadcast that reaches it.
class Recorder : public QObject {
    Q_OBJECT
public:
    explicit Recorder(QStringList* log, QString name = "r") : log(log), name(std::move(name)) {}
    void onEvent(Event& e) { log->append(name + ":" + e.type()); }
    void onNetwork(SyncManagerEvent& e) { log->append(name + (e.available() ? ":up" : ":down")); }
    QStringList* log;
    QString name;
};

// A subscriber that records its name, then runs an optional action.
EventListener named(QStringList& log, const QString& name, std::function<void()> action = {})
{
    // The log is captured by reference, the name and action by copy. The name is appended before
    // the action runs, so the log keeps the order of calls even when the action broadcasts or
    // throws.
    return [&log, name, action](Event&) {
        log.append(name);
        if (action)
            action();
    };
}

void send(const QString& type)
{
    Event e(type);
    EventBroker::broadcast(e);
}

} // namespace

class TestEventBroker : public QObject {
    Q_OBJECT
private slots:
    // Subscriptions left by an earlier test would hold references to its local variables, and a
    // broadcast of the same type would then write to a list that no longer exists.
    void init() { EventBroker::clearAllSubscriptions(); }
    void cleanupTestCase() { EventBroker::clearAllSubscriptions(); }

    void orderAndSingleSubscription();
    void memberSubscribersAndTypedEvents();
    void removalDuringBroadcastIsDeferred();
    void additionDuringBroadcastIsDeferred();
    void unsubscribeTypeRemovesAll();
    void nestedBroadcastAppliesChangesAndPositionsShift();
    void throwingSubscriberLowersFlag();
    void deadOwnerIsNotCalledAndAddressMayBeReused();
};

void TestEventBroker::orderAndSingleSubscription()
{
    QStringList log;
    Recorder r(&log);
    EventBroker::subscribe(TYPE, named(log, "first"));
    EventBroker::subscribe(TYPE, &r, &Recorder::onEvent);
    // The same owner, method and type are kept once, so the count for TYPE below is 3, not 4. The
    // same method under OTHER is a separate subscription.
    EventBroker::subscribe(TYPE, &r, &Recorder::onEvent);
    EventBroker::subscribe(OTHER, &r, &Recorder::onEvent);
    EventBroker::subscribe(TYPE, named(log, "last"));
    send(TYPE);
    send(OTHER);
    send("nobody");
    QCOMPARE(log, (QStringList{"first", "r:typeA", "last", "r:typeB"}));
    QCOMPARE(EventBroker::subscriberCount(TYPE), 3);
}

void TestEventBroker::memberSubscribersAndTypedEvents()
{
    QStringList log;
    Recorder r(&log);
    EventBroker::subscribe(SyncManagerEvent::ON_NETWORK_CHANGE, &r, &Recorder::onNetwork);
    // A lambda has no owner and method to be found by, so its id is kept for the removal below.
    const ListenerId lambda = EventBroker::subscribe(SyncManagerEvent::ON_NETWORK_CHANGE, named(log, "lambda"));
    SyncManagerEvent up(SyncManagerEvent::ON_NETWORK_CHANGE, true);
    QVERIFY(!up.bubbles() && !up.cancelable());
    EventBroker::broadcast(up);
    // A plain event of that type does not reach a subscriber of the typed event.
    send(SyncManagerEvent::ON_NETWORK_CHANGE);
    EventBroker::unsubscribe(SyncManagerEvent::ON_NETWORK_CHANGE, &r, &Recorder::onNetwork);
    EventBroker::unsubscribe(SyncManagerEvent::ON_NETWORK_CHANGE, lambda);
    SyncManagerEvent down(SyncManagerEvent::ON_NETWORK_CHANGE, false);
    EventBroker::broadcast(down);
    // "up" reaches both subscribers, the plain event just the lambda, and "down" nobody.
    QCOMPARE(log, (QStringList{"r:up", "lambda", "lambda"}));
    QCOMPARE(EventBroker::subscriberCount(SyncManagerEvent::ON_NETWORK_CHANGE), 0);
    // The clone must keep the derived class and its value. The temporary pointer lives until the
    // end of the full expression, so the cast pointer is valid for this call.
    QVERIFY(!static_cast<SyncManagerEvent*>(down.clone().get())->available());
}

void TestEventBroker::removalDuringBroadcastIsDeferred()
{
    QStringList log;
    ListenerId b;
    int stillThere = -1;
    // b is captured by reference because it gets its value only after this subscription is made.
    EventBroker::subscribe(TYPE, named(log, "a", [&] {
        EventBroker::unsubscribe(TYPE, b);
        if (stillThere < 0)
            stillThere = EventBroker::subscriberCount(TYPE);
    }));
    b = EventBroker::subscribe(TYPE, named(log, "b"));
    send(TYPE);
    // Inside the broadcast the removal is still pending: both are counted and "b" is still called.
    // The second broadcast calls "a" alone, whose repeated removal of "b" does nothing.
    QCOMPARE(stillThere, 2);
    send(TYPE);
    QCOMPARE(log, (QStringList{"a", "b", "a"}));
}

void TestEventBroker::additionDuringBroadcastIsDeferred()
{
    QStringList log;
    bool added = false;
    EventBroker::subscribe(TYPE, named(log, "a", [&] {
        // std::exchange returns the old value, so "new" is subscribed on the first call only. It
        // misses that broadcast and is called in the next.
        if (!std::exchange(added, true))
            EventBroker::subscribe(TYPE, named(log, "new"));
    }));
    send(TYPE);
    QVERIFY(!EventBroker::isBroadcasting());
    send(TYPE);
    QCOMPARE(log, (QStringList{"a", "a", "new"}));
}

void TestEventBroker::unsubscribeTypeRemovesAll()
{
    QStringList log;
    // Several neighbours in a row, because a loop that erases while stepping forward would skip
    // some and leave a count above 0.
    for (const char* n : {"1", "2", "3", "4"})
        EventBroker::subscribe(TYPE, named(log, n));
    EventBroker::subscribe(OTHER, named(log, "other"));
    EventBroker::unsubscribe(TYPE);
    EventBroker::unsubscribe("never subscribed");
    send(TYPE);
    send(OTHER);
    QCOMPARE(log, QStringList{"other"});
    QCOMPARE(EventBroker::subscriberCount(TYPE), 0);
}

void TestEventBroker::nestedBroadcastAppliesChangesAndPositionsShift()
{
    QStringList log;
    ListenerId a;
    ListenerId d;
    bool done = false;
    a = EventBroker::subscribe(TYPE, named(log, "a"));
    EventBroker::subscribe(TYPE, named(log, "b", [&] {
        // The changes run once; in the second broadcast "b" just records its name.
        if (std::exchange(done, true))
            return;
        EventBroker::subscribe(TYPE, named(log, "e"));   // deferred
        send("nobody");                                  // ends the flag: "e" is in now
        QCOMPARE(EventBroker::subscriberCount(TYPE), 5);
        QVERIFY(!EventBroker::isBroadcasting());
        EventBroker::unsubscribe(TYPE, a);               // at once: positions shift
        EventBroker::unsubscribe(TYPE, d);
    }));
    EventBroker::subscribe(TYPE, named(log, "c"));
    // Assigned before the broadcast, so the reference held by "b" sees a valid id when it runs.
    d = EventBroker::subscribe(TYPE, named(log, "d"));
    send(TYPE);
    // List was a b c d; after b it is b c e: position 2 holds "e", added
    // meanwhile, so nobody more is called; "c" slipped to position 1.
    QCOMPARE(log, (QStringList{"a", "b"}));
    log.clear();
    send(TYPE);
    QCOMPARE(log, (QStringList{"b", "c", "e"}));
}

void TestEventBroker::throwingSubscriberLowersFlag()
{
    QStringList log;
    EventBroker::subscribe(TYPE, named(log, "thrower", [&] {
        EventBroker::subscribe(OTHER, named(log, "late"));
        throw std::runtime_error("subscriber failed");
    }));
    EventBroker::subscribe(TYPE, named(log, "after"));
    // The exception passes through broadcast() to the caller and "after" is not called, yet the
    // pending subscription to OTHER is still applied.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, send(TYPE));
    QVERIFY(!EventBroker::isBroadcasting());
    QCOMPARE(EventBroker::subscriberCount(OTHER), 1);
    // Changes after the failure apply at once.
    EventBroker::unsubscribe(TYPE);
    QCOMPARE(EventBroker::subscriberCount(TYPE), 0);
    send(OTHER);
    QCOMPARE(log, (QStringList{"thrower", "late"}));
}

void TestEventBroker::deadOwnerIsNotCalledAndAddressMayBeReused()
{
    QStringList log;
    auto first = std::make_unique<Recorder>(&log, "first");
    EventBroker::subscribe(TYPE, first.get(), &Recorder::onEvent);
    // The second form ties a lambda to a context object; its death must silence the lambda just as
    // a dead owner silences its method.
    const QObject* context = new QObject;
    EventBroker::subscribe(TYPE, context, named(log, "context"));
    delete context;
    first.reset();
    send(TYPE);
    QVERIFY(log.isEmpty());
    // A new owner (the allocator often hands out the same address) is called.
    auto second = std::make_unique<Recorder>(&log, "second");
    EventBroker::subscribe(TYPE, second.get(), &Recorder::onEvent);
    send(TYPE);
    // A single entry shows that "second" was not taken for a duplicate of the dead owner and that
    // the old subscription stayed silent.
    QCOMPARE(log, QStringList{"second:typeA"});
}

QTEST_GUILESS_MAIN(TestEventBroker)
#include "tst_EventBroker.moc"

/*
 * Checks EventDispatcher on its own and in small parent chains: listener order, removal, the life
 * of owners, bubbling and re-dispatch. Listeners append to a local log, and the expected list
 * gives the exact order of calls. A dispatch works through the listeners that were registered when
 * it began, by priority and then by registration, and a bubbling event goes on to eventParent()
 * until that is null or propagation is stopped. Changes made by a listener show from the next
 * dispatch on.
 */
#include "protocol/events/EventDispatcher.h"
#include "protocol/events/ManagerBase.h"

#include <QtTest>

namespace {

// An event class with data of its own, used to check that cloning and typed listeners respect the
// real class. It is always cancelable.
class PayloadEvent : public Event {
public:
    static inline const QString PAYLOAD = QStringLiteral("payload");
    PayloadEvent(int value, bool bubbles = false) : Event(PAYLOAD, bubbles, true), value(value) {}
    // Copies through the derived type. Without this override a second dispatch could not hand on
    // value, and the cast in redispatchClonesTheEvent() would be invalid.
    std::unique_ptr<Event> clone() const override { return std::make_unique<PayloadEvent>(*this); }
    int value;
};

// A node of a display-like tree: bubbling follows its parent.
class Node : public EventDispatcher {
public:
    explicit Node(Node* parent = nullptr) : parent(parent) {}
    // A null parent marks the root and ends the bubbling. The pointer is not owned, so in these
    // tests parents are declared before their children and destroyed after them.
    EventDispatcher* eventParent() const override { return parent; }
    Node* parent;
};

class Recorder : public QObject {
    Q_OBJECT
public:
    // Null until a test sets it, and both handlers use it unchecked, so it has to be set before a
    // dispatch reaches this object.
    QStringList* log = nullptr;
    QString name;
    void onEvent(Event& e) { log->append(name + ":" + e.type()); }
    void onPayload(PayloadEvent& e) { log->append(name + ":" + QString::number(e.value)); }
};

} // namespace

class TestEventDispatcher : public QObject {
    Q_OBJECT
private slots:
    void priorityThenRegistrationOrder();
    void duplicateRegistrationKeptOnce();
    void memberListenersRemovableByOwner();
    void deadQObjectOwnerIsNotCalled();
    void deadOwnerIsRemovedAndNoLongerCounted();
    void newOwnerAtTheAddressOfADeadOneIsRegistered();
    void ownerOutlivingTheDispatcherIsHarmless();
    void addDuringDispatchTakesEffectNextTime();
    void removeDuringDispatchTakesEffectNextTime();
    void stopImmediatePropagation();
    void stopPropagationEndsBubblingAfterCurrentTarget();
    void bubblingReachesAncestorsWithTargets();
    void nonBubblingStaysOnTarget();
    void preventDefaultOnlyWhenCancelable();
    void hasEventListenerAndWillTrigger();
    void redispatchClonesTheEvent();
    void typedListenerIgnoresOtherClasses();
    void dispatcherDestroyedDuringDispatchStops();
    void throwingListenerLeavesDispatcherUsable();
};

void TestEventDispatcher::priorityThenRegistrationOrder()
{
    EventDispatcher d;
    QStringList order;
    // Registered without a priority, "a0" is called after the 5s and before -1, as for priority 0.
    // Equal priorities keep the order of registration: "b5" before "d5", "a0" before "c0".
    d.addEventListener("t", [&](Event&) { order << "a0"; });
    d.addEventListener("t", [&](Event&) { order << "b5"; }, 5);
    d.addEventListener("t", [&](Event&) { order << "c0"; });
    d.addEventListener("t", [&](Event&) { order << "d5"; }, 5);
    d.addEventListener("t", [&](Event&) { order << "e-1"; }, -1);
    Event e("t");
    d.dispatchEvent(e);
    QCOMPARE(order, QStringList({"b5", "d5", "a0", "c0", "e-1"}));
}

void TestEventDispatcher::duplicateRegistrationKeptOnce()
{
    EventDispatcher d;
    QStringList log;
    Recorder r;
    r.log = &log;
    r.name = "r";
    d.addEventListener("t", &r, &Recorder::onEvent);
    // A different priority does not make this a new registration: the listener is still called
    // once for "t". The type does count, so "u" is registered separately.
    d.addEventListener("t", &r, &Recorder::onEvent, 10);
    d.addEventListener("u", &r, &Recorder::onEvent);
    Event t("t");
    d.dispatchEvent(t);
    Event u("u");
    d.dispatchEvent(u);
    QCOMPARE(log, QStringList({"r:t", "r:u"}));
}

void TestEventDispatcher::memberListenersRemovableByOwner()
{
    EventDispatcher d;
    QStringList log;
    Recorder r;
    r.log = &log;
    r.name = "r";
    d.addEventListener("t", &r, &Recorder::onEvent);
    d.removeEventListener("t", &r, &Recorder::onEvent);
    QVERIFY(!d.hasEventListener("t"));

    d.addEventListener("t", &r, &Recorder::onEvent);
    d.addEventListener("u", &r, &Recorder::onEvent);
    const ListenerId other = d.addEventListener("t", [&](Event&) { log << "lambda"; });
    // Removes the owner's listeners under both types. The lambda was added without an owner, so it
    // stays and has to be removed by its id.
    d.removeEventListenersOf(&r);
    QVERIFY(!d.hasEventListener("u"));
    Event t("t");
    d.dispatchEvent(t);
    QCOMPARE(log, QStringList({"lambda"}));
    d.removeEventListener("t", other);
    QVERIFY(!d.hasEventListener("t"));
}

void TestEventDispatcher::deadQObjectOwnerIsNotCalled()
{
    EventDispatcher d;
    QStringList log;
    auto* r = new Recorder;
    r->log = &log;
    r->name = "r";
    d.addEventListener("t", r, &Recorder::onEvent);
    auto* context = new QObject;
    // Here context only ties the lambda to an object's life; the lambda itself does not use it.
    d.addEventListener("t", context, [&](Event&) { log << "context"; });
    delete r;
    delete context;
    Event e("t");
    d.dispatchEvent(e);
    QVERIFY(log.isEmpty());
}

void TestEventDispatcher::deadOwnerIsRemovedAndNoLongerCounted()
{
    Node root;
    Node child(&root);
    QStringList log;
    auto* r = new Recorder;
    r->log = &log;
    r->name = "r";
    root.addEventListener("t", r, &Recorder::onEvent);
    auto* context = new QObject;
    root.addEventListener("u", context, [&](Event&) { log << "context"; });
    // The same context object owns listeners in two dispatchers, and its death must clear both.
    child.addEventListener("u", context, [&](Event&) { log << "child"; }, 3);
    root.addEventListener("u", [&](Event&) { log << "free"; });
    QVERIFY(child.willTrigger("t"));
    delete r;
    // The listener is gone as soon as its owner is deleted; no dispatch is needed in between to
    // sweep it out.
    QVERIFY(!root.hasEventListener("t"));
    QVERIFY(!child.willTrigger("t"));
    delete context;
    QVERIFY(!child.hasEventListener("u"));
    QVERIFY(root.hasEventListener("u")); // the free listener stays
    Event u("u", true);
    // The child has no listener left, but the event still bubbles to the root, where the listener
    // without an owner answers.
    child.dispatchEvent(u);
    QCOMPARE(log, QStringList{"free"});
}

void TestEventDispatcher::newOwnerAtTheAddressOfADeadOneIsRegistered()
{
    EventDispatcher d;
    QStringList log;
    // Building both objects in this buffer guarantees the same address for each, which the heap
    // would not.
    alignas(Recorder) unsigned char storage[sizeof(Recorder)];
    auto* first = new (storage) Recorder;
    d.addEventListener("t", first, &Recorder::onEvent);
    // Ends the object without freeing its memory, so the next one can be built in place. Its log
    // was never set, so a call to the dead registration could not go unnoticed.
    first->~Recorder();
    auto* second = new (storage) Recorder;
    second->log = &log;
    second->name = "second";
    // Owner address, method and type all equal those of the dead registration; it must still not
    // count as a duplicate.
    d.addEventListener("t", second, &Recorder::onEvent);
    Event t("t");
    d.dispatchEvent(t);
    QCOMPARE(log, QStringList{"second:t"});
    // An object built with placement new has to be destroyed by hand. The dispatcher is still
    // alive here and must drop the listener.
    second->~Recorder();
    QVERIFY(!d.hasEventListener("t"));
}

void TestEventDispatcher::ownerOutlivingTheDispatcherIsHarmless()
{
    // Declared outside the inner block so that it dies last. There is nothing to compare: the test
    // passes if the owner's destructor does not reach into the destroyed dispatchers.
    Recorder owner;
    {
        EventDispatcher d;
        d.addEventListener("t", &owner, &Recorder::onEvent);
        ManagerBase m;
        m.addEventListener("t", &owner, &Recorder::onEvent);
    }
    // The owner dies after both dispatchers: nothing is left that watches it.
}

void TestEventDispatcher::addDuringDispatchTakesEffectNextTime()
{
    EventDispatcher d;
    QStringList log;
    bool added = false;
    d.addEventListener("t", [&](Event&) {
        log << "first";
        if (!added) {
            added = true;
            // Priority 100 puts it ahead of "first", but the running dispatch does not pick it up.
            // The next one calls "late" and then "first".
            d.addEventListener("t", [&](Event&) { log << "late"; }, 100);
        }
    });
    Event e1("t");
    d.dispatchEvent(e1);
    QCOMPARE(log, QStringList({"first"}));
    log.clear();
    Event e2("t");
    d.dispatchEvent(e2);
    QCOMPARE(log, QStringList({"late", "first"}));
}

void TestEventDispatcher::removeDuringDispatchTakesEffectNextTime()
{
    EventDispatcher d;
    QStringList log;
    ListenerId second;
    d.addEventListener("t", [&](Event&) {
        log << "first";
        // second is captured by reference, since its id is known only after the next registration.
        // The removal does not spare "second" in the running dispatch; in the later one the id is
        // already gone and removing it again has no effect.
        d.removeEventListener("t", second);
    });
    second = d.addEventListener("t", [&](Event&) { log << "second"; });
    Event e1("t");
    d.dispatchEvent(e1);
    QCOMPARE(log, QStringList({"first", "second"}));
    log.clear();
    Event e2("t");
    d.dispatchEvent(e2);
    QCOMPARE(log, QStringList({"first"}));
}

void TestEventDispatcher::stopImmediatePropagation()
{
    Node parent;
    Node child(&parent);
    QStringList log;
    // Priority 1 makes this run first. Stopping immediately skips both the remaining listener on
    // the same node and the parent.
    child.addEventListener("t", [&](Event& e) { log << "c1"; e.stopImmediatePropagation(); }, 1);
    child.addEventListener("t", [&](Event&) { log << "c2"; });
    parent.addEventListener("t", [&](Event&) { log << "p"; });
    Event e("t", true);
    child.dispatchEvent(e);
    QCOMPARE(log, QStringList({"c1"}));
}

void TestEventDispatcher::stopPropagationEndsBubblingAfterCurrentTarget()
{
    Node root;
    Node parent(&root);
    Node child(&parent);
    QStringList log;
    child.addEventListener("t", [&](Event&) { log << "c"; });
    // Unlike the immediate form, this lets the other listeners of the same node finish, so "p2"
    // still runs and only the root is left out.
    parent.addEventListener("t", [&](Event& e) { log << "p1"; e.stopPropagation(); }, 1);
    parent.addEventListener("t", [&](Event&) { log << "p2"; });
    root.addEventListener("t", [&](Event&) { log << "root"; });
    Event e("t", true);
    child.dispatchEvent(e);
    QCOMPARE(log, QStringList({"c", "p1", "p2"}));
}

void TestEventDispatcher::bubblingReachesAncestorsWithTargets()
{
    Node root;
    Node child(&root);
    QList<std::pair<EventDispatcher*, EventDispatcher*>> seen;
    // Records both pointers at the time of the call, because currentTarget changes from node to
    // node while target stays the child.
    auto record = [&](Event& e) { seen.append(std::make_pair(e.target(), e.currentTarget())); };
    child.addEventListener("t", record);
    root.addEventListener("t", record);
    Event e("t", true);
    child.dispatchEvent(e);
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[0].first, static_cast<EventDispatcher*>(&child));
    QCOMPARE(seen[0].second, static_cast<EventDispatcher*>(&child));
    QCOMPARE(seen[1].first, static_cast<EventDispatcher*>(&child));
    QCOMPARE(seen[1].second, static_cast<EventDispatcher*>(&root));
    // Once the dispatch is over, no node is current any more.
    QCOMPARE(e.currentTarget(), nullptr);
}

void TestEventDispatcher::nonBubblingStaysOnTarget()
{
    Node root;
    Node child(&root);
    int calls = 0;
    root.addEventListener("t", [&](Event&) { ++calls; });
    Event e("t", false);
    child.dispatchEvent(e);
    QCOMPARE(calls, 0);
    // willTrigger() is given a type, not an event, so it reports the root's listener even though
    // an event that does not bubble will not get there.
    QVERIFY(child.willTrigger("t"));
}

void TestEventDispatcher::preventDefaultOnlyWhenCancelable()
{
    EventDispatcher d;
    d.addEventListener("t", [](Event& e) { e.preventDefault(); });
    // The arguments after the type are bubbles and cancelable. On an event that is not cancelable
    // preventDefault() has no effect, and dispatchEvent() returns true; it returns false when the
    // default was prevented.
    Event plain("t", false, false);
    QVERIFY(d.dispatchEvent(plain));
    QVERIFY(!plain.isDefaultPrevented());
    Event cancelable("t", false, true);
    QVERIFY(!d.dispatchEvent(cancelable));
    QVERIFY(cancelable.isDefaultPrevented());
}

void TestEventDispatcher::hasEventListenerAndWillTrigger()
{
    Node root;
    Node child(&root);
    QVERIFY(!child.hasEventListener("t"));
    QVERIFY(!child.willTrigger("t"));
    const ListenerId id = root.addEventListener("t", [](Event&) {});
    // The first question concerns the node's own listeners, the second its ancestors' as well, so
    // the child answers no here and yes below.
    QVERIFY(!child.hasEventListener("t"));
    QVERIFY(child.willTrigger("t"));
    root.removeEventListener("t", id);
    QVERIFY(!root.hasEventListener("t"));
}

void TestEventDispatcher::redispatchClonesTheEvent()
{
    EventDispatcher a;
    EventDispatcher b;
    int seenInB = -1;
    EventDispatcher* targetInB = nullptr;
    a.addEventListener(PayloadEvent::PAYLOAD, [&](Event& e) { e.preventDefault(); });
    b.addEventListener(PayloadEvent::PAYLOAD, [&](Event& e) {
        // The cast relies on the clone being a PayloadEvent, which its clone() ensures.
        seenInB = static_cast<PayloadEvent&>(e).value;
        targetInB = e.target();
        QVERIFY(!e.isDefaultPrevented());
    });
    PayloadEvent e(42);
    QVERIFY(!a.dispatchEvent(e));
    // The event already has a target, so b receives a clone: value is still 42, the target is b,
    // and the prevented flag set in a does not carry over.
    QVERIFY(b.dispatchEvent(e));
    QCOMPARE(seenInB, 42);
    QCOMPARE(targetInB, &b);
    QCOMPARE(e.target(), &a); // the original stays as its first dispatch left it
}

void TestEventDispatcher::typedListenerIgnoresOtherClasses()
{
    EventDispatcher d;
    QStringList log;
    Recorder r;
    r.log = &log;
    r.name = "r";
    d.addEventListener(PayloadEvent::PAYLOAD, &r, &Recorder::onPayload);
    // The type string matches but the class does not. onPayload() takes a PayloadEvent, so this
    // event has to be skipped and not cast.
    Event plain(PayloadEvent::PAYLOAD);
    d.dispatchEvent(plain);
    PayloadEvent typed(7);
    d.dispatchEvent(typed);
    QCOMPARE(log, QStringList({"r:7"}));
}

void TestEventDispatcher::dispatcherDestroyedDuringDispatchStops()
{
    Node root;
    auto* child = new Node(&root);
    QStringList log;
    // The listener deletes the dispatcher that is calling it. The child's next listener is
    // skipped, yet the event still bubbles to the root, so the dispatch cannot ask the child for
    // its parent after this call.
    child->addEventListener("t", [&](Event&) { log << "first"; delete child; });
    child->addEventListener("t", [&](Event&) { log << "second"; });
    root.addEventListener("t", [&](Event&) { log << "root"; });
    Event e("t", true);
    child->dispatchEvent(e);
    QCOMPARE(log, QStringList({"first", "root"}));
}

void TestEventDispatcher::throwingListenerLeavesDispatcherUsable()
{
    EventDispatcher d;
    int calls = 0;
    bool throwNow = true;
    d.addEventListener("t", [&](Event&) {
        ++calls;
        if (throwNow)
            throw std::runtime_error("boom");
    });
    Event e1("t");
    // The exception reaches the caller of dispatchEvent().
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, d.dispatchEvent(e1));
    throwNow = false;
    Event e2("t");
    // The listener is still registered and the dispatcher accepts a new event, so the count rises
    // from 1 to 2.
    QVERIFY(d.dispatchEvent(e2));
    QCOMPARE(calls, 2);
}

QTEST_GUILESS_MAIN(TestEventDispatcher)
#include "tst_EventDispatcher.moc"

/*
 * Delivers an event to the subscribers stored under its type in a single instance behind static
 * methods. Additions and removals go through requestAdd and requestRemove, which act at once or
 * queue a Change while m_broadcasting is set; applyDeferred replays that queue. Serials order
 * subscribers by when they were added. Nothing here locks, so calls must not overlap between
 * threads.
 */
#include "protocol/events/EventBroker.h"

#include <QScopeGuard>

EventBroker& EventBroker::instance()
{
    static EventBroker broker{Token()};
    return broker;
}

// Functions and lambdas cannot be compared, so a running number identifies them instead.
ListenerId EventBroker::newToken()
{
    ListenerId id;
    id.token = m_nextToken++;
    return id;
}

EventBroker::SubscriberPtr EventBroker::makeSubscriber(BoundListener bound)
{
    auto s = std::make_shared<Subscriber>();
    s->id = bound.id;
    s->call = std::move(bound.call);
    // The raw owner is kept beside the guard so that alive() can tell a subscriber without an
    // owner from one whose owner has died.
    s->owner = bound.owner;
    s->guard = bound.owner;
    return s;
}

ListenerId EventBroker::subscribe(const QString& type, EventListener function)
{
    return subscribe(type, nullptr, std::move(function));
}

ListenerId EventBroker::subscribe(const QString& type, const QObject* context, EventListener function)
{
    EventBroker& b = instance();
    const ListenerId id = b.newToken();
    b.requestAdd(type, makeSubscriber(BoundListener{id, std::move(function), context}));
    return id;
}

void EventBroker::unsubscribe(const QString& type, const ListenerId& id)
{
    instance().requestRemove(type, id);
}

void EventBroker::unsubscribe(const QString& type)
{
    instance().requestRemove(type, std::nullopt);
}

void EventBroker::requestAdd(const QString& type, SubscriberPtr subscriber)
{
    if (m_broadcasting)
        m_deferred.append(Change{ADD, type, std::move(subscriber), std::nullopt});
    else
        add(type, std::move(subscriber));
}

void EventBroker::requestRemove(const QString& type, std::optional<ListenerId> id)
{
    if (m_broadcasting)
        m_deferred.append(Change{REMOVE, type, nullptr, std::move(id)});
    else
        remove(type, id);
}

void EventBroker::add(const QString& type, SubscriberPtr subscriber)
{
    QList<SubscriberPtr>& list = m_subscriptions[type];
    // Entries of dead owners go first: a new owner at the same address must
    // not be taken for one that is already subscribed.
    list.removeIf([](const SubscriberPtr& s) { return !s->alive(); });
    // A repeated subscription is ignored, and the first keeps its place and serial.
    for (const SubscriberPtr& s : std::as_const(list)) {
        if (s->id == subscriber->id)
            return;
    }
    subscriber->serial = ++m_serial;
    list.append(std::move(subscriber));
}

void EventBroker::remove(const QString& type, const std::optional<ListenerId>& id)
{
    auto it = m_subscriptions.find(type);
    if (it == m_subscriptions.end())
        return;
    // No id means the whole type goes; a list left empty is erased as well.
    if (id)
        it->removeIf([&](const SubscriberPtr& s) { return s->id == *id; });
    if (!id || it->isEmpty())
        m_subscriptions.erase(it);
}

void EventBroker::applyDeferred()
{
    // The queue is emptied before the changes are applied, so the loop runs over a list that
    // nothing else modifies.
    const QList<Change> changes = std::exchange(m_deferred, {});
    for (const Change& c : changes) {
        if (c.kind == ADD)
            add(c.type, c.subscriber);
        else
            remove(c.type, c.id);
    }
}

void EventBroker::broadcast(Event& event)
{
    EventBroker& b = instance();
    b.m_broadcasting = true;
    const auto done = qScopeGuard([&b] {
        b.m_broadcasting = false;
        b.applyDeferred();
    });

    const QString type = event.type();
    // If this is 7, a subscriber added during a nested broadcast gets 8 and is skipped below.
    const quint64 lastSerial = b.m_serial;
    const auto start = b.m_subscriptions.constFind(type);
    const qsizetype length = start == b.m_subscriptions.constEnd() ? 0 : start->size();
    for (qsizetype i = 0; i < length; ++i) {
        // The list may change under a nested broadcast: read it by position.
        const auto it = b.m_subscriptions.constFind(type);
        if (it == b.m_subscriptions.constEnd() || i >= it->size())
            break;
        // This shared copy keeps the subscriber and its function alive even if the call removes it
        // from the list.
        const SubscriberPtr s = it->at(i);
        if (s->serial > lastSerial || !s->alive())
            continue;
        s->call(event);
    }
}

// m_serial is not reset, so subscribers added after a clear still count as newer to a broadcast in
// progress.
void EventBroker::clearAllSubscriptions()
{
    EventBroker& b = instance();
    b.m_subscriptions.clear();
    b.m_deferred.clear();
    b.m_broadcasting = false;
}

// Dead owners can stay in the list until the next add for the type, so they are left out of the
// count.
int EventBroker::subscriberCount(const QString& type)
{
    const EventBroker& b = instance();
    const auto it = b.m_subscriptions.constFind(type);
    if (it == b.m_subscriptions.constEnd())
        return 0;
    int count = 0;
    for (const SubscriberPtr& s : *it)
        if (s->alive())
            ++count;
    return count;
}

bool EventBroker::isBroadcasting()
{
    return instance().m_broadcasting;
}

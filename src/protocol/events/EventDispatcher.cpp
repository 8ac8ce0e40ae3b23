/*
 * Keeps prioritised listeners per event type and carries an event from its target up through the
 * parents. A stored listener list is never edited: changes build a new vector and replace the old
 * one, so a running dispatch goes on with its own snapshot. QObject owners are watched, and their
 * entries are dropped when they are destroyed. Changes to the registrations end in
 * listenersChanged, which runs once the lists are up to date.
 */
#include "protocol/events/EventDispatcher.h"

#include <QSet>

#include <algorithm>
#include <atomic>

namespace {
// Shared by all dispatchers, so a token is not repeated between them.
std::atomic<quint64> g_nextToken{1};
}

// The dispatcher holds the only lasting strong reference to m_alive; weak copies taken during a
// dispatch expire when it is destroyed.
EventDispatcher::EventDispatcher() : m_alive(std::make_shared<char>(0)) {}

EventDispatcher::~EventDispatcher()
{
    for (const Watch& w : std::as_const(m_watches))
        QObject::disconnect(w.connection);
}

ListenerId EventDispatcher::addEventListener(const QString& type, EventListener listener, int priority)
{
    ListenerId id;
    id.token = g_nextToken++;
    return addEntry(type, id, std::move(listener), nullptr, priority);
}

ListenerId EventDispatcher::addEventListener(const QString& type, const QObject* context,
                                             EventListener listener, int priority)
{
    ListenerId id;
    id.token = g_nextToken++;
    return addEntry(type, id, std::move(listener), context, priority);
}

ListenerId EventDispatcher::addEntry(const QString& type, ListenerId id, EventListener call, const QObject* owner,
                                     int priority)
{
    auto updated = std::make_shared<std::vector<Entry>>();
    if (auto it = m_listeners.constFind(type); it != m_listeners.constEnd()) {
        for (const Entry& e : **it) {
            // A dead owner's entry is not the registration of a new owner
            // that took its address.
            if (!e.alive())
                continue;
            // A second registration of the same id changes nothing, not even the priority; the
            // half-built vector is discarded.
            if (e.id == id)
                return id;
            updated->push_back(e);
        }
    }
    // After every entry of the same or a higher priority.
    auto pos = std::find_if(updated->begin(), updated->end(),
                            [priority](const Entry& e) { return e.priority < priority; });
    // With priorities 5, 5, 0 in the list, a new 5 goes in third, before the 0, so equal
    // priorities run in the order they were added.
    updated->insert(pos, Entry{id, priority, std::move(call), owner, QPointer<const QObject>(owner)});
    m_listeners.insert(type, std::move(updated));
    if (owner)
        watch(owner);
    listenersChanged();
    return id;
}

// Rebuilds every list with the entries that keep accepts and reports whether any were dropped.
// Lists that lose nothing stay as they are, and types left without entries disappear.
template <class Keep>
bool EventDispatcher::filterEntries(Keep keep)
{
    bool removed = false;
    for (auto it = m_listeners.begin(); it != m_listeners.end();) {
        auto updated = std::make_shared<std::vector<Entry>>();
        for (const Entry& e : **it)
            if (keep(it.key(), e))
                updated->push_back(e);
        if (updated->size() == (*it)->size()) {
            ++it;
            continue;
        }
        removed = true;
        if (updated->empty()) {
            it = m_listeners.erase(it);
        } else {
            *it = std::move(updated);
            ++it;
        }
    }
    return removed;
}

void EventDispatcher::watch(const QObject* owner)
{
    // One watch serves an owner however many listeners it has.
    if (const auto it = m_watches.constFind(owner); it != m_watches.constEnd()) {
        if (it->guard)
            return;
        // A new object at the address of one whose death is not yet told.
        QObject::disconnect(it->connection);
    }
    // Disconnected by the destructor: the dispatcher may die first.
    const QMetaObject::Connection connection =
        QObject::connect(owner, &QObject::destroyed, [this, owner] { ownerDestroyed(owner); });
    m_watches.insert(owner, Watch{connection, QPointer<const QObject>(owner)});
}

// An owner may have listeners under several types, so the lists are all searched before its watch
// is dropped. Call this after the entries are removed, or their owners still count as used.
void EventDispatcher::unwatchUnused()
{
    if (m_watches.isEmpty())
        return;
    QSet<const QObject*> used;
    for (const EntryList& list : std::as_const(m_listeners))
        for (const Entry& e : *list)
            if (e.owner)
                used.insert(e.owner);
    for (auto it = m_watches.begin(); it != m_watches.end();) {
        if (used.contains(it.key())) {
            ++it;
        } else {
            QObject::disconnect(it->connection);
            it = m_watches.erase(it);
        }
    }
}

void EventDispatcher::ownerDestroyed(const QObject* owner)
{
    // No disconnect is needed: the connection ends with the object that is being destroyed.
    m_watches.remove(owner);
    if (filterEntries([owner](const QString&, const Entry& e) { return e.owner != owner && e.alive(); }))
        listenersChanged();
}

void EventDispatcher::removeEventListener(const QString& type, const ListenerId& id)
{
    if (!m_listeners.contains(type))
        return;
    if (filterEntries([&](const QString& t, const Entry& e) { return t != type || !(e.id == id); })) {
        unwatchUnused();
        listenersChanged();
    }
}

// Compares the object in the listener id, not Entry::owner, so the owner need not be a QObject.
void EventDispatcher::removeEventListenersOf(const void* owner)
{
    if (!owner)
        return;
    if (filterEntries([owner](const QString&, const Entry& e) { return e.id.object != owner; })) {
        unwatchUnused();
        listenersChanged();
    }
}

void EventDispatcher::removeAllEventListeners()
{
    if (m_listeners.isEmpty())
        return;
    m_listeners.clear();
    // With no entries left, this drops every watch.
    unwatchUnused();
    listenersChanged();
}

bool EventDispatcher::hasEventListener(const QString& type) const
{
    const auto it = m_listeners.constFind(type);
    if (it == m_listeners.constEnd())
        return false;
    // A list may still hold entries of dead owners, so its presence alone proves nothing.
    return std::any_of((*it)->cbegin(), (*it)->cend(), [](const Entry& e) { return e.alive(); });
}

// Walks the parents regardless of any event's bubbles flag, so the answer fits a bubbling event.
bool EventDispatcher::willTrigger(const QString& type) const
{
    for (const EventDispatcher* d = this; d; d = d->eventParent())
        if (d->hasEventListener(type))
            return true;
    return false;
}

bool EventDispatcher::dispatchEvent(Event& event)
{
    std::unique_ptr<Event> copy;
    Event* e = &event;
    // A target shows that the event was dispatched before, so a clone with fresh flags is sent.
    // The result then comes from the clone, and the caller's event keeps its old state.
    if (event.m_target) {
        copy = event.clone();
        e = copy.get();
    }
    e->m_target = this;

    // The path is fixed before any listener runs.
    std::vector<std::pair<EventDispatcher*, std::weak_ptr<char>>> path;
    path.emplace_back(this, m_alive);
    if (e->bubbles())
        for (EventDispatcher* p = eventParent(); p; p = p->eventParent())
            path.emplace_back(p, p->m_alive);

    for (auto& [dispatcher, alive] : path) {
        // A listener may have deleted a later dispatcher on the path; the walk ends there, without
        // trying those above it.
        if (alive.expired())
            break;
        e->m_currentTarget = dispatcher;
        dispatcher->invokeListeners(*e);
        if (e->m_propagationStopped)
            break;
    }
    // The target stays set, which is how a second dispatch is recognised. Nothing from here on
    // touches this object, which a listener may have deleted.
    e->m_currentTarget = nullptr;
    return !e->m_defaultPrevented;
}

void EventDispatcher::invokeListeners(Event& event)
{
    auto it = m_listeners.constFind(event.type());
    if (it == m_listeners.constEnd())
        return;
    // Holding the list keeps the running function alive even if it removes its own listener or
    // deletes the dispatcher.
    const EntryList snapshot = *it;
    std::weak_ptr<char> self = m_alive;
    for (const Entry& entry : *snapshot) {
        // Its owner may have died earlier in this dispatch.
        if (!entry.alive())
            continue;
        entry.call(event);
        // stopPropagation alone does not end this loop; the remaining listeners here still run.
        if (self.expired() || event.m_immediateStopped)
            return;
    }
}

/*
 * Keeps listeners per event type in priority order and calls them along the path from a dispatcher
 * to its parents. Adding or removing an entry builds a new list and swaps it into m_listeners,
 * while a running invokeListeners holds the old one. m_alive is a marker that dies with its
 * dispatcher; weak pointers to it tell a running dispatch that a listener destroyed one.
 */
#include "protocol/EventDispatcher.h"

#include <algorithm>
#include <atomic>

namespace {
// Starts at 1 because a token of 0 means none, as ListenerId::isValid tests.
std::atomic<quint64> g_nextToken{1};
}

EventDispatcher::EventDispatcher() : m_alive(std::make_shared<char>(0)) {}

EventDispatcher::~EventDispatcher() = default;

ListenerId EventDispatcher::addEventListener(const QString& type, EventListener listener, int priority)
{
    ListenerId id;
    id.token = g_nextToken++;
    return addEntry(type, id, std::move(listener), {}, priority);
}

ListenerId EventDispatcher::addEventListener(const QString& type, const QObject* context,
                                             EventListener listener, int priority)
{
    ListenerId id;
    id.token = g_nextToken++;
    QPointer<const QObject> guard(context);
    // A null context fails this test from the start, so such a listener is never called.
    return addEntry(type, id, std::move(listener), [guard] { return !guard.isNull(); }, priority);
}

ListenerId EventDispatcher::addEntry(const QString& type, ListenerId id, EventListener call,
                                     std::function<bool()> alive, int priority)
{
    auto updated = std::make_shared<std::vector<Entry>>();
    if (auto it = m_listeners.constFind(type); it != m_listeners.constEnd()) {
        for (const Entry& e : **it)
            if (e.id == id)
                return id;
        *updated = **it;
    }
    // After every entry of the same or a higher priority.
    auto pos = std::find_if(updated->begin(), updated->end(),
                            [priority](const Entry& e) { return e.priority < priority; });
    // With priorities 5, 0, 0, a new 3 goes before the first 0 and a new 0 goes to the end.
    updated->insert(pos, Entry{id, priority, std::move(call), std::move(alive)});
    m_listeners.insert(type, std::move(updated));
    return id;
}

void EventDispatcher::removeEventListener(const QString& type, const ListenerId& id)
{
    auto it = m_listeners.find(type);
    if (it == m_listeners.end())
        return;
    auto updated = std::make_shared<std::vector<Entry>>();
    for (const Entry& e : **it)
        if (!(e.id == id))
            updated->push_back(e);
    if (updated->size() == (*it)->size())
        return;
    // An emptied list is erased, not stored, because hasEventListener only asks whether the type
    // is present.
    if (updated->empty())
        m_listeners.erase(it);
    else
        *it = std::move(updated);
}

void EventDispatcher::removeEventListenersOf(const void* owner)
{
    // Listeners identified by a token have a null object, so a null owner would match and remove
    // them all.
    if (!owner)
        return;
    for (auto it = m_listeners.begin(); it != m_listeners.end();) {
        auto updated = std::make_shared<std::vector<Entry>>();
        for (const Entry& e : **it)
            if (e.id.object != owner)
                updated->push_back(e);
        if (updated->empty()) {
            it = m_listeners.erase(it);
        } else {
            if (updated->size() != (*it)->size())
                *it = std::move(updated);
            ++it;
        }
    }
}

void EventDispatcher::removeAllEventListeners()
{
    m_listeners.clear();
}

bool EventDispatcher::hasEventListener(const QString& type) const
{
    return m_listeners.contains(type);
}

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
    // A target already set marks an event dispatched before. The clone then carries the flags, and
    // the return value comes from it.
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
        if (alive.expired())
            break;
        e->m_currentTarget = dispatcher;
        dispatcher->invokeListeners(*e);
        if (e->m_propagationStopped)
            break;
    }
    e->m_currentTarget = nullptr;
    return !e->m_defaultPrevented;
}

void EventDispatcher::invokeListeners(Event& event)
{
    auto it = m_listeners.constFind(event.type());
    if (it == m_listeners.constEnd())
        return;
    const EntryList snapshot = *it;
    std::weak_ptr<char> self = m_alive;
    for (const Entry& entry : *snapshot) {
        // Checked right before the call, since an earlier listener may have destroyed the context.
        if (entry.alive && !entry.alive())
            continue;
        entry.call(event);
        // The listener may have destroyed this dispatcher; the remaining entries of the snapshot
        // are then not called.
        if (self.expired() || event.m_immediateStopped)
            return;
    }
}

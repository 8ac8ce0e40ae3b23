#pragma once

#include "protocol/events/Event.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

using EventListener = std::function<void(Event&)>;

// Identity of one registration: the owner object and its member function, or
// a token handed out for a free function or lambda.
struct ListenerId {
    const void* object = nullptr;
    QByteArray member;
    quint64 token = 0;

    bool isValid() const { return object != nullptr || token != 0; }

    // The identity of a member function of an owner.
    template <class T, class M>
    static ListenerId ofMember(T* owner, M method)
    {
        ListenerId id;
        id.object = static_cast<const void*>(owner);
        id.member = QByteArray(reinterpret_cast<const char*>(&method), sizeof(method));
        return id;
    }
    bool operator==(const ListenerId& o) const
    {
        return object == o.object && member == o.member && token == o.token;
    }
};

// A member function bound to its owner, with the identity it is removed by.
struct BoundListener {
    ListenerId id;
    EventListener call;
    // The QObject whose death ends the registration; none for other owners.
    const QObject* owner = nullptr;

    template <class T, class E>
    static BoundListener ofMember(T* owner, void (T::*method)(E&))
    {
        static_assert(std::is_base_of_v<Event, E>, "listener must take an Event subclass");
        BoundListener bound;
        bound.id = ListenerId::ofMember(owner, method);
        if constexpr (std::is_base_of_v<QObject, T>)
            bound.owner = owner;
        bound.call = [owner, method](Event& e) {
            if constexpr (std::is_same_v<E, Event>) {
                (owner->*method)(e);
            } else if (auto* typed = dynamic_cast<E*>(&e)) {
                (owner->*method)(*typed);
            }
        };
        return bound;
    }
};

// Dispatches events to listeners by priority (higher first, then in order of
// registration). Changes made during a dispatch take effect from the next one;
// registering the same listener twice for a type keeps the first registration.
// A listener whose QObject owner (or context) dies is removed at once.
// Bubbling events continue along eventParent().
class EventDispatcher {
public:
    EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;
    virtual ~EventDispatcher();

    // A free function or lambda; remove it with the returned id.
    ListenerId addEventListener(const QString& type, EventListener listener, int priority = 0);
    // Same, but removed once `context` is destroyed.
    ListenerId addEventListener(const QString& type, const QObject* context, EventListener listener,
                                int priority = 0);

    // A member function of an owner; identified by (owner, member), so it can be
    // removed without keeping an id. A QObject owner that dies is removed.
    template <class T, class E>
    ListenerId addEventListener(const QString& type, T* owner, void (T::*method)(E&), int priority = 0)
    {
        BoundListener bound = BoundListener::ofMember(owner, method);
        return addEntry(type, bound.id, std::move(bound.call), bound.owner, priority);
    }

    void removeEventListener(const QString& type, const ListenerId& id);

    template <class T, class E>
    void removeEventListener(const QString& type, T* owner, void (T::*method)(E&))
    {
        removeEventListener(type, ListenerId::ofMember(owner, method));
    }

    // Removes every member listener of `owner`, for every type.
    void removeEventListenersOf(const void* owner);
    void removeAllEventListeners();

    bool hasEventListener(const QString& type) const;
    // True when this dispatcher or one on its parent chain listens to `type`.
    bool willTrigger(const QString& type) const;

    // Returns false when a listener prevented the default action. An event that
    // was already dispatched is cloned first, as the original is left as it was.
    bool dispatchEvent(Event& event);

    // The next dispatcher on the bubbling path (the display parent), or none.
    virtual EventDispatcher* eventParent() const { return nullptr; }

protected:
    // After listeners were added or removed, a dead owner's included.
    virtual void listenersChanged() {}

private:
    struct Entry {
        ListenerId id;
        int priority = 0;
        EventListener call;
        const QObject* owner = nullptr;
        QPointer<const QObject> guard;

        bool alive() const { return !owner || guard; }
    };
    // Copy-on-write: a dispatch keeps the list it started with.
    using EntryList = std::shared_ptr<const std::vector<Entry>>;

    ListenerId addEntry(const QString& type, ListenerId id, EventListener call, const QObject* owner, int priority);
    // Keeps the entries of each type that `keep` accepts; true when one went.
    template <class Keep>
    bool filterEntries(Keep keep);
    void watch(const QObject* owner);
    void unwatchUnused();
    void ownerDestroyed(const QObject* owner);
    void invokeListeners(Event& event);

    QHash<QString, EntryList> m_listeners;
    struct Watch {
        QMetaObject::Connection connection;
        QPointer<const QObject> guard;
    };
    QHash<const QObject*, Watch> m_watches;
    std::shared_ptr<char> m_alive;
};

#pragma once

#include "protocol/Event.h"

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

// Dispatches events to listeners by priority (higher first, then in order of
// registration). Changes made during a dispatch take effect from the next one;
// registering the same listener twice for a type keeps the first registration.
// Bubbling events continue along eventParent().
class EventDispatcher {
public:
    EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;
    virtual ~EventDispatcher();

    // A free function or lambda; remove it with the returned id.
    ListenerId addEventListener(const QString& type, EventListener listener, int priority = 0);
    // Same, but never called once `context` is destroyed.
    ListenerId addEventListener(const QString& type, const QObject* context, EventListener listener,
                                int priority = 0);

    // A member function of an owner; identified by (owner, member), so it can be
    // removed without keeping an id. A QObject owner that dies is not called.
    template <class T, class E>
    ListenerId addEventListener(const QString& type, T* owner, void (T::*method)(E&), int priority = 0)
    {
        static_assert(std::is_base_of_v<Event, E>, "listener must take an Event subclass");
        ListenerId id = ListenerId::ofMember(owner, method);
        std::function<bool()> alive;
        if constexpr (std::is_base_of_v<QObject, T>) {
            QPointer<const QObject> guard(owner);
            alive = [guard] { return !guard.isNull(); };
        }
        EventListener call = [owner, method](Event& e) {
            if constexpr (std::is_same_v<E, Event>) {
                (owner->*method)(e);
            } else if (auto* typed = dynamic_cast<E*>(&e)) {
                (owner->*method)(*typed);
            }
        };
        return addEntry(type, id, std::move(call), std::move(alive), priority);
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

private:
    struct Entry {
        ListenerId id;
        int priority = 0;
        EventListener call;
        std::function<bool()> alive;
    };
    // Copy-on-write: a dispatch keeps the list it started with.
    using EntryList = std::shared_ptr<const std::vector<Entry>>;

    ListenerId addEntry(const QString& type, ListenerId id, EventListener call,
                        std::function<bool()> alive, int priority);
    void invokeListeners(Event& event);

    QHash<QString, EntryList> m_listeners;
    std::shared_ptr<char> m_alive;
};

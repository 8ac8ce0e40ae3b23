#pragma once

#include "protocol/events/EventDispatcher.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

// The process-wide publish/subscribe bus. Subscribers of a type run in the order
// they subscribed, each at most once per type. While a broadcast runs (a single
// flag, not a count) subscribe and unsubscribe are deferred and applied, in
// order, when it ends; a nested broadcast lowers the flag when it ends, so
// changes requested afterwards apply at once and the outer broadcast goes on by
// position in the changed list (never calling a subscriber added meanwhile).
// An exception from a subscriber ends the broadcast and reaches the caller; the
// flag is lowered and the deferred changes applied all the same.
class EventBroker {
    struct Token {
        explicit Token() = default;
    };

public:
    static inline const QString ADD = QStringLiteral("ADD");
    static inline const QString REMOVE = QStringLiteral("REMOVE");

    explicit EventBroker(Token) {}
    EventBroker(const EventBroker&) = delete;
    EventBroker& operator=(const EventBroker&) = delete;

    // A member function; identified by (owner, member). A QObject owner that
    // has died is not called.
    template <class T, class E>
    static ListenerId subscribe(const QString& type, T* owner, void (T::*method)(E&))
    {
        BoundListener bound = BoundListener::ofMember(owner, method);
        const ListenerId id = bound.id;
        instance().requestAdd(type, makeSubscriber(std::move(bound)));
        return id;
    }

    // A free function or lambda; remove it with the returned id.
    static ListenerId subscribe(const QString& type, EventListener function);
    // Same, but never called once `context` is destroyed.
    static ListenerId subscribe(const QString& type, const QObject* context, EventListener function);

    static void unsubscribe(const QString& type, const ListenerId& id);
    template <class T, class E>
    static void unsubscribe(const QString& type, T* owner, void (T::*method)(E&))
    {
        unsubscribe(type, ListenerId::ofMember(owner, method));
    }
    // Every subscriber of the type.
    static void unsubscribe(const QString& type);

    static void broadcast(Event& event);

    // Forgets every subscription and deferred change and lowers the flag.
    static void clearAllSubscriptions();

    static int subscriberCount(const QString& type);
    static bool isBroadcasting();

private:
    struct Subscriber {
        ListenerId id;
        EventListener call;
        const QObject* owner = nullptr;
        QPointer<const QObject> guard;
        quint64 serial = 0;

        bool alive() const { return !owner || guard; }
    };
    using SubscriberPtr = std::shared_ptr<Subscriber>;
    static SubscriberPtr makeSubscriber(BoundListener bound);
    struct Change {
        QString kind;
        QString type;
        SubscriberPtr subscriber;       // ADD
        std::optional<ListenerId> id;   // REMOVE; none removes every subscriber
    };

    static EventBroker& instance();
    ListenerId newToken();
    void requestAdd(const QString& type, SubscriberPtr subscriber);
    void requestRemove(const QString& type, std::optional<ListenerId> id);
    void add(const QString& type, SubscriberPtr subscriber);
    void remove(const QString& type, const std::optional<ListenerId>& id);
    void applyDeferred();

    QHash<QString, QList<SubscriberPtr>> m_subscriptions;
    bool m_broadcasting = false;
    QList<Change> m_deferred;
    quint64 m_serial = 0;
    quint64 m_nextToken = 1;
};

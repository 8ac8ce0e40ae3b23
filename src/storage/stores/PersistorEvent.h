#pragma once

#include "protocol/events/Event.h"

// Events of the stores.
class PersistorEvent : public Event {
public:
    // The table is open and its keys loaded: the store is usable.
    static inline const QString PERSISTOR_READY = QStringLiteral("persistorReady");
    // The table has changed.
    static inline const QString ON_UPDATE = QStringLiteral("onUpdate");
    // The store cannot use its database (it could not be opened, or is
    // damaged and cannot be replaced): its reads answer as failed, what it is
    // given to write stays in memory. errorText() tells why.
    static inline const QString PERSISTOR_FAILED = QStringLiteral("persistorFailed");
    // A batch of a store of user data failed; its objects stay queued for the next tick.
    static inline const QString WRITE_FAILED = QStringLiteral("persistorWriteFailed");

    // A damaged file of data the user cannot recreate was moved aside and an
    // empty one made in its place; errorText() is where the damaged file went.
    static inline const QString DATABASE_MOVED_ASIDE = QStringLiteral("persistorDatabaseMovedAside");

    explicit PersistorEvent(const QString& type, int count = 0, QString errorText = {});

    // For WRITE_FAILED: the objects kept and what went wrong; for
    // DATABASE_MOVED_ASIDE: the damaged file's new path; for PERSISTOR_FAILED:
    // what went wrong.
    int count() const { return m_count; }
    const QString& errorText() const { return m_errorText; }

    std::unique_ptr<Event> clone() const override;

private:
    int m_count;
    QString m_errorText;
};

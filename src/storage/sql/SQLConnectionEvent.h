#pragma once

#include "protocol/events/Event.h"
#include "storage/sql/SQLError.h"

// Notices of a connection: completed opening, begin, commit and rollback,
// errors, damage found in its file, closing, and the pool's "renewKeys" after
// a switch of work mode.
class SQLConnectionEvent : public Event {
public:
    static inline const QString OPEN = QStringLiteral("open");
    static inline const QString BEGIN = QStringLiteral("begin");
    static inline const QString COMMIT = QStringLiteral("commit");
    static inline const QString ROLLBACK = QStringLiteral("rollback");
    static inline const QString CLOSE = QStringLiteral("close");
    static inline const QString ERROR = QStringLiteral("error");
    static inline const QString RENEW_KEYS = QStringLiteral("renewKeys");
    // A statement or an operation found the file damaged; error() tells how.
    static inline const QString DAMAGED = QStringLiteral("damaged");

    explicit SQLConnectionEvent(const QString& type, SQLError error = {}, QString operation = {});

    // The failure of an "error" or "damaged" notice.
    const SQLError& error() const { return m_error; }
    // The operation that failed: "open", "attach", "begin", "commit", "rollback" or "statement".
    const QString& operation() const { return m_operation; }

    std::unique_ptr<Event> clone() const override;

private:
    SQLError m_error;
    QString m_operation;
};

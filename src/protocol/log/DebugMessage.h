#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// One log message and its line. Text from outside cannot forge a line: the
// message and method name keep their control characters only as escapes.
class DebugMessage {
public:
    static constexpr int INFO = 0;
    static constexpr int DEBUG = 1;
    static constexpr int WARN = 2;
    static constexpr int ERROR = 3;
    static constexpr int FATAL = 4;
    static constexpr int SYSTEM_MESSAGE = 201;

    // Longest message written whole; a longer one reads TRUNCATED_TEXT.
    static constexpr int MAX_MESSAGE_LENGTH = 1000;
    static constexpr int ORIGIN_FIELD_WIDTH = 30;
    static inline const QString TRUNCATED_TEXT = QStringLiteral("Message tronqué");

    DebugMessage(QDateTime time, QString message, int type, QString className = {},
                 QString classNameQualified = {}, QString methodName = {});

    // A message whose text is made, and whose time is put in local time, when
    // it is first read: a message that leaves the cache unread costs neither.
    // `makeText` may run after the caller has returned, so it owns what it uses.
    using MakeText = std::function<QString()>;
    DebugMessage(qint64 msecsSinceEpoch, MakeText makeText, int type, QString className = {},
                 QString classNameQualified = {}, QString methodName = {});

    const QDateTime& time() const;
    const QString& message() const;
    // Makes a deferred text now, with the secrets masked as they stand now.
    void settle() const;
    bool isSettled() const { return !m_makeText; }
    int type() const { return m_type; }
    const QString& className() const { return m_className; }
    const QString& classNameQualified() const { return m_classNameQualified; }
    const QString& methodName() const { return m_methodName; }

    // "[hh:mm:ss] " + origin padded to 30 + "  ->  " + message.
    QString fullMessage() const;

private:
    mutable QDateTime m_time;
    mutable qint64 m_msecs = 0;
    mutable QString m_message;
    mutable MakeText m_makeText;
    int m_type;
    QString m_className;
    QString m_classNameQualified;
    QString m_methodName;
};

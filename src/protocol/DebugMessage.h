#pragma once

#include <QDateTime>
#include <QString>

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

    const QDateTime& time() const { return m_time; }
    const QString& message() const { return m_message; }
    int type() const { return m_type; }
    const QString& className() const { return m_className; }
    const QString& classNameQualified() const { return m_classNameQualified; }
    const QString& methodName() const { return m_methodName; }

    // "[hh:mm:ss] " + origin padded to 30 + "  ->  " + message.
    QString fullMessage() const;

private:
    QDateTime m_time;
    QString m_message;
    int m_type;
    QString m_className;
    QString m_classNameQualified;
    QString m_methodName;
};

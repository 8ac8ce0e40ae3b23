/*
 * Holds one log entry whose text is either prepared at construction or left as a callable until it
 * is first read. settle() turns the second kind into the first, and message() and fullMessage() go
 * through it, so neither returns a text still waiting to be made.
 */
#include "protocol/log/DebugMessage.h"

#include "protocol/log/CommandLogMask.h"
#include "protocol/util/StringUtils.h"

#include <utility>

// Masks before escaping, since escaping first could alter a secret so that its registered spelling
// no longer matches.
DebugMessage::DebugMessage(QDateTime time, QString message, int type, QString className,
                           QString classNameQualified, QString methodName)
    : m_time(std::move(time))
    , m_message(StringUtils::escapeControlCharacters(CommandLogMask::maskSecrets(message)))
    , m_type(type)
    , m_className(std::move(className))
    , m_classNameQualified(std::move(classNameQualified))
    , m_methodName(StringUtils::escapeControlCharacters(methodName))
{
}

DebugMessage::DebugMessage(qint64 msecsSinceEpoch, MakeText makeText, int type, QString className,
                           QString classNameQualified, QString methodName)
    : m_msecs(msecsSinceEpoch)
    , m_makeText(std::move(makeText))
    , m_type(type)
    , m_className(std::move(className))
    , m_classNameQualified(std::move(classNameQualified))
    , m_methodName(StringUtils::escapeControlCharacters(methodName))
{
}

const QDateTime& DebugMessage::time() const
{
    // Converts on the first call and keeps the result; 0 milliseconds count as no time given.
    if (!m_time.isValid() && m_msecs != 0)
        m_time = QDateTime::fromMSecsSinceEpoch(m_msecs);
    return m_time;
}

const QString& DebugMessage::message() const
{
    settle();
    return m_message;
}

void DebugMessage::settle() const
{
    if (!m_makeText)
        return;
    // Taken out of the member before the call, so the callable runs at most once and its captures
    // are released on return.
    const MakeText make = std::exchange(m_makeText, nullptr);
    m_message = StringUtils::escapeControlCharacters(CommandLogMask::maskSecrets(make()));
}

QString DebugMessage::fullMessage() const
{
    QString origin;
    if (!m_className.isEmpty())
        origin += m_className;
    if (!m_className.isEmpty() && !m_methodName.isEmpty())
        origin += QLatin1String("::");
    if (!m_methodName.isEmpty())
        origin += m_methodName;
    // An overlong text is replaced as a whole, not cut; message() still returns it in full.
    const QString text = message().size() > MAX_MESSAGE_LENGTH ? TRUNCATED_TEXT : message();
    // The line starts like "[14:05:09] Foo::bar", padded to the field width; a longer origin is
    // kept whole and shifts the arrow.
    return QLatin1Char('[') + time().time().toString(QStringLiteral("HH:mm:ss")) + QLatin1String("] ") +
           origin.leftJustified(ORIGIN_FIELD_WIDTH, QLatin1Char(' ')) + QLatin1String("  ->  ") + text;
}

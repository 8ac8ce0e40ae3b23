/*
 * Stores a log message already masked and escaped, and formats it as one line on request. This
 * happens in the constructor, so message() and fullMessage() both work from the processed text.
 */
#include "protocol/DebugMessage.h"

#include "protocol/CommandLogMask.h"
#include "protocol/StringUtils.h"

#include <utility>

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

QString DebugMessage::fullMessage() const
{
    QString origin;
    if (!m_className.isEmpty())
        origin += m_className;
    if (!m_className.isEmpty() && !m_methodName.isEmpty())
        origin += QLatin1String("::");
    if (!m_methodName.isEmpty())
        origin += m_methodName;
    // Only the line is shortened: a text of 1001 characters is replaced whole, while message()
    // still returns it.
    const QString text = m_message.size() > MAX_MESSAGE_LENGTH ? TRUNCATED_TEXT : m_message;
    // An origin longer than the field is not cut; it pushes the arrow to the right.
    return QLatin1Char('[') + m_time.time().toString(QStringLiteral("HH:mm:ss")) + QLatin1String("] ") +
           origin.leftJustified(ORIGIN_FIELD_WIDTH, QLatin1Char(' ')) + QLatin1String("  ->  ") + text;
}

/*
 * Builds the failure event of the loaders and sends it out after logging.
 */
#include "protocol/net/LoaderEvent.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/events/EventDispatcher.h"

LoaderEvent::LoaderEvent(const QString& type, const QString& message)
    : Event(type, false, false), m_message(message)
{
}

std::unique_ptr<Event> LoaderEvent::clone() const
{
    return std::make_unique<LoaderEvent>(*this);
}

void LoaderEvent::fail(EventDispatcher& target, const LogOrigin& origin, const QString& method, const QString& logText,
                       const QString& type, const QString& message)
{
    DebugLogger::error(logText, origin, method);
    // Lives on this stack frame, so a listener that wants it after the dispatch has to clone it.
    LoaderEvent event(type, message);
    target.dispatchEvent(event);
}

/*
 * Builds events whose payload slot is chosen by the event type, and copies them whole for
 * redispatch.
 */
#include "app/plugins/PluginEvent.h"

PluginEvent::PluginEvent(const QString& type)
    : Event(type, true, true)
{
}

PluginEvent PluginEvent::withArguments(const QString& type, const QVariantList& arguments)
{
    PluginEvent event(type);
    if (type == PLUGIN_LOADED) {
        // A missing or unconvertible first argument leaves the callback empty; further arguments
        // are ignored.
        if (!arguments.isEmpty() && arguments.first().canConvert<CallBack>())
            event.m_callBack = arguments.first().value<CallBack>();
    } else if (type == ON_XML_LOADED) {
        if (!arguments.isEmpty() && arguments.first().canConvert<XmlAnswer>())
            event.m_xmlLoaded = arguments.first().value<XmlAnswer>();
    } else {
        event.m_paramsForMethod = arguments;
    }
    return event;
}

std::unique_ptr<Event> PluginEvent::clone() const
{
    // The copy carries the callback, document and parameters too.
    return std::make_unique<PluginEvent>(*this);
}

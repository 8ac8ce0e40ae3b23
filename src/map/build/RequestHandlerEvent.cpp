/*
 * Carries the scale and legend of a map answer, given either directly or as a list holding the
 * scale first and the legend second.
 */
#include "map/build/RequestHandlerEvent.h"

#include <cmath>

RequestHandlerEvent::RequestHandlerEvent(const QString& type, const QVariantList& values) : Event(type)
{
    if (values.isEmpty())
        return;
    // A first value that is not a number becomes NaN, which take() refuses.
    bool ok = false;
    const double scale = values.at(0).toDouble(&ok);
    take(ok ? scale : std::nan(""), values.size() > 1 ? values.at(1).value<pugi::xml_node>() : pugi::xml_node());
}

RequestHandlerEvent::RequestHandlerEvent(const QString& type, double scale, const pugi::xml_node& legend)
    : Event(type)
{
    take(scale, legend);
}

void RequestHandlerEvent::take(double scale, const pugi::xml_node& legend)
{
    // Scale and legend are taken together or not at all: with a zero or NaN scale both keep their
    // defaults.
    if (scale == 0 || std::isnan(scale))
        return;
    m_currentScale = scale;
    m_legend = legend;
}

std::unique_ptr<Event> RequestHandlerEvent::clone() const
{
    return std::make_unique<RequestHandlerEvent>(*this);
}

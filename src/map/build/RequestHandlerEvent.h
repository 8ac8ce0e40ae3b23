#pragma once

#include "protocol/events/Event.h"

#include <QVariantList>

#include <pugixml.hpp>

#include <memory>

// What the request handler learnt from a map answer. The legend node belongs
// to the answer, which lives as long as the dispatch: copy what you keep.
class RequestHandlerEvent : public Event {
public:
    static inline const QString ON_MAP_RECEIVED = QStringLiteral("onMapReceived");
    static inline const QString ON_NO_MAP_OBJECTS = QStringLiteral("onNoMapObjects");

    // For "onMapReceived": values[0] the scale (a number), values[1] the legend
    // (a pugi::xml_node). A missing, zero or NaN scale leaves -1 and no legend.
    explicit RequestHandlerEvent(const QString& type, const QVariantList& values = {});
    RequestHandlerEvent(const QString& type, double scale, const pugi::xml_node& legend);

    double currentScale() const { return m_currentScale; }
    const pugi::xml_node& legend() const { return m_legend; }

    std::unique_ptr<Event> clone() const override;

private:
    void take(double scale, const pugi::xml_node& legend);

    double m_currentScale = -1;
    pugi::xml_node m_legend;
};

Q_DECLARE_METATYPE(pugi::xml_node)

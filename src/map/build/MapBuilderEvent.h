#pragma once

#include "protocol/events/Event.h"

#include <QString>

class IRequestHandler;

// The end of a map build, dispatched on the builder.
class MapBuilderEvent : public Event {
public:
    static inline const QString MAP_BUILT = QStringLiteral("mapBuilt");

    explicit MapBuilderEvent(const QString& type, IRequestHandler* requestHandler = nullptr);

    // The handler made for the server layer; none when the build made no server layer.
    IRequestHandler* requestHandler() const { return m_requestHandler; }

    std::unique_ptr<Event> clone() const override;

private:
    IRequestHandler* m_requestHandler;
};

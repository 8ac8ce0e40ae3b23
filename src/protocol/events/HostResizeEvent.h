#pragma once

#include "protocol/events/Event.h"

// The application's width or height changed (a rotation of the device, a
// resized window). Carries the new size.
class HostResizeEvent : public Event {
public:
    static inline const QString RESIZE = QStringLiteral("resize");

    HostResizeEvent(const QString& type, int width, int height) : Event(type), m_width(width), m_height(height) {}

    int width() const { return m_width; }
    int height() const { return m_height; }

    std::unique_ptr<Event> clone() const override { return std::make_unique<HostResizeEvent>(*this); }

private:
    int m_width;
    int m_height;
};

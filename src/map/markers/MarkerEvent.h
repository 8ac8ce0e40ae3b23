#pragma once

#include "map/markers/IMarker.h"
#include "protocol/events/Event.h"

// A pointer event on a marker; the registry builds "markerClick" for the
// marker a tap selects and hands it to the marker's manager.
class MarkerEvent : public Event {
public:
    static inline const QString MARKER_ROLL_OVER = QStringLiteral("markerRollOver");
    static inline const QString MARKER_ROLL_OUT = QStringLiteral("markerRollOut");
    static inline const QString MARKER_CLICK = QStringLiteral("markerClick");

    MarkerEvent(const QString& type, IMarkerPtr marker, bool bubbles = false, bool cancelable = false);
    std::unique_ptr<Event> clone() const override;

    const IMarkerPtr& marker() const { return m_marker; }

private:
    IMarkerPtr m_marker;
};

#pragma once

#include "protocol/events/Event.h"

class IMarkerManager;

// The number of markers a set shows after a refresh (a cluster counts its members).
class MarkerManagerCountEvent : public Event {
public:
    static inline const QString ON_COUNT = QStringLiteral("onCount");

    MarkerManagerCountEvent(const QString& type, IMarkerManager* markerManager, int count = 0);
    std::unique_ptr<Event> clone() const override;

    IMarkerManager* markerManager() const { return m_markerManager; }
    int count() const { return m_count; }

private:
    IMarkerManager* m_markerManager;
    int m_count;
};

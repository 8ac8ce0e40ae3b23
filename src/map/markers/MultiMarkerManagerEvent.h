/*
 * Carries a marker manager to the listeners of an event.
 */
#pragma once

#include "protocol/events/Event.h"

class IMarkerManager;

// The marker registry registered a set.
class MultiMarkerManagerEvent : public Event {
public:
    static inline const QString ON_MARKER_MANAGER_ADDED = QStringLiteral("onMarkerManagerAdded");

    MultiMarkerManagerEvent(const QString& type, IMarkerManager* markerManager);
    std::unique_ptr<Event> clone() const override;

    IMarkerManager* markerManager() const { return m_markerManager; }

private:
    // Not owned: clones share this pointer, so the manager must outlive any use of it.
    IMarkerManager* m_markerManager;
};

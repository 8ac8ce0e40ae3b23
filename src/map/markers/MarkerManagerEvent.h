/*
 * Declares the event by which a marker set reports removals, visibility changes and refresh
 * results, with the markers concerned when there are any to name.
 */
#pragma once

#include "map/markers/IMarker.h"
#include "protocol/events/Event.h"

#include <optional>

class MarkerManagerBase;

// What a marker manager did with its markers.
class MarkerManagerEvent : public Event {
public:
    static inline const QString ON_MARKER_REMOVED = QStringLiteral("onMarkerRemoved");
    static inline const QString ON_MARKERS_VISIBLE = QStringLiteral("onMarkersVisible");
    // Precedes ON_MARKERS_VISIBLE in the same refresh and carries the full list, not just the part
    // within the maximum.
    static inline const QString ON_MARKERS_TOO_MANY = QStringLiteral("onMarkersTooMany");
    static inline const QString ON_MARKERS_SHOW = QStringLiteral("onMarkersShow");
    static inline const QString ON_MARKERS_HIDE = QStringLiteral("onMarkersHide");

    MarkerManagerEvent(const QString& type, MarkerManagerBase* markerManager,
                       std::optional<IMarkerList> markers = std::nullopt);
    std::unique_ptr<Event> clone() const override;

    MarkerManagerBase* markerManager() const { return m_markerManager; }
    const std::optional<IMarkerList>& markers() const { return m_markers; }

private:
    MarkerManagerBase* m_markerManager;
    // No value, as for show and hide, differs from an empty list, which means a refresh found
    // nothing to place.
    std::optional<IMarkerList> m_markers;
};

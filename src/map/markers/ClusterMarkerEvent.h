/*
 * Carries a cluster's extent from BasicMarker::zoomOnCluster to the listeners of "onZoomCluster".
 */
#pragma once

#include "mapcore/geo/MapExtent.h"
#include "protocol/events/Event.h"

#include <optional>

// The extent to zoom to in order to spread a cluster.
class ClusterMarkerEvent : public Event {
public:
    static inline const QString ON_ZOOM_CLUSTER = QStringLiteral("onZoomCluster");

    ClusterMarkerEvent(const QString& type, std::optional<MapExtent> mapExtent, bool bubbles = false,
                       bool cancelable = false);
    std::unique_ptr<Event> clone() const override;

    // Empty when no member of the cluster had a position; test it before reading the extent.
    const std::optional<MapExtent>& mapExtent() const { return m_mapExtent; }

private:
    std::optional<MapExtent> m_mapExtent;
};

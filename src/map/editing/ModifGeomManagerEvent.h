#pragma once

#include "protocol/events/Event.h"

#include <QString>

// The start and end of a geometry edit, and the drag of a vertex pin that the
// geometry-edit manager relays from its vertex-marker manager.
class ModifGeomManagerEvent : public Event {
public:
    static inline const QString EDITION_STARTED = QStringLiteral("editionStarted");
    static inline const QString EDITION_ENDED = QStringLiteral("editionEnded");
    static inline const QString ON_START_DRAGGING = QStringLiteral("onStartDragging");
    static inline const QString ON_STOP_DRAGGING = QStringLiteral("onStopDragging");
    static inline const QString ON_DRAGGING_IN_DELETE_ZONE = QStringLiteral("onDraggingInDeleteZone");
    static inline const QString ON_DRAGGING_OUT_DELETE_ZONE = QStringLiteral("onDraggingOutDeleteZone");

    explicit ModifGeomManagerEvent(const QString& type);
    std::unique_ptr<Event> clone() const override;
};

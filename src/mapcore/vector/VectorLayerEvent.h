#pragma once

#include "mapcore/vector/VectorLayerEventType.h"
#include "protocol/events/Event.h"

// A vector layer's report that its content or visibility changed, dispatched on
// the map widget (only while someone listens to that type).
class VectorLayerEvent : public Event {
public:
    static inline const QString ON_DRAW_LAYER_MODIFICATION = QStringLiteral("onDrawLayerModification");
    static inline const QString ON_SELECTION_LAYER_MODIFICATION = QStringLiteral("onSelectionLayerModification");
    static inline const QString ON_MOD_GEOM_LAYER_MODIFICATION = QStringLiteral("onModGeomLayerModification");
    static inline const QString ON_REMOVE_ALL_FEATURE = QStringLiteral("onRemoveAllFeature");

    // A null id stands for no layer.
    VectorLayerEvent(const QString& type, const QString& mapId = QString(),
                     const VectorLayerEventType& eventType = VectorLayerEventType::UNDEF)
        : Event(type), m_mapId(mapId), m_eventType(eventType)
    {
    }

    const QString& mapId() const { return m_mapId; }
    const VectorLayerEventType& eventType() const { return m_eventType; }

    std::unique_ptr<Event> clone() const override { return std::make_unique<VectorLayerEvent>(*this); }

private:
    QString m_mapId;
    VectorLayerEventType m_eventType;
};

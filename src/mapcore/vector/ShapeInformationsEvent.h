#pragma once

#include "mapcore/vector/ShapeInformations.h"
#include "protocol/events/Event.h"

#include <optional>

// The measured surface, perimeter and envelope of a shape being drawn or
// edited ("shapeInformations"), or the sums over its layer
// ("shapeInformationsCumul"), dispatched on the map widget.
class ShapeInformationsEvent : public Event {
public:
    static inline const QString SHAPE_INFORMATIONS = QStringLiteral("shapeInformations");
    static inline const QString SHAPE_INFORMATIONS_CUMUL = QStringLiteral("shapeInformationsCumul");

    explicit ShapeInformationsEvent(const QString& type,
                                    const std::optional<ShapeInformations>& shapeInformations = std::nullopt)
        : Event(type), m_shapeInformations(shapeInformations)
    {
    }

    const std::optional<ShapeInformations>& shapeInformations() const { return m_shapeInformations; }

    std::unique_ptr<Event> clone() const override
    {
        return std::make_unique<ShapeInformationsEvent>(type(), m_shapeInformations);
    }

private:
    std::optional<ShapeInformations> m_shapeInformations;
};

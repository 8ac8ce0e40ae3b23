#pragma once

#include "protocol/events/Event.h"

#include <QString>
#include <QVariantList>

// The map screen's validate and cancel buttons, broadcast on the bus. Built
// from a type and extra values: the two selection flags, or the edit's layer.
class UserValidationEvent : public Event {
public:
    static inline const QString ON_VALIDATION_DRAW_LAYERS = QStringLiteral("onValidationDrawLayers");
    static inline const QString ON_VALIDATION_SELECTION = QStringLiteral("onValidationSelection");
    static inline const QString ON_VALIDATION_MOD_GEOM = QStringLiteral("onValidationModGeom");
    static inline const QString ON_CANCEL_MOD_GEOM = QStringLiteral("onCancelModGeom");

    explicit UserValidationEvent(const QString& type, const QVariantList& values = {});

    bool isSpatialSelection() const { return m_isSpatialSelection; }
    bool clearSelection() const { return m_clearSelection; }
    const QString& modGeomName() const { return m_modGeomName; }

    std::unique_ptr<Event> clone() const override;

private:
    QVariantList m_values;
    bool m_isSpatialSelection = false;
    bool m_clearSelection = false;
    QString m_modGeomName;
};

#pragma once

#include "protocol/events/Event.h"

#include <QPointer>

#include <memory>

class Feature;
class PointerEvent;

// What happens to a feature, dispatched on the map widget; the pointer types
// carry the pointer event that caused them.
class FeatureEvent : public Event {
public:
    static inline const QString ON_FEATURE_EDITED = QStringLiteral("onFeatureEdited");
    static inline const QString ON_FEATURE_ADDED = QStringLiteral("onFeatureAdded");
    static inline const QString ON_FEATURE_REMOVED = QStringLiteral("onFeatureRemoved");
    static inline const QString ON_FEATURE_COMPLETE = QStringLiteral("onFeatureComplete");
    static inline const QString ON_FEATURE_MOUSE_MOVE = QStringLiteral("onFeatureMouseMove");
    static inline const QString ON_FEATURE_MOUSE_OVER = QStringLiteral("onFeatureMouseOver");
    static inline const QString ON_FEATURE_MOUSE_OUT = QStringLiteral("onFeatureMouseOut");
    static inline const QString ON_FEATURE_ROLL_OVER = QStringLiteral("onFeatureRollOver");
    static inline const QString ON_FEATURE_ROLL_OUT = QStringLiteral("onFeatureRollOut");

    // The pointer event is copied.
    FeatureEvent(const QString& type, Feature* feature, const PointerEvent* mouseEvent = nullptr);
    ~FeatureEvent() override;

    Feature* feature() const;
    // None for the types that no pointer causes.
    const PointerEvent* mouseEvent() const { return m_mouseEvent.get(); }

    std::unique_ptr<Event> clone() const override;

private:
    QPointer<Feature> m_feature;
    std::shared_ptr<const PointerEvent> m_mouseEvent;
};

/*
 * Gives derived models a single write path that compares, stores and then announces a field.
 */
#pragma once

#include "protocol/events/EventDispatcher.h"
#include "protocol/events/PropertyChangeEvent.h"

#include <type_traits>

#include <QString>
#include <QVariant>

// A model whose setters announce each changed field as "propertyChange".
class ObservableFields : public EventDispatcher {
protected:
    template <class T>
    void change(const QString& field, T& slot, const T& value)
    {
        if constexpr (std::is_same_v<T, QString>) {
            // A null and an empty QString compare equal, so nullness is tested as well.
            if (slot == value && slot.isNull() == value.isNull())
                return;
        } else if (slot == value) {
            return;
        }
        // Copied before the assignment overwrites it. Listeners run after the assignment, so the
        // getter already returns the new value.
        const QVariant old = QVariant::fromValue(slot);
        slot = value;
        if (!hasEventListener(PropertyChangeEvent::PROPERTY_CHANGE))
            return;
        PropertyChangeEvent event(PropertyChangeEvent::PROPERTY_CHANGE, field, old, QVariant::fromValue(value));
        dispatchEvent(event);
    }
};

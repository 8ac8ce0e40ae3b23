/*
 * Carries a property's name with its values before and after the change, so a listener can compare
 * them without asking the model.
 */
#pragma once

#include "protocol/events/Event.h"

#include <QString>
#include <QVariant>

// A field of an observable model took a new value.
class PropertyChangeEvent : public Event {
public:
    static inline const QString PROPERTY_CHANGE = QStringLiteral("propertyChange");

    PropertyChangeEvent(const QString& type, QString property, QVariant oldValue, QVariant newValue);

    // The getters return references into the event; copy what must outlive it.
    const QString& property() const { return m_property; }
    const QVariant& oldValue() const { return m_oldValue; }
    const QVariant& newValue() const { return m_newValue; }

    std::unique_ptr<Event> clone() const override;

private:
    QString m_property;
    QVariant m_oldValue;
    QVariant m_newValue;
};

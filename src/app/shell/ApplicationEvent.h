/*
 * Carries one application entry to listeners, and the type string alone tells whether it is to be
 * edited, was selected, or was added, updated or deleted.
 */
#pragma once

#include "protocol/model/ApplicationModel.h"
#include "protocol/events/Event.h"

// An entry of the application list, added, changed or deleted in the edit
// pop-up. Bubbles; cannot be cancelled.
class ApplicationEvent : public Event {
public:
    static inline const QString EDIT_APPLICATION = QStringLiteral("editApplication");
    static inline const QString APPLICATION_SELECTED = QStringLiteral("applicationSelected");
    static inline const QString APPLICATION_ADDED = QStringLiteral("applicationAdded");
    static inline const QString APPLICATION_UPDATED = QStringLiteral("applicationUpdated");
    static inline const QString APPLICATION_DELETED = QStringLiteral("applicationDeleted");

    ApplicationEvent(const QString& type, const ApplicationModel& application)
        : Event(type, true, false), m_application(application)
    {
    }

    const ApplicationModel& application() const { return m_application; }

    std::unique_ptr<Event> clone() const override { return std::make_unique<ApplicationEvent>(*this); }

private:
    // Held by value, so the event and its clones keep the entry as it was at construction,
    // whatever the sender does with its own model.
    ApplicationModel m_application;
};

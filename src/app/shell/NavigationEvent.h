#pragma once

#include "protocol/events/Event.h"

#include <QString>
#include <QVariant>

// A request to show one of the application's screens, routed by the
// application object.
class NavigationEvent : public Event {
public:
    static inline const QString GO_TO_VIEW = QStringLiteral("goToView");

    NavigationEvent(const QString& type, QString viewId, QVariant data = {}, QVariant params = {});

    const QString& viewId() const { return m_viewId; }
    // Handed to the screen as its data.
    const QVariant& data() const { return m_data; }
    // The information-sheet screen's context.
    const QVariant& params() const { return m_params; }

    std::unique_ptr<Event> clone() const override;

private:
    QString m_viewId;
    QVariant m_data;
    QVariant m_params;
};

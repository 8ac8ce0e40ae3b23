#pragma once

#include "protocol/events/Event.h"

#include <QString>
#include <QVariant>

// A request to start one of the application's actions, routed by the
// application object.
class ActionEvent : public Event {
public:
    static inline const QString EXECUTE_ACTION = QStringLiteral("executeAction");

    ActionEvent(const QString& type, QString actionId, QVariant data = {}, QVariant params = {});

    const QString& actionId() const { return m_actionId; }
    const QVariant& data() const { return m_data; }
    const QVariant& params() const { return m_params; }

    std::unique_ptr<Event> clone() const override;

private:
    QString m_actionId;
    QVariant m_data;
    QVariant m_params;
};

#pragma once

#include "protocol/events/Event.h"

#include <QString>

// The link between start-up steps: a step is done and the next may start.
class QueueLoadingEvent : public Event {
public:
    static inline const QString CONTINUE_LOAD = QStringLiteral("continueLoad");
    static inline const QString ON_STEP = QStringLiteral("onStep");
    static inline const QString LOADING_FINISHED = QStringLiteral("loadingFinished");

    // An empty message is not kept (null).
    explicit QueueLoadingEvent(const QString& type, const QString& message = {});

    const QString& message() const { return m_message; }

    // The copy has the same type and no message.
    std::unique_ptr<Event> clone() const override;

private:
    QString m_message;
};

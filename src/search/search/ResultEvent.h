#pragma once

#include "protocol/events/Event.h"

#include <QString>

// The outcome of reading one search answer; dispatched on the reader.
class ResultEvent : public Event {
public:
    static inline const QString TOO_MANY_RESULTS = QStringLiteral("tooManyResults");
    static inline const QString NO_RESULTS = QStringLiteral("noResults");
    static inline const QString ON_RESULTS = QStringLiteral("onResults");

    explicit ResultEvent(const QString& type);

    std::unique_ptr<Event> clone() const override;
};

#pragma once

#include "protocol/events/Event.h"

#include <QString>

// From the search field to the suggestion engine.
class SuggestEvent : public Event {
public:
    // Suggestions wanted for `text`.
    static inline const QString ON_GET_SUGGESTIONS = QStringLiteral("onGetSuggestions");
    // The typed text is submitted.
    static inline const QString RETRIEVE_RESULTS = QStringLiteral("retrieveResults");

    explicit SuggestEvent(const QString& type, const QString& text = QString()) : Event(type), text(text) {}

    std::unique_ptr<Event> clone() const override { return std::make_unique<SuggestEvent>(*this); }

    QString text;
};

/*
 * Builds and clones the reader's outcome, which is carried by the type alone.
 */
#include "search/search/ResultEvent.h"

ResultEvent::ResultEvent(const QString& type) : Event(type) {}

std::unique_ptr<Event> ResultEvent::clone() const
{
    return std::make_unique<ResultEvent>(type());
}

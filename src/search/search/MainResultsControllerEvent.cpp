/*
 * Copies the search, its rows and the filter name into an event; clone() builds an equal one that
 * shares the same TextSearch and does not duplicate it.
 */
#include "search/search/MainResultsControllerEvent.h"

MainResultsControllerEvent::MainResultsControllerEvent(const QString& type, std::shared_ptr<TextSearch> textSearch,
                                                       QList<MultiSuggestResult> msrs, QString filterName)
    : Event(type), m_textSearch(std::move(textSearch)), m_msrs(std::move(msrs)), m_filterName(std::move(filterName))
{
}

std::unique_ptr<Event> MainResultsControllerEvent::clone() const
{
    return std::make_unique<MainResultsControllerEvent>(type(), m_textSearch, m_msrs, m_filterName);
}

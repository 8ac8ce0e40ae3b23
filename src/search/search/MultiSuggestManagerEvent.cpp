/*
 * Fills the public fields from the arguments; clone() goes through the copy constructor, so a
 * field added later is copied without a change there.
 */
#include "search/search/MultiSuggestManagerEvent.h"

MultiSuggestManagerEvent::MultiSuggestManagerEvent(const QString& type, const QString& searchName,
                                                   const QString& searchText, const QString& searchFilterName)
    : Event(type), searchName(searchName), searchText(searchText), searchFilterName(searchFilterName)
{
}

std::unique_ptr<Event> MultiSuggestManagerEvent::clone() const
{
    return std::make_unique<MultiSuggestManagerEvent>(*this);
}

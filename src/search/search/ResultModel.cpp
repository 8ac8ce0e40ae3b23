/*
 * Stores the lists before announcing them, so listeners read the new ones.
 */
#include "search/search/ResultModel.h"

#include "protocol/events/Event.h"

void ResultModel::setDataProvider(const SearchResultsList& lists)
{
    m_dataProvider = lists;
    Event event(DATA_PROVIDER_CHANGE);
    dispatchEvent(event);
}

/*
 * Stores the new lists before dispatching, even when they equal the old ones.
 */
#include "search/ResultModel.h"

#include "protocol/Event.h"

void ResultModel::setDataProvider(const SearchResultsList& lists)
{
    m_dataProvider = lists;
    Event event(DATA_PROVIDER_CHANGE);
    dispatchEvent(event);
}

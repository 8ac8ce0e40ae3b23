#pragma once

#include "protocol/events/EventDispatcher.h"
#include "protocol/model/SearchResults.h"

#include <QList>
#include <QString>

#include <memory>

// The lists of the last answer read, one per search in the answer's order.
class ResultModel : public EventDispatcher {
public:
    using SearchResultsList = QList<std::shared_ptr<SearchResults>>;

    static inline const QString DATA_PROVIDER_CHANGE = QStringLiteral("dataProviderChange");

    const SearchResultsList& dataProvider() const { return m_dataProvider; }
    // Announced as "dataProviderChange".
    void setDataProvider(const SearchResultsList& lists);

private:
    SearchResultsList m_dataProvider;
};

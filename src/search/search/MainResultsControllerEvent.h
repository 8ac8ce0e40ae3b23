/*
 * Carries one search, the suggestion rows it takes its values from and a filter name to the
 * listener of GET_RESULTS, with read access only once it is built.
 */
#pragma once

#include "map/search/MultiSuggestResult.h"
#include "protocol/events/Event.h"

#include <QList>
#include <QString>

#include <memory>

// The declaration is enough here: a shared_ptr can be held and copied while its type is
// incomplete.
class TextSearch;

// A search to send with its suggestion rows; dispatched on the results controller.
class MainResultsControllerEvent : public Event {
public:
    static inline const QString GET_RESULTS = QStringLiteral("getResults");

    MainResultsControllerEvent(const QString& type, std::shared_ptr<TextSearch> textSearch,
                               QList<MultiSuggestResult> msrs, QString filterName);

    const std::shared_ptr<TextSearch>& textSearch() const { return m_textSearch; }
    const QList<MultiSuggestResult>& msrs() const { return m_msrs; }
    const QString& filterName() const { return m_filterName; }

    std::unique_ptr<Event> clone() const override;

private:
    std::shared_ptr<TextSearch> m_textSearch;
    QList<MultiSuggestResult> m_msrs;
    QString m_filterName;
};

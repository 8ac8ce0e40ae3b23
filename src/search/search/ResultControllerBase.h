#pragma once

#include "map/search/IResultController.h"
#include "protocol/events/EventDispatcher.h"
#include "search/search/ResultModel.h"

// Reads a search answer into one SearchResults per search ("RECHERCHE" child
// of the root), announcing the outcome as a ResultEvent on itself.
class ResultControllerBase : public EventDispatcher, public IResultController {
public:
    ResultControllerBase() = default;

    // Handed to every list made; users read the whole list anyway.
    bool usePagination() const { return m_usePagination; }
    void setUsePagination(bool on) { m_usePagination = on; }

    ResultModel& model() { return m_model; }
    const ResultModel& model() const { return m_model; }

    void clear() override;
    // Too many objects, or none, leaves the lists as they were.
    void loadResults(const pugi::xml_node& answer) override;
    QList<std::shared_ptr<SearchResults>> searchResults() const override { return m_model.dataProvider(); }

    // The answer says the server found too many objects.
    static bool isTooMany(const pugi::xml_node& answer);
    // The answer names no search or holds no object.
    static bool holdsNoObject(const pugi::xml_node& answer);

private:
    void announce(const QString& type);

    ResultModel m_model;
    bool m_usePagination = true;
};

#pragma once

#include "protocol/model/SearchResults.h"

#include <QList>

#include <pugixml.hpp>

#include <memory>

// A reader of search answers with its own lists: one SearchResults per search
// of the answer ("RECHERCHE" children of the root), in the answer's order.
// The search subsystem provides it.
class IResultController {
public:
    virtual ~IResultController() = default;

    virtual void clear() = 0;
    // An answer saying too many objects, or none, leaves the lists as they were.
    virtual void loadResults(const pugi::xml_node& answer) = 0;
    virtual QList<std::shared_ptr<SearchResults>> searchResults() const = 0;
};

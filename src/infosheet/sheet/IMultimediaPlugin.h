#pragma once

#include "protocol/model/SearchResultModel.h"

#include <QString>

#include <pugixml.hpp>

// What the sheet parser asks a multimedia plugin: the multimedia key of a map
// object from its sheet answer (the multimedia plugins implement it).
class IMultimediaPlugin {
public:
    virtual ~IMultimediaPlugin() = default;

    // The key, or an empty text when the object has none.
    virtual QString getMultimediaID(const SearchResultModelPtr& srm, const pugi::xml_node& answer) = 0;
};

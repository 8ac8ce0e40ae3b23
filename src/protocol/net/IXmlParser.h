#pragma once

#include <QVariantList>

#include <any>
#include <pugixml.hpp>

// Turns an XML document (its root element) into the caller's objects; an empty
// std::any stands for "none".
class IXmlParser {
public:
    virtual ~IXmlParser() = default;
    virtual std::any parseXML(const pugi::xml_node& xml, const QVariantList& arguments = {}) = 0;
};

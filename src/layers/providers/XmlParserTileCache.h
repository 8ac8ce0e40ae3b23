#pragma once

#include "protocol/net/IXmlParser.h"

#include <QVariantMap>

#include <optional>

// Reads a TMS TileMap element (a descriptor, or a TileMap of the services
// answer) into the layer options its tile source reads: the i-th TileSet in
// document order is level i. parseXML gives a QVariantMap, or nothing when the
// element holds no TileSet (a missing document included).
class XmlParserTileCache : public IXmlParser {
public:
    std::any parseXML(const pugi::xml_node& xml, const QVariantList& arguments = {}) override;

    // The same, typed.
    static std::optional<QVariantMap> parseTileMap(const pugi::xml_node& tileMap);
};

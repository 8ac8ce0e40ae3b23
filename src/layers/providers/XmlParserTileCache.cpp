/*
 * Converts a TMS descriptor into layer options by collecting its TileSet elements, then reading a
 * resolution and an address from each. The resolution and address lists run in parallel, so an
 * index means the same level in both. A descriptor without TileSet or BoundingBox gives no options
 * at all, while other absent elements merely leave empty texts, as pugixml accepts reads on null
 * nodes.
 */
#include "layers/providers/XmlParserTileCache.h"

#include "mapcore/geo/MapExtent.h"
#include "mapcore/layers/MapTypeOptions.h"
#include "protocol/log/DebugLogger.h"

#include <limits>

namespace {
QString attribute(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

// Keeps two cases apart: an absent attribute gives the caller's default, while one that is present
// but not numeric gives NaN.
double number(const pugi::xml_node& node, const char* name, double missing)
{
    const pugi::xml_attribute a = node.attribute(name);
    if (!a)
        return missing;
    bool ok = false;
    const double value = QString::fromUtf8(a.value()).trimmed().toDouble(&ok);
    return ok ? value : std::numeric_limits<double>::quiet_NaN();
}

// Walks the whole subtree depth first and adds a node before its children, which yields document
// order at any nesting depth. That order defines the level numbers.
void collectTileSets(const pugi::xml_node& node, QList<pugi::xml_node>& out)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (std::string_view(child.name()) == "TileSet")
            out.append(child);
        collectTileSets(child, out);
    }
}
}

// The result holds a QVariantMap by value, so std::any_cast must name exactly that type; an empty
// std::any means no usable descriptor.
std::any XmlParserTileCache::parseXML(const pugi::xml_node& xml, const QVariantList&)
{
    if (std::optional<QVariantMap> options = parseTileMap(xml))
        return *options;
    return {};
}

std::optional<QVariantMap> XmlParserTileCache::parseTileMap(const pugi::xml_node& tileMap)
{
    if (!tileMap)
        return std::nullopt;
    QList<pugi::xml_node> tileSets;
    collectTileSets(tileMap, tileSets);
    if (tileSets.isEmpty())
        return std::nullopt;
    const pugi::xml_node box = tileMap.child("BoundingBox");
    if (!box) {
        // Without it the rows of the pyramid cannot be placed.
        DebugLogger::error(QStringLiteral("Descripteur TMS sans BoundingBox"), "XmlParserTileCache", "parseXML");
        return std::nullopt;
    }

    const double nan = std::numeric_limits<double>::quiet_NaN();
    QVariantList resolutions;
    QStringList hrefs;
    for (const pugi::xml_node& tileSet : std::as_const(tileSets)) {
        double resolution = number(tileSet, "unit-per-pixel", nan);
        // The second spelling of the attribute is tried when the first is absent, zero or
        // negative.
        if (!tileSet.attribute("unit-per-pixel") || resolution <= 0)
            resolution = number(tileSet, "units-per-pixel", nan);
        resolutions.append(resolution);
        hrefs.append(attribute(tileSet, "href"));
    }

    const pugi::xml_node origin = tileMap.child("Origin");
    // MapExtent takes north, south, east, west, hence the order maxy, miny, maxx, minx.
    const MapExtent extent(number(box, "maxy", 0), number(box, "miny", 0), number(box, "maxx", 0),
                           number(box, "minx", 0));
    const QVariant extentValue = QVariant::fromValue(extent);

    QVariantMap options;
    options.insert(MapTypeOptions::ZOOMRESOLUTIONS, resolutions);
    options.insert(MapTypeOptions::ZOOMURLS, hrefs);
    // The base URL is the first address without its last character, the level digit: tms/base/0
    // becomes tms/base/, to which a level can be appended. An empty address is left alone.
    options.insert(MapTypeOptions::URL, hrefs.first().chopped(hrefs.first().isEmpty() ? 0 : 1));
    options.insert(MapTypeOptions::IMAGEFORMAT, attribute(tileMap.child("TileFormat"), "extension"));
    // Levels start at 0, so 20 tile sets give a maximum of 19.
    options.insert(MapTypeOptions::ZOOMMAX, int(tileSets.size()) - 1);
    // The origin stays as text here; without an Origin element both entries are empty.
    options.insert(MapTypeOptions::MAPORIGIN, QStringList{attribute(origin, "x"), attribute(origin, "y")});
    options.insert(MapTypeOptions::MAXEXTENT, extentValue);
    options.insert(MapTypeOptions::INITIALEXTENT, extentValue);
    options.insert(MapTypeOptions::TILECACHEPROFILE, attribute(tileMap.child("TileSets"), "profile"));
    return options;
}

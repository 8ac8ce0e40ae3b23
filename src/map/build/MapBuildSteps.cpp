/*
 * Reads the start-up XML with pugixml and derives two things from it: the ordered list of layer
 * ids the build works through, and the shown state and opacity the finished tile layers get
 * afterwards. The functions are static and keep no state; the order list is passed from one to the
 * next by reference, so the Google entry lands behind whatever the legend walk produced. The
 * visibility pass finds layers by the same label the walk put in the list, so it has an effect
 * only once those layers are on the widget.
 */
#include "map/build/MapBuildSteps.h"

#include "app/config/CapabilitiesConfig.h"
#include "map/build/IMapBuilder.h"
#include "mapcore/layers/IMapLayer.h"
#include "mapcore/layers/LayerManager.h"
#include "mapcore/view/MapContainer.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/util/XMLUtils.h"

#include <cmath>
#include <optional>
#include <string_view>

namespace {
const char* const ORIGIN = "MapBuildSteps";

QString attributeText(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

// The theme's word on a label: its value "1" shows it, any other hides it;
// none when no item names the label.
std::optional<bool> themeVisibility(const QString& themeLegend, const QString& label)
{
    if (themeLegend.isEmpty())
        return std::nullopt;
    // With "Roads=1@Rivers=0", "Roads" gives true, "Rivers" gives false and "Lakes" gives no
    // answer. The first matching item wins, and an item with a second '=' has three parts and is
    // passed over.
    for (const QString& item : themeLegend.split(u'@')) {
        if (!item.contains(u'='))
            continue;
        const QStringList parts = item.split(u'=');
        if (parts.size() == 2 && parts.at(0) == label)
            return parts.at(1) == QLatin1String("1");
    }
    return std::nullopt;
}

}

pugi::xml_node MapBuildSteps::rootOf(const pugi::xml_node& answer)
{
    // An element is returned as it is, and so is a null node; child() on a null node gives a null
    // node again, so callers can chain lookups on the result without testing it first.
    if (answer.type() != pugi::node_document)
        return answer;
    for (const pugi::xml_node& child : answer.children()) {
        if (child.type() == pugi::node_element)
            return child;
    }
    return pugi::xml_node();
}

QStringList MapBuildSteps::legendOrder(const pugi::xml_node& legend, bool* orvikPlaced)
{
    QStringList order;
    bool placed = false;
    if (legend)
        walkLegend(legend, order, placed);
    if (orvikPlaced)
        *orvikPlaced = placed;
    // The fallback covers only an empty list: a legend with WEB_SERVICE elements and no COUCHE
    // gives an order without the server layer. orvikPlaced stays false here, so a caller can tell
    // the fallback from a real COUCHE.
    if (order.isEmpty())
        order.append(IMapBuilder::ORVIK_ID);
    return order;
}

void MapBuildSteps::walkLegend(const pugi::xml_node& node, QStringList& order, bool& placed)
{
    // pugixml walks the tree in document order without recursion: a legend may nest to any depth.
    struct Walker : pugi::xml_tree_walker {
        Walker(QStringList& order, bool& placed) : order(order), placed(placed) {}
        bool for_each(pugi::xml_node& child) override
        {
            // True keeps the traversal going; false would end it at the first text or comment node
            // and lose the rest of the legend.
            if (child.type() != pugi::node_element)
                return true;
            const std::string_view name(child.name());
            if (name == "WEB_SERVICE") {
                order.append(attributeText(child, "libelle"));
            } else if (name == "COUCHE" && !placed) {
                // Service A, two COUCHE elements, then service B give [A, OrvikID, B]: the later
                // COUCHE adds nothing.
                order.append(IMapBuilder::ORVIK_ID);
                placed = true;
            }
            return true;
        }
        QStringList& order;
        bool& placed;
    };
    Walker walker(order, placed);
    // traverse() is not const, hence the copy, which is only a handle on the same tree. The walker
    // is given the descendants, not the node itself.
    pugi::xml_node(node).traverse(walker);
}

void MapBuildSteps::appendGoogleEntry(QStringList& order, const pugi::xml_node& services, bool excludeGoogleMaps)
{
    if (excludeGoogleMaps)
        return;
    const pugi::xml_node google = rootOf(services).child("GMapsServices");
    if (google && google.child("layers").child("layer"))
        order.append(IMapBuilder::GOOGLE_LAYER_ID);
}

void MapBuildSteps::applyStartupVisibility(MapContainer* map, const pugi::xml_node& legend)
{
    applyStartupVisibility(map, legend, CapabilitiesConfig::initialLegendStatic);
}

void MapBuildSteps::applyStartupVisibility(MapContainer* map, const pugi::xml_node& legend,
                                           const QString& themeLegend)
{
    if (!map || !legend)
        return;
    const QList<pugi::xml_node> services = XMLUtils::descendants(legend, "WEB_SERVICE");
    for (const pugi::xml_node& service : services) {
        const QString label = attributeText(service, "libelle");
        const pugi::xml_node style = service.child("STYLE");
        // A missing STYLE or iVisible reads as empty text, so the layer counts as hidden unless
        // the theme names it.
        bool shown = attributeText(style, "iVisible") == QLatin1String("1");
        if (const std::optional<bool> theme = themeVisibility(themeLegend, label))
            shown = *theme;

        IMapLayer* layer = map->layerManager()->getLayerById(label);
        if (!layer)
            continue;
        const QString opacity = attributeText(style, "opacity");
        // Without an opacity the layer keeps the one it has; "40" becomes 0.4.
        if (!opacity.isEmpty()) {
            bool ok = false;
            const double value = opacity.toDouble(&ok);
            // A value that is not a number counts as 0, as a negative one does.
            layer->setOpacity(ok && std::isfinite(value) && value > 0 ? value / 100 : 0);
        }
        if (shown) {
            layer->show();
            DebugLogger::info(QStringLiteral("Couche TMS: ") + label + TMS_VISIBLE, ORIGIN,
                              QStringLiteral("applyStartupVisibility"));
        } else {
            layer->hide();
            DebugLogger::info(QStringLiteral("Couche TMS: ") + label + TMS_HIDDEN, ORIGIN,
                              QStringLiteral("applyStartupVisibility"));
        }
    }
}

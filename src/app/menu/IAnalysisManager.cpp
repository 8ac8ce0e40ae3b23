/*
 * Looks up a layer in a legend by label, comparing UTF-8 bytes, so case and accents have to match
 * exactly.
 */
#include "app/menu/IAnalysisManager.h"

#include "protocol/util/XMLUtils.h"

pugi::xml_node IAnalysisManager::findLegendLayer(const pugi::xml_node& legend, const QString& label)
{
    if (!legend)
        return {};
    const QByteArray wanted = label.toUtf8();
    for (const pugi::xml_node& layer : XMLUtils::descendants(legend, "COUCHE")) {
        if (wanted == layer.attribute("libelle").value())
            return layer;
    }
    return {};
}

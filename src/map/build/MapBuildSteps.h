#pragma once

#include <QString>
#include <QStringList>

#include <pugixml.hpp>

class MapContainer;

// The steps of the map build that the map manager runs itself: the legend
// order walked from the first-extent legend, the Google entry appended after
// the services answer, and the start-up visibility of the tile services once
// the build has ended.
class MapBuildSteps {
public:
    static inline const QString TMS_VISIBLE = QStringLiteral(" visible au démarrage");
    static inline const QString TMS_HIDDEN = QStringLiteral(" non visible au démarrage");

    // The layer ids in legend order: each WEB_SERVICE's label where it stands,
    // "OrvikID" where the first COUCHE stands; ["OrvikID"] for no legend or an
    // empty walk. orvikPlaced, when given, tells whether a COUCHE placed it.
    static QStringList legendOrder(const pugi::xml_node& legend, bool* orvikPlaced = nullptr);
    // The walk of one node's children, appended to order; placed marks the
    // server layer as already in the order.
    static void walkLegend(const pugi::xml_node& node, QStringList& order, bool& placed);

    // Appends "GoogleLayer" when the services answer (document or root) still
    // offers a Google map type and Google maps are not excluded.
    static void appendGoogleEntry(QStringList& order, const pugi::xml_node& services, bool excludeGoogleMaps);

    // Shows or hides each tile-service layer named by a WEB_SERVICE of the
    // legend, with its opacity, the theme's legend state deciding over the
    // legend's own.
    static void applyStartupVisibility(MapContainer* map, const pugi::xml_node& legend);
    static void applyStartupVisibility(MapContainer* map, const pugi::xml_node& legend, const QString& themeLegend);

    // The root element of an answer given as a document or as its root.
    static pugi::xml_node rootOf(const pugi::xml_node& answer);
};

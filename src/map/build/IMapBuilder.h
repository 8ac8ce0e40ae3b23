#pragma once

#include "mapcore/layers/MapTypeOptions.h"
#include "protocol/events/ManagerBase.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include <pugixml.hpp>

// Turns the start-up answers into the layers of the map widget and later adds
// the vector layers other parts ask for. "mapBuilt" (MapBuilderEvent) is
// dispatched on it once every id of the legend order has been handled.
class IMapBuilder : public ManagerBase {
public:
    using ManagerBase::ManagerBase;

    // Ids of the legend order, and of the layers they become on the widget.
    static inline const QString ORVIK_ID = QStringLiteral("OrvikID");
    static inline const QString GOOGLE_LAYER_ID = QStringLiteral("GoogleLayer");

    // Runs the build; called once.
    virtual void instanciateLayers() = 0;
    // An empty drawing layer above the other layers.
    virtual void addDrawLayerOnTop(const QString& id, bool selection = false) = 0;
    // Snap-only layers from a geometry answer.
    virtual void addSnapLayer(const QString& id, const pugi::xml_node& geometryXml) = 0;
    // Drawing layers, or geometry-edit layers with modGeom, from a geometry
    // answer; the options used, one set per layer of the answer.
    virtual QList<MapTypeOptions> addXMLGeometryLayer(const QString& id, const pugi::xml_node& geometryXml,
                                                      bool modGeom = false,
                                                      const std::optional<QList<int>>& geometryTypes
                                                      = std::nullopt) = 0;
    // The Google map types of the services answer; none without a Google service.
    virtual std::optional<QStringList> getGMapsLayers() const = 0;
};

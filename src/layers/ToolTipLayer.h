#pragma once

#include "layers/UntiledLayer.h"

#include <pugixml.hpp>

#include <memory>

class ToolTipConfiguration;

// The hover zones of the server picture: one transparent shape per zone of
// the answer's MAPIMAGE element, lit up with its object under the pointer.
// A moving child of the component layer.
class ToolTipLayer : public UntiledLayer {
    Q_OBJECT
public:
    static inline const QString ID = QStringLiteral("ToolTipLayer");

    ToolTipLayer(MapContainer* container, IMapLayer* owner);
    ~ToolTipLayer() override;

    void setExtent(const MapExtent&) override {}
    // Zones made from now on take this look.
    void setToolTipConfiguration(std::shared_ptr<ToolTipConfiguration> configuration);
    // Rebuilds every zone from a MAPIMAGE element; an empty node removes them all.
    void loadXMLData(const pugi::xml_node& mapImage);
    void show() override;
    void hide() override;

private:
    IMapLayer* m_owner;
    std::shared_ptr<ToolTipConfiguration> m_configuration;
};

#include "layers/ToolTipLayer.h"

#include "layers/ToolTipConfiguration.h"

ToolTipLayer::ToolTipLayer(MapContainer* container, IMapLayer* owner)
    : UntiledLayer(container), m_owner(owner), m_configuration(std::make_shared<ToolTipConfiguration>())
{
    setId(ID);
}

ToolTipLayer::~ToolTipLayer() = default;

void ToolTipLayer::setToolTipConfiguration(std::shared_ptr<ToolTipConfiguration> configuration)
{
    if (configuration)
        m_configuration = std::move(configuration);
}

void ToolTipLayer::loadXMLData(const pugi::xml_node&) {}

void ToolTipLayer::show()
{
    UntiledLayer::show();
}

void ToolTipLayer::hide()
{
    UntiledLayer::hide();
}

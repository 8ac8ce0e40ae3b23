/*
 * Keeps a plugin's link to its host and looks up the container of its components.
 */
#include "app/plugins/AbstractPlugin.h"

#include "app/plugins/IPluginManager.h"
#include "app/plugins/PluginManagerBase.h"

AbstractPlugin::AbstractPlugin(QObject* parent)
    : IPlugin(parent)
{
}

AbstractPlugin::~AbstractPlugin() = default;

IPluginManager* AbstractPlugin::getManager() const
{
    // The guard becomes null when the host is destroyed, while the raw pointer would dangle;
    // setManager() must therefore set both.
    return m_managerGuard ? m_manager : nullptr;
}

void AbstractPlugin::setManager(IPluginManager* manager)
{
    m_manager = manager;
    m_managerGuard = manager;
}

void AbstractPlugin::dispose()
{
    removePluginEventListeners();
}

QString AbstractPlugin::getComponentContainerByName(const QString& name) const
{
    // The first component with the name decides, even if its container is empty; later ones are
    // not consulted.
    for (const XmlAnswer& component : m_components) {
        const pugi::xml_node element = component.root();
        if (QString::fromUtf8(element.attribute("name").value()) != name)
            continue;
        const QString container = QString::fromUtf8(element.attribute("container").value());
        return container.isEmpty() ? PluginManagerBase::DRAG_PANEL : container;
    }
    return PluginManagerBase::DRAG_PANEL;
}

void AbstractPlugin::moduleInitialized()
{
    // Without a living host the report is dropped.
    if (IPluginManager* manager = getManager())
        manager->moduleInitialized(this);
}

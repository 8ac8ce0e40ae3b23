/*
 * Fills a plugin entry from its configuration element and hands out the plugin object that the
 * host attached to it. Components are gathered recursively before they replace the stored ones.
 */
#include "app/plugins/Plugin.h"

#include "app/config/ApplicationXmlFile.h"
#include "protocol/log/DebugLogger.h"

#include <QCoreApplication>

namespace {
void collectComponents(const pugi::xml_node& parent, ComponentsConfig& found)
{
    for (const pugi::xml_node& child : parent.children()) {
        if (child.type() != pugi::node_element)
            continue;
        // A component nested in another is added too, after the one that holds it.
        if (QString::fromUtf8(child.name()) == QLatin1String("component"))
            found << XmlAnswer::parseText(XmlAnswer::nodeText(child));
        collectComponents(child, found);
    }
}
}

void Plugin::loadFromXML(const pugi::xml_node& element)
{
    // A missing attribute reads as an empty string, so the plugin preloads; so does "false".
    m_mustPreload = QString::fromUtf8(element.attribute("preload").value()) != QLatin1String("0");
    m_name = QString::fromUtf8(element.attribute("name").value());
    m_path = QString::fromUtf8(element.attribute("path").value());
    if (!ApplicationXmlFile::launchPath().isEmpty())
        m_path = QCoreApplication::applicationDirPath() + QStringLiteral("/") + m_path;
    ComponentsConfig components;
    collectComponents(element, components);
    // An element without components leaves the earlier configuration in place.
    if (!components.isEmpty())
        m_componentsConfig = components;
}

IPlugin* Plugin::getInstance() const
{
    // Tests the flag, not the object: a plugin whose creation failed counts as loaded and gives
    // null without a log.
    if (!m_loaded) {
        DebugLogger::error(NOT_LOADED_LOG_START + m_name + NOT_LOADED_LOG_END, QStringLiteral("Plugin"),
                           QStringLiteral("getInstance()"));
        return nullptr;
    }
    return m_instance.get();
}

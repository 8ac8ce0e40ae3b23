#pragma once

#include "app/plugins/IPlugin.h"

#include <QString>

#include <memory>

#include <pugixml.hpp>

class IPluginManager;

// One plugin element of the configuration file: its name, its preload
// switch, its module address (kept as written; no code is ever loaded from
// it), its component elements and the plugin object the host gave it.
class Plugin {
public:
    static inline const QString NOT_LOADED_LOG_START = QStringLiteral("Le plug-in ");
    static inline const QString NOT_LOADED_LOG_END = QStringLiteral(" n'est pas encore chargé");

    Plugin() = default;

    IPluginManager* getManager() const { return m_manager; }
    void setManager(IPluginManager* manager) { m_manager = manager; }
    bool mustPreload() const { return m_mustPreload; }
    void setMustPreload(bool mustPreload) { m_mustPreload = mustPreload; }
    const QString& getName() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    const QString& getPath() const { return m_path; }
    void setPath(const QString& path) { m_path = path; }
    // Set when the host starts loading it, whatever the outcome.
    bool isLoaded() const { return m_loaded; }
    void setLoaded(bool loaded) { m_loaded = loaded; }
    bool isCreated() const { return m_instance != nullptr; }
    const ComponentsConfig& getComponentsConfig() const { return m_componentsConfig; }
    void setComponentsConfig(const ComponentsConfig& components) { m_componentsConfig = components; }

    // Reads a plugin element: preload false only for "0"; every component
    // element inside it, at any depth.
    void loadFromXML(const pugi::xml_node& element);

    // The plugin object; none (logged) before the host loaded the plugin.
    IPlugin* getInstance() const;
    std::shared_ptr<IPlugin> instance() const { return m_instance; }
    void setInstance(std::shared_ptr<IPlugin> instance) { m_instance = std::move(instance); }

private:
    IPluginManager* m_manager = nullptr;
    bool m_mustPreload = false;
    QString m_name;
    QString m_path;
    bool m_loaded = false;
    std::shared_ptr<IPlugin> m_instance;
    ComponentsConfig m_componentsConfig;
};

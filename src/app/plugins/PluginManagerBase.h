#pragma once

#include "app/plugins/IPluginManager.h"
#include "app/plugins/Plugin.h"
#include "app/plugins/PluginEvent.h"
#include "app/plugins/PluginKind.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

#include <pugixml.hpp>

// The plugin host: registers the plugins of the configuration file, creates
// the built-in plugin objects by name, hands them the main managers and
// starts, one after another, those that must be preloaded; every chain ends
// with one "PreloadFinished".
class PluginManagerBase : public IPluginManager {
    Q_OBJECT
public:
    // Container codes of the component elements.
    static inline const QString CUSTOM_COMPONENT = QStringLiteral("-1");
    static inline const QString DRAG_PANEL = QStringLiteral("0");
    static inline const QString TAB_NAVIGATOR = QStringLiteral("1");
    static inline const QString DEFAULT_ACTION = QStringLiteral("defaultAction");

    // Names of the built-in plugins.
    static inline const QString TOLMER_TRAFIC = QStringLiteral("TolmerTrafic");
    static inline const QString MULTIMEDIA_BROWSER = QStringLiteral("MultimediaBrowser");
    static inline const QString MULTIMEDIA_BROWSER_DB = QStringLiteral("MultimediaBrowserDB");
    static inline const QString PRESENTED_INFO = QStringLiteral("PresentedInfo");

    static inline const QString LOADING_LOG = QStringLiteral("Loading: ");
    static inline const QString UNKNOWN_KIND_LOG = QStringLiteral("Impossible de charger l'extension ayant le nom ");
    static inline const QString EXTENSION_LOG_START = QStringLiteral("L'extension ");
    static inline const QString NOT_CONFIGURED_LOG_END =
        QStringLiteral(" n'est pas configurée dans le fichier de configuration");
    static inline const QString SILENT_LOG_END =
        QStringLiteral(" n'a pas signalé la fin de son démarrage à temps, le chargement continue");
    static inline const QString LATE_REPORT_LOG = QStringLiteral("Fin de démarrage d'extension ignorée: plus attendue");

    // How long the host waits for a started plugin to report.
    static constexpr int PRELOAD_TIMEOUT_MS = 30000;

    using CallBack = std::function<void(Plugin* plugin, PluginEvent* event)>;

    explicit PluginManagerBase(QObject* parent = nullptr);
    ~PluginManagerBase() override;

    // The built-in kinds, registered by the library that implements them.
    void registerKind(const QString& name, PluginKind kind);
    bool hasKind(const QString& name) const { return m_kinds.contains(name); }

    IApplicationManager* applicationManager() const override { return m_applicationManager; }
    void setApplicationManager(IApplicationManager* manager) { m_applicationManager = manager; }
    IFicheInfoManager* ficheInfoManager() const override { return m_ficheInfoManager; }
    void setFicheInfoManager(IFicheInfoManager* manager) { m_ficheInfoManager = manager; }
    ILegendManager* legendManager() const override { return m_legendManager; }
    void setLegendManager(ILegendManager* manager) { m_legendManager = manager; }
    IMapManager* mapManager() const override { return m_mapManager; }
    void setMapManager(IMapManager* manager) { m_mapManager = manager; }
    IModifGeomManager* modifGeomManager() const override { return m_modifGeomManager; }
    void setModifGeomManager(IModifGeomManager* manager) { m_modifGeomManager = manager; }
    ToolManager* toolManager() const override { return m_toolManager; }
    void setToolManager(ToolManager* manager) { m_toolManager = manager; }

    // Names allowed to preload; none allows every name.
    const std::optional<QStringList>& mustPreloadPluginNames() const { return m_mustPreloadPluginNames; }
    void setMustPreloadPluginNames(std::optional<QStringList> names) { m_mustPreloadPluginNames = std::move(names); }
    // Names never preloaded.
    const QStringList& neverPreloadPluginNames() const { return m_neverPreloadPluginNames; }
    void setNeverPreloadPluginNames(const QStringList& names) { m_neverPreloadPluginNames = names; }

    // Registers the plugin elements of a PLUGINS element (or none) and runs
    // the preload chain.
    void loadPluginConfig(const pugi::xml_node& plugins);
    // One step of the chain: starts the next plugin to preload, or ends.
    void preloadModules();
    // Starts or resumes one plugin; `callBack` runs when it reports.
    void loadPluginByName(const QString& name, CallBack callBack, bool showLoading = true,
                          const QString& eventType = {}, const QVariantList& arguments = {});
    void moduleInitialized(const IPlugin* reporter = nullptr) override;
    Plugin* getPluginByName(const QString& name) override;

    const QList<std::shared_ptr<Plugin>>& plugins() const { return m_plugins; }
    // The one object of a kept kind; none before its first load.
    IPlugin* keptPlugin(const QString& name) const;
    IPlugin* MULTIMEDIA_PLUGIN_INSTANCE() const { return keptPlugin(MULTIMEDIA_BROWSER); }
    IPlugin* MULTIMEDIA_DB_PLUGIN_INSTANCE() const { return keptPlugin(MULTIMEDIA_BROWSER_DB); }
    IPlugin* PRESENTED_INFO_PLUGIN_INSTANCE() const { return keptPlugin(PRESENTED_INFO); }

    // Shortens the wait for a silent plugin in tests.
    void setPreloadTimeout(int milliseconds) { m_timeout.setInterval(milliseconds); }

protected:
    // Hooks around a load; nothing is shown in this client.
    virtual void showLoading() {}
    virtual void hideLoading() {}

private:
    bool isForbidden(const QString& name) const;
    // Starts waiting for the report of the pending plugin.
    void awaitReport();
    void onSilentPlugin();
    // The pending plugin is done: its callback runs.
    void reportDone();

    QHash<QString, PluginKind> m_kinds;
    QHash<QString, std::shared_ptr<IPlugin>> m_kept;
    QList<std::shared_ptr<Plugin>> m_plugins;
    std::shared_ptr<Plugin> m_pluginLoaded;
    CallBack m_callBack;
    std::unique_ptr<PluginEvent> m_eventForCallback;
    std::optional<QStringList> m_mustPreloadPluginNames;
    QStringList m_neverPreloadPluginNames;
    // Whether a started plugin's report is still expected.
    bool m_awaiting = false;
    QTimer m_timeout;

    // Held by the application object for the whole run.
    IApplicationManager* m_applicationManager = nullptr;
    IFicheInfoManager* m_ficheInfoManager = nullptr;
    ILegendManager* m_legendManager = nullptr;
    IMapManager* m_mapManager = nullptr;
    IModifGeomManager* m_modifGeomManager = nullptr;
    ToolManager* m_toolManager = nullptr;
};

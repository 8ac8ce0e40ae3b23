/*
 * Runs plugin starts one at a time and moves on when the pending one reports or its time runs out.
 * loadPluginConfig fills the list, then preloadModules picks a plugin and loadPluginByName starts
 * it with a callback that calls preloadModules again. Reports reach moduleInitialized and silence
 * reaches onSilentPlugin; both end in reportDone, which runs the callback. The pending plugin,
 * callback and event are single slots, so a new load replaces whatever was waiting.
 */
#include "app/plugins/PluginManagerBase.h"

#include "app/plugins/IPlugin.h"
#include "protocol/log/DebugLogger.h"

PluginManagerBase::PluginManagerBase(QObject* parent)
    : IPluginManager(parent)
{
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(PRELOAD_TIMEOUT_MS);
    connect(&m_timeout, &QTimer::timeout, this, &PluginManagerBase::onSilentPlugin);
}

PluginManagerBase::~PluginManagerBase() = default;

void PluginManagerBase::registerKind(const QString& name, PluginKind kind)
{
    // Registering a name again replaces its earlier kind.
    m_kinds.insert(name, std::move(kind));
}

IPlugin* PluginManagerBase::keptPlugin(const QString& name) const
{
    return m_kept.value(name).get();
}

void PluginManagerBase::loadPluginConfig(const pugi::xml_node& plugins)
{
    // Kept objects stay in m_kept, so a reloaded configuration resumes them instead of creating
    // new ones.
    m_plugins.clear();
    // A plugin still starting from an earlier chain is no longer waited for.
    m_awaiting = false;
    m_timeout.stop();
    if (plugins) {
        for (const pugi::xml_node& element : plugins.children("plugin")) {
            auto plugin = std::make_shared<Plugin>();
            plugin->setManager(this);
            plugin->loadFromXML(element);
            m_plugins << plugin;
        }
    }
    // Reached for a null element as well, so listeners still get their end event.
    if (m_plugins.isEmpty()) {
        PluginEvent finished(PluginEvent::PRELOAD_FINISHED);
        dispatchEvent(finished);
        return;
    }
    preloadModules();
}

bool PluginManagerBase::isForbidden(const QString& name) const
{
    // An unset allow list lets every name through, but an empty one blocks them all. The never
    // list wins: a name in both is forbidden.
    return m_neverPreloadPluginNames.contains(name)
        || (m_mustPreloadPluginNames && !m_mustPreloadPluginNames->contains(name));
}

void PluginManagerBase::preloadModules()
{
    // A copy: a plugin that reports at once re-enters the chain from here.
    const QList<std::shared_ptr<Plugin>> plugins = m_plugins;
    for (const std::shared_ptr<Plugin>& plugin : plugins) {
        if (!plugin->mustPreload() || plugin->isLoaded() || isForbidden(plugin->getName()))
            continue;
        DebugLogger::info(LOADING_LOG + plugin->getName(), this, QStringLiteral("preloadModules"));
        // Only one plugin starts per pass; the callback scans the list again from the top,
        // skipping entries already marked loaded.
        loadPluginByName(plugin->getName(), [this](Plugin*, PluginEvent*) { preloadModules(); }, false);
        return;
    }
    PluginEvent finished(PluginEvent::PRELOAD_FINISHED);
    dispatchEvent(finished);
    hideLoading();
}

void PluginManagerBase::loadPluginByName(const QString& name, CallBack callBack, bool showLoading,
                                         const QString& eventType, const QVariantList& arguments)
{
    const QString method = QStringLiteral("loadPluginByName");
    std::shared_ptr<Plugin> plugin;
    if (Plugin* found = getPluginByName(name)) {
        // Finds the shared owner of the raw pointer, so the entry outlives a configuration reload
        // during its start.
        for (const std::shared_ptr<Plugin>& candidate : std::as_const(m_plugins))
            if (candidate.get() == found)
                plugin = candidate;
    }
    // For a name that is not configured nothing starts and the callback never runs.
    if (!plugin)
        return;
    if (!plugin->isLoaded() && showLoading)
        this->showLoading();
    m_pluginLoaded = plugin;
    m_callBack = std::move(callBack);
    m_eventForCallback.reset();
    // Without an event type the callback receives a null event.
    if (!eventType.isNull())
        m_eventForCallback = std::make_unique<PluginEvent>(
            PluginEvent::withArguments(eventType, {QVariant::fromValue(arguments)}));
    // Marked before the outcome is known, so the preload chain passes over this entry even if its
    // start fails.
    plugin->setLoaded(true);
    // Must precede every path below: a plugin may report at once, and moduleInitialized drops
    // reports while nothing is awaited.
    awaitReport();

    const auto kind = m_kinds.constFind(name);
    // A kind registered without a create function is treated like an unknown one: the load still
    // counts as done, so the chain goes on.
    if (kind == m_kinds.constEnd() || !kind->create) {
        DebugLogger::error(UNKNOWN_KIND_LOG + name, this, method);
        moduleInitialized();
        return;
    }
    if (kind->kept) {
        if (const std::shared_ptr<IPlugin> kept = m_kept.value(name)) {
            // Attached before resuming, because the report is matched against this instance.
            plugin->setInstance(kept);
            if (kind->resume)
                kind->resume(*kept);
            else
                moduleInitialized(kept.get());
            return;
        }
    }
    std::shared_ptr<IPlugin> object(kind->create());
    if (!object) {
        DebugLogger::error(UNKNOWN_KIND_LOG + name, this, method);
        moduleInitialized();
        return;
    }
    if (kind->kept)
        m_kept.insert(name, object);
    object->setManager(this);
    object->addPluginEventListeners();
    object->setComponentsConfig(plugin->getComponentsConfig());
    object->setName(plugin->getName());
    // Must come before the start: a plugin that names itself while the entry has no instance would
    // be ignored, and the chain would wait for the timeout.
    plugin->setInstance(object);
    // Listeners were added just above. Without one for this action nothing would answer the event,
    // so the host reports on the plugin's behalf.
    if (object->hasEventListener(DEFAULT_ACTION)) {
        PluginEvent start(DEFAULT_ACTION);
        object->dispatchEvent(start);
    } else {
        moduleInitialized(object.get());
    }
}

void PluginManagerBase::awaitReport()
{
    m_awaiting = true;
    // Restarting the timer gives each plugin the full interval.
    m_timeout.start();
}

void PluginManagerBase::moduleInitialized(const IPlugin* reporter)
{
    // A null reporter counts as the pending plugin. For example, if A times out after 30000 ms and
    // B is started, a late report naming A does not match B's instance and is dropped, while an
    // unnamed one would end B's wait.
    const bool fromPending = !reporter || (m_pluginLoaded && m_pluginLoaded->instance().get() == reporter);
    if (!m_awaiting || !fromPending) {
        // Reported after its time limit, or again: the chain went on already.
        DebugLogger::debug(LATE_REPORT_LOG, this, QStringLiteral("moduleInitialized"));
        return;
    }
    reportDone();
}

void PluginManagerBase::onSilentPlugin()
{
    if (!m_awaiting)
        return;
    DebugLogger::warn(EXTENSION_LOG_START + (m_pluginLoaded ? m_pluginLoaded->getName() : QString())
                          + SILENT_LOG_END,
                      this, QStringLiteral("loadPluginByName"));
    reportDone();
}

void PluginManagerBase::reportDone()
{
    // Cleared before the callback, so a second report of the same start is ignored unless the
    // callback begins a new one.
    m_awaiting = false;
    m_timeout.stop();
    // Taken first: the callback may start the next plugin, which arms its own.
    const CallBack callBack = m_callBack;
    const std::shared_ptr<Plugin> plugin = m_pluginLoaded;
    // The event lives only until this method returns; a callback that needs it longer must clone
    // it.
    const std::unique_ptr<PluginEvent> event = std::move(m_eventForCallback);
    if (callBack)
        callBack(plugin.get(), event.get());
    hideLoading();
}

Plugin* PluginManagerBase::getPluginByName(const QString& name)
{
    // With duplicate names the first entry in file order is returned.
    for (const std::shared_ptr<Plugin>& plugin : std::as_const(m_plugins))
        if (plugin->getName() == name)
            return plugin.get();
    DebugLogger::error(EXTENSION_LOG_START + name + NOT_CONFIGURED_LOG_END, this,
                       QStringLiteral("getPluginByName"));
    return nullptr;
}

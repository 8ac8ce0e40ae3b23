/*
 * Connects a repeating timer to a reset of the map's extent: the constructor prepares it and
 * addPluginEventListeners starts it.
 */
#include "plugins/TolmerTraficPlugin.h"

#include "app/ports/IMapManager.h"
#include "app/plugins/IPluginManager.h"

TolmerTraficPlugin::TolmerTraficPlugin(QObject* parent) : AbstractPlugin(parent)
{
    setName(PLUGIN_NAME);
    m_timer.setSingleShot(false);
    // Read once here, so a later setDefaultRefreshPeriod affects only plugins made afterwards.
    m_timer.setInterval(s_defaultPeriod);
    connect(&m_timer, &QTimer::timeout, this, &TolmerTraficPlugin::onRefreshTimer);
}

TolmerTraficPlugin::~TolmerTraficPlugin() = default;

PluginKind TolmerTraficPlugin::kind()
{
    PluginKind made;
    made.create = [] { return std::make_unique<TolmerTraficPlugin>(); };
    // Kept without resume: a later load finds the running timer and is done.
    made.kept = true;
    return made;
}

void TolmerTraficPlugin::addPluginEventListeners()
{
    m_timer.start();
}

void TolmerTraficPlugin::onRefreshTimer()
{
    // Without a host or a map manager this tick does nothing, and the timer keeps running.
    IPluginManager* host = getManager();
    if (IMapManager* map = host ? host->mapManager() : nullptr)
        map->resetExtent();
}

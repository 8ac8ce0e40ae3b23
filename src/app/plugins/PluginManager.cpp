/*
 * Starts with an empty list of allowed names, which forbids every preload.
 */
#include "app/plugins/PluginManager.h"

PluginManager::PluginManager(QObject* parent)
    : PluginManagerBase(parent)
{
    setMustPreloadPluginNames(QStringList());
}

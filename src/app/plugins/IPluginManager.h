#pragma once

#include "protocol/events/ManagerBase.h"

#include <QString>

class IApplicationManager;
class IFicheInfoManager;
class ILegendManager;
class IMapManager;
class IModifGeomManager;
class IPlugin;
class Plugin;
class ToolManager;

// The plugin host as its plugins see it: the main managers, the report that a
// plugin's start is done, and the configured plugins by name.
class IPluginManager : public ManagerBase {
    Q_OBJECT
public:
    using ManagerBase::ManagerBase;

    virtual IApplicationManager* applicationManager() const = 0;
    virtual IFicheInfoManager* ficheInfoManager() const = 0;
    virtual ILegendManager* legendManager() const = 0;
    virtual IMapManager* mapManager() const = 0;
    virtual IModifGeomManager* modifGeomManager() const = 0;
    virtual ToolManager* toolManager() const = 0;

    // A plugin's start is done, on success or failure; exactly once per start.
    // A plugin names itself, so that a report coming after the host stopped
    // waiting for it is told apart from the report of the next plugin.
    virtual void moduleInitialized(const IPlugin* reporter = nullptr) = 0;

    // The first configured plugin of that name; none (logged) when not listed.
    virtual Plugin* getPluginByName(const QString& name) = 0;
};

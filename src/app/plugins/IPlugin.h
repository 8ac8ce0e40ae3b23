#pragma once

#include "protocol/events/ManagerBase.h"
#include "protocol/net/XmlAnswer.h"

#include <QList>
#include <QString>

class IPluginManager;

// The component elements of a plugin, each the root of its own document.
using ComponentsConfig = QList<XmlAnswer>;

// What every plugin offers its host. A plugin that listens to "defaultAction"
// is started by that event and reports through its manager's
// moduleInitialized(); one without such a listener is done once set up.
class IPlugin : public ManagerBase {
    Q_OBJECT
public:
    using ManagerBase::ManagerBase;

    virtual IPluginManager* getManager() const = 0;
    virtual void setManager(IPluginManager* manager) = 0;
    virtual void setComponentsConfig(const ComponentsConfig& components) = 0;
    virtual void addPluginEventListeners() = 0;
    virtual void init() = 0;
    virtual void loadXML(const XmlAnswer& xml) = 0;
    virtual void dispose() = 0;
    virtual QString getName() const = 0;
    virtual void setName(const QString& name) = 0;
};

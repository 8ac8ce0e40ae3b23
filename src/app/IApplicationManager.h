#pragma once

#include "protocol/ManagerBase.h"

#include <QString>

// What the network monitor and the login need of the application manager.
class IApplicationManager : public ManagerBase {
    Q_OBJECT
public:
    using ManagerBase::ManagerBase;

    // The chosen application's base URL, ending with "/"; null before a choice.
    virtual QString baseUrl() const = 0;
    // Starts loading the chosen application's configuration file.
    virtual void initializeMainConfig() = 0;

    virtual QString vyWebSiteUrl() const = 0;
    virtual QString applicationName() const = 0;
    virtual QString applicationVersion() const = 0;
    virtual QString applicationBuildVersion() const = 0;
};

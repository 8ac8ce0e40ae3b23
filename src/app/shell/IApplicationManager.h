#pragma once

#include "protocol/events/ManagerBase.h"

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
    // The network monitor found the application's address itself at fault
    // (nothing listening, unknown host, an error status); null when it was
    // reached or when only the network may be missing.
    virtual void setAddressRefused(const QString& url) { Q_UNUSED(url); }

    virtual QString vyWebSiteUrl() const = 0;
    virtual QString applicationName() const = 0;
    virtual QString applicationVersion() const = 0;
    virtual QString applicationBuildVersion() const = 0;
};

#pragma once

#include "app/plugins/PluginManagerBase.h"

// The application's plugin host: only the names that the functionality tree
// adds are preloaded.
class PluginManager : public PluginManagerBase {
    Q_OBJECT
public:
    explicit PluginManager(QObject* parent = nullptr);
};

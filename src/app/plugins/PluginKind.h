#pragma once

#include <functional>
#include <memory>

class IPlugin;

// How the host makes one built-in kind of plugin, registered by name by the
// library that implements it, so that the host never knows the classes.
struct PluginKind {
    // A new plugin object of that kind, without a Qt parent: the host owns it.
    std::function<std::unique_ptr<IPlugin>()> create;
    // A kept kind has one object for the whole run; later loads resume it.
    bool kept = false;
    // Restarts a kept object; it must end with the object's report to the
    // host. None: the kept object has nothing to redo and is done at once.
    std::function<void(IPlugin& plugin)> resume;
};

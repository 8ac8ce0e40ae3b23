#pragma once

class OrvikMobileGP;

// Registers the built-in plugin kinds with the application's plugin host.
class PluginsInstaller {
public:
    PluginsInstaller() = delete;

    static void install(OrvikMobileGP& application);
};

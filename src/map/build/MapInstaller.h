#pragma once

class OrvikMobileGP;

// Creates the map library's managers, hands them to the application object
// and registers the map's start-up actions and the map screen.
class MapInstaller {
public:
    MapInstaller() = delete;

    static void install(OrvikMobileGP& application);
};

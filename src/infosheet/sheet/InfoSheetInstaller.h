#pragma once

class OrvikMobileGP;

// Creates the information-sheet and geocoding managers, hands them to the
// application object and registers the sheet and geocoding screens.
class InfoSheetInstaller {
public:
    InfoSheetInstaller() = delete;

    static void install(OrvikMobileGP& application);
};

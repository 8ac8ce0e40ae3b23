#pragma once

class OrvikMobileGP;

// Creates the suggestion, text-search, proximity-search and geolocation
// managers, hands them to the application object and the map screen, and
// registers the search screens.
class SearchInstaller {
public:
    SearchInstaller() = delete;

    static void install(OrvikMobileGP& application);
};

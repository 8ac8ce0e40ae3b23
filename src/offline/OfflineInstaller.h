#pragma once

class OrvikMobileGP;

// Creates the offline managers (packages, pending-edit sending, work-mode
// questions, markers of pending edits), hands them to the application object
// and registers the offline screens.
class OfflineInstaller {
public:
    OfflineInstaller() = delete;

    static void install(OrvikMobileGP& application);
};

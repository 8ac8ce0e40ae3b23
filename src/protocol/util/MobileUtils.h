#pragma once

// Tests of the platform the application runs on.
class MobileUtils {
public:
    static bool isIOS();
    static bool isWindows();
    // True everywhere: it decides whether the document launcher is tried,
    // and the launcher reports itself when it is missing.
    static bool isAndroid() { return true; }
};

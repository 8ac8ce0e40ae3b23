#pragma once

class QScreen;

// The screen density classes that icon sizes are chosen by.
class ScreenDensity {
public:
    static constexpr int DPI_160 = 160;
    static constexpr int DPI_240 = 240;
    static constexpr int DPI_320 = 320;

    // The class of a physical density: below 200 dpi 160, below 280 dpi 240,
    // otherwise 320.
    static int classify(double dotsPerInch);
    // The class of a screen's physical density; 160 without a screen.
    static int ofScreen(const QScreen* screen);
    // The installed pop-up host's class, else the primary screen's.
    static int current();
};

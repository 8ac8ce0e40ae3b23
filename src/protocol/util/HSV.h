#pragma once

#include <limits>

// Hue in degrees (NaN for greys), saturation and value from 0 to 100; each NaN
// unless given.
struct HSV {
    static constexpr double unset = std::numeric_limits<double>::quiet_NaN();
    HSV(double h = unset, double s = unset, double v = unset) : h(h), s(s), v(v) {}
    double h;
    double s;
    double v;
};

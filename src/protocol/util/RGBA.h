#pragma once

// A colour by channels, 0 to 255 each.
struct RGBA {
    RGBA(unsigned r = 0, unsigned g = 0, unsigned b = 0, unsigned a = 255) : r(r), g(g), b(b), a(a) {}
    unsigned r;
    unsigned g;
    unsigned b;
    unsigned a;
    bool operator==(const RGBA&) const = default;
};

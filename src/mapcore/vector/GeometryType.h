#pragma once

// Kinds of geometry, as the server's geometry XML, the local stores and the
// drawing tools number them. There is no kind 4, and the multi kinds have no
// class.
class GeometryType {
public:
    static constexpr int POINT = 0;
    static constexpr int LINESTRING = 1;
    static constexpr int POLYGON = 2;
    static constexpr int ELLIPSE = 3;
    static constexpr int TEXT = 5;
    static constexpr int RICH_TEXT = 6;
    static constexpr int MULTIPOINT = 7;
    static constexpr int MULTILINESTRING = 8;
    static constexpr int MULTIPOLYGON = 9;
};

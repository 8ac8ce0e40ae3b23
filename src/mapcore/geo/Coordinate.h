#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

// A position in a tile pyramid: row (downwards) and column (rightwards) in
// tiles at a tile level; all three are reals, so a point inside a tile too.
class Coordinate {
public:
    Coordinate() = default;
    Coordinate(double row, double column, double zoom) : row(row), column(column), zoom(zoom) {}

    QString toString() const;
    Coordinate copy() const { return *this; }
    // The tile that holds the position.
    Coordinate container() const;
    Coordinate zoomTo(double level) const;
    Coordinate zoomBy(double levels) const;

    bool isRowEdge() const;
    bool isColumnEdge() const;
    bool isEdge() const { return isRowEdge() && isColumnEdge(); }

    Coordinate up(double distance = 1) const { return Coordinate(row - distance, column, zoom); }
    Coordinate down(double distance = 1) const { return Coordinate(row + distance, column, zoom); }
    Coordinate left(double distance = 1) const { return Coordinate(row, column - distance, zoom); }
    Coordinate right(double distance = 1) const { return Coordinate(row, column + distance, zoom); }

    bool equalTo(const std::optional<Coordinate>& other) const;

    double row = 0;
    double column = 0;
    double zoom = 0;
};

Q_DECLARE_METATYPE(Coordinate)

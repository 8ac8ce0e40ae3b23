#pragma once

#include "mapcore/geo/Location.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

// A rectangle of map space in map units (or degrees for geographic layers):
// the view of the map, the extent written into server commands, the bounds of
// selections and offline queries. A plain value; copy it to keep it.
class MapExtent {
public:
    // Orders each pair: the larger of north/south becomes north, the larger of
    // east/west becomes east.
    MapExtent(double north = 0, double south = 0, double east = 0, double west = 0);

    // "north, south, east, west"; unreadable parts are NaN.
    static MapExtent fromString(const QString& text);
    static MapExtent fromLocations(const QList<Location>& locations);
    static MapExtent fromPoints(const QList<QPointF>& points);
    static MapExtent fromLocation(const Location& location);
    // `fromLocations` over a Location-valued property of each object; objects
    // without such a value are skipped.
    static MapExtent fromLocationProperties(const QList<const QObject*>& objects,
                                            const char* property = "location");
    // The server form "west@south@width@height".
    static MapExtent getExtentFromVYServString(const QString& text);
    // Every side differs by strictly less than one map unit; false when either is absent.
    static bool isEqualsNotStrict(const std::optional<MapExtent>& a, const std::optional<MapExtent>& b);

    MapExtent clone() const;
    void encloseExtent(const MapExtent& other);
    void enclose(const Location& location);
    void enclosePoint(const QPointF& point);

    Location northWest() const { return Location(north, west); }
    Location southWest() const { return Location(south, west); }
    Location northEast() const { return Location(north, east); }
    Location southEast() const { return Location(south, east); }
    void setNorthWest(const Location& l);
    void setSouthWest(const Location& l);
    void setNorthEast(const Location& l);
    void setSouthEast(const Location& l);

    double width() const;
    double height() const;

    // Axes exchanged on purpose: x carries the vertical centre, y the horizontal
    // one (the marker managers read it that way).
    QPointF centerPoint() const;
    // Reads x as the horizontal centre and y as the vertical centre.
    void setCenterPoint(const QPointF& point);
    Location center() const;
    void setCenter(const Location& location);

    // First argument vertical, second horizontal.
    void inflate(double dy, double dx);
    // Each side moves by coeff times the whole width or height.
    void inflateByCoeff(double coeff = 1);
    // Moves by minus the point; returns this extent.
    MapExtent& addOffset(const QPointF& point);
    void recenter(double x, double y);
    // Extent of this centre for a map scale, on a reference 17-inch screen
    // 1280 pixels wide.
    MapExtent getCurrentExtentFromScale(int widthPx, int heightPx, double scale) const;
    QRectF getRect(double coeff = 1) const;
    // West and south edges inside, east and north edges outside.
    bool contains(const Location& location) const;
    bool containsExtent(const MapExtent& other) const;

    QString toString() const;
    QString toWMSString() const;
    QString toVYServString() const;

    bool operator==(const MapExtent& other) const = default;

    double north = 0;
    double south = 0;
    double east = 0;
    double west = 0;

private:
    static constexpr double THRESHOLD_NOT_STRICT = 1;
};

Q_DECLARE_METATYPE(MapExtent)

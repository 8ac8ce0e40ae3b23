#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

// A pair of coordinates: latitude and longitude in degrees, or, on projected
// maps, the northing in `lat` and the easting in `lon`.
class Location {
public:
    static constexpr double MAX_LAT = 80;
    static constexpr double MIN_LAT = -MAX_LAT;
    static constexpr double MAX_LON = 180;
    static constexpr double MIN_LON = -180;

    Location() = default;
    Location(double lat, double lon) : lat(lat), lon(lon) {}

    // "lat, lon" (or "lon, lat" with the flag); unreadable pieces are NaN.
    static Location fromString(const QString& text, bool lonFirst = false);

    // Exact comparison: NaN never equals anything, an absent location neither.
    bool equals(const std::optional<Location>& other) const;
    Location clone() const { return *this; }
    // Latitude clamped to [MIN_LAT, MAX_LAT], longitude brought into
    // [MIN_LON, MAX_LON] by whole turns. An infinite longitude has no turn
    // count and gives NaN, so that the operation always ends.
    Location normalize() const;

    QString toString(int decimals = 5) const;
    QString toWMSString(int decimals = 5) const;

    double lat = 0;
    double lon = 0;
};

Q_DECLARE_METATYPE(Location)

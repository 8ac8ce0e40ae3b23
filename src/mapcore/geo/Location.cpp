/*
 * Reads, compares, normalizes and prints coordinate pairs. Parsing cuts the text at its first
 * comma and converts the two pieces separately, so one bad piece leaves the other usable.
 * Normalizing returns a new value and treats latitude and longitude independently.
 */
#include "mapcore/geo/Location.h"

#include "protocol/util/XMLUtils.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

Location Location::fromString(const QString& text, bool lonFirst)
{
    static const QRegularExpression separator(QStringLiteral("\\s*,\\s*"));
    const QRegularExpressionMatch m = separator.match(text);
    // Without a comma the whole text is taken as the latitude, even when lonFirst is set.
    if (!m.hasMatch())
        return Location(XMLUtils::toReal(text), std::numeric_limits<double>::quiet_NaN());
    QStringView first = QStringView(text).left(m.capturedStart());
    QStringView rest = QStringView(text).mid(m.capturedEnd());
    // At most two pieces: whatever follows a second separator is dropped.
    const QRegularExpressionMatch m2 = separator.match(rest.toString());
    QStringView second = m2.hasMatch() ? rest.left(m2.capturedStart()) : rest;
    // Swapping the views puts the latitude piece first: "2, 48" with the flag gives lat 48, lon 2.
    if (lonFirst)
        std::swap(first, second);
    return Location(XMLUtils::toReal(first.toString()), XMLUtils::toReal(second.toString()));
}

bool Location::equals(const std::optional<Location>& other) const
{
    return other && other->lat == lat && other->lon == lon;
}

Location Location::normalize() const
{
    // Latitude is cut, not wrapped: 85 becomes 80. A NaN latitude passes through.
    Location result(std::clamp(lat, MIN_LAT, MAX_LAT), lon);
    if (!std::isfinite(lon)) {
        result.lon = std::numeric_limits<double>::quiet_NaN();
    } else if (lon > MAX_LON) {
        // Same result as subtracting whole turns one by one, which stops at 180.
        const double r = std::fmod(lon - MAX_LON, 360.0);
        // 190 leaves r = 10 and gives -170; 540 leaves 0 and stays on the 180 side.
        result.lon = r == 0 ? MAX_LON : r - MAX_LON;
    } else if (lon < MIN_LON) {
        // Adding whole turns one by one stops at -180.
        const double r = std::fmod(lon - MIN_LON, 360.0);
        // fmod keeps the sign of its first operand, so r is zero or negative here: -190 leaves -10
        // and gives 170.
        result.lon = r == 0 ? MIN_LON : r + MAX_LON;
    }
    return result;
}

QString Location::toString(int decimals) const
{
    return QString::number(lat, 'f', decimals) + u',' + QString::number(lon, 'f', decimals);
}

QString Location::toWMSString(int decimals) const
{
    // Longitude first, the reverse of toString.
    return QString::number(lon, 'f', decimals) + u',' + QString::number(lat, 'f', decimals);
}

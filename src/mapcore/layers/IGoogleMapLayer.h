#pragma once

#include <QString>

// Marks the Google base map; it works in latitude and longitude, so the
// widget hands it its extents in degrees.
class IGoogleMapLayer {
public:
    virtual ~IGoogleMapLayer() = default;
    // Integer level of its tile grid.
    virtual int getZoom() const = 0;
    virtual void setMapTypeLitteral(const QString& name) = 0;
};

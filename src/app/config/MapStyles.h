/*
 * Holds the colours, opacities and sizes of the map's balloon and zoom rectangle as gadget
 * properties that can be set by name. Colours and sizes start at 0, but three opacities start as
 * NaN, which lets a reader tell an opacity that was never given from one given as 0.
 */
#pragma once

#include <QObject>
#include <limits>

// Map look of the theme (MAPSTYLES): the hover-zone balloon and the zoom rectangle.
class MapStyles {
    Q_GADGET
    Q_PROPERTY(bool toolTipRounded MEMBER toolTipRounded)
    Q_PROPERTY(uint toolTipFontSize MEMBER toolTipFontSize)
    Q_PROPERTY(uint toolTipBackgroundColor MEMBER toolTipBackgroundColor)
    Q_PROPERTY(uint toolTipFontColor MEMBER toolTipFontColor)
    Q_PROPERTY(uint toolTipPolygonColor MEMBER toolTipPolygonColor)
    Q_PROPERTY(double toolTipPolygonAlpha MEMBER toolTipPolygonAlpha)
    Q_PROPERTY(uint toolTipPolygonBorderColor MEMBER toolTipPolygonBorderColor)
    Q_PROPERTY(double toolTipPolygonBorderAlpha MEMBER toolTipPolygonBorderAlpha)
    Q_PROPERTY(uint toolTipPolygonBorderThickness MEMBER toolTipPolygonBorderThickness)
    Q_PROPERTY(uint zoomRectColor MEMBER zoomRectColor)
    Q_PROPERTY(double zoomRectAlpha MEMBER zoomRectAlpha)
    Q_PROPERTY(double initialTileOpacity MEMBER initialTileOpacity)
public:
    bool toolTipRounded = false;
    uint toolTipFontSize = 0;
    uint toolTipBackgroundColor = 0;
    uint toolTipFontColor = 0;
    uint toolTipPolygonColor = 0;
    // NaN is unequal to everything, itself included, so look for it with std::isnan; a test with
    // == never finds it.
    double toolTipPolygonAlpha = std::numeric_limits<double>::quiet_NaN();
    uint toolTipPolygonBorderColor = 0;
    double toolTipPolygonBorderAlpha = std::numeric_limits<double>::quiet_NaN();
    uint toolTipPolygonBorderThickness = 0;
    uint zoomRectColor = 0;
    double zoomRectAlpha = std::numeric_limits<double>::quiet_NaN();
    // A real number from the start, so unlike the three NaN opacities it needs no test while
    // unset.
    double initialTileOpacity = 1;
};

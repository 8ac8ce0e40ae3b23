#pragma once

#include <QtGlobal>

// The look of the hover zones and of their balloon. Colours are 0xRRGGBB,
// opacities 0 to 1.
class ToolTipConfiguration {
public:
    explicit ToolTipConfiguration(bool toolTipRounded = false, uint toolTipFontSize = 12,
                                  uint toolTipBackgroundColor = 0x000000, uint toolTipFontColor = 0xFFFFFF,
                                  uint toolTipPolygonColor = 0x1C5187, double toolTipPolygonAlpha = 0.01,
                                  uint toolTipPolygonBorderColor = 0x1C5187, double toolTipPolygonBorderAlpha = 1,
                                  uint toolTipPolygonBorderThickness = 2);

    bool toolTipRounded() const { return m_toolTipRounded; }
    void setToolTipRounded(bool value) { m_toolTipRounded = value; }
    uint toolTipFontSize() const { return m_toolTipFontSize; }
    void setToolTipFontSize(uint value) { m_toolTipFontSize = value; }
    uint toolTipBackgroundColor() const { return m_toolTipBackgroundColor; }
    void setToolTipBackgroundColor(uint value) { m_toolTipBackgroundColor = value; }
    uint toolTipFontColor() const { return m_toolTipFontColor; }
    void setToolTipFontColor(uint value) { m_toolTipFontColor = value; }
    uint toolTipPolygonColor() const { return m_toolTipPolygonColor; }
    void setToolTipPolygonColor(uint value) { m_toolTipPolygonColor = value; }
    double toolTipPolygonAlpha() const { return m_toolTipPolygonAlpha; }
    void setToolTipPolygonAlpha(double value) { m_toolTipPolygonAlpha = value; }
    uint toolTipPolygonBorderColor() const { return m_toolTipPolygonBorderColor; }
    void setToolTipPolygonBorderColor(uint value) { m_toolTipPolygonBorderColor = value; }
    double toolTipPolygonBorderAlpha() const { return m_toolTipPolygonBorderAlpha; }
    void setToolTipPolygonBorderAlpha(double value) { m_toolTipPolygonBorderAlpha = value; }
    uint toolTipPolygonBorderThickness() const { return m_toolTipPolygonBorderThickness; }
    void setToolTipPolygonBorderThickness(uint value) { m_toolTipPolygonBorderThickness = value; }

private:
    bool m_toolTipRounded;
    uint m_toolTipFontSize;
    uint m_toolTipBackgroundColor;
    uint m_toolTipFontColor;
    uint m_toolTipPolygonColor;
    double m_toolTipPolygonAlpha;
    uint m_toolTipPolygonBorderColor;
    double m_toolTipPolygonBorderAlpha;
    uint m_toolTipPolygonBorderThickness;
};

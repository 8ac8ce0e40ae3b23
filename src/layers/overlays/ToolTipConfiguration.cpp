#include "layers/overlays/ToolTipConfiguration.h"

ToolTipConfiguration::ToolTipConfiguration(bool toolTipRounded, uint toolTipFontSize, uint toolTipBackgroundColor,
                                           uint toolTipFontColor, uint toolTipPolygonColor, double toolTipPolygonAlpha,
                                           uint toolTipPolygonBorderColor, double toolTipPolygonBorderAlpha,
                                           uint toolTipPolygonBorderThickness)
    : m_toolTipRounded(toolTipRounded), m_toolTipFontSize(toolTipFontSize),
      m_toolTipBackgroundColor(toolTipBackgroundColor), m_toolTipFontColor(toolTipFontColor),
      m_toolTipPolygonColor(toolTipPolygonColor), m_toolTipPolygonAlpha(toolTipPolygonAlpha),
      m_toolTipPolygonBorderColor(toolTipPolygonBorderColor), m_toolTipPolygonBorderAlpha(toolTipPolygonBorderAlpha),
      m_toolTipPolygonBorderThickness(toolTipPolygonBorderThickness)
{
}

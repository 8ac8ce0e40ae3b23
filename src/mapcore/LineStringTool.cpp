/*
 * Leaves the drawing itself to the polygon tool, whose constructor it calls.
 */
#include "mapcore/LineStringTool.h"

LineStringTool::LineStringTool(ToolManager* toolManager, QObject* parent) : PolygonTool(toolManager, parent) {}

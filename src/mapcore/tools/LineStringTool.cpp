#include "mapcore/tools/LineStringTool.h"

LineStringTool::LineStringTool(ToolManager* toolManager, QObject* parent) : PolygonTool(toolManager, parent) {}

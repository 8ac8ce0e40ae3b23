#include "mapcore/tools/LongPressInfoTool.h"

#include "mapcore/view/MapEvent.h"

LongPressInfoTool::LongPressInfoTool(ToolManager* toolManager, QObject* parent) : LongPressTool(toolManager, parent)
{
}

QString LongPressInfoTool::getEventType() const
{
    return MapEvent::ON_CLICK_MAP_INFO;
}

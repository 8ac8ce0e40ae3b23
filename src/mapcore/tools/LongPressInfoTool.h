#pragma once

#include "mapcore/tools/LongPressTool.h"

// The hold tool whose hold stands for a query of the map at a point.
class LongPressInfoTool : public LongPressTool {
    Q_OBJECT
public:
    explicit LongPressInfoTool(ToolManager* toolManager = nullptr, QObject* parent = nullptr);

    // "onClickMapInfo".
    QString getEventType() const override;
};

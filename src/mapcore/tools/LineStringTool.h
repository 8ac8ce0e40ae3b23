#pragma once

#include "mapcore/tools/PolygonTool.h"

// Draws a line as the polygon tool draws a polygon; a double click ends it.
class LineStringTool : public PolygonTool {
    Q_OBJECT
public:
    static inline const QString HELP =
        QStringLiteral("Outil ligne : Vous pouvez double cliquer pour terminer le tracé (2 points minimum)");

    explicit LineStringTool(ToolManager* toolManager = nullptr, QObject* parent = nullptr);

    QString helpMessage() const override { return HELP; }
    int getGeometryType() const override { return GeometryType::LINESTRING; }
    int getMinimumPointsToFinish() const override { return 2; }
};

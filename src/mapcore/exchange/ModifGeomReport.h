#pragma once

#include "mapcore/exchange/ModifGeomReportPart.h"

#include <QString>

class Geometry;

// What a geometry edit added, edited and deleted, as the geometry text
// writer counted it during one validation; it decides whether the edit
// changed anything and gives the summary shown to the user. Never reset: a
// new validation uses a new report.
class ModifGeomReport {
public:
    const ModifGeomReportPart& added() const { return m_added; }
    const ModifGeomReportPart& edited() const { return m_edited; }
    const ModifGeomReportPart& deleted() const { return m_deleted; }

    // Counts one geometry under the writer's mode: "ModeAdded", "ModeEdited"
    // or "ModeDeleted"; any other mode, and ellipses, count nothing. A rich
    // text counts as a text, a polygon with its holes as one polygon.
    void incrementGeometry(const Geometry* geometry, const QString& mode);
    // A heading and the lines of each part that counted something.
    QString serialize() const;

private:
    ModifGeomReportPart m_added;
    ModifGeomReportPart m_edited;
    ModifGeomReportPart m_deleted;
};

/*
 * Sorts counted geometries into added, edited and deleted parts, then joins the parts that are not
 * empty into one text. OrvikGeometryFormatter feeds it one geometry at a time while it writes.
 */
#include "mapcore/exchange/ModifGeomReport.h"

#include "mapcore/vector/LineStringGeometry.h"
#include "mapcore/exchange/OrvikGeometryFormatter.h"
#include "mapcore/vector/PointGeometry.h"
#include "mapcore/vector/PolygonGeometry.h"
#include "mapcore/vector/TextGeometry.h"

namespace {
QString section(const ModifGeomReportPart& part, const char* one, const char* many)
{
    const int total = part.total();
    if (total <= 0)
        return QString();
    // The heading follows the part's total, not the kinds: two points and one line added total 3
    // and give "Elements ajoutés :", then " - 2 point(s)" and " - 1 ligne". The headings hold
    // accents, hence fromUtf8.
    return QString::fromUtf8(total > 1 ? many : one) + QStringLiteral(" :\n") + part.serialize();
}
}

void ModifGeomReport::incrementGeometry(const Geometry* geometry, const QString& mode)
{
    ModifGeomReportPart* part = nullptr;
    if (mode == OrvikGeometryFormatter::MODE_ADDED)
        part = &m_added;
    else if (mode == OrvikGeometryFormatter::MODE_EDITED)
        part = &m_edited;
    else if (mode == OrvikGeometryFormatter::MODE_DELETED)
        part = &m_deleted;
    // An unknown mode has left part null, so nothing is counted.
    if (!part || !geometry)
        return;
    if (qobject_cast<const PolygonGeometry*>(geometry))
        ++part->nbPolygons;
    else if (qobject_cast<const LineStringGeometry*>(geometry))
        ++part->nbLines;
    else if (qobject_cast<const PointGeometry*>(geometry))
        ++part->nbPoints;
    else if (qobject_cast<const TextGeometry*>(geometry))
        ++part->nbText;
}

QString ModifGeomReport::serialize() const
{
    return QStringLiteral("") + section(m_added, "Element ajouté", "Elements ajoutés") +
           section(m_edited, "Element édité", "Elements édités") +
           section(m_deleted, "Element supprimé", "Elements supprimés");
}

/*
 * Builds the lines of one part, leaving out kinds with no count.
 */
#include "mapcore/exchange/ModifGeomReportPart.h"

namespace {
QString line(int count, const char* noun)
{
    if (count <= 0)
        return QString();
    // 1 gives " - 1 point" and 2 gives " - 2 point(s)", each ending its line.
    return QStringLiteral(" - ") + QString::number(count) + u' ' + QLatin1String(noun) +
           (count > 1 ? QStringLiteral("(s)") : QString()) + u'\n';
}
}

QString ModifGeomReportPart::serialize() const
{
    return QStringLiteral("") + line(nbPoints, "point") + line(nbLines, "ligne") + line(nbPolygons, "polygone") +
           line(nbText, "texte");
}

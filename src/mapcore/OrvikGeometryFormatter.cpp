/*
 * Writes the geometries of a feature list as one text with a fixed run of titled sections, one for
 * each kind of shape or text. formatFeatures() filters by mode and passes what remains to
 * writeGeometry(), which sorts it into a Sections object. Short entries are built there, while
 * polygons and lines are only noted and written straight into the result later. Entries end with a
 * colon and '@' parts their fields, so free text is escaped first. The static latestModifGeoReport
 * gathers counts across calls when it is set. MapFormatter offers the same functions to
 * MapContainer as an object.
 */
#include "mapcore/OrvikGeometryFormatter.h"

#include "mapcore/EllipseGeometry.h"
#include "mapcore/Feature.h"
#include "mapcore/GeometryStyle.h"
#include "mapcore/IGeometryFormatter.h"
#include "mapcore/LineStringGeometry.h"
#include "mapcore/MapContainer.h"
#include "mapcore/ModifGeomReport.h"
#include "mapcore/PointGeometry.h"
#include "mapcore/PolygonGeometry.h"
#include "mapcore/RichTextGeometry.h"
#include "mapcore/TextField.h"
#include "mapcore/TextGeometry.h"
#include "protocol/ColorUtils.h"
#include "protocol/DebugLogger.h"
#include "protocol/NumberUtils.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

const LogOrigin& origin()
{
    static const LogOrigin o = LogOrigin::ofClass<OrvikGeometryFormatter>();
    return o;
}

QString n(double value)
{
    return NumberUtils::toText(value);
}

// The own flag: a geometry of a hidden feature keeps its own visibility.
bool isShown(const Geometry* g)
{
    return g->parentItem() ? g->isVisibleTo(g->parentItem()) : g->isVisible();
}

int alphaOf(double opacity)
{
    // The negated test also catches NaN, which std::min below would turn into full opacity.
    // Rounding up keeps a faint colour from vanishing: 0.001 gives 1 and 0.5 gives 128, while
    // values above 1 stop at 255.
    if (!(opacity > 0))
        return 0;
    return int(std::min(255.0, std::ceil(opacity * 255)));
}

// "rrggbbaa" with the opacity, or "#rrggbbaa".
QString colour(quint32 rgb, double opacity, bool hash)
{
    // The mask drops bits above the 24 colour bits, so alpha comes from the opacity alone.
    const QString text = ColorUtils::int2hex(int(rgb & 0xFFFFFF), alphaOf(opacity));
    return hash ? text : text.mid(1);
}

QString idPart(int featureId, const Geometry* g)
{
    QString id = QString::number(featureId);
    // An id of -1 means the geometry has none of its own: feature 12 then gives "12", and with
    // geometry 3 it gives "12_3".
    if (g->id() != -1)
        id += u'_' + QString::number(g->id());
    return id;
}

// "x,y " for each vertex; a closed ring leaves out a last vertex equal to its first.
// The numbers go straight into the text: a big layer has millions of them.
void appendVertices(QString& out, const PointList& points, bool ring)
{
    // A ring of A, B, C, A is written as A, B, C. The list must not hold null points.
    qsizetype count = points.size();
    if (ring && count > 1 && points.first()->sameCoordinates(*points.last()))
        --count;
    // Room for the worst case: two numbers of the longest text, a comma and a space. The loop can
    // then write through a bare pointer without checking for space.
    constexpr qsizetype perVertex = 2 * NumberUtils::MAX_TEXT_LENGTH + 2;
    const qsizetype start = out.size();
    out.resize(start + count * perVertex);
    // Taken after the resize, which may move the buffer. The string must not grow again before the
    // loop ends, or p would point into the old one.
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data()) + start;
    char16_t* p = begin;
    for (qsizetype i = 0; i < count; ++i) {
        const Point& point = *points[i];
        p = NumberUtils::writeText(p, point.x);
        *p++ = u',';
        p = NumberUtils::writeText(p, point.y);
        *p++ = u' ';
    }
    // Cuts off the unused tail. Only the length shrinks here, which is why formatFeatures() looks
    // at the capacity at the end.
    out.truncate(start + (p - begin));
}

QString fullPart(Geometry* g, bool full)
{
    // Outside full mode, or without a final style, the part is empty, so callers can append it
    // without a test.
    if (!full)
        return QString();
    const GeometryStyle* style = g->finalGeometryStyle();
    if (!style)
        return QString();
    return QStringLiteral("@color=") + colour(style->fill()->color(), style->fill()->opacity(), false) +
           QStringLiteral("@thickness=") + n(style->stroke()->width());
}

// "cx=x@cy=y" of the first vertex, or nothing (logged) without one.
QString firstPoint(const Geometry* g)
{
    const PointPtr p = g->getPointSysAt(0);
    if (!p) {
        DebugLogger::error(OrvikGeometryFormatter::NO_FIRST_POINT, origin(), QStringLiteral("getFirstPointCxCy"));
        return QString();
    }
    return QStringLiteral("cx=") + n(p->x) + QStringLiteral("@cy=") + n(p->y);
}

// Of a text that has not been painted yet the angle comes from its map
// points, in the same screen orientation as the painted one.
double angleOf(const TextGeometry* text)
{
    if (text->getPointViewAt(0) && text->getPointViewAt(1))
        return text->textAngle();
    const PointPtr p0 = text->getPointSysAt(0);
    const PointPtr p1 = text->getPointSysAt(1);
    if (!p0 || !p1)
        return 0;
    // The y difference is negated because map y grows upwards and screen y downwards. Points (0,
    // 0) and (1, 1) give -pi/4; writeGeometry() negates that again and writes +pi/4.
    return std::atan2(-(p1->y - p0->y), p1->x - p0->x);
}

double zoomOf(const Geometry* g)
{
    Feature* feature = g->parentFeature();
    MapContainer* map = feature ? feature->mapContainer() : nullptr;
    // The live zoom counts only once the map has an extent; until then the zoom kept by the
    // geometry stands in.
    if (map && map->hasExtent())
        return map->getZoom();
    return g->zoomMemory();
}

// A polygon or line, written once the text reaches its section: their
// vertices make nearly all of the text, which is then written only once.
struct VertexItem {
    // Borrowed, not owned: the geometry must live until writePolygons() or writeLines() has run,
    // later in the same formatFeatures() call.
    const Geometry* geometry;
    int featureId;
    QString full;
};

// One collector per section, since a feature may mix kinds while the output groups them. The item
// count takes each polygon hole as an entry of its own.
struct Sections {
    QString ellipses;
    QList<VertexItem> polygons;
    QString points;
    QList<VertexItem> lines;
    QString texts;
    QString htmlTexts;
    int items = 0;
};

void writeVertexItem(QString& out, const VertexItem& item, const PointList& points, bool ring, bool hole)
{
    out += QStringLiteral("NOSHAPE@");
    out += idPart(item.featureId, item.geometry);
    out += u'@';
    if (hole)
        out += QStringLiteral("ISHOLE@true@");
    appendVertices(out, points, ring);
    out += item.full;
    out += u':';
}

void writePolygons(QString& out, const QList<VertexItem>& items)
{
    for (const VertexItem& item : items) {
        // The cast needs no check because writeGeometry() puts only PolygonGeometry objects in
        // this list.
        const auto* polygon = static_cast<const PolygonGeometry*>(item.geometry);
        writeVertexItem(out, item, polygon->getOuterRing().getPoints(), true, false);
        // Holes follow their outer ring as separate entries with the same id and style; only the
        // ISHOLE mark tells them apart.
        for (const LineString& inner : polygon->getInnerRings())
            writeVertexItem(out, item, inner.getPoints(), true, true);
    }
}

void writeLines(QString& out, const QList<VertexItem>& items)
{
    for (const VertexItem& item : items) {
        const auto* line = static_cast<const LineStringGeometry*>(item.geometry);
        // Not treated as a ring, so a line that ends where it began keeps its last vertex.
        writeVertexItem(out, item, line->pointsSys(), false, line->isHole());
    }
}

void writeGeometry(Sections& s, int featureId, Geometry* g, bool full)
{
    const QString fullText = fullPart(g, full);
    if (auto* polygon = qobject_cast<PolygonGeometry*>(g)) {
        // Two points or fewer enclose no area, so the polygon is left out together with its holes.
        if (polygon->getOuterRing().getPoints().size() <= 2)
            return;
        s.polygons.append({g, featureId, fullText});
        // A polygon with two holes adds three, the number of entries writePolygons() makes of it.
        s.items += 1 + int(polygon->getInnerRings().size());
    } else if (qobject_cast<LineStringGeometry*>(g)) {
        s.lines.append({g, featureId, fullText});
        ++s.items;
    } else if (auto* ellipse = qobject_cast<EllipseGeometry*>(g)) {
        // The text carries radii, hence the halves: a 10 by 6 ellipse gets rx 5 and ry 3.
        s.ellipses += QStringLiteral("NOSHAPE@") + idPart(featureId, g) + u'@' + firstPoint(g) +
                      QStringLiteral("@rx=") + n(ellipse->ellipseWidth() / 2) + QStringLiteral("@ry=") +
                      n(ellipse->ellipseHeight() / 2) + fullText + u':';
        ++s.items;
    } else if (qobject_cast<PointGeometry*>(g)) {
        s.points += QStringLiteral("NOSHAPE@") + idPart(featureId, g) + u'@' + firstPoint(g) + fullText + u':';
        ++s.items;
    } else if (auto* rich = qobject_cast<RichTextGeometry*>(g)) {
        // Rich text is tested before TextGeometry, so an object that matches both types is written
        // as rich text.
        const PointPtr p = g->getPointSysAt(0);
        const double z = zoomOf(g);
        const QSizeF box = rich->backgroundBoxSize();
        // The final style comes first, then the geometry's own. With neither, the box gets a black
        // outline and an opaque white fill.
        const GeometryStyle* style = rich->finalGeometryStyle() ? rich->finalGeometryStyle() : rich->geometryStyle();
        const quint32 stroke = style ? style->stroke()->color() : 0;
        const quint32 fill = style ? style->fill()->color() : 0xFFFFFF;
        const double fillOpacity = style ? style->fill()->opacity() : 1;
        // Six fields: position, box size times zoom, stroke and fill colour. A box 40 wide at zoom
        // 2 is written as 80. Without a first point, NaN fills the coordinates so that the later
        // fields keep their places.
        QString rect = QStringList{p ? n(p->x) : n(NAN), p ? n(p->y) : n(NAN), n(box.width() * z),
                                   n(box.height() * z), colour(stroke, 1, true), colour(fill, fillOpacity, true)}
                           .join(u'|');
        // Stays empty unless both line ends and the shape exist; the "@attach=" field is written
        // either way.
        QString attach;
        if (rich->lineAccrPointFrom() && rich->lineAccrPointTo() && rich->hasAccrShape()) {
            const QPointF from = *rich->lineAccrPointFrom();
            const QPointF to = *rich->lineAccrPointTo();
            attach = QStringList{n(from.x()), n(from.y()), n(to.x()), n(to.y())}.join(u'|');
        }
        QString& out = s.htmlTexts;
        out += firstPoint(g);
        out += QStringLiteral("@a=") + n(-rich->textAngle()) + QStringLiteral("@h=") + n(rich->finalTextSysHeight());
        out += QStringLiteral("@t=") + OrvikGeometryFormatter::replaceConflictingChars(rich->text());
        out += QStringLiteral("@htmlText=") + OrvikGeometryFormatter::rewriteRichText(rich->textField()->htmlText());
        out += QStringLiteral("@rect=") + rect + QStringLiteral("@attach=") + attach + fullText + u':';
        ++s.items;
    } else if (auto* text = qobject_cast<TextGeometry*>(g)) {
        // Like rich texts, these entries carry neither NOSHAPE nor an id and start with the
        // position.
        QString& out = s.texts;
        out += firstPoint(g);
        out += QStringLiteral("@a=") + n(-angleOf(text)) + QStringLiteral("@h=") + n(text->finalTextSysHeight());
        out += QStringLiteral("@t=") + OrvikGeometryFormatter::replaceConflictingChars(text->text()) + fullText + u':';
        ++s.items;
    }
}

// The map widget's view of this writer.
class MapFormatter : public IGeometryFormatter {
public:
    QString formatFeatures(const QList<Feature*>& features, const QString& mode, const QString& separator) override
    {
        return OrvikGeometryFormatter::formatFeatures(features, mode, separator);
    }
    QString formatDeletedFeatures(const QList<Feature*>& features) override
    {
        return OrvikGeometryFormatter::formatDeletedFeatures(features);
    }
    void resetLatestReport() override
    {
        // Counts run on from one formatting call to the next until this swaps in a new report.
        OrvikGeometryFormatter::latestModifGeoReport = std::make_shared<ModifGeomReport>();
    }
    std::optional<QString> latestReportSummary() const override
    {
        // No report at all gives nullopt, which callers can tell from a report with an empty
        // summary.
        if (!OrvikGeometryFormatter::latestModifGeoReport)
            return std::nullopt;
        return OrvikGeometryFormatter::latestModifGeoReport->serialize();
    }
};

} // namespace

QString OrvikGeometryFormatter::formatFeatures(const QList<Feature*>& features, const QString& mode, const QString&)
{
    // Features with id -1 get a number in the text, except in the edited and deleted modes, so
    // that their entries can be told apart.
    const bool temporaryIds = mode != MODE_EDITED && mode != MODE_DELETED;
    const bool counted = mode == MODE_ADDED || mode == MODE_EDITED;
    const bool full = mode == MODE_FULL;
    // Temporary ids start above the highest existing one: for ids 4, -1, 7 and -1, the two
    // features without an id become 8 and 9.
    int nextId = 0;
    for (const Feature* f : features)
        if (f)
            nextId = std::max(nextId, f->id());
    ++nextId;

    Sections s;
    for (Feature* f : features) {
        if (!f)
            continue;
        // The feature's own id stays as it is; a temporary number goes into the text only.
        f->setOriginalId(f->id());
        int featureId = f->id();
        if (featureId == -1 && temporaryIds)
            featureId = nextId++;
        for (Geometry* g : f->geometries()) {
            if (!g || !isShown(g))
                continue;
            if (mode == MODE_ADDED && !g->isAdded())
                continue;
            // An added geometry is left to the added mode even if it was edited since, so no
            // geometry is selected by both modes.
            if (mode == MODE_EDITED && (!g->isEdited() || g->isAdded() || f->id() == -1))
                continue;
            if (counted && latestModifGeoReport)
                latestModifGeoReport->incrementGeometry(g, mode);
            writeGeometry(s, featureId, g, full);
        }
    }
    if (s.items == 0)
        DebugLogger::info(NO_GEOMETRY, origin(), QStringLiteral("formatFeatures"));
    QString out;
    // The section titles are written even when nothing follows them. No geometry kind is filed
    // under RECTANGLES.
    out += QStringLiteral("RECTANGLES:ELLIPSES:");
    out += s.ellipses;
    out += QStringLiteral("POLYGONES:");
    writePolygons(out, s.polygons);
    out += QStringLiteral("POINTS:");
    out += s.points;
    out += QStringLiteral("LIGNES:");
    writeLines(out, s.lines);
    out += QStringLiteral("TEXT:");
    out += s.texts;
    out += QStringLiteral("HTMLTEXT:");
    out += s.htmlTexts;
    // The vertex lists grow the text ahead of its use: give back what is left over.
    if (out.capacity() > out.size() + out.size() / 8)
        out.squeeze();
    return out;
}

QString OrvikGeometryFormatter::formatDeletedFeatures(const QList<Feature*>& features)
{
    QStringList ids;
    for (Feature* f : features) {
        if (!f)
            continue;
        // Unlike formatFeatures(), this lists hidden geometries too and writes an id of -1 as it
        // stands.
        for (Geometry* g : f->geometries()) {
            ids.append(idPart(f->id(), g));
            if (latestModifGeoReport)
                latestModifGeoReport->incrementGeometry(g, MODE_DELETED);
        }
    }
    return QStringLiteral("") + ids.join(u',');
}

QString OrvikGeometryFormatter::replaceConflictingChars(const QString& text)
{
    // A single pass over the source, so the inserted braces are not scanned again: "a=b" becomes
    // "a{equal}b". Braces already in the text are kept.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '=': out += QStringLiteral("{equal}"); break;
        case ':': out += QStringLiteral("{twopoint}"); break;
        case '@': out += QStringLiteral("{arobas}"); break;
        case '|': out += QStringLiteral("{pipe}"); break;
        case '!': out += QStringLiteral("{exclam}"); break;
        case '&': out += QStringLiteral("{esperluet}"); break;
        default: out += c;
        }
    }
    return out;
}

QString OrvikGeometryFormatter::rewriteRichText(const QString& markup)
{
    // The order matters. Paragraph starts vanish, paragraph ends become line breaks, and font tags
    // with face, size and colour keep only the colour. The last rule removes font pairs with
    // nothing between them and matches lower case only, so it relies on the earlier rules having
    // rewritten those tags. Being static, the patterns are built once.
    static const QList<std::pair<QRegularExpression, QString>> rules{
        {QRegularExpression(QStringLiteral("<P.*?>")), QStringLiteral("")},
        {QRegularExpression(QStringLiteral("<\\/P.*?>")), QStringLiteral("<br />")},
        {QRegularExpression(QStringLiteral("<FONT FACE=\"(.*?)\" SIZE=\"(.*?)\" COLOR=\"(.*?)\" .*?>")),
         QStringLiteral("<font color=\"\\3\">")},
        {QRegularExpression(QStringLiteral("<\\/FONT.*?>")), QStringLiteral("</font>")},
        {QRegularExpression(QStringLiteral("<FONT COLOR=")), QStringLiteral("<font color=")},
        {QRegularExpression(QStringLiteral("<font color=\"[^\"]+\"><\\/font>")), QStringLiteral("")},
    };
    QString out = markup;
    for (const auto& [pattern, replacement] : rules)
        out.replace(pattern, replacement);
    // Escaping comes last because the rules above look for '=' signs, which it replaces.
    return replaceConflictingChars(out);
}

void OrvikGeometryFormatter::installOnMapContainer()
{
    MapContainer::setGeometryFormatter(std::make_shared<MapFormatter>());
}

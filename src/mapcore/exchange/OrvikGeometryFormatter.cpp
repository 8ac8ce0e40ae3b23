#include "mapcore/exchange/OrvikGeometryFormatter.h"

#include "mapcore/vector/EllipseGeometry.h"
#include "mapcore/vector/Feature.h"
#include "mapcore/render/GeometryStyle.h"
#include "mapcore/exchange/IGeometryFormatter.h"
#include "mapcore/vector/LineStringGeometry.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/exchange/ModifGeomReport.h"
#include "mapcore/vector/PointGeometry.h"
#include "mapcore/vector/PolygonGeometry.h"
#include "mapcore/vector/RichTextGeometry.h"
#include "mapcore/vector/TextField.h"
#include "mapcore/vector/TextGeometry.h"
#include "protocol/util/ColorUtils.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/util/NumberUtils.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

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
    if (!(opacity > 0))
        return 0;
    return int(std::min(255.0, std::ceil(opacity * 255)));
}

// "rrggbbaa" with the opacity, or "#rrggbbaa".
QString colour(quint32 rgb, double opacity, bool hash)
{
    const QString text = ColorUtils::int2hex(int(rgb & 0xFFFFFF), alphaOf(opacity));
    return hash ? text : text.mid(1);
}

// The feature id, then "_" and the geometry's id unless it is -1. Written in
// place: a big layer has one per ring, and temporaries for each cost more
// than its vertices' commas.
void appendId(QString& out, int featureId, const Geometry* g)
{
    char text[24];
    char* end = std::to_chars(text, text + 12, featureId).ptr;
    if (g->id() != -1) {
        *end++ = '_';
        end = std::to_chars(end, text + sizeof text, g->id()).ptr;
    }
    out.append(QLatin1String(text, end - text));
}

QString idPart(int featureId, const Geometry* g)
{
    QString id;
    appendId(id, featureId, g);
    return id;
}

qsizetype digits(int value)
{
    qsizetype count = value < 0 ? 2 : 1;
    for (qint64 v = qAbs(qint64(value)); v >= 10; v /= 10)
        ++count;
    return count;
}

// The length of idPart's text.
qsizetype idLength(int featureId, const Geometry* g)
{
    return digits(featureId) + (g->id() != -1 ? 1 + digits(g->id()) : 0);
}

// "x,y " for each vertex; a closed ring leaves out a last vertex equal to its first.
// The numbers go straight into the text: a big layer has millions of them.
void appendVertices(QString& out, const PointList& points, bool ring)
{
    qsizetype count = points.size();
    if (ring && count > 1 && points.first()->sameCoordinates(*points.last()))
        --count;
    constexpr qsizetype perVertex = 2 * NumberUtils::MAX_TEXT_LENGTH + 2;
    qsizetype i = 0;
    while (i < count) {
        // As many vertices as the text holds at their longest (at least one, growing it
        // then): the room reserved for the call is used without growing it further.
        const qsizetype start = out.size();
        const qsizetype room = (out.capacity() - start) / perVertex;
        const qsizetype batch = std::clamp<qsizetype>(room, 1, count - i);
        out.resize(start + batch * perVertex);
        char16_t* const begin = reinterpret_cast<char16_t*>(out.data()) + start;
        char16_t* p = begin;
        for (const qsizetype last = i + batch; i < last; ++i) {
            const Point& point = *points[i];
            p = NumberUtils::writeText(p, point.x);
            *p++ = u',';
            p = NumberUtils::writeText(p, point.y);
            *p++ = u' ';
        }
        out.truncate(start + (p - begin));
    }
}

// The text of a big layer is memory new to the process at every call: the
// allocator gives blocks of that size back to the system when they are freed.
// Taken a 4 KB page at a time, its page faults cost more than writing the
// digits; in large pages there are some thirty times fewer. Only advice:
// where the system refuses, the text is written all the same.
void askLargePages(const QString& out)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr qsizetype largeText = qsizetype(8) << 20;
    const qsizetype bytes = out.capacity() * qsizetype(sizeof(QChar));
    if (bytes < largeText)
        return;
    const auto page = quintptr(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<quintptr>(out.constData());
    const quintptr first = (begin + page - 1) & ~(page - 1);
    const quintptr last = (begin + quintptr(bytes)) & ~(page - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    Q_UNUSED(out);
#endif
}

// "@color=…@thickness=…" of a style. A layer's features share a few styles:
// the text of the last one is kept and given again while its values are the same.
class StyleText {
public:
    QString of(const Geometry* g, bool full)
    {
        if (!full)
            return QString();
        const GeometryStyle* style = g->finalGeometryStyle();
        if (!style)
            return QString();
        const quint32 rgb = style->fill()->color();
        const double opacity = style->fill()->opacity();
        const double width = style->stroke()->width();
        if (!m_text.isNull() && rgb == m_rgb && sameValue(opacity, m_opacity) && sameValue(width, m_width))
            return m_text;
        m_rgb = rgb;
        m_opacity = opacity;
        m_width = width;
        m_text = QStringLiteral("@color=") + colour(rgb, opacity, false) + QStringLiteral("@thickness=") + n(width);
        return m_text;
    }

private:
    // Bit for bit, so that a NaN or a signed zero is never taken for another value.
    static bool sameValue(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

    QString m_text;
    quint32 m_rgb = 0;
    double m_opacity = 0;
    double m_width = 0;
};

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
    return std::atan2(-(p1->y - p0->y), p1->x - p0->x);
}

double zoomOf(const Geometry* g)
{
    Feature* feature = g->parentFeature();
    IMapView* map = feature ? feature->mapView() : nullptr;
    if (map && map->hasExtent())
        return map->getZoom();
    return g->zoomMemory();
}

// A polygon or line, written once the text reaches its section: their
// vertices make nearly all of the text, which is then written only once.
struct VertexItem {
    const Geometry* geometry;
    int featureId;
    QString full;
};

struct Sections {
    StyleText styleText;
    // Of the polygons and lines, to size the text once.
    qsizetype vertices = 0;
    qsizetype vertexItemsLength = 0;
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
    appendId(out, item.featureId, item.geometry);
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
        const auto* polygon = static_cast<const PolygonGeometry*>(item.geometry);
        writeVertexItem(out, item, polygon->getOuterRing().getPoints(), true, false);
        for (const LineString& inner : polygon->getInnerRings())
            writeVertexItem(out, item, inner.getPoints(), true, true);
    }
}

void writeLines(QString& out, const QList<VertexItem>& items)
{
    for (const VertexItem& item : items) {
        const auto* line = static_cast<const LineStringGeometry*>(item.geometry);
        writeVertexItem(out, item, line->pointsSys(), false, line->isHole());
    }
}

void writeGeometry(Sections& s, int featureId, Geometry* g, bool full)
{
    const QString fullText = s.styleText.of(g, full);
    // "NOSHAPE@", the ids, "@" and ":" of an item ("ISHOLE@true@" more for a hole).
    const qsizetype itemFrame = 8 + idLength(featureId, g) + 2;
    constexpr qsizetype holeMark = 12;
    if (auto* polygon = qobject_cast<PolygonGeometry*>(g)) {
        if (polygon->getOuterRing().getPoints().size() <= 2)
            return;
        s.polygons.append({g, featureId, fullText});
        const qsizetype rings = 1 + polygon->getInnerRings().size();
        s.items += int(rings);
        s.vertices += polygon->getOuterRing().getPoints().size();
        for (const LineString& inner : polygon->getInnerRings())
            s.vertices += inner.getPoints().size();
        s.vertexItemsLength += rings * (itemFrame + fullText.size()) + (rings - 1) * holeMark;
    } else if (auto* line = qobject_cast<LineStringGeometry*>(g)) {
        s.lines.append({g, featureId, fullText});
        ++s.items;
        s.vertices += line->pointsSys().size();
        s.vertexItemsLength += itemFrame + fullText.size() + (line->isHole() ? holeMark : 0);
    } else if (auto* ellipse = qobject_cast<EllipseGeometry*>(g)) {
        s.ellipses += QStringLiteral("NOSHAPE@") + idPart(featureId, g) + u'@' + firstPoint(g) +
                      QStringLiteral("@rx=") + n(ellipse->ellipseWidth() / 2) + QStringLiteral("@ry=") +
                      n(ellipse->ellipseHeight() / 2) + fullText + u':';
        ++s.items;
    } else if (qobject_cast<PointGeometry*>(g)) {
        s.points += QStringLiteral("NOSHAPE@") + idPart(featureId, g) + u'@' + firstPoint(g) + fullText + u':';
        ++s.items;
    } else if (auto* rich = qobject_cast<RichTextGeometry*>(g)) {
        const PointPtr p = g->getPointSysAt(0);
        const double z = zoomOf(g);
        const QSizeF box = rich->backgroundBoxSize();
        const GeometryStyle* style = rich->finalGeometryStyle() ? rich->finalGeometryStyle() : rich->geometryStyle();
        const quint32 stroke = style ? style->stroke()->color() : 0;
        const quint32 fill = style ? style->fill()->color() : 0xFFFFFF;
        const double fillOpacity = style ? style->fill()->opacity() : 1;
        QString rect = QStringList{p ? n(p->x) : n(NAN), p ? n(p->y) : n(NAN), n(box.width() * z),
                                   n(box.height() * z), colour(stroke, 1, true), colour(fill, fillOpacity, true)}
                           .join(u'|');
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
        OrvikGeometryFormatter::latestModifGeoReport = std::make_shared<ModifGeomReport>();
    }
    std::optional<QString> latestReportSummary() const override
    {
        if (!OrvikGeometryFormatter::latestModifGeoReport)
            return std::nullopt;
        return OrvikGeometryFormatter::latestModifGeoReport->serialize();
    }
};

} // namespace

QString OrvikGeometryFormatter::formatFeatures(const QList<Feature*>& features, const QString& mode, const QString&)
{
    const bool temporaryIds = mode != MODE_EDITED && mode != MODE_DELETED;
    const bool counted = mode == MODE_ADDED || mode == MODE_EDITED;
    const bool full = mode == MODE_FULL;
    int nextId = 0;
    for (const Feature* f : features)
        if (f)
            nextId = std::max(nextId, f->id());
    ++nextId;

    Sections s;
    s.polygons.reserve(features.size());
    for (Feature* f : features) {
        if (!f)
            continue;
        f->setOriginalId(f->id());
        int featureId = f->id();
        if (featureId == -1 && temporaryIds)
            featureId = nextId++;
        for (Geometry* g : f->geometries()) {
            if (!g || !isShown(g))
                continue;
            if (mode == MODE_ADDED && !g->isAdded())
                continue;
            if (mode == MODE_EDITED && (!g->isEdited() || g->isAdded() || f->id() == -1))
                continue;
            if (counted && latestModifGeoReport)
                latestModifGeoReport->incrementGeometry(g, mode);
            writeGeometry(s, featureId, g, full);
        }
    }
    if (s.items == 0)
        DebugLogger::info(NO_GEOMETRY, origin(), QStringLiteral("formatFeatures"));
    // Sized once: the frame of every item, and the vertices at the length of
    // the common ones ("650000.12,6860000.12 "); longer ones grow it at most once more.
    constexpr qsizetype commonVertexLength = 2 * 10 + 1;
    QString out;
    out.reserve(EMPTY_TEXT.size() + s.ellipses.size() + s.points.size() + s.texts.size() + s.htmlTexts.size() +
                s.vertexItemsLength + s.vertices * commonVertexLength + 2 * NumberUtils::MAX_TEXT_LENGTH + 2);
    askLargePages(out);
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
    return replaceConflictingChars(out);
}

void OrvikGeometryFormatter::installOnMapContainer()
{
    MapContainer::setGeometryFormatter(std::make_shared<MapFormatter>());
}

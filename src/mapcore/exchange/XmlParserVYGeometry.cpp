#include "mapcore/exchange/XmlParserVYGeometry.h"

#include "mapcore/vector/EllipseGeometry.h"
#include "mapcore/vector/Feature.h"
#include "mapcore/render/GeometryStyle.h"
#include "mapcore/vector/GeometryType.h"
#include "mapcore/vector/LineString.h"
#include "mapcore/vector/LineStringGeometry.h"
#include "mapcore/geo/MapExtent.h"
#include "mapcore/vector/PointGeometry.h"
#include "mapcore/vector/PolygonGeometry.h"
#include "mapcore/vector/RichTextGeometry.h"
#include "mapcore/vector/TextGeometry.h"
#include "protocol/util/ColorUtils.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/util/NumberUtils.h"
#include "protocol/util/XMLUtils.h"

#include <QObject>
#include <QRectF>
#include <QStringList>
#include <QThread>
#include <QThreadPool>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Vertices of room kept from one shape to the next.
constexpr size_t kKeptVertexRoom = 1 << 16;

const LogOrigin& origin()
{
    static const LogOrigin o = LogOrigin::ofClass<XmlParserVYGeometry>();
    return o;
}

// The lines logged while features are built on a worker are held and given
// out by the reading thread (the logger is its own), in the answer's order.
enum class LogLevel { Info, Warn, Error };
struct LogLine {
    LogLevel level;
    QString message;
    QString method;
};
thread_local std::vector<LogLine>* heldLines = nullptr;

void logLine(LogLevel level, const QString& message, const QString& method)
{
    if (heldLines) {
        heldLines->push_back({level, message, method});
        return;
    }
    switch (level) {
    case LogLevel::Info:
        DebugLogger::info(message, origin(), method);
        break;
    case LogLevel::Warn:
        DebugLogger::warn(message, origin(), method);
        break;
    case LogLevel::Error:
        DebugLogger::error(message, origin(), method);
        break;
    }
}

QString attribute(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

// The attribute's bytes as the answer gives them (empty when absent).
std::string_view attributeBytes(const pugi::xml_node& node, const char* name)
{
    return node.attribute(name).value();
}

// Objects repeat the same few attribute names, and often the same values
// (a kind, a centre): each name's text is made once and shared, and so is
// each name's last value while the next object repeats it.
class AttributeTexts {
public:
    std::pair<QString, QString> of(std::string_view name, std::string_view value)
    {
        Known* known = nullptr;
        for (Known& k : m_known)
            if (k.name == name) {
                known = &k;
                break;
            }
        if (!known) {
            QString text = QString::fromUtf8(name.data(), qsizetype(name.size()));
            if (m_known.size() >= kNames)
                return {text, QString::fromUtf8(value.data(), qsizetype(value.size()))};
            known = &m_known.emplace_back(Known{std::string(name), text, {}, {}, false});
        }
        if (!known->hasValue || known->value != value) {
            known->valueText = QString::fromUtf8(value.data(), qsizetype(value.size()));
            // Long values are not kept: they seldom repeat.
            known->hasValue = value.size() <= kValueBytes;
            if (known->hasValue)
                known->value.assign(value);
        }
        return {known->text, known->valueText};
    }

private:
    static constexpr size_t kNames = 64;
    static constexpr size_t kValueBytes = 64;
    struct Known {
        std::string name;
        QString text;
        std::string value;
        QString valueText;
        bool hasValue;
    };
    std::vector<Known> m_known;
};

AttributeTexts& attributeTexts()
{
    thread_local AttributeTexts texts;
    return texts;
}

bool hasAttribute(const pugi::xml_node& node, const char* name)
{
    return !node.attribute(name).empty();
}

// Leading hexadecimal digits; none give 0 and a warning.
quint32 leadingHex(const QString& text, const QString& what)
{
    qsizetype n = 0;
    while (n < text.size() && n < 8 && std::isxdigit(static_cast<unsigned char>(text[n].toLatin1())))
        ++n;
    if (n == 0) {
        logLine(LogLevel::Warn, QStringLiteral("Couleur illisible (%1): \"%2\", 0 retenu").arg(what, text),
                QStringLiteral("parseFeatureXML"));
        return 0;
    }
    return text.left(n).toUInt(nullptr, 16);
}

QString pointsText(const PointList& points)
{
    QStringList parts;
    for (const PointPtr& p : points)
        parts.append(NumberUtils::toText(p->x) + u',' + NumberUtils::toText(p->y));
    return parts.join(u' ');
}

std::optional<MapExtent> readExtent(const pugi::xml_node& element, double* x0, double* y0)
{
    const double x = XmlParserVYGeometry::readNumber(attributeBytes(element, "x0"));
    const double y = XmlParserVYGeometry::readNumber(attributeBytes(element, "y0"));
    const double w = XmlParserVYGeometry::readNumber(attributeBytes(element, "w"));
    const double h = XmlParserVYGeometry::readNumber(attributeBytes(element, "h"));
    for (const double v : {x, y, w, h})
        if (std::isnan(v))
            return std::nullopt;
    *x0 = x;
    *y0 = y;
    return MapExtent(y + h, y, x + w, x);
}

// The style of an "st" element: one colour for fill and stroke.
GeometryStyle objectStyle(const pugi::xml_node& st)
{
    const QString c = attribute(st, "c");
    const quint32 colour = leadingHex(c.mid(1, 7), QStringLiteral("st"));
    double width = XmlParserVYGeometry::DEFAULT_STROKE_WIDTH;
    const QString wo = attribute(st, "wo");
    if (!wo.trimmed().isEmpty())
        width = XmlParserVYGeometry::cut(XmlParserVYGeometry::readNumber(wo), QStringLiteral("wo"));
    return GeometryStyle(colour, XmlParserVYGeometry::STYLE_OPACITY, colour, width);
}

struct RichBox {
    QRectF rect;
    quint32 stroke = 0;
    quint32 fill = 0;
};

std::optional<RichBox> readRichBox(const QString& text)
{
    const QStringList parts = text.split(u'|');
    if (parts.size() < 6)
        return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        v[i] = XmlParserVYGeometry::readNumber(parts[i]);
        if (std::isnan(v[i]))
            return std::nullopt;
    }
    RichBox box;
    box.rect = QRectF(v[0], v[1], v[2], v[3]);
    box.stroke = leadingHex(parts[4].mid(1, 6), QStringLiteral("rectText"));
    box.fill = quint32(ColorUtils::hex2int(parts[5]).value(0));
    return box;
}

// The common form of the answers' numbers ("-12.34": at most 19 digits, no
// exponent) read exactly from p on: a mantissa below 2^53 over a power of
// ten up to 10^19 is one correctly rounded division, the same double the
// general reading gives. Gives where the number ends, or none for anything
// else (left to the general reading). With a terminated text the byte at end
// is readable and no digit, point or sign, so the scan needs no bound check.
template <bool terminated>
const char* readPlainDecimal(const char* p, const char* end, double* value)
{
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                        1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
    const auto more = [&](const char* q) { return terminated || q != end; };
    const bool negative = more(p) && *p == '-';
    if (negative)
        ++p;
    const char* const digits = p;
    quint64 mantissa = 0;
    while (more(p) && unsigned(*p - '0') < 10)
        mantissa = mantissa * 10 + quint64(*p++ - '0');
    const qsizetype intDigits = p - digits;
    qsizetype fraction = 0;
    if (more(p) && *p == '.') {
        const char* const fractionStart = ++p;
        while (more(p) && unsigned(*p - '0') < 10)
            mantissa = mantissa * 10 + quint64(*p++ - '0');
        fraction = p - fractionStart;
        if (fraction == 0)
            return nullptr;
    }
    if (intDigits == 0 || intDigits + fraction > 19 || mantissa > (quint64(1) << 53))
        return nullptr;
    const double magnitude = double(mantissa) / powers[fraction];
    *value = negative ? -magnitude : magnitude;
    return p;
}

// The answers' usual item ("-12.34", at most 7 digits, then a comma or the
// end) read from 8 bytes at once, with no branch per digit: the same double
// as the plain reading, since it is the same mantissa over the same power of
// ten. None for anything else, or within 8 bytes of the terminating zero
// (the zero itself is readable, nothing after it).
Q_ALWAYS_INLINE const char* readShortListItem(const char* p, const char* end, double* value)
{
    static constexpr double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
    const bool negative = *p == '-';
    const char* const q = p + (negative ? 1 : 0);
    if (end - q < 7)
        return nullptr;
    // Digits become 0 to 9; any other byte has its top bit set in nonDigit.
    const quint64 x = qFromLittleEndian<quint64>(q) ^ 0x3030303030303030ULL;
    const quint64 nonDigit = (x | ((x & 0x7F7F7F7F7F7F7F7FULL) + 0x7676767676767676ULL)) & 0x8080808080808080ULL;
    if (nonDigit == 0)
        return nullptr;
    const int intDigits = std::countr_zero(nonDigit) >> 3;
    if (intDigits == 0)
        return nullptr;
    int stop = intDigits;
    int fraction = 0;
    quint64 digits = x;
    if (q[intDigits] == '.') {
        const quint64 rest = nonDigit & (nonDigit - 1);
        if (rest == 0)
            return nullptr;
        stop = std::countr_zero(rest) >> 3;
        fraction = stop - intDigits - 1;
        if (fraction == 0)
            return nullptr;
        // The fraction's digits moved down over the point.
        const quint64 low = (quint64(1) << (8 * intDigits)) - 1;
        digits = (x & low) | ((x >> 8) & ~low);
    }
    if (q + stop != end && q[stop] != ',')
        return nullptr;
    // Right-aligned in eight digit bytes (leading zeros), the rest shifted out,
    // then combined pairwise: 2, 4, then 8 digits.
    quint64 v = digits << (8 * (8 - (stop - (fraction ? 1 : 0))));
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
         (((v >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
        32;
    const double magnitude = double(quint32(v)) / powers[fraction];
    // The sign as a bit: half the answers' numbers are negative, a branch on it
    // would be mispredicted half the time.
    *value = std::bit_cast<double>(std::bit_cast<quint64>(magnitude) | (quint64(negative) << 63));
    return q + stop;
}

// The item when it is not the usual one: the plain form read in the same
// pass that finds the comma, anything else through the general reading. Out
// of the loop's way, so that the usual item's reading stays in registers.
Q_NEVER_INLINE const char* readOtherListItem(const char* p, const char* end, double* value)
{
    if (const char* q = readPlainDecimal<true>(p, end, value); q && (q == end || *q == ','))
        return q;
    const char* const comma = static_cast<const char*>(std::memchr(p, ',', size_t(end - p)));
    const char* const itemEnd = comma ? comma : end;
    *value = XmlParserVYGeometry::readNumber(std::string_view(p, size_t(itemEnd - p)));
    return itemEnd;
}

// One item of a comma-separated list ending at its terminating zero, from p
// to the next comma or the end. Gives where the item ends.
Q_ALWAYS_INLINE const char* readListItem(const char* p, const char* end, double* value)
{
    if (const char* q = readShortListItem(p, end, value))
        return q;
    return readOtherListItem(p, end, value);
}

} // namespace

double XmlParserVYGeometry::readNumber(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return readNumber(std::string_view(utf8.constData(), size_t(utf8.size())));
}

double XmlParserVYGeometry::readNumber(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        return 0;
    if (text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    if (readPlainDecimal<false>(text.data(), text.data() + text.size(), &value) == text.data() + text.size())
        return value;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::numeric_limits<double>::quiet_NaN();
    return value;
}

int XmlParserVYGeometry::cut(double value, const QString& what, bool* ok)
{
    const double truncated = std::trunc(value);
    const bool inRange = !std::isnan(value) && truncated >= double(std::numeric_limits<int>::min()) &&
                         truncated <= double(std::numeric_limits<int>::max());
    if (ok)
        *ok = inRange;
    if (!inRange) {
        logLine(
            LogLevel::Warn,
            QStringLiteral("Entier illisible ou hors limites (%1): %2, 0 retenu").arg(what, NumberUtils::toText(value)),
            QStringLiteral("cut"));
        return 0;
    }
    return int(truncated);
}

XmlParserVYGeometry::Vertices XmlParserVYGeometry::readVertices(const pugi::xml_node& shape, int type,
                                                                double originX, double originY)
{
    Vertices out;
    // The first of each name, in one pass over the shape's attributes.
    const char* origBytes = nullptr;
    const char* coordBytes = nullptr;
    for (pugi::xml_attribute a = shape.first_attribute(); a; a = a.next_attribute()) {
        const char* const name = a.name();
        if (!origBytes && std::strcmp(name, "orig") == 0)
            origBytes = a.value();
        else if (!coordBytes && std::strcmp(name, "coord") == 0)
            coordBytes = a.value();
    }
    if (!origBytes) {
        out.error = QStringLiteral("attribut orig absent");
        return out;
    }
    const std::string_view orig(origBytes);
    const size_t comma = orig.find(',');
    if (comma == std::string_view::npos || orig.find(',', comma + 1) != std::string_view::npos) {
        out.error = QStringLiteral("orig ne contient pas deux nombres");
        return out;
    }
    const double ox = readNumber(orig.substr(0, comma));
    const double oy = readNumber(orig.substr(comma + 1));
    if (std::isnan(ox) || std::isnan(oy)) {
        out.error = QStringLiteral("orig n'est pas numérique");
        return out;
    }
    const Point first(originX + ox, originY + oy);

    // The attribute's text, ended by its terminating zero.
    const std::string_view coord(coordBytes ? coordBytes : "");
    const auto isBlank = [](std::string_view s) { return s.find_first_not_of(" \t\n\r") == std::string_view::npos; };
    if (isBlank(coord)) {
        out.points = Point::createList({&first, 1});
        return out;
    }
    // Vertices are gathered by value in a buffer kept from one shape to the
    // next, and allocated together at the end. The sums are written through a
    // plain pointer so that they stay in registers.
    thread_local std::vector<Point> buffer;
    // Room for the usual items ("-12.34,"); more is made when needed.
    const size_t room = coord.size() / 12 + 4;
    if (buffer.size() < room)
        buffer.resize(room);
    buffer[0] = first;
    Point* next = buffer.data() + 1;
    Point* limit = buffer.data() + buffer.size();
    // One pass over the differences, summing them as they are read; the count
    // decides first (an odd one is the fault reported), then the values.
    const char* p = coord.data();
    const char* const end = p + coord.size();
    bool numeric = true;
    size_t count = 0;
    double x = first.x;
    double y = first.y;
    const char* lastItem = p;
    for (;;) {
        double dx;
        lastItem = p;
        p = readListItem(p, end, &dx);
        ++count;
        if (p == end) {
            numeric = numeric && !std::isnan(dx);
            break;
        }
        ++p; // the comma
        double dy;
        lastItem = p;
        p = readListItem(p, end, &dy);
        ++count;
        numeric = numeric && !std::isnan(dx) && !std::isnan(dy);
        // Every computed vertex is the reference of the next difference, kept or not.
        x += dx;
        y += dy;
        if (count > 2 || x != first.x || y != first.y) {
            if (next == limit) {
                const size_t used = size_t(next - buffer.data());
                buffer.resize(buffer.size() * 2);
                next = buffer.data() + used;
                limit = buffer.data() + buffer.size();
            }
            *next++ = Point(x, y);
        }
        if (p == end)
            break;
        ++p; // the comma
    }
    // A list may end with a comma without giving an extra value.
    if (count % 2 == 1 && isBlank(std::string_view(lastItem, size_t(end - lastItem))))
        --count;
    if (count % 2 == 1) {
        out.error = QStringLiteral("nombre impair de valeurs dans coord");
        return out;
    }
    if (!numeric) {
        out.error = QStringLiteral("coord n'est pas numérique");
        return out;
    }
    // A polygon's explicit closing vertex is left out.
    if (type == GeometryType::POLYGON && count > 2 && x == first.x && y == first.y)
        --next;
    out.points = Point::createList({buffer.data(), size_t(next - buffer.data())});
    // A very long shape's room is not kept for the next ones.
    if (buffer.size() > kKeptVertexRoom)
        std::vector<Point>().swap(buffer);
    return out;
}

Feature* XmlParserVYGeometry::parseFeatureXML(const pugi::xml_node& object, double originX, double originY,
                                              GeometryStyle& layerStyle)
{
    auto* feature = new Feature();
    // The first id and centre, and the count, in one pass over the attributes.
    const char* idBytes = nullptr;
    const char* centreBytes = nullptr;
    int attributeCount = 0;
    for (pugi::xml_attribute a = object.first_attribute(); a; a = a.next_attribute()) {
        ++attributeCount;
        const char* const name = a.name();
        if (!idBytes && std::strcmp(name, "id") == 0)
            idBytes = a.value();
        else if (!centreBytes && std::strcmp(name, "c") == 0)
            centreBytes = a.value();
    }
    if (!idBytes)
        logLine(LogLevel::Warn, QStringLiteral("Objet sans identifiant, 0 retenu"), QStringLiteral("parseFeatureXML"));
    feature->setId(cut(readNumber(std::string_view(idBytes ? idBytes : "")), QStringLiteral("id")));
    // "x,y"; anything after a second comma is ignored.
    const std::string_view centre(centreBytes ? centreBytes : "");
    const size_t comma = centre.find(',');
    const double cx = readNumber(centre.substr(0, comma));
    double cy = std::numeric_limits<double>::quiet_NaN();
    if (comma != std::string_view::npos) {
        const std::string_view rest = centre.substr(comma + 1);
        cy = readNumber(rest.substr(0, rest.find(',')));
    }
    if (!std::isnan(cx) && !std::isnan(cy))
        feature->setCenter(Point::create(cx, cy));
    else
        logLine(LogLevel::Warn,
                QStringLiteral("Centre illisible pour l'objet ") + QString::fromUtf8(idBytes ? idBytes : ""),
                QStringLiteral("parseFeatureXML"));
    feature->reserveAttributes(attributeCount);
    AttributeTexts& texts = attributeTexts();
    for (pugi::xml_attribute a = object.first_attribute(); a; a = a.next_attribute()) {
        const auto [name, value] = texts.of(a.name(), a.value());
        feature->setHashedValue(name, value);
    }

    const pugi::xml_node st = object.child("st");
    std::optional<GeometryStyle> ownStyle;
    if (st)
        ownStyle = objectStyle(st);

    // Kept from one object to the next: most objects have one or two shapes.
    thread_local std::vector<pugi::xml_node> shapeList;
    thread_local std::vector<char> holeList;
    std::vector<pugi::xml_node>& shapes = shapeList;
    std::vector<char>& holes = holeList;
    shapes.clear();
    holes.clear();
    for (const pugi::xml_node& s : object.children("s")) {
        shapes.push_back(s);
        holes.push_back(attributeBytes(s, "hole") == "true");
    }
    const int shapeCount = int(shapes.size());
    const auto isHole = [&](int index) { return holes[size_t(index)] != 0; };
    const auto skip = [&](int index, const QString& why) {
        logLine(LogLevel::Error,
                QStringLiteral("Forme %1 de l'objet %2 ignorée: %3").arg(index).arg(feature->id()).arg(why),
                QStringLiteral("parseFeatureXML"));
    };

    for (int index = 0; index < shapeCount; ++index) {
        const pugi::xml_node shape = shapes[size_t(index)];
        const int shapeIndex = index;
        // The holes are the shapes that follow, as a range of the list.
        const int firstHole = index + 1;
        if (!isHole(index) && shapeCount > 1)
            while (index + 1 < shapeCount && isHole(index + 1))
                ++index;
        const int holeCount = index + 1 - firstHole;

        const double rawType = readNumber(attributeBytes(shape, "type"));
        if (std::isnan(rawType)) {
            skip(shapeIndex, QStringLiteral("type n'est pas numérique"));
            continue;
        }
        bool typeOk = false;
        const int type = cut(rawType, QStringLiteral("type"), &typeOk);
        if (!typeOk) {
            skip(shapeIndex, QStringLiteral("type hors limites"));
            continue;
        }
        if (type != GeometryType::POINT && type != GeometryType::LINESTRING && type != GeometryType::POLYGON &&
            type != GeometryType::ELLIPSE && type != GeometryType::TEXT && type != GeometryType::RICH_TEXT) {
            logLine(LogLevel::Warn, QStringLiteral("Type de forme inconnu: %1").arg(type),
                    QStringLiteral("parseFeatureXML"));
            continue;
        }

        std::optional<RichBox> richBox;
        Vertices vertices;
        if (type == GeometryType::RICH_TEXT) {
            richBox = readRichBox(attribute(shape, "rectText"));
            if (!richBox) {
                skip(shapeIndex, QStringLiteral("rectText illisible"));
                continue;
            }
            const QRectF& r = richBox->rect;
            vertices.points = {Point::create(r.x(), r.y()), Point::create(r.x() + r.width(), r.y()),
                               Point::create(r.x() + r.width(), r.y() - r.height()),
                               Point::create(r.x(), r.y() - r.height())};
        } else {
            vertices = readVertices(shape, type, originX, originY);
            if (!vertices.error.isEmpty()) {
                skip(shapeIndex, vertices.error);
                continue;
            }
        }
        double height = 0;
        double angle = 0;
        if (type == GeometryType::TEXT || type == GeometryType::RICH_TEXT) {
            height = readNumber(attributeBytes(shape, "h"));
            angle = readNumber(attributeBytes(shape, "angle"));
            if (std::isnan(height) || std::isnan(angle)) {
                skip(shapeIndex, QStringLiteral("h ou angle n'est pas numérique"));
                continue;
            }
        }

        Geometry* geometry = nullptr;
        switch (type) {
        case GeometryType::POINT:
            geometry = new PointGeometry(feature, vertices.points);
            break;
        case GeometryType::LINESTRING:
            geometry = new LineStringGeometry(feature, vertices.points);
            break;
        case GeometryType::ELLIPSE:
            geometry = new EllipseGeometry(feature, vertices.points);
            break;
        case GeometryType::POLYGON: {
            auto* polygon = new PolygonGeometry(feature, vertices.points);
            QList<LineString> rings;
            for (int h = 0; h < holeCount; ++h) {
                const Vertices ring =
                    readVertices(shapes[size_t(firstHole + h)], GeometryType::POLYGON, originX, originY);
                if (!ring.error.isEmpty())
                    skip(shapeIndex + 1 + h, ring.error);
                else
                    rings.append(LineString(ring.points));
            }
            polygon->setInnerRings(rings);
            geometry = polygon;
            break;
        }
        case GeometryType::TEXT: {
            auto* text = new TextGeometry(feature, vertices.points);
            text->setText(attribute(shape, "t"));
            text->setTextSysHeight(height * TEXT_HEIGHT_FACTOR);
            text->setInitTextAngle(angle);
            text->setTextAngle(angle);
            text->initializeFromOrvik();
            geometry = text;
            break;
        }
        case GeometryType::RICH_TEXT: {
            auto* rich = new RichTextGeometry(feature, vertices.points);
            rich->setTextSysHeight(height);
            rich->setTextAngle(angle);
            rich->setHtmlText(attribute(shape, "htmlText"));
            rich->setBoundsRect(richBox->rect);
            const QStringList accro = attribute(shape, "lineAccro").split(u'|');
            if (hasAttribute(shape, "lineAccro") && accro.size() == 2) {
                const double ax = readNumber(accro[0]);
                const double ay = readNumber(accro[1]);
                if (!std::isnan(ax) && !std::isnan(ay))
                    rich->setLineAccrPointFrom(QPointF(ax, ay));
                else
                    logLine(LogLevel::Warn, QStringLiteral("lineAccro illisible: ") + attribute(shape, "lineAccro"),
                            QStringLiteral("parseFeatureXML"));
            }
            logLine(LogLevel::Info, QStringLiteral("htmlText: ") + *rich->htmlText(),
                    QStringLiteral("parseFeatureXML"));
            logLine(LogLevel::Info,
                    QStringLiteral("boundsRect: %1,%2 %3x%4")
                        .arg(NumberUtils::toText(richBox->rect.x()), NumberUtils::toText(richBox->rect.y()),
                             NumberUtils::toText(richBox->rect.width()), NumberUtils::toText(richBox->rect.height())),
                    QStringLiteral("parseFeatureXML"));
            logLine(LogLevel::Info, QStringLiteral("geometry.pointsSys: ") + pointsText(rich->pointsSys()),
                    QStringLiteral("parseFeatureXML"));
            const std::optional<QPointF>& from = rich->lineAccrPointFrom();
            logLine(LogLevel::Info,
                    QStringLiteral("lineAccrPointFrom: ") +
                        (from ? NumberUtils::toText(from->x()) + u',' + NumberUtils::toText(from->y())
                              : QStringLiteral("aucun")),
                    QStringLiteral("parseFeatureXML"));
            rich->initializeFromOrvik();
            geometry = rich;
            // A box's colours also serve the shapes after it.
            if (!ownStyle)
                ownStyle = GeometryStyle(richBox->fill, 1, richBox->stroke, 0);
            break;
        }
        }

        if (shapeIndex != 0)
            geometry->setId(shapeIndex);
        GeometryStyle& style = ownStyle ? *ownStyle : layerStyle;
        style.fill()->setOpacity(STYLE_OPACITY);
        style.stroke()->setOpacity(STYLE_OPACITY);
        geometry->setGeometryStyle(&style);
    }
    return feature;
}

namespace {

// Objects per share of a layer's objects read on the pool; a layer of fewer
// than two shares is read by the reading thread alone.
constexpr qsizetype kObjectsPerShare = 256;
// Threads a reading takes at most (phones have 4 to 8 cores).
constexpr int kMaxReadingThreads = 8;
// Features a worker hands over at once.
constexpr int kFeaturesPerMove = 16;
constexpr qsizetype kReleasedAhead = 8;

// An object with a text shape is built by the reading thread: its fonts and
// text field are not for a worker.
bool hasTextShape(const pugi::xml_node& object)
{
    for (const pugi::xml_node& s : object.children("s")) {
        const double type = std::trunc(XmlParserVYGeometry::readNumber(attributeBytes(s, "type")));
        if (type == GeometryType::TEXT || type == GeometryType::RICH_TEXT)
            return true;
    }
    return false;
}

// A layer's objects cut in consecutive shares, built by the reading thread
// and the pool's threads, each share taken by whoever comes first. The
// reading thread never waits for a task still queued: it takes the shares
// left itself. Held by the tasks too, so that a task run late finds nothing
// left and ends.
class FeatureShares {
public:
    FeatureShares(std::vector<pugi::xml_node> objects, qsizetype shareCount, double originX, double originY,
                  const GeometryStyle& layerStyle)
        : m_objects(std::move(objects)),
          m_shares(size_t(shareCount)),
          m_originX(originX),
          m_originY(originY),
          m_layerStyle(layerStyle),
          m_reader(QThread::currentThread())
    {
    }

    // Builds shares until none is left.
    void build()
    {
        const bool worker = QThread::currentThread() != m_reader;
        for (;;) {
            // The reading thread first frees what the workers handed over meanwhile.
            if (!worker)
                releaseHandedOver();
            const size_t index = m_next.fetch_add(1);
            if (index >= m_shares.size())
                return;
            buildShare(index, worker);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_shares[index].ready = true;
            if (worker)
                m_handedOver.push_back(index);
            m_shareReady.notify_all();
        }
    }

    // On the reading thread, once every share is taken: the features in the
    // answer's order, the held lines logged in that order, the objects left
    // to this thread built in their place.
    QList<Feature*> collect(GeometryStyle& layerStyle)
    {
        QList<Feature*> features;
        features.reserve(qsizetype(m_objects.size()));
        size_t object = 0;
        // Each share as soon as it is handed over, while the workers build the later ones.
        for (Share& share : m_shares) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_shareReady.wait(lock, [&share] { return share.ready; });
            }
            release(share);
            size_t line = 0;
            for (size_t i = 0; i < share.features.size(); ++i, ++object) {
                for (; line < share.lineEnds[i]; ++line) {
                    const LogLine& l = share.lines[line];
                    logLine(l.level, l.message, l.method);
                }
                Feature* feature = share.features[i];
                if (!feature)
                    feature = XmlParserVYGeometry::parseFeatureXML(m_objects[object], m_originX, m_originY, layerStyle);
                features.append(feature);
            }
        }
        return features;
    }

private:
    struct Share {
        std::vector<Feature*> features; // none: left to the reading thread
        std::vector<LogLine> lines;
        std::vector<size_t> lineEnds; // per feature, the end of its lines
        // A worker's objects, their children while they are handed over.
        std::vector<std::unique_ptr<QObject>> holders;
        bool ready = false; // built, and handed over
    };

    void releaseHandedOver()
    {
        std::vector<size_t> handed;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            handed.swap(m_handedOver);
        }
        for (const size_t index : handed)
            release(m_shares[index]);
    }

    // On the reading thread: the handed-over objects left parentless, as
    // when read by one thread. Taken out first to last, each costs no move
    // of the holder's other children.
    static void release(Share& share)
    {
        for (const std::unique_ptr<QObject>& holder : share.holders) {
            const QObjectList& held = holder->children();
            while (!held.isEmpty()) {
                // Objects made on another core: fetched ahead, not one miss at a time.
                if (held.size() > kReleasedAhead)
                    __builtin_prefetch(held[kReleasedAhead]);
                held.first()->setParent(nullptr);
            }
        }
        share.holders.clear();
    }

    void buildShare(size_t index, bool worker)
    {
        const size_t first = m_objects.size() * index / m_shares.size();
        const size_t last = m_objects.size() * (index + 1) / m_shares.size();
        Share& share = m_shares[index];
        share.features.reserve(last - first);
        share.lineEnds.reserve(last - first);
        // The style's opacities are set as it is used: a copy of its own.
        GeometryStyle style = m_layerStyle;
        QObject* holder = nullptr;
        int held = 0;
        heldLines = &share.lines;
        for (size_t i = first; i < last; ++i) {
            Feature* feature = nullptr;
            if (!hasTextShape(m_objects[i])) {
                feature = XmlParserVYGeometry::parseFeatureXML(m_objects[i], m_originX, m_originY, style);
                if (worker) {
                    if (!holder)
                        holder = share.holders.emplace_back(std::make_unique<QObject>()).get();
                    feature->setParent(holder);
                    for (Geometry* geometry : feature->geometries())
                        geometry->setParent(holder);
                    if (++held == kFeaturesPerMove) {
                        handOver(holder);
                        holder = nullptr;
                        held = 0;
                    }
                }
            }
            share.features.push_back(feature);
            share.lineEnds.push_back(share.lines.size());
        }
        heldLines = nullptr;
        if (holder)
            handOver(holder);
    }

    // Objects made on a worker are handed to the reading thread, which only
    // the thread they belong to may do: a few features at once through their
    // holder, while the worker still has them in its cache. A move of each
    // object alone locks the reading thread's event queue each time, and
    // workers contending for it cost far more than the moves.
    void handOver(QObject* holder) { holder->moveToThread(m_reader); }

    const std::vector<pugi::xml_node> m_objects;
    std::vector<Share> m_shares;
    const double m_originX;
    const double m_originY;
    const GeometryStyle m_layerStyle;
    QThread* const m_reader;
    std::atomic<size_t> m_next{0};
    std::mutex m_mutex;
    std::condition_variable m_shareReady;
    std::vector<size_t> m_handedOver; // not yet released by the reading thread
};

// The features of a layer's objects, in order.
QList<Feature*> readFeatures(const pugi::xml_node& couche, double originX, double originY, GeometryStyle& layerStyle)
{
    std::vector<pugi::xml_node> objects;
    for (const pugi::xml_node& o : couche.children("o"))
        objects.push_back(o);
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = std::clamp(pool->maxThreadCount(), 1, kMaxReadingThreads);
    // A few shares per thread, so that a thread held up elsewhere delays little.
    const qsizetype shareCount = std::min(qsizetype(objects.size()) / kObjectsPerShare, qsizetype(threads) * 4);
    if (threads < 2 || shareCount < 2) {
        QList<Feature*> features;
        features.reserve(qsizetype(objects.size()));
        for (const pugi::xml_node& o : objects)
            features.append(XmlParserVYGeometry::parseFeatureXML(o, originX, originY, layerStyle));
        return features;
    }
    const auto shares = std::make_shared<FeatureShares>(std::move(objects), shareCount, originX, originY, layerStyle);
    for (qsizetype t = 1; t < std::min(qsizetype(threads), shareCount); ++t)
        pool->start([shares] { shares->build(); });
    shares->build();
    return shares->collect(layerStyle);
}

} // namespace

std::optional<QList<MapTypeOptions>> XmlParserVYGeometry::parse(const pugi::xml_node& xml)
{
    const pugi::xml_node root =
        xml.type() == pugi::node_document
            ? xml.find_child([](const pugi::xml_node& n) { return n.type() == pugi::node_element; })
            : xml;
    if (!root || root.type() != pugi::node_element) {
        DebugLogger::error(NO_NODE, origin(), QStringLiteral("parseXML"));
        return std::nullopt;
    }
    if (!root.child("couche")) {
        DebugLogger::error(NO_LAYER, origin(), QStringLiteral("parseXML"));
        return std::nullopt;
    }
    pugi::xml_node emprise = root.child("emprise");
    if (!emprise)
        for (const pugi::xml_node& couche : root.children("couche"))
            if ((emprise = couche.child("emprise")))
                break;
    if (!emprise) {
        DebugLogger::error(NO_EXTENT, origin(), QStringLiteral("parseXML"));
        return std::nullopt;
    }
    double x0 = 0;
    double y0 = 0;
    const std::optional<MapExtent> extent = readExtent(emprise, &x0, &y0);
    if (!extent) {
        DebugLogger::error(BAD_EXTENT, origin(), QStringLiteral("parseXML"));
        return std::nullopt;
    }

    QList<MapTypeOptions> result;
    for (const pugi::xml_node& couche : root.children("couche")) {
        MapTypeOptions options;
        options.put(MapTypeOptions::NAME, XMLUtils::ownText(couche.child("nom")));
        options.put(MapTypeOptions::INITIALEXTENT, QVariant::fromValue(*extent));
        if (couche.child("o")) {
            GeometryStyle layerStyle = GeometryStyle::createStyleFromStyleSVG(XMLUtils::ownText(couche.child("styleSvg")));
            const QList<Feature*> features = readFeatures(couche, x0, y0, layerStyle);
            DebugLogger::info(QString::number(features.size()) + FEATURES_PARSED, origin(), QStringLiteral("parseXML"));
            options.put(MapTypeOptions::INITIAL_FEATURES, QVariant::fromValue(features));
        }
        result.append(options);
    }
    return result;
}

std::any XmlParserVYGeometry::parseXML(const pugi::xml_node& xml, const QVariantList&)
{
    std::optional<QList<MapTypeOptions>> result = parse(xml);
    if (!result)
        return {};
    return *result;
}

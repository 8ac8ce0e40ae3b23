/*
 * Draws a ground as an image in one of three looks: a transparent picture with labels and
 * selection, a plain map, or an aerial view. draw() builds a View, which turns map positions into
 * pixels, and hands it to drawPicture() or drawBase(), where each layer is painted over the ones
 * before. Textures and colour variations come from hashes of map positions, ids and names instead
 * of random numbers, so the same ground gives the same image and neighbouring tiles agree along
 * their edges. The aerial view gets its grain last, pixel by pixel, once painting has ended.
 */
#include "GroundPainter.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {

// A stable hash of integers, for textures that do not change between runs.
quint32 mix(quint32 a, quint32 b = 0, quint32 c = 0)
{
    // Unsigned arithmetic wraps around by definition, so the overflow here is intended and
    // repeatable. The shifts carry high bits down, because callers take remainders and small bit
    // ranges of the result.
    quint32 h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

quint32 hashOf(const QString& text)
{
    // Each UTF-16 unit is folded in by xor and multiplication, so the order of characters matters.
    // No seed is involved, hence a given id keeps its colour from run to run.
    quint32 h = 2166136261u;
    for (const QChar c : text)
        h = (h ^ c.unicode()) * 16777619u;
    return h;
}

// Maps between ground coordinates, where y grows northwards, and image pixels, where y grows
// downwards. The extent's y is its south edge, so the north edge is y plus height.
class View {
public:
    View(const QRectF& extent, const QSize& size)
        : m_west(extent.x()), m_north(extent.y() + extent.height()),
          m_ux(extent.width() / std::max(1, size.width())), m_uy(extent.height() / std::max(1, size.height())),
          m_extent(extent)
    {
    }
    // With an extent of 256 by 256 units from (0, 0) on 256 pixels, the map point (0, 256) lands
    // on pixel (0, 0) and (0, 0) on (0, 256).
    QPointF pixel(const QPointF& p) const { return {(p.x() - m_west) / m_ux, (m_north - p.y()) / m_uy}; }
    QPolygonF pixels(const QList<QPointF>& points) const
    {
        QPolygonF out;
        out.reserve(points.size());
        for (const QPointF& p : points)
            out << pixel(p);
        return out;
    }
    // Map units per pixel.
    double unit() const { return m_ux; }
    // Pixels for a length in map units, bounded.
    double width(double metres, double least, double most) const
    {
        // For 9 units held between 3 and 14 pixels, 0.5 units per pixel gives 18, cut to 14, while
        // 64 units per pixel gives 0.14, raised to 3.
        return std::clamp(metres / m_ux, least, most);
    }
    bool touches(const GroundObject& object, double marginPixels) const
    {
        const double m = marginPixels * m_ux;
        // The object's bounds grow by half a unit on each side because a point or a straight level
        // line has bounds of no area, which intersects() would reject. The margin covers pen
        // widths and symbols that reach into the image from outside.
        return m_extent.adjusted(-m, -m, m, m).intersects(object.bounds().adjusted(-0.5, -0.5, 0.5, 0.5));
    }
    // The half pixel makes this the map position of the pixel's centre, so it is not the exact
    // inverse of pixel().
    QPointF mapPoint(double px, double py) const { return {m_west + (px + 0.5) * m_ux, m_north - (py + 0.5) * m_uy}; }

private:
    double m_west;
    double m_north;
    double m_ux;
    double m_uy;
    QRectF m_extent;
};

bool canDrawText()
{
    // Fonts need the GUI application; a server run without one draws no label.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

QPainterPath ringPath(const View& view, const GroundObject& object)
{
    QPainterPath path;
    // With the odd-even rule, a ring lying inside another one becomes a hole.
    path.setFillRule(Qt::OddEvenFill);
    for (const QList<QPointF>& ring : object.parts) {
        QPolygonF polygon = view.pixels(ring);
        // The pen would leave the last side open if the ring did not return to its first point.
        if (!polygon.isEmpty() && polygon.first() != polygon.last())
            polygon << polygon.first();
        path.addPolygon(polygon);
    }
    return path;
}

void strokeLine(QPainter& painter, const View& view, const GroundObject& object, const QColor& colour, double width)
{
    QPen pen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const QList<QPointF>& part : object.parts)
        painter.drawPolyline(view.pixels(part));
}

// A text with a light halo, so it reads over any ground.
void haloText(QPainter& painter, const QPointF& at, const QString& text, const QFont& font, const QColor& colour,
              double angleDegrees = 0)
{
    QPainterPath path;
    // The text starts at the origin on its baseline, so translating and then rotating turns it
    // around its starting point.
    path.addText(0, 0, font, text);
    painter.save();
    painter.translate(at);
    painter.rotate(angleDegrees);
    // The halo is stroked first and the letters are filled over it, so only the part of the stroke
    // outside the letters stays visible.
    painter.setPen(QPen(QColor(255, 255, 255, 230), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(path);
    painter.restore();
}

QFont labelFont(int pixels, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // A pixel size keeps the labels the same size whatever the image's resolution setting.
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// ---- the map server's picture ----

void drawPicture(QPainter& painter, const View& view, const SampleGround& ground, const QSize& size,
                 const GroundPainter::Options& options)
{
    const bool text = canDrawText();
    const QFont small = labelFont(11);
    const QFont street = labelFont(12);
    const QFont school = labelFont(12, true);
    const auto shown = [&](const QString& layer) { return !options.hiddenLayers.contains(layer); };
    const auto selected = [&](const GroundObject& o) {
        return options.selected.contains(GroundPainter::key(o.layer, o.id));
    };
    // Labels are placed last, and one does not cover another.
    QList<QRectF> taken;
    // Accepts a label box only if it lies wholly in the image and touches no accepted box, and
    // reserves it at once. A call therefore changes what later labels may use, and the order of
    // calls decides who wins.
    const auto place = [&](const QRectF& box) {
        if (!QRectF(QPointF(0, 0), QSizeF(size)).contains(box))
            return false;
        for (const QRectF& other : std::as_const(taken))
            if (other.intersects(box))
                return false;
        taken << box;
        return true;
    };
    // Drawing needs the baseline start and the angle, while the collision test needs an upright
    // box, so a label carries both.
    struct Label {
        QPointF at;
        QString text;
        QFont font;
        QColor colour;
        double angle = 0;
        QRectF box;
    };
    QList<Label> labels;

    if (shown(SampleGround::PARCELS)) {
        for (const GroundObject& parcel : ground.objects(SampleGround::PARCELS)) {
            if (!view.touches(parcel, 2))
                continue;
            const QPainterPath path = ringPath(view, parcel);
            if (selected(parcel)) {
                // The selection is a 6 pixel stroke under the 1.5 pixel edge, which leaves a
                // coloured band showing around the parcel.
                painter.setPen(QPen(GroundPainter::SELECTION, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(path);
            }
            painter.setPen(QPen(GroundPainter::PARCEL_EDGE, 1.5));
            painter.setBrush(GroundPainter::PARCEL_FILL);
            painter.drawPath(path);
            const QRectF box = path.boundingRect();
            const QString number = parcel.attributes.value(QStringLiteral("NUMERO"), parcel.name);
            // Parcels smaller than about 44 by 18 pixels get no number, since it would hide them.
            if (text && !number.isEmpty() && box.width() > 44 && box.height() > 18) {
                const QFontMetricsF metrics(small);
                const QSizeF t(metrics.horizontalAdvance(number), metrics.height());
                const QRectF at(box.center() - QPointF(t.width() / 2, t.height() / 2), t);
                // Text is placed by its baseline, hence the ascent added to the top of the box.
                labels << Label{QPointF(at.left(), at.top() + metrics.ascent()), number, small,
                                GroundPainter::PARCEL_EDGE.darker(150), 0, at};
            }
        }
    }
    if (shown(SampleGround::STREETS)) {
        const QList<GroundObject> streets = ground.objects(SampleGround::STREETS);
        // Each street is drawn in layers of decreasing width: at 1 unit per pixel, 17 for the
        // selection, 11 for the dark casing and 9 for the fill. All casings are done before the
        // first fill, so crossing streets open into each other instead of being cut by an edge.
        const double width = view.width(9, 3, 14);
        for (const GroundObject& s : streets)
            if (view.touches(s, 10) && selected(s))
                strokeLine(painter, view, s, GroundPainter::SELECTION, width + 8);
        for (const GroundObject& s : streets)
            if (view.touches(s, 10))
                strokeLine(painter, view, s, QColor(120, 86, 40), width + 2);
        for (const GroundObject& s : streets) {
            if (!view.touches(s, 10))
                continue;
            strokeLine(painter, view, s, GroundPainter::STREET_FILL, width);
            if (!text || s.name.isEmpty())
                continue;
            // Along its longest stretch on the picture, upright.
            QLineF best;
            for (const QList<QPointF>& part : s.parts)
                for (qsizetype i = 1; i < part.size(); ++i) {
                    // Lengths are compared in pixels, since the name's width is in pixels too. A
                    // repeated point has length zero and is never chosen.
                    const QLineF stretch(view.pixel(part[i - 1]), view.pixel(part[i]));
                    if (stretch.length() > best.length())
                        best = stretch;
                }
            const QFontMetricsF metrics(street);
            const double w = metrics.horizontalAdvance(s.name);
            // Leaves at least 8 pixels free at each end of the name.
            if (best.length() < w + 16)
                continue;
            // Turned to run from left to right, so that the name is not upside down.
            if (best.p1().x() > best.p2().x())
                best = QLineF(best.p2(), best.p1());
            // QLineF measures angles anticlockwise and QPainter rotates clockwise, hence the sign.
            const double angle = -best.angle();
            const QPointF centre = best.center();
            const QLineF along = best.unitVector();
            const QPointF d(along.dx(), along.dy());
            // For a level street d is (1, 0) and this is (0, 1), which points down in the image.
            const QPointF normal(-d.y(), d.x());
            // Back by half the name's width and down by about half its ascent, so the letters are
            // centred on the street's axis.
            const QPointF at = centre - d * (w / 2) + normal * (metrics.ascent() / 2 - 1);
            // The box of a slanted label: its rotated bounds, loosely.
            const double halfW = std::abs(d.x()) * w / 2 + std::abs(normal.x()) * metrics.height() / 2;
            // A name 100 pixels wide and 14 high at 45 degrees gets half sizes of about 40, so it
            // reserves a box of about 81 by 81 pixels.
            const double halfH = std::abs(d.y()) * w / 2 + std::abs(normal.y()) * metrics.height() / 2;
            labels << Label{at, s.name, street, QColor(60, 40, 10), angle,
                            QRectF(centre - QPointF(halfW, halfH), QSizeF(2 * halfW, 2 * halfH))};
        }
    }
    if (shown(SampleGround::SCHOOLS)) {
        const QFontMetricsF metrics(school);
        for (const GroundObject& o : ground.objects(SampleGround::SCHOOLS)) {
            if (!view.touches(o, 8))
                continue;
            const QPointF p = view.pixel(o.centre());
            if (selected(o)) {
                painter.setPen(QPen(QColor(0, 60, 90), 2));
                painter.setBrush(GroundPainter::SELECTION);
                painter.drawEllipse(p, 12, 12);
            }
            painter.setPen(QPen(Qt::white, 2));
            painter.setBrush(GroundPainter::SCHOOL_FILL);
            painter.drawEllipse(p, 6.5, 6.5);
            if (text && !o.name.isEmpty()) {
                const QSizeF t(metrics.horizontalAdvance(o.name), metrics.height());
                // The name starts 10 pixels to the right of the point, clear of the 6.5 pixel
                // disc, and is centred on its height.
                const QRectF box(p + QPointF(10, -t.height() / 2), t);
                labels << Label{QPointF(box.left(), box.top() + metrics.ascent()), o.name, school,
                                QColor(120, 10, 20), 0, box};
            }
        }
    }
    // Schools' names first, then streets', then parcels': the last ones give way.
    std::stable_sort(labels.begin(), labels.end(), [](const Label& a, const Label& b) {
        return a.font.bold() > b.font.bold();
    });
    for (const Label& label : std::as_const(labels))
        if (place(label.box))
            haloText(painter, label.at, label.text, label.font, label.colour, label.angle);
}

// ---- the base maps ----

QColor fieldColour(const GroundObject& field, bool aerial)
{
    // The colour depends on the field's id and name alone, so a field spread over several tiles
    // has one colour.
    const quint32 h = hashOf(field.id + field.name);
    if (!aerial)
        return h % 2 ? QColor(233, 240, 214) : QColor(240, 238, 210);
    static const QColor crops[] = {QColor(196, 176, 104), QColor(142, 112, 78), QColor(118, 146, 72),
                                   QColor(170, 160, 92), QColor(98, 128, 64)};
    return crops[h % 5];
}

// Paints fields, woods, water, parcels (aerial only), streets and buildings in that order, later
// layers covering earlier ones. It may be called for one tile at a time, so each pattern must
// depend on the map or on the object, not on the image's corner.
void drawBase(QPainter& painter, const View& view, const SampleGround& ground, const QSize& size, bool aerial)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const GroundObject& field : ground.objects(SampleGround::FIELDS)) {
        if (!view.touches(field, 2))
            continue;
        const QPainterPath path = ringPath(view, field);
        const QColor colour = fieldColour(field, aerial);
        painter.setPen(aerial ? Qt::NoPen : QPen(QColor(214, 224, 190), 1));
        painter.setBrush(colour);
        painter.drawPath(path);
        if (!aerial)
            continue;
        // Furrows every 8 m, each field at its own angle.
        const double spacing = 8 / view.unit();
        // Below 2.5 pixels the furrows would blur together: at 2 units per pixel they are 4 pixels
        // apart and drawn, at 4 units they are 2 apart and skipped.
        if (spacing < 2.5)
            continue;
        painter.save();
        painter.setClipPath(path);
        const double angle = double(hashOf(field.name) % 180);
        const QRectF box = path.boundingRect();
        // The diagonal of the box is long enough to cover it at any angle; the clip path removes
        // what sticks out.
        const double reach = std::hypot(box.width(), box.height());
        painter.translate(box.center());
        painter.rotate(angle);
        painter.setPen(QPen(colour.darker(118), std::max(1.0, spacing / 3)));
        // Lines aligned on the map, not on the tile, so that tiles join.
        const QPointF origin = view.pixel(QPointF(0, 0));
        // Both positions shift by the same amount from one tile to the next, so their difference,
        // and with it the phase of the furrows, is the same in all tiles of one resolution.
        const double offset = std::fmod(origin.x() - box.center().x(), spacing);
        for (double x = -reach / 2 + offset; x < reach / 2; x += spacing)
            painter.drawLine(QPointF(x, -reach / 2), QPointF(x, reach / 2));
        painter.restore();
    }
    for (const GroundObject& wood : ground.objects(SampleGround::WOODS)) {
        if (!view.touches(wood, 8))
            continue;
        const QPainterPath path = ringPath(view, wood);
        painter.setPen(aerial ? Qt::NoPen : QPen(QColor(160, 196, 140), 1));
        painter.setBrush(aerial ? QColor(44, 72, 38) : QColor(198, 222, 178));
        painter.drawPath(path);
        if (!aerial)
            continue;
        // Crowns on a jittered 12 m grid, when they are big enough to be seen.
        const double cell = 12;
        // A 12 unit cell spans 3 pixels at 4 units per pixel, the coarsest scale at which crowns
        // are still drawn.
        if (cell / view.unit() < 3)
            continue;
        painter.save();
        painter.setClipPath(path);
        painter.setPen(Qt::NoPen);
        const QRectF b = wood.bounds();
        // The 8 pixel margin takes in crowns centred just outside the image that reach into it.
        const QPointF topLeft = view.mapPoint(-8, -8);
        const QPointF bottomRight = view.mapPoint(size.width() + 8, size.height() + 8);
        // The grid range is the overlap of the wood and the image, in whole cells. The smaller and
        // larger corner are picked explicitly because the top of the image has the larger map y.
        const int i0 = int(std::floor(std::max(b.left(), std::min(topLeft.x(), bottomRight.x())) / cell));
        const int i1 = int(std::ceil(std::min(b.right(), std::max(topLeft.x(), bottomRight.x())) / cell));
        const int j0 = int(std::floor(std::max(b.top(), std::min(topLeft.y(), bottomRight.y())) / cell));
        const int j1 = int(std::ceil(std::min(b.bottom(), std::max(topLeft.y(), bottomRight.y())) / cell));
        // At most 400 columns and 400 rows are visited, which bounds the work for a huge extent.
        for (int i = i0; i <= i1 && i - i0 < 400; ++i)
            for (int j = j0; j <= j1 && j - j0 < 400; ++j) {
                // Hashed from the cell's indices on the map, so a crown cut by a tile edge has the
                // same place, size and colour on both sides.
                const quint32 h = mix(quint32(i), quint32(j), 7);
                // The crown moves by 0 to 0.99 of a cell in each direction, using separate bits of
                // the hash for x and y.
                const QPointF at(i * cell + (h % 100) / 100.0 * cell, j * cell + ((h >> 8) % 100) / 100.0 * cell);
                // A radius of 4 to 7 map units, converted to pixels.
                const double r = (4 + (h >> 16) % 4) / view.unit();
                const int g = 70 + int((h >> 20) % 50);
                painter.setBrush(QColor(30 + g / 4, g, 30));
                painter.drawEllipse(view.pixel(at), r, r);
            }
        painter.restore();
    }
    for (const GroundObject& water : ground.objects(SampleGround::WATER)) {
        if (!view.touches(water, 20))
            continue;
        const QColor colour = aerial ? QColor(52, 84, 96) : QColor(166, 204, 238);
        // A watercourse has only an axis and is stroked at a width that follows the scale; other
        // water is a filled surface.
        if (water.kind == GroundObject::LINE) {
            strokeLine(painter, view, water, colour, view.width(18, 2, 40));
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawPath(ringPath(view, water));
        }
    }
    if (aerial) {
        // Parcels as mown grass inside a hedge.
        for (const GroundObject& parcel : ground.objects(SampleGround::PARCELS)) {
            if (!view.touches(parcel, 4))
                continue;
            painter.setPen(QPen(QColor(40, 66, 34), view.width(3, 1, 6)));
            painter.setBrush(QColor(112, 142, 76));
            painter.drawPath(ringPath(view, parcel));
        }
    }
    const QList<GroundObject> streets = ground.objects(SampleGround::STREETS);
    // At 0.5 units per pixel 11 units make 22 pixels, and the bounds of 2.5 and 26 act only at
    // coarser or finer scales.
    const double width = view.width(11, 2.5, 26);
    for (const GroundObject& s : streets)
        if (view.touches(s, 30) && !aerial)
            strokeLine(painter, view, s, QColor(178, 166, 154), width + 2);
    for (const GroundObject& s : streets)
        if (view.touches(s, 30))
            strokeLine(painter, view, s, aerial ? QColor(112, 110, 104) : QColor(255, 255, 255), width);
    // Trees of 4 units need at least 1.5 pixels: they appear at 2 units per pixel and not at 4.
    if (aerial && 4 / view.unit() >= 1.5) {
        // Trees along the streets, every 22 m on both sides.
        painter.setPen(Qt::NoPen);
        for (const GroundObject& s : streets) {
            if (!view.touches(s, 30))
                continue;
            for (const QList<QPointF>& part : s.parts)
                for (qsizetype i = 1; i < part.size(); ++i) {
                    const QLineF segment(part[i - 1], part[i]);
                    // Skips repeated points, for which the division by the length below would
                    // fail.
                    if (segment.length() < 1)
                        continue;
                    const QPointF along = QPointF(segment.dx(), segment.dy()) / segment.length();
                    const QPointF side(-along.y(), along.x());
                    // Starting at half the spacing keeps trees away from the corners: a stretch of
                    // 60 units has them at 11, 33 and 55.
                    for (double at = 11; at < segment.length(); at += 22)
                        for (const int sign : {1, -1}) {
                            const QPointF tree = segment.p1() + along * at + side * (sign * 11.0);
                            // The signed step matters, because converting a negative double
                            // straight to an unsigned integer is undefined.
                            const quint32 h = mix(quint32(qint64(tree.x())), quint32(qint64(tree.y())), 11);
                            // Leaves out about one tree in five, so the rows look less regular.
                            if (h % 5 == 0)
                                continue;
                            const int g = 78 + int((h >> 8) % 40);
                            painter.setBrush(QColor(34 + g / 5, g, 34));
                            const double r = (3 + (h >> 16) % 2) / view.unit();
                            painter.drawEllipse(view.pixel(tree), r, r);
                        }
                }
        }
    }
    for (const GroundObject& b : ground.objects(SampleGround::BUILDINGS)) {
        if (!view.touches(b, 2))
            continue;
        const QPainterPath path = ringPath(view, b);
        if (!aerial) {
            painter.setPen(QPen(QColor(188, 176, 166), 1));
            painter.setBrush(QColor(216, 206, 198));
            painter.drawPath(path);
            continue;
        }
        // A roof: the public buildings in slate, houses in tiles; the ridge along the longer side.
        const bool house = b.name.isEmpty();
        const quint32 h = hashOf(b.id);
        // Houses vary within red 150 to 189, green 70 to 99 and blue 50 to 69, each taken from
        // other bits of the id's hash.
        const QColor roof = house ? QColor(150 + int(h % 40), 70 + int((h >> 8) % 30), 50 + int((h >> 16) % 20))
                                  : QColor(104, 108, 116);
        painter.setPen(Qt::NoPen);
        painter.setBrush(roof);
        painter.drawPath(path);
        const QRectF box = path.boundingRect();
        if (box.width() < 3 || box.height() < 3)
            continue;
        painter.save();
        // The shaded half is a plain rectangle of the bounding box; the clip keeps it inside a
        // slanted or angular footprint.
        painter.setClipPath(path);
        painter.setBrush(roof.darker(125));
        // A box wider than high is darkened in its lower half, any other in its right half.
        if (box.width() >= box.height())
            painter.drawRect(QRectF(box.left(), box.center().y(), box.width(), box.height() / 2));
        else
            painter.drawRect(QRectF(box.center().x(), box.top(), box.width() / 2, box.height()));
        painter.restore();
    }
}

// Smooth noise in -1..1 over cells of `cell` map units.
double valueNoise(const QPointF& p, double cell)
{
    const double fx = p.x() / cell;
    const double fy = p.y() / cell;
    // floor() rounds down for negative coordinates too, which keeps tx and ty between 0 and 1 on
    // both sides of zero.
    const qint64 ix = qint64(std::floor(fx));
    const qint64 iy = qint64(std::floor(fy));
    const double tx = fx - double(ix);
    const double ty = fy - double(iy);
    // The remainder runs from 0 to 2000, so a grid corner gets a value from -1 to 1 in steps of
    // 0.001.
    const auto at = [](qint64 i, qint64 j) { return double(mix(quint32(i), quint32(j), 5) % 2001) / 1000.0 - 1; };
    // This curve is flat at both ends, so cells meet without a visible crease: 0.25 becomes about
    // 0.156 and 0.5 stays 0.5.
    const double sx = tx * tx * (3 - 2 * tx);
    const double sy = ty * ty * (3 - 2 * ty);
    const double top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * sx;
    const double bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Grain and patches from the map position of each pixel, the same on both sides of a tile edge.
void addGrain(QImage& image, const View& view, int amplitude)
{
    for (int y = 0; y < image.height(); ++y) {
        // The cast needs a format of 32 bits per pixel, which draw() provides with Format_RGB32.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QPointF p = view.mapPoint(x, y);
            // Counts pixels from the map's origin rather than the image's corner, so the fine
            // grain belongs to the ground.
            const quint32 h = mix(quint32(qint64(std::floor(p.x() / view.unit()))),
                                  quint32(qint64(std::floor(p.y() / view.unit()))), 3);
            // With an amplitude of 9 the grain is h % 19 - 9, from -9 to 9, and the two noises add
            // up to 18 either way. The sum goes to all three channels, which changes the
            // brightness rather than the hue.
            const int d = int(h % quint32(2 * amplitude + 1)) - amplitude
                          + int(12 * valueNoise(p, 70) + 6 * valueNoise(p, 17));
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + d, 0, 255), std::clamp(qGreen(c) + d, 0, 255),
                           std::clamp(qBlue(c) + d, 0, 255));
        }
    }
}

} // namespace

QImage GroundPainter::draw(const SampleGround& ground, const QRectF& extent, const QSize& size, Style style,
                           const Options& options)
{
    const View view(extent, size);
    if (style == Style::Picture) {
        // Painted in premultiplied form, which QPainter handles quickly, and returned in plain
        // ARGB32.
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        drawPicture(painter, view, ground, size, options);
        // The painter must let go of the image before it is converted.
        painter.end();
        return image.convertToFormat(QImage::Format_ARGB32);
    }
    const bool aerial = style == Style::Orthophoto;
    QImage image(size, QImage::Format_RGB32);
    image.fill(aerial ? QColor(92, 114, 66) : QColor(244, 241, 234));
    {
        // The inner scope ends the painter before addGrain() writes to the pixels directly.
        QPainter painter(&image);
        drawBase(painter, view, ground, size, aerial);
    }
    if (aerial)
        addGrain(image, view, 9);
    return image;
}

/*
 * Builds an invented town as one flat list of points, lines and polygons, then answers lookups and
 * edits on it. The list is filled once for initial(), and the made-up houses come last because
 * their placing reads the streets, water, parcels, schools and buildings already listed. An object
 * is identified by its layer and id together, found by a linear search. A successful edit raises
 * m_version by one, while a refused one leaves both list and version untouched. Map y grows
 * northwards, so top() of the rectangles used here is the southern edge and bottom() the northern
 * one.
 */
#include "SampleGround.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace {

using Ring = QList<QPointF>;

// A point is stored as one part with a single vertex, so that bounds() and centre() can walk the
// three kinds through the same structure.
GroundObject point(const QString& layer, const QString& id, const QString& name, double x, double y,
                   const QMap<QString, QString>& attributes = {})
{
    return {layer, id, name, GroundObject::POINT, {{QPointF(x, y)}}, attributes};
}

GroundObject line(const QString& layer, const QString& id, const QString& name, const Ring& vertices,
                  const QMap<QString, QString>& attributes = {})
{
    return {layer, id, name, GroundObject::LINE, {vertices}, attributes};
}

GroundObject polygon(const QString& layer, const QString& id, const QString& name, const Ring& ring,
                     const QMap<QString, QString>& attributes = {})
{
    return {layer, id, name, GroundObject::POLYGON, {ring}, attributes};
}

// West, south, east, north.
Ring box(double west, double south, double east, double north)
{
    // The ring stays open: four corners counter-clockwise from the south-west, the first not
    // repeated at the end.
    return {{west, south}, {east, south}, {east, north}, {west, north}};
}

// The surface is plain text, not computed from the ring, so reshaping a parcel leaves it as it
// was.
QMap<QString, QString> parcel(const QString& number, const QString& surface, const QString& owner)
{
    return {{QStringLiteral("NUMERO"), number}, {QStringLiteral("SURFACE"), surface},
            {QStringLiteral("PROPRIETAIRE"), owner}};
}

// Projects p on the segment and measures to that foot. With a = (0,0) and b = (10,0), p = (5,3)
// gives t = 0.5 and distance 3; p = (14,3) gives t = 1.4, clamped to 1, so the distance is taken
// to b and is 5.
double distanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF d = b - a;
    const double length2 = d.x() * d.x() + d.y() * d.y();
    // Two equal vertices would divide by zero; t = 0 then measures to a.
    const double t = length2 == 0 ? 0 : std::clamp(QPointF::dotProduct(p - a, d) / length2, 0.0, 1.0);
    const QPointF q = a + t * d - p;
    return std::sqrt(q.x() * q.x() + q.y() * q.y());
}

// Takes the nearest of the segments between consecutive vertices. An object without a segment
// returns 1e12, which callers read as far from everything.
double distanceToLine(const QPointF& p, const GroundObject& line)
{
    double best = 1e12;
    for (const QList<QPointF>& part : line.parts)
        for (qsizetype i = 1; i < part.size(); ++i)
            best = std::min(best, distanceToSegment(p, part[i - 1], part[i]));
    return best;
}

// Houses on both sides of the streets of the centre, every 34 m, where nothing else stands.
void addHouses(QList<GroundObject>& all, const QStringList& streetIds)
{
    // A house has to fit entirely inside this rectangle, which runs from 650300 to 653700
    // eastwards and from 6860350 to 6863300 northwards.
    const QRectF centre(650300, 6860350, 3400, 2950);
    QList<GroundObject> streets;
    QList<QRectF> taken;
    // Obstacles are copied out first because the loop further down appends to the list, which may
    // move its elements. Water goes in with the streets, since both are kept clear by distance.
    // Schools are points whose bounds have no area and would never intersect a house, hence the 50
    // by 50 square around each.
    for (const GroundObject& o : std::as_const(all)) {
        if (o.layer == SampleGround::STREETS || o.layer == SampleGround::WATER)
            streets << o;
        else if (o.layer == SampleGround::PARCELS || o.layer == SampleGround::BUILDINGS)
            taken << o.bounds().adjusted(-6, -6, 6, 6);
        else if (o.layer == SampleGround::SCHOOLS)
            taken << QRectF(o.centre() - QPointF(25, 25), QSizeF(50, 50));
    }
    // Starts above the listed buildings, which use 1 to 19. The number also feeds the size formula
    // and grows only when a house is really placed, so adding or moving a listed object in the
    // centre can change the ids and sizes of the houses that follow.
    int id = 100;
    for (const GroundObject& street : std::as_const(streets)) {
        // Ids repeat between layers, so the layer test is needed to keep the river "1" from being
        // built along like street "1". Streets that were not asked for still count as obstacles.
        if (street.layer != SampleGround::STREETS || !streetIds.contains(street.id))
            continue;
        const QList<QPointF>& v = street.parts.first();
        for (qsizetype i = 1; i < v.size(); ++i) {
            const QLineF segment(v[i - 1], v[i]);
            // Unit vector along the street; turned a quarter to the left it gives the side. For a
            // street going east, along is (1,0) and side (0,1), so sign 1 is the north side and -1
            // the south.
            const QPointF along = QPointF(segment.dx(), segment.dy()) / segment.length();
            const QPointF side(-along.y(), along.x());
            // Leaves 30 m free at both ends of a segment, where streets meet. A segment of 100 m
            // gets positions 30 and 64; one of 60 m or less gets none.
            for (double at = 30; at < segment.length() - 30; at += 34) {
                for (const int sign : {1, -1}) {
                    // Sizes and setbacks vary a little from house to house, the same at every run.
                    const int n = int(at) + sign * 7 + id;
                    // Integer remainders give widths of 16 to 20, depths of 12 to 15 and setbacks
                    // of 21 to 24. With at = 30, sign = 1 and id = 100, n is 137: width 18, depth
                    // 15, setback 22. As n stays positive, no remainder is negative.
                    const double w = 16 + n % 5;
                    const double d = 12 + (n / 5) % 4;
                    const QPointF c = segment.p1() + along * at + side * (sign * (21.0 + (n / 3) % 4));
                    // Houses are never rotated, so the longer side w is laid along whichever axis
                    // the street follows more closely.
                    const bool across = std::abs(along.x()) < std::abs(along.y());
                    const QSizeF size = across ? QSizeF(d, w) : QSizeF(w, d);
                    const QRectF house(c - QPointF(size.width() / 2, size.height() / 2), size);
                    if (!centre.contains(house))
                        continue;
                    const bool free = std::none_of(taken.cbegin(), taken.cend(),
                                                   [&](const QRectF& t) { return t.intersects(house); })
                                      && std::none_of(streets.cbegin(), streets.cend(), [&](const GroundObject& s) {
                                             // Measured from the house's centre to the street's
                                             // axis. The segment being built along is at least 21
                                             // away and passes, so this rejects spots too near
                                             // another street, a bend or water.
                                             return distanceToLine(c, s) < 17;
                                         });
                    if (!free)
                        continue;
                    // Reserves the spot with a margin, so that houses placed later, from a
                    // crossing street for example, stay clear of it.
                    taken << house.adjusted(-4, -4, 4, 4);
                    // With y growing northwards, bottomLeft() is the north-west corner, so this
                    // ring runs clockwise, the reverse of box().
                    all << GroundObject{SampleGround::BUILDINGS, QString::number(id++), QString(), GroundObject::POLYGON,
                                        {{house.bottomLeft(), house.bottomRight(), house.topRight(), house.topLeft()}},
                                        {}};
                }
            }
        }
    }
}

// Ids need to be unique only within a layer. The list is filled directly, without the duplicate
// check of add(), so a repeated id here would stay hidden behind the first one in every lookup.
QList<GroundObject> town()
{
    const QString& S = SampleGround::SCHOOLS;
    const QString& V = SampleGround::STREETS;
    const QString& P = SampleGround::PARCELS;
    const QString& B = SampleGround::BUILDINGS;
    const QString& W = SampleGround::WOODS;
    const QString& E = SampleGround::WATER;
    const QString& F = SampleGround::FIELDS;
    QList<GroundObject> all;

    // Fields, woods and water first: the base maps draw in this order.
    all << polygon(F, "1", "Champ de la Croix", box(653300, 6860100, 655300, 6861000))
        << polygon(F, "2", "Les Grandes Terres", {{656200, 6860100}, {659800, 6860100}, {659800, 6861300}, {656600, 6861250}})
        << polygon(F, "3", "Le Pré Long", box(653400, 6863900, 655800, 6865800))
        << polygon(F, "4", "Les Vignes", box(650100, 6862300, 651300, 6863300))
        << polygon(F, "5", "La Plaine", box(654200, 6861900, 656300, 6862900))
        << polygon(F, "6", "Le Champ du Four", box(659000, 6864000, 659900, 6865900));
    all << polygon(W, "1", "Bois des Chênes",
                   {{656000, 6864300}, {657400, 6864150}, {658800, 6864500}, {658600, 6865600}, {656300, 6865500}})
        << polygon(W, "2", "Bois de la Garenne",
                   {{650100, 6864300}, {651600, 6864400}, {651400, 6865800}, {650100, 6865700}})
        << polygon(W, "3", "Bosquet du Moulin", box(658300, 6861500, 659300, 6862400));
    // The water layer mixes a line and a polygon, so the kind has to be read from the object, not
    // deduced from the layer.
    all << line(E, "1", "La Vaudère",
                {{650000, 6863700}, {651500, 6863500}, {653000, 6863650}, {654500, 6863300}, {656000, 6863450},
                 {657500, 6863100}, {659000, 6863200}, {660000, 6862950}})
        << polygon(E, "2", "Étang des Prés",
                   {{655500, 6861050}, {656000, 6860950}, {656150, 6861250}, {655700, 6861400}});

    // The cadastral parcels; 1 and 2 are those of the editable layer's first shapes.
    all << polygon(P, "1", "AB 101", box(651000, 6861000, 651400, 6861400), parcel("AB 101", "1520.5", "Commune"))
        << polygon(P, "2", "AB 102", box(652000, 6862000, 652300, 6862300), parcel("AB 102", "980", "M. Martin"))
        << polygon(P, "3", "AB 103", box(651750, 6861500, 652050, 6861750), parcel("AB 103", "750", "Mme Durand"))
        << polygon(P, "4", "AB 104", box(652100, 6861500, 652750, 6861750), parcel("AB 104", "1625", "Commune"))
        << polygon(P, "5", "AB 105", box(651750, 6862000, 651950, 6862550), parcel("AB 105", "1100", "M. Petit"))
        << polygon(P, "6", "AB 106", box(651050, 6861850, 651650, 6862250), parcel("AB 106", "2400", "SCI du Parc"));

    // Buildings: the schools', the public ones, then houses along the streets.
    all << polygon(B, "1", "École Jules Ferry", box(651140, 6861520, 651300, 6861600))
        << polygon(B, "2", "École Victor Hugo", box(652330, 6862200, 652430, 6862320))
        << polygon(B, "3", "Église Saint-Martin", box(651480, 6861480, 651560, 6861620))
        << polygon(B, "4", "Mairie", box(652450, 6861830, 652600, 6861900))
        << polygon(B, "5", "Gare", box(653650, 6861990, 653900, 6862060))
        << polygon(B, "6", "Halle du marché", box(652500, 6862200, 652600, 6862300))
        << polygon(B, "7", "Gymnase", box(651800, 6862100, 651900, 6862250));
    // The houses the address search knows.
    const QMap<int, QString> addresses{{10, QStringLiteral("3 rue du Parc")}, {11, QStringLiteral("12 avenue de la Gare")},
                                       {16, QStringLiteral("5 rue des Écoles")}};
    // Ids follow the seven buildings above, and addresses are matched by that number: the third,
    // fourth and ninth positions get 10, 11 and 16. Inserting or reordering a position moves the
    // addresses to other houses.
    int house = 8;
    for (const QPointF& at : {QPointF(651100, 6861300), QPointF(651250, 6861100), QPointF(651800, 6861550),
                              QPointF(651950, 6861650), QPointF(652200, 6861550), QPointF(652500, 6861600),
                              QPointF(651150, 6861950), QPointF(651450, 6862050), QPointF(652150, 6862100),
                              QPointF(652850, 6862450), QPointF(652900, 6861200), QPointF(651800, 6860900)}) {
        QMap<QString, QString> attributes;
        if (addresses.contains(house))
            attributes.insert(QStringLiteral("ADRESSE"), addresses.value(house));
        // The position is the south-west corner of a house 45 wide and 35 deep.
        all << polygon(B, QString::number(house), QString(), box(at.x(), at.y(), at.x() + 45, at.y() + 35), attributes);
        ++house;
    }

    // Streets and roads.
    all << line(V, "1", "Avenue de la Gare", {{650000, 6861800}, {651700, 6861800}, {652800, 6861800}, {653650, 6862000}})
        << line(V, "2", "Rue de l'Église", {{650900, 6861450}, {651700, 6861450}})
        << line(V, "3", "Rue du Parc", {{651700, 6860600}, {651700, 6861450}, {651700, 6861800}, {651700, 6862600}})
        << line(V, "4", "Rue des Écoles", {{651700, 6861950}, {652800, 6861950}})
        << line(V, "5", "Place du Marché",
                {{652450, 6862150}, {652650, 6862150}, {652650, 6862350}, {652450, 6862350}, {652450, 6862150}})
        << line(V, "6", "Rue de la République", {{652800, 6860400}, {652800, 6861800}, {652800, 6862600}, {652700, 6863400}})
        << line(V, "7", "Route de Villeneuve",
                {{650000, 6862700}, {651700, 6862600}, {652700, 6862650}, {654000, 6862950}, {656500, 6863800},
                 {660000, 6864000}})
        << line(V, "8", "Route des Prés", {{653650, 6862000}, {655000, 6861500}, {657000, 6861600}, {660000, 6861400}})
        << line(V, "9", "Chemin du Moulin", {{657900, 6860000}, {657800, 6861600}, {658100, 6863500}, {657900, 6866000}})
        << line(V, "10", "Route de la Forêt", {{652700, 6863400}, {653200, 6864800}, {653000, 6866000}})
        << line(V, "11", "Chemin des Vignes", {{651700, 6860600}, {650900, 6860450}, {650000, 6860300}});

    // The schools of the sheets, then those the proximity searches spread over the map.
    all << point(S, "12", "École Jules Ferry", 651200, 6861500,
                 {{"NOM", "École Jules Ferry"}, {"EFFECTIF", "212"}, {"TYPE", "P"}, {"OUVERTURE", "01/09/1962"},
                  {"CODE_UAI", "0750012A"}, {"ADRESSE", "1 rue de l'Église"}})
        << point(S, "13", "École Victor Hugo", 652400.5, 6862250,
                 {{"NOM", "École Victor Hugo"}, {"EFFECTIF", "148"}, {"TYPE", "M"}, {"OUVERTURE", "03/09/1975"},
                  {"CODE_UAI", "0750013B"}, {"ADRESSE", "8 place du Marché"}});
    // Five rows of eight give ids 100 to 139. These schools carry only a name and a type, so the
    // other attributes of the two above may be absent.
    int next = 100;
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 8; ++column) {
            const QString name = QStringLiteral("École %1").arg(next);
            // Alternates like a chessboard: 100 is "P" and 101 "M", but 108, which starts the
            // second row, is "M" again. Going by the id alone would give columns of one type.
            const bool primary = (row + column) % 2 == 0;
            all << point(S, QString::number(next), name, 650500.0 + column * 1250, 6860500.0 + row * 1200,
                         {{"NOM", name}, {"TYPE", primary ? "P" : "M"}});
            ++next;
        }
    }
    // Houses along the streets of the centre: made, not listed, as only the base maps show them.
    addHouses(all, {"1", "2", "3", "4", "6", "7", "11"});
    return all;
}

} // namespace

// Grows a rectangle vertex by vertex over all parts. Without any vertex the result is a null
// rectangle at the origin.
QRectF GroundObject::bounds() const
{
    QRectF result;
    bool first = true;
    for (const QList<QPointF>& part : parts) {
        for (const QPointF& p : part) {
            // Starting from the first vertex matters: growing the default rectangle would stretch
            // it to (0,0), far from the town.
            if (first)
                result = QRectF(p, QSizeF(0, 0));
            else
                result = QRectF(QPointF(std::min(result.left(), p.x()), std::min(result.top(), p.y())),
                                QPointF(std::max(result.right(), p.x()), std::max(result.bottom(), p.y())));
            first = false;
        }
    }
    return result;
}

// For lines and polygons this is the middle of the bounding box, which may lie off the shape
// itself, as with a bent street.
QPointF GroundObject::centre() const
{
    if (kind == POINT && !parts.isEmpty() && !parts.first().isEmpty())
        return parts.first().first();
    return bounds().center();
}

// Built on the first call and shared afterwards. It is const, so a caller that wants to edit works
// on a copy.
const SampleGround& SampleGround::initial()
{
    static const SampleGround ground = [] {
        SampleGround made;
        made.m_objects = town();
        return made;
    }();
    return ground;
}

// Fields, woods, water and buildings are not in the legend, yet lookups and edits accept them as
// well.
QStringList SampleGround::legendLayers()
{
    return {PARCELS, STREETS, SCHOOLS};
}

// Merged by hand rather than with united(), which ignores a null rectangle such as the bounds of a
// point object.
QRectF SampleGround::extent() const
{
    QRectF result;
    bool first = true;
    for (const GroundObject& object : m_objects) {
        // An object without vertices has bounds at the origin and would pull the extent there.
        if (object.parts.isEmpty() || object.parts.first().isEmpty())
            continue;
        const QRectF b = object.bounds();
        result = first ? b
                       : QRectF(QPointF(std::min(result.left(), b.left()), std::min(result.top(), b.top())),
                                QPointF(std::max(result.right(), b.right()), std::max(result.bottom(), b.bottom())));
        first = false;
    }
    return result;
}

// An empty layer name means the whole ground, not nothing. The results are copies in list order;
// changing them does not alter the ground.
QList<GroundObject> SampleGround::objects(const QString& layer) const
{
    if (layer.isEmpty())
        return m_objects;
    QList<GroundObject> result;
    for (const GroundObject& object : m_objects) {
        if (object.layer == layer)
            result.append(object);
    }
    return result;
}

// Returns the first match or -1. The index holds only until the next removal, which shifts the
// objects behind it.
qsizetype SampleGround::indexOf(const QString& layer, const QString& id) const
{
    for (qsizetype i = 0; i < m_objects.size(); ++i) {
        if (m_objects[i].layer == layer && m_objects[i].id == id)
            return i;
    }
    return -1;
}

std::optional<GroundObject> SampleGround::object(const QString& layer, const QString& id) const
{
    const qsizetype i = indexOf(layer, id);
    if (i < 0)
        return std::nullopt;
    return m_objects[i];
}

// Returns the id under which the object was stored, or an empty string when its layer already has
// that id.
QString SampleGround::add(GroundObject object)
{
    if (object.id.isEmpty()) {
        // After the highest number the layer uses.
        qlonglong last = 0;
        // An id that is not a number converts to 0 and so has no influence. On the initial ground
        // a new school gets "140", after 139; the first object of an unused layer gets "1".
        for (const GroundObject& other : m_objects) {
            if (other.layer == object.layer)
                last = std::max(last, other.id.toLongLong());
        }
        object.id = QString::number(last + 1);
    } else if (indexOf(object.layer, object.id) >= 0) {
        return QString();
    }
    // Copied before the move, after which the object's own id can no longer be relied on.
    const QString id = object.id;
    m_objects.append(std::move(object));
    ++m_version;
    return id;
}

// Swaps the whole object in its place in the list, so attributes missing from the new one are
// lost. Layer and id serve as the key and cannot be changed this way.
bool SampleGround::replace(const GroundObject& object)
{
    const qsizetype i = indexOf(object.layer, object.id);
    if (i < 0)
        return false;
    m_objects[i] = object;
    ++m_version;
    return true;
}

bool SampleGround::remove(const QString& layer, const QString& id)
{
    const qsizetype i = indexOf(layer, id);
    if (i < 0)
        return false;
    m_objects.removeAt(i);
    ++m_version;
    return true;
}

// Merges: given keys are added or overwritten and the others kept, so no attribute can be removed
// here. The version rises once per call, even when values is empty.
bool SampleGround::setAttributes(const QString& layer, const QString& id, const QMap<QString, QString>& values)
{
    const qsizetype i = indexOf(layer, id);
    if (i < 0)
        return false;
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        m_objects[i].attributes.insert(value.key(), value.value());
    ++m_version;
    return true;
}

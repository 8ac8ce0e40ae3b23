// The geometry text for the server and the edit report: the sections, the
// modes with their temporary ids, vertex lists, texts with their escapes,
// rich texts, colours, deleted ids, and the edit collection of the map widget.

#include "LogCapture.h"
#include "VectorFixture.h"
#include "VectorFixtures.h"

#include "mapcore/vector/EllipseGeometry.h"
#include "mapcore/exchange/ModifGeomReport.h"
#include "mapcore/exchange/OrvikGeometryFormatter.h"
#include "mapcore/vector/RichTextGeometry.h"
#include "mapcore/vector/TextField.h"
#include "mapcore/vector/TextGeometry.h"
#include "protocol/util/NumberUtils.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTest>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#endif

#include <cstring>
#include <functional>
#include <optional>
#include <random>

namespace {

// The text for a call that has no geometry to write. It is a value of its own, not the section
// names with nothing between them, so the tests compare with it directly.
const QString E = OrvikGeometryFormatter::EMPTY_TEXT;
// Kinds and modes counted into a report.
using Counts = QList<std::pair<int, QString>>;

// Features on a layer of a map at 2 map units per pixel, deleted with it.
struct Objects {
    // The layer is built on the address of the map, so the map has to be declared first; members
    // are destroyed in reverse, which takes the layer away before its map.
    MapContainer map{100, 100};
    FakeVectorLayer layer{&map};
    // The features in the order they were made, which is the order the tests expect in the text.
    // The pointers are plain: the list deletes nothing.
    QList<Feature*> list;
    // 200 map units over a container of 100 pixels give 2 units per pixel, in both directions. The
    // rich text test relies on this for the size of its rectangle.
    Objects() { map.setExtent(MapExtent(200, 0, 200, 0)); }

    // The id -1 marks an object the server does not know yet; any other value is written as it
    // stands, -5 included.
    Feature* feature(int id)
    {
        auto* f = new Feature(&layer);
        f->setId(id);
        layer.addFeature(f);
        list.append(f);
        return f;
    }
    // Handing the feature to the constructor is enough to attach the geometry, so there is no
    // separate add step. The geometry id becomes the part after the underscore, and -1 leaves that
    // part out. With both flags left false, the added and edited modes skip the geometry.
    template <class G>
    G* add(Feature* f, const PointList& points, int geometryId = 0, bool added = false, bool edited = false)
    {
        auto* g = new G(f, points);
        g->setId(geometryId);
        g->setIsAdded(added);
        g->setIsEdited(edited);
        return g;
    }
};

// The sections of a text with only some of them filled.
QString text(const QString& ellipses, const QString& polygons, const QString& points, const QString& lines,
             const QString& texts = {}, const QString& html = {})
{
    // Every section name stays in the text even when its section is empty, and in this fixed
    // order. Items end with their own colon, so several can be passed joined without a separator.
    // No test expects anything under RECTANGLES.
    return "RECTANGLES:ELLIPSES:" + ellipses + "POLYGONES:" + polygons + "POINTS:" + points + "LIGNES:" + lines +
           "TEXT:" + texts + "HTMLTEXT:" + html;
}

} // namespace

// Qt Test runs the private slots in the order declared here, and calls a slot ending in _data
// first to get the rows for the slot of the same name.
class TestOrvikGeometryFormatter : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row. The report is a static shared by all
    // tests, so without the reset the counts of one would reach the next; a test that wants counts
    // creates its own report.
    void init() { OrvikGeometryFormatter::latestModifGeoReport.reset(); }

    void workedExample();
    void nothingToWrite();
    void texts_data();
    void texts();
    void unpaintedTextTakesItsAngleFromItsBox();
    void temporaryIds_data();
    void temporaryIds();
    void rings();
    void ellipsesAndNumbers();
    void longVertexListsMatchNumberByNumber();
    void coloursFollowEachFeaturesStyle();
    void missingFirstPointIsLogged();
    void escapes_data();
    void escapes();
    void richText();
    void deletedIds();
    void reportCounts();
    void reportSummary_data();
    void reportSummary();
    void mapWidgetCollectsAnEdit();
    void realisticLayerTextIsUnchanged_data();
    void realisticLayerTextIsUnchanged();
    void largeLayerTextTakesItsMemoryInLargePages();
};

void TestOrvikGeometryFormatter::workedExample()
{
    Objects o;
    // The largest known id in this list is 57, so the new object below is written as 58 in the
    // added text.
    Feature* known = o.feature(57);
    o.add<PointGeometry>(known, pts({{120.5, 340}}), 0, false, true);
    Feature* drawn = o.feature(-1);
    o.add<LineStringGeometry>(drawn, pts({{100, 200}, {150.25, 210}}), 0, true);
    // The deleted object sits in a list of its own. In the first list its id 61 would become the
    // largest, and the new object would be written as 62 instead of 58.
    Objects gone;
    Feature* deleted = gone.feature(61);
    gone.add<PolygonGeometry>(deleted, pts({{0, 0}, {1, 0}, {1, 1}}), 0);
    gone.add<PointGeometry>(deleted, pts({{0, 0}}), 1);

    // The report has to exist before the three calls, since they count into it while they write.
    // The separator passed below shows up in neither expected text.
    OrvikGeometryFormatter::latestModifGeoReport = std::make_shared<ModifGeomReport>();
    const QString sep = QStringLiteral("|");
    QCOMPARE(OrvikGeometryFormatter::formatFeatures(o.list, OrvikGeometryFormatter::MODE_ADDED, sep),
             QStringLiteral("RECTANGLES:ELLIPSES:POLYGONES:POINTS:LIGNES:NOSHAPE@58_0@100,200 150.25,210 :TEXT:HTMLTEXT:"));
    QCOMPARE(OrvikGeometryFormatter::formatFeatures(o.list, OrvikGeometryFormatter::MODE_EDITED, sep),
             QStringLiteral("RECTANGLES:ELLIPSES:POLYGONES:POINTS:NOSHAPE@57_0@cx=120.5@cy=340:LIGNES:TEXT:HTMLTEXT:"));
    QCOMPARE(OrvikGeometryFormatter::formatDeletedFeatures(gone.list), QStringLiteral("61_0,61_1"));

    // The new object keeps -1; the scratch copy holds the id it had.
    QCOMPARE(drawn->id(), -1);
    QCOMPARE(drawn->originalId(), -1);
    QCOMPARE(known->originalId(), 57);
    const ModifGeomReport& report = *OrvikGeometryFormatter::latestModifGeoReport;
    // One report gathers all three calls, each in its own part: the line as added, the known point
    // as edited, the polygon and its point as deleted.
    QCOMPARE(report.added().nbLines, 1);
    QCOMPARE(report.edited().nbPoints, 1);
    QCOMPARE(report.deleted().nbPolygons, 1);
    QCOMPARE(report.deleted().nbPoints, 1);
}

void TestOrvikGeometryFormatter::nothingToWrite()
{
    LogCapture log;
    QCOMPARE(OrvikGeometryFormatter::formatFeatures({}), E);
    QVERIFY(log.has(QStringLiteral(" "), OrvikGeometryFormatter::NO_GEOMETRY));
    QCOMPARE(OrvikGeometryFormatter::formatDeletedFeatures({}), QStringLiteral(""));
    // QString compares a null string equal to an empty one, so the comparison above cannot tell
    // them apart and null needs this check of its own.
    QVERIFY(!OrvikGeometryFormatter::formatDeletedFeatures({}).isNull());

    // Everything filtered out: hidden, or not marked for the mode.
    Objects o;
    // Two points on one known object: number 0 is hidden, number 1 is visible but carries no flag.
    // The added and edited modes drop both, while the default mode below still writes number 1.
    Feature* f = o.feature(4);
    o.add<PointGeometry>(f, pts({{1, 1}}))->hide();
    o.add<PointGeometry>(f, pts({{2, 2}}), 1);
    // The call with an empty list has already logged the same message; clearing it lets the count
    // of 2 stand for one message per filtered call.
    log.lines.clear();
    QCOMPARE(OrvikGeometryFormatter::formatFeatures(o.list, OrvikGeometryFormatter::MODE_ADDED), E);
    QCOMPARE(OrvikGeometryFormatter::formatFeatures(o.list, OrvikGeometryFormatter::MODE_EDITED), E);
    QCOMPARE(log.count(OrvikGeometryFormatter::NO_GEOMETRY), 2);
    QCOMPARE(OrvikGeometryFormatter::formatFeatures(o.list),
             text({}, {}, QStringLiteral("NOSHAPE@4_1@cx=2@cy=2:"), {}));
}

void TestOrvikGeometryFormatter::texts_data()
{
    QTest::addColumn<QString>("mode");
    // A text item starts at cx, without the NOSHAPE and id part that the other shapes carry.
    QTest::addColumn<QString>("expected");
    // The last two colour digits are the opacity: 0.5 * 255 = 127.5, rounded up to 128, which is
    // 80 in hex. The thickness is the stroke width of the style. The colon inside the text is
    // escaped because a bare colon ends an item.
    QTest::newRow("full, with colour and thickness")
        << OrvikGeometryFormatter::MODE_FULL << QStringLiteral("cx=10@cy=20@a=0@h=4@t=a{twopoint}b@color=ff000080@thickness=2:");
    QTest::newRow("temporary modification, no colour")
        << OrvikGeometryFormatter::MODE_TEMPORARY_MODIFICATION << QStringLiteral("cx=10@cy=20@a=0@h=4@t=a{twopoint}b:");
}

void TestOrvikGeometryFormatter::texts()
{
    QFETCH(QString, mode);
    QFETCH(QString, expected);
    Objects o;
    Feature* f = o.feature(3);
    // Of the four corners, the first one gives cx and cy.
    auto* t = o.add<TextGeometry>(f, pts({{10, 20}, {30, 20}, {30, 24}, {10, 24}}));
    t->setText(QStringLiteral("a:b"));
    t->setTextSysHeight(4);
    // The first two view points lie at the same height, 90, so the text runs level and its angle
    // is written as 0.
    for (const QPointF& p : {QPointF(5, 90), QPointF(15, 90), QPointF(15, 88), QPointF(5, 88)})
        t->pushViewPoint(p);
    GeometryStyle style(0xFF0000, 0.5, 0x000000, 2);
    t->setGeometryStyle(&style);
    QCOMPARE(OrvikGeometryFormatter::formatFeatures(o.list, mode), text({}, {}, {}, {}, expected));

    // The height is the one shown; the angle is counter-clockwise with y up.
    t->scaleText(2.5);
    // The level box from above has to go first, or the new points would come after it and the
    // direction would still be read from the old ones.
    t->resetViewPoints();
    // On screen y grows downwards, so going from (0, 0) to (10, 10) is a slope down to the right.
    // With y up that is -45 degrees, hence the minus sign in the expected angle. The height is 4 *
    // 2.5 = 10.
    for (const QPointF& p : {QPointF(0, 0), QPointF(10, 10)})
        t->pushViewPoint(p);
    QVERIFY(OrvikGeometryFormatter::formatFeatures(o.list, mode)
                .contains(QStringLiteral("@a=") + NumberUtils::toText(-M_PI / 4) + QStringLiteral("@h=10@")));
    // A text drawn too small is hidden, so not written.
    t->hide();
    QCOMPARE(OrvikGeometryFormatter::formatFeatures(o.list, mode), E);
}

void TestOrvikGeometryFormatter::unpaintedTextTakesItsAngleFromItsBox()
{
    // Without view points the getter reads -1, which is no angle: the writer
    // takes the box's own direction, as a paint would give it.
    Objects o;
    Feature* f = o.feature(1);
    // A single anchor point: the box itself is only there once initializeFromOrvik has run, from
    // the height and the angle set before it.
    auto* t = o.add<TextGeometry>(f, pts({{100, 100}}));
    t->setTextSysHeight(17);
    t->setInitTextAngle(90);
    t->initializeFromOrvik();
    QCOMPARE(t->textAngle(), -1.0);
    // This text must be taken before view points are pushed below; afterwards the angle would come
    // from them and the box direction would go untested.
    const QString unpainted = OrvikGeometryFormatter::formatFeatures(o.list);
    // Stands in for a paint: each corner of the box is converted to pixels and pushed as a view
    // point, in the same order.
    for (const PointPtr& p : t->pointsSys())
        t->pushViewPoint(*o.map.convertSysToView(p->toPointF()));
    QVERIFY(std::abs(t->textAngle() - M_PI / 2) < 1e-12);
    // Both ways to the angle must give the same characters, so an object saved before its first
    // paint reads like one saved after it. The getter gives +90 degrees on screen, the text -90
    // with y up.
    QCOMPARE(unpainted, OrvikGeometryFormatter::formatFeatures(o.list));
    QVERIFY(unpainted.contains(QStringLiteral("@a=") + NumberUtils::toText(-M_PI / 2) + u'@'));
}

void TestOrvikGeometryFormatter::temporaryIds_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("points");
    // Objects at positions 1 and 3 are new and the largest known id is 9, so they become 10 and 11
    // in list order. The point of each object lies at its position, which shows in the text which
    // object got which id.
    const QList<int> mixed{3, -1, 9, -1};
    QTest::newRow("added: after the largest") << mixed << OrvikGeometryFormatter::MODE_ADDED
                                              << QStringLiteral("NOSHAPE@10_0@cx=1@cy=1:NOSHAPE@11_0@cx=3@cy=3:");
    QTest::newRow("edited: new objects never") << mixed << OrvikGeometryFormatter::MODE_EDITED
                                               << QStringLiteral("NOSHAPE@3_0@cx=0@cy=0:NOSHAPE@9_0@cx=2@cy=2:");
    // With no known id to start after, numbering begins at 1.
    QTest::newRow("all new from 1") << QList<int>{-1, -1} << OrvikGeometryFormatter::MODE_TEMPORARY_MODIFICATION
                                    << QStringLiteral("NOSHAPE@1_0@cx=0@cy=0:NOSHAPE@2_0@cx=1@cy=1:");
    // Only -1 means new, so -5 is written unchanged. Counting on from it would give -4; the start
    // is therefore held at 1.
    QTest::newRow("negative ids start at 1") << QList<int>{-5, -1} << OrvikGeometryFormatter::MODE_FULL
                                             << QStringLiteral("NOSHAPE@-5_0@cx=0@cy=0:NOSHAPE@1_0@cx=1@cy=1:");
}

void TestOrvikGeometryFormatter::temporaryIds()
{
    QFETCH(QList<int>, ids);
    QFETCH(QString, mode);
    QFETCH(QString, points);
    Objects o;
    // New objects are flagged as added and all others as edited, so each of those two modes picks
    // its half of the list. The full and temporary modes take both halves.
    for (int i = 0; i < ids.size(); ++i)
        o.add<PointGeometry>(o.feature(ids[i]), pts({{double(i), double(i)}}), 0, ids[i] == -1, ids[i] != -1);
    QCOMPARE(OrvikGeometryFormatter::formatFeatures(o.list, mode), text({}, {}, points, {}));
    // The temporary ids live in the text alone: after the call the objects still have the ids they
    // were made with.
    for (int i = 0; i < ids.size(); ++i)
        QCOMPARE(o.list[i]->id(), ids[i]);
}

void TestOrvikGeometryFormatter::rings()
{
    Objects o;
    Feature* f = o.feature(5);
    // The last vertex repeats the first. A polygon is written without this repeat, as three
    // vertices here, while the line below with equal ends keeps all of its three.
    auto* closed = o.add<PolygonGeometry>(f, pts({{0, 0}, {10, 0}, {10, 10}, {0, 0}}));
    // A hole becomes an item of its own right after its polygon, under the same id 5_0 and marked
    // ISHOLE.
    closed->setInnerRings({LineString(pts({{2, 2}, {3, 2}, {3, 3}}))});
    o.add<LineStringGeometry>(f, pts({{0, 0}, {5, 5}, {0, 0}}), 1);
    // Geometry id -1 writes the object id alone, 5 instead of 5_-1. A line flagged as a hole stays
    // in the section of lines and gets the same mark as an inner ring.
    auto* own = o.add<LineStringGeometry>(f, pts({{1, 1}, {2, 2}}), -1);
    own->setIsHole(true);
    // Two outer vertices: nothing written, holes included.
    auto* flat = o.add<PolygonGeometry>(f, pts({{0, 0}, {1, 1}}), 3);
    flat->setInnerRings({LineString(pts({{2, 2}, {3, 2}, {3, 3}}))});
    QCOMPARE(OrvikGeometryFormatter::formatFeatures(o.list, OrvikGeometryFormatter::MODE_TEMPORARY_MODIFICATION),
             text({}, QStringLiteral("NOSHAPE@5_0@0,0 10,0 10,10 :NOSHAPE@5_0@ISHOLE@true@2,2 3,2 3,3 :"), {},
                  QStringLiteral("NOSHAPE@5_1@0,0 5,5 0,0 :NOSHAPE@5@ISHOLE@true@1,1 2,2 :")));
}

void TestOrvikGeometryFormatter::ellipsesAndNumbers()
{
    Objects o;
    Feature* f = o.feature(2);
    // Negative zero is written as 0 without its sign, and 1e21 is written with an exponent.
    auto* e = o.add<EllipseGeometry>(f, pts({{-0.0, 1e21}}));
    // The text holds radii, not widths: 3 gives rx 1.5 and 1e-7 gives ry 5e-8.
    e->setEllipseWidth(3);
    e->setEllipseHeight(1e-7);
    // 0.000001 is still written out in decimals, whereas the 5e-8 above has an exponent; the two
    // lie on either side of the change of notation.
    o.add<PointGeometry>(f, pts({{-0.0, 0.000001}}), 1);
    // A coordinate that is not a number is written as NaN and the item is kept.
    o.add<PointGeometry>(f, pts({{std::nan(""), -12.25}}), 2);
    QCOMPARE(OrvikGeometryFormatter::formatFeatures(o.list, OrvikGeometryFormatter::MODE_TEMPORARY_MODIFICATION),
             text(QStringLiteral("NOSHAPE@2_0@cx=0@cy=1e+21@rx=1.5@ry=5e-8:"), {},
                  QStringLiteral("NOSHAPE@2_1@cx=0@cy=0.000001:NOSHAPE@2_2@cx=NaN@cy=-12.25:"), {}));
}

void TestOrvikGeometryFormatter::longVertexListsMatchNumberByNumber()
{
    // Rings of any length, one after the other in one section, with every
    // kind of number: the text is the one written number by number.
    std::mt19937_64 rng(99);
    // The values of this distribution may differ between standard libraries. That does no harm
    // here, as the expected text is built from the same points and not from a stored one.
    std::uniform_real_distribution<double> map(600000, 700000);
    // Takes 64 random bits as a double, which reaches tiny, huge, infinite and NaN values that a
    // range of map coordinates would miss. The copy through memcpy is the defined way to
    // reinterpret the bits.
    const auto anyDouble = [&] {
        const quint64 bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    };
    // The reference: one conversion per number, and a blank after every vertex, the last included.
    // The count lets the caller leave out a closing vertex.
    const auto vertices = [](const PointList& points, qsizetype count) {
        QString out;
        for (qsizetype i = 0; i < count; ++i)
            out += NumberUtils::toText(points[i]->x) + u',' + NumberUtils::toText(points[i]->y) + u' ';
        return out;
    };
    // Negative zero, values at the changes of notation, an integer beyond what a double holds
    // exactly, the smallest positive double, NaN and an infinity.
    const QList<double> tricky{-0.0, 1e21, 1e-7, 0.000001, 9007199254740993.0, 5e-324, std::nan(""), -INFINITY};

    Objects o;
    GeometryStyle style(0x5984D1, 0.5, 0x000000, 1.25);
    // Kept apart because the text groups by kind: all polygons come before all lines, although
    // each object has one of both.
    QString polygons;
    QString lines;
    for (int i = 0; i < 12; ++i) {
        // Objects 0, 3, 6 and 9 are new; the others use their index as id, so the largest known id
        // is 11.
        Feature* f = o.feature(i % 3 ? i : -1);
        PointList outer;
        // Rings grow from 3 to 410 vertices. Every fifth y is a tricky value; the index steps
        // through 0, 5, 2, 7, 4, 1, 6, 3, so a ring of 36 vertices or more has met all eight.
        for (int v = 0; v < 3 + i * 37; ++v)
            outer.append(Point::create(v % 2 ? anyDouble() : map(rng), v % 5 ? map(rng) : tricky[v % tricky.size()]));
        // Odd rings are closed, and the expected text leaves the repeat out. The first vertex has
        // a map coordinate and -0.0, so it equals its copy; with a NaN in it, it would not.
        if (i % 2)
            outer.append(outer.first()->clone());
        PointList inner;
        for (int v = 0; v < 4 + i; ++v)
            inner.append(Point::create(anyDouble(), map(rng)));
        auto* polygon = o.add<PolygonGeometry>(f, outer, i);
        polygon->setInnerRings({LineString(inner)});
        polygon->setGeometryStyle(&style);
        PointList path;
        for (int v = 0; v < 2 + i * 11; ++v)
            path.append(Point::create(map(rng), anyDouble()));
        auto* line = o.add<LineStringGeometry>(f, path, i + 100);
        line->setGeometryStyle(&style);

        // New objects are numbered from 12 in list order: i = 6 is the third of them and gets 12 +
        // 6 / 3 = 14.
        const QString id = QString::number(f->id() == -1 ? 12 + (i / 3) : f->id());
        const QString full = QStringLiteral("@color=5984d180@thickness=1.25:");
        polygons += "NOSHAPE@" + id + '_' + QString::number(i) + '@' +
                    vertices(outer, outer.size() - (i % 2)) + full;
        // The hole repeats the colour and thickness of its polygon.
        polygons += "NOSHAPE@" + id + '_' + QString::number(i) + "@ISHOLE@true@" + vertices(inner, inner.size()) + full;
        lines += "NOSHAPE@" + id + '_' + QString::number(i + 100) + '@' + vertices(path, path.size()) + full;
    }
    QCOMPARE(OrvikGeometryFormatter::formatFeatures(o.list), text({}, polygons, {}, lines));
}

// Features of a few styles in turn, one of them changed between two texts:
// every item carries the colour and thickness of its own style at the time.
void TestOrvikGeometryFormatter::coloursFollowEachFeaturesStyle()
{
    Objects o;
    GeometryStyle blue(0x5984D1, 0.5, 0x000000, 1);
    GeometryStyle red(0xFF0000, 1, 0x000000, 2.5);
    GeometryStyle sameAsBlue(0x5984D1, 0.5, 0x000000, 1);
    // sameAsBlue is another object with the values of blue, and the last feature has no style at
    // all. Changes from one item to the next therefore include equal values, different values and
    // none.
    const QList<GeometryStyle*> styles{&blue, &red, &blue, &sameAsBlue, &red, nullptr};
    for (int i = 0; i < int(styles.size()); ++i) {
        auto* line = o.add<LineStringGeometry>(o.feature(i + 1), VectorFixture::points({{1, 2}, {3, 4}}));
        if (styles[i])
            line->setGeometryStyle(styles[i]);
    }
    // Reads the styles at the moment it is called, so the same helper gives the right text again
    // after the styles change below.
    const auto expected = [&] {
        QString lines;
        for (int i = 0; i < int(styles.size()); ++i) {
            // Null for the feature without a style; its item then goes straight from the vertices
            // to the colon.
            const GeometryStyle* st = o.list[i]->getGeometryAt(0)->finalGeometryStyle();
            lines += "NOSHAPE@" + QString::number(i + 1) + "_0@1,2 3,4 ";
            // Both parts are padded with zeros, so green 0x00FF00 keeps its six digits as 00ff00.
            // Opacity is rounded up: 0.5 gives 80 and 1 gives ff.
            if (st)
                lines += QStringLiteral("@color=%1%2@thickness=%3")
                             .arg(st->fill()->color(), 6, 16, QChar(u'0'))
                             .arg(int(std::ceil(st->fill()->opacity() * 255)), 2, 16, QChar(u'0'))
                             .arg(NumberUtils::toText(st->stroke()->width()));
            lines += u':';
        }
        return text({}, {}, {}, lines);
    };
    QCOMPARE(OrvikGeometryFormatter::formatFeatures(o.list), expected());
    // Written out in full, so that a slip in the helper above cannot hide the same slip in the
    // formatter.
    QVERIFY(OrvikGeometryFormatter::formatFeatures(o.list).contains(
        QStringLiteral("NOSHAPE@2_0@1,2 3,4 @color=ff0000ff@thickness=2.5:NOSHAPE@3_0@1,2 3,4 @color=5984d180@thickness=1:")));
    // Each geometry holds its own copy of a style: those of the first two change.
    const GeometryStyle opaqueBlue(0x5984D1, 1, 0x000000, 3);
    // Green keeps the width of the red it replaces and changes colour alone, while the opaque blue
    // keeps its colour and changes opacity and width. A text remembered by only some of these
    // values would be caught.
    const GeometryStyle green(0x00FF00, 1, 0x000000, 2.5);
    o.list[0]->getGeometryAt(0)->setFinalGeometryStyle(&opaqueBlue);
    o.list[1]->getGeometryAt(0)->setFinalGeometryStyle(&green);
    QCOMPARE(OrvikGeometryFormatter::formatFeatures(o.list), expected());
    QVERIFY(OrvikGeometryFormatter::formatFeatures(o.list).contains(
        QStringLiteral("NOSHAPE@1_0@1,2 3,4 @color=5984d1ff@thickness=3:NOSHAPE@2_0@1,2 3,4 @color=00ff00ff@thickness=2.5:")));
}

void TestOrvikGeometryFormatter::missingFirstPointIsLogged()
{
    LogCapture log;
    Objects o;
    Feature* f = o.feature(8);
    // Without a point the item is still written, with its id and nothing after it.
    o.add<PointGeometry>(f, {});
    // The text loses cx and cy but keeps the rest: angle 0, and the height -1 it has as none was
    // set.
    auto* t = o.add<TextGeometry>(f, {});
    t->setText(QStringLiteral("x"));
    QCOMPARE(OrvikGeometryFormatter::formatFeatures(o.list, OrvikGeometryFormatter::MODE_TEMPORARY_MODIFICATION),
             text({}, {}, QStringLiteral("NOSHAPE@8_0@:"), {}, QStringLiteral("@a=0@h=-1@t=x:")));
    // One message for each of the two geometries.
    QCOMPARE(log.count(OrvikGeometryFormatter::NO_FIRST_POINT), 2);
    QVERIFY(log.has(QStringLiteral("ERROR"), OrvikGeometryFormatter::NO_FIRST_POINT));
}

void TestOrvikGeometryFormatter::escapes_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("escaped");
    // All occurrences are replaced, not just the first of each character.
    QTest::newRow("every occurrence") << QStringLiteral("x=1:y=2") << QStringLiteral("x{equal}1{twopoint}y{equal}2");
    QTest::newRow("the six") << QStringLiteral("=:@|!&")
                             << QStringLiteral("{equal}{twopoint}{arobas}{pipe}{exclam}{esperluet}");
    // Braces are left alone, so a plain text that already contains {equal} reads the same as an
    // escaped equals sign.
    QTest::newRow("others pass") << QStringLiteral("a\nb #{}é") << QStringLiteral("a\nb #{}é");
    QTest::newRow("doubled") << QStringLiteral("!!&&") << QStringLiteral("{exclam}{exclam}{esperluet}{esperluet}");
}

void TestOrvikGeometryFormatter::escapes()
{
    QFETCH(QString, plain);
    QFETCH(QString, escaped);
    QCOMPARE(OrvikGeometryFormatter::replaceConflictingChars(plain), escaped);
}

void TestOrvikGeometryFormatter::richText()
{
    // The paragraph becomes a line break at its end, and of the font attributes the colour alone
    // survives. The equals sign is escaped even inside the tag; quotes and # pass.
    QCOMPARE(OrvikGeometryFormatter::rewriteRichText(QStringLiteral(
                 "<P ALIGN=\"LEFT\"><FONT FACE=\"Verdana\" SIZE=\"12\" COLOR=\"#FF0000\" KERNING=\"0\">Rue</FONT></P>")),
             QStringLiteral("<font color{equal}\"#FF0000\">Rue</font><br />"));
    // An empty run disappears, a colour-only run is lowered.
    QCOMPARE(OrvikGeometryFormatter::rewriteRichText(QStringLiteral(
                 "<P ALIGN=\"LEFT\"><FONT FACE=\"A\" SIZE=\"1\" COLOR=\"#000000\" K=\"0\"></FONT></P>"
                 "<FONT COLOR=\"#00FF00\">a&amp;b</FONT>")),
             QStringLiteral("<br /><font color{equal}\"#00FF00\">a{esperluet}amp;b</font>"));

    Objects o;
    Feature* f = o.feature(12);
    // Only the first point counts here; it gives cx, cy and the corner of the rectangle.
    auto* rich = o.add<RichTextGeometry>(f, pts({{10, 20}, {0, 0}, {0, 0}, {0, 0}}));
    rich->textField()->setHtmlText(QStringLiteral("<P ALIGN=\"LEFT\"><FONT COLOR=\"#FF0000\">x=1</FONT></P>"),
                                   rich->format());
    rich->setTextSysHeight(6);
    GeometryStyle box(0x00FF00, 0.5, 0x0000FF, 0);
    rich->setGeometryStyle(&box);
    // 30 by 12 pixels at 2 map units per pixel give the 60 and 24 in the rectangle. Its two
    // colours are the stroke first, then the fill with its opacity of 0.5 as 80.
    rich->drawBackgroundBox(30, 12, box);
    rich->setLineAccrPointFrom(QPointF(1, 2));
    rich->setLineAccrPointTo(QPointF(3, 4.5));
    // The two end points of the pointer are already set, yet attach stays empty until the shape is
    // said to have one. The key itself is still written, as is the empty plain text after t.
    const QString withoutPointer = QStringLiteral(
        "cx=10@cy=20@a=0@h=6@t=@htmlText=<font color{equal}\"#FF0000\">x{equal}1</font><br />"
        "@rect=10|20|60|24|#0000ffff|#00ff0080@attach=:");
    QCOMPARE(OrvikGeometryFormatter::formatFeatures(o.list, OrvikGeometryFormatter::MODE_TEMPORARY_MODIFICATION),
             text({}, {}, {}, {}, {}, withoutPointer));
    rich->setHasAccrShape(true);
    QVERIFY(OrvikGeometryFormatter::formatFeatures(o.list, OrvikGeometryFormatter::MODE_TEMPORARY_MODIFICATION)
                .endsWith(QStringLiteral("@attach=1|2|3|4.5:")));
    // The full mode adds colour and thickness behind the attach part, and a thickness of 0 is
    // written too.
    QVERIFY(OrvikGeometryFormatter::formatFeatures(o.list)
                .endsWith(QStringLiteral("@attach=1|2|3|4.5@color=00ff0080@thickness=0:")));
}

void TestOrvikGeometryFormatter::deletedIds()
{
    Objects o;
    Feature* f = o.feature(61);
    // Id -1 gives the bare object id, 61. Two vertices are too few for a polygon to be written,
    // but the server must still be told of its deletion.
    o.add<PolygonGeometry>(f, pts({{0, 0}, {1, 0}}), -1);
    // Hidden geometries are listed as well; being out of sight matters for the texts of shapes,
    // not for deleted ids.
    o.add<EllipseGeometry>(f, pts({{0, 0}}), 2)->hide();
    Feature* g = o.feature(62);
    o.add<TextGeometry>(g, pts({{0, 0}}), 0);
    OrvikGeometryFormatter::latestModifGeoReport = std::make_shared<ModifGeomReport>();
    QCOMPARE(OrvikGeometryFormatter::formatDeletedFeatures(o.list), QStringLiteral("61,61_2,62_0"));
    const ModifGeomReportPart& deleted = OrvikGeometryFormatter::latestModifGeoReport->deleted();
    QCOMPARE(deleted.nbPolygons, 1);
    QCOMPARE(deleted.nbText, 1);
    QCOMPARE(deleted.total(), 2); // the ellipse counts nowhere
}

void TestOrvikGeometryFormatter::reportCounts()
{
    Objects o;
    Feature* f = o.feature(-1);
    // With two vertices this polygon yields no text, but it is counted all the same, once and
    // without its hole.
    auto* flat = o.add<PolygonGeometry>(f, pts({{0, 0}, {1, 1}}), 0, true);
    flat->setInnerRings({LineString(pts({{2, 2}, {3, 2}, {3, 3}}))});
    // The report has no kind for ellipses, so this one leaves the totals alone. The rich text
    // below it counts as a text, and the hidden point is left out.
    o.add<EllipseGeometry>(f, pts({{0, 0}}), 1, true);
    o.add<RichTextGeometry>(f, pts({{0, 0}}), 2, true);
    o.add<PointGeometry>(f, pts({{0, 0}}), 3, true)->hide();
    o.add<LineStringGeometry>(f, pts({{0, 0}, {1, 1}}), 4, false, true);

    OrvikGeometryFormatter::latestModifGeoReport = std::make_shared<ModifGeomReport>();
    // The returned texts are ignored on purpose; the calls are made for what they count. The full
    // mode adds nothing to any part.
    OrvikGeometryFormatter::formatFeatures(o.list, OrvikGeometryFormatter::MODE_ADDED);
    OrvikGeometryFormatter::formatFeatures(o.list, OrvikGeometryFormatter::MODE_EDITED);
    OrvikGeometryFormatter::formatFeatures(o.list, OrvikGeometryFormatter::MODE_FULL);
    const ModifGeomReport& r = *OrvikGeometryFormatter::latestModifGeoReport;
    QCOMPARE(r.added().nbPolygons, 1); // counted though not written
    QCOMPARE(r.added().nbText, 1);
    // The polygon and the rich text.
    QCOMPARE(r.added().total(), 2);
    // The line's object is new: it is no edit of a server object.
    QCOMPARE(r.edited().total(), 0);

    ModifGeomReport direct;
    LineStringGeometry line(nullptr, pts({{0, 0}}));
    // The full and temporary modes belong to none of the three parts, so counting with them leaves
    // the report empty and its summary blank.
    direct.incrementGeometry(&line, OrvikGeometryFormatter::MODE_FULL);
    direct.incrementGeometry(&line, OrvikGeometryFormatter::MODE_TEMPORARY_MODIFICATION);
    QCOMPARE(direct.serialize(), QStringLiteral(""));
}

void TestOrvikGeometryFormatter::reportSummary_data()
{
    QTest::addColumn<Counts>("counts");
    QTest::addColumn<QString>("summary");
    const QString A = OrvikGeometryFormatter::MODE_ADDED;
    const QString D = OrvikGeometryFormatter::MODE_DELETED;
    const QString M = OrvikGeometryFormatter::MODE_EDITED;
    // The heading turns plural with the total of its part, each line with its own count. Parts
    // without any element are left out, here the edited one.
    QTest::newRow("two points added, one polygon deleted")
        << Counts{{0, A}, {0, A}, {2, D}}
        << QStringLiteral("Elements ajoutés :\n - 2 point(s)\nElement supprimé :\n - 1 polygone\n");
    // 1 + 3 = 4 elements make the heading plural while the line for the single point stays
    // singular.
    QTest::newRow("one point and three lines")
        << Counts{{0, A}, {1, A}, {1, A}, {1, A}}
        << QStringLiteral("Elements ajoutés :\n - 1 point\n - 3 ligne(s)\n");
    QTest::newRow("one text edited") << Counts{{5, M}}
                                     << QStringLiteral("Element édité :\n - 1 texte\n");
    QTest::newRow("empty") << Counts{} << QStringLiteral("");
}

void TestOrvikGeometryFormatter::reportSummary()
{
    QFETCH(Counts, counts);
    QFETCH(QString, summary);
    // Geometries without a feature are enough, since counting looks at the kind of the geometry
    // and the mode.
    PointGeometry point(nullptr);
    LineStringGeometry line(nullptr);
    PolygonGeometry polygon(nullptr);
    TextGeometry text(nullptr);
    // The numbers used in the data rows stand for these kinds. A number missing here would give a
    // null geometry, so a new row needs its kind in this table first.
    const QHash<int, Geometry*> kinds{{0, &point}, {1, &line}, {2, &polygon}, {5, &text}};
    ModifGeomReport report;
    for (const auto& [kind, mode] : counts)
        report.incrementGeometry(kinds.value(kind), mode);
    QCOMPARE(report.serialize(), summary);
}

void TestOrvikGeometryFormatter::mapWidgetCollectsAnEdit()
{
    // Connects the formatter to the map container; the map is asked for its texts further down and
    // needs it by then.
    OrvikGeometryFormatter::installOnMapContainer();
    VectorFixture v;
    auto* layer = v.layer<DrawVectorLayer>(QStringLiteral("edit"), RendererConstants::BASIC_RENDERER,
                                           {MapTypeOptions::MOD_GEOM_LAYER});
    auto* known = new Feature(layer);
    known->setId(57);
    layer->addFeature(known);
    // No geometry id is set, and the text shows 57_0: an unset id counts as 0.
    auto* moved = new PointGeometry(known, VectorFixture::points({{120.5, 340}}));
    moved->setIsEdited(true);
    // No id is set, which leaves the object new; it comes out as 58, one after the known 57.
    auto* drawn = new Feature(layer);
    layer->addFeature(drawn);
    (new LineStringGeometry(drawn, VectorFixture::points({{100, 200}, {150.25, 210}})))->setIsAdded(true);
    auto* gone = new Feature(layer);
    gone->setId(61);
    layer->addFeature(gone);
    new PolygonGeometry(gone, VectorFixture::points({{0, 0}, {1, 0}, {1, 1}}));
    (new PointGeometry(gone, VectorFixture::points({{0, 0}})))->setId(1);
    // The layer remembers the deleted object by its guid, and the object is then taken out of the
    // layer. From there on its id 61 no longer counts for the largest id.
    layer->addDeletedFeatureReference(gone->guid());
    layer->removeFeature(gone);

    // Three texts in a fixed order: added, edited, deleted ids.
    const std::optional<QStringList> texts = v.map->getModGeomFeaturesWithOrvikFormat(QStringLiteral("edit"));
    QVERIFY(texts);
    QCOMPARE(*texts, (QStringList{
                         QStringLiteral("RECTANGLES:ELLIPSES:POLYGONES:POINTS:LIGNES:NOSHAPE@58_0@100,200 150.25,210 :TEXT:HTMLTEXT:"),
                         QStringLiteral("RECTANGLES:ELLIPSES:POLYGONES:POINTS:NOSHAPE@57_0@cx=120.5@cy=340:LIGNES:TEXT:HTMLTEXT:"),
                         QStringLiteral("61_0,61_1")}));
    // The summary belongs to the collection just made. Within a part the points come before the
    // polygons, though the polygon was created first.
    QCOMPARE(v.map->getLatestModifGeomReport(),
             QStringLiteral("Element ajouté :\n - 1 ligne\nElement édité :\n - 1 point\nElements supprimés :\n"
                            " - 1 point\n - 1 polygone\n"));
    // Removing a feature from the layer does not delete it, so the test does, once the texts and
    // the report have been read.
    delete gone;
}

namespace {

// A layer as drawn in the field, the same on every platform (raw generator
// values only): polygons of about 20 vertices at centimetres, some closed by
// a repeated vertex, some with a hole, lines, points and ellipses, new
// objects among known ones, a few styles and geometries without one.
void fieldLayer(Objects& o, int count)
{
    std::mt19937 rng(2026);
    // Whole hundredths between 0 and 99999.99 above the origin, taken from the raw generator.
    const auto coordinate = [&](double origin) { return origin + double(rng() % 10000000) / 100; };
    static const GeometryStyle blue(0x5984D1, 0.5, 0x000000, 1);
    static const GeometryStyle red(0xFF0000, 1, 0x000000, 2.5);
    static const GeometryStyle faint(0x00A000, 0.2, 0x000000, 0.75);
    // Picked by i % 6: half of the objects are blue, and every sixth has no style.
    const QList<const GeometryStyle*> styles{&blue, &blue, &red, &blue, nullptr, &faint};
    for (int i = 0; i < count; ++i) {
        Feature* f = o.feature(i % 3 ? i + 1 : -1);
        const GeometryStyle* style = styles[i % styles.size()];
        PointList outer;
        // The condition draws a new limit at every pass, so a ring gets 18 to 22 vertices and each
        // test uses up one number of the generator. Moving the limit into a variable would shift
        // all later coordinates and change the stored hashes.
        for (int v = 0; v < 18 + int(rng() % 5); ++v)
            outer.append(Point::create(coordinate(600000), coordinate(6800000)));
        if (i % 4 == 0)
            outer.append(outer.first()->clone());
        // Every seventh polygon has no geometry id of its own, which covers the bare object id.
        auto* polygon = o.add<PolygonGeometry>(f, outer, i % 7 ? 0 : -1);
        if (i % 5 == 0) {
            PointList hole;
            for (int v = 0; v < 6; ++v)
                hole.append(Point::create(coordinate(600000), coordinate(6800000)));
            polygon->setInnerRings({LineString(hole)});
        }
        if (style)
            polygon->setGeometryStyle(style);
        // These rarer shapes need few objects to show up: among 50, lines come at 3, 13, 23, 33
        // and 43, points at 7 and 32, and an ellipse at 11. Each draws from the same generator, so
        // changing one condition moves everything after it.
        if (i % 10 == 3) {
            PointList path;
            for (int v = 0; v < 9; ++v)
                path.append(Point::create(coordinate(600000), coordinate(6800000)));
            o.add<LineStringGeometry>(f, path, 1)->setGeometryStyle(&red);
        }
        if (i % 25 == 7)
            o.add<PointGeometry>(f, {Point::create(coordinate(600000), coordinate(6800000))}, 2);
        if (i % 40 == 11)
            o.add<EllipseGeometry>(f, {Point::create(coordinate(600000), coordinate(6800000))}, 3);
    }
}

} // namespace

void TestOrvikGeometryFormatter::realisticLayerTextIsUnchanged_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<QByteArray>("sha1");
    // Length and hash hold for exactly the layer built above: another seed, draw or style there
    // needs new values here.
    QTest::newRow("full, 50") << 50 << OrvikGeometryFormatter::MODE_FULL << qsizetype(25251)
                                << QByteArray("4d0942886bc7d3d53c7794969322069deb3ba025");
    QTest::newRow("full, 4000") << 4000 << OrvikGeometryFormatter::MODE_FULL << qsizetype(2038570)
                                  << QByteArray("f3e08e45cc0559950ce1287de9cb7e28c5fe08a5");
    QTest::newRow("temporary, 4000") << 4000 << OrvikGeometryFormatter::MODE_TEMPORARY_MODIFICATION
                                       << qsizetype(1914943) << QByteArray("25a158b63eca333ad1a86b4c3b9f48a50f18e67e");
}

// The text of a fixed field layer, to the character: a change in how the
// text is put together must leave it as the server and the stored pending
// edits know it.
void TestOrvikGeometryFormatter::realisticLayerTextIsUnchanged()
{
    QFETCH(int, count);
    QFETCH(QString, mode);
    QFETCH(qsizetype, length);
    QFETCH(QByteArray, sha1);
    Objects o;
    fieldLayer(o, count);
    const QString text = OrvikGeometryFormatter::formatFeatures(o.list, mode);
    const QByteArray hash = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex();
    // The length goes first because the test stops at the first failure, and a difference in
    // length says more than two unlike hashes.
    QCOMPARE(text.size(), length);
    QCOMPARE(hash, sha1);
}

#ifdef Q_OS_LINUX
namespace {

// What the system says of the mapping that holds address: its flags and
// how much of it is in large pages.
struct Mapping {
    // The two-letter codes of the VmFlags line, split at the blanks.
    QByteArrayList flags;
    qint64 largePagesKb = 0;
};

// Returns nothing if the system file cannot be opened or if no mapping holds the address.
std::optional<Mapping> mappingOf(const void* address)
{
    QFile maps(QStringLiteral("/proc/self/smaps"));
    if (!maps.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto at = reinterpret_cast<quintptr>(address);
    bool inside = false;
    Mapping found;
    // The file has a heading line for each mapping, starting with its address range in hex,
    // followed by lines of a name and a value that belong to it.
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype dash = line.indexOf('-');
        const qsizetype blank = line.indexOf(' ');
        bool first = false;
        bool second = false;
        // A heading has a dash before its first blank and hex numbers on both sides of it. Both
        // conversions must succeed, or the line is taken as a value line.
        if (dash > 0 && blank > dash) {
            const quintptr from = line.left(dash).toULongLong(&first, 16);
            const quintptr to = line.mid(dash + 1, blank - dash - 1).toULongLong(&second, 16);
            if (first && second) {
                // The next heading ends the mapping that was found. Leaving here keeps inside
                // true, which the check after the loop depends on.
                if (inside)
                    break;
                // The end address is the first one outside the mapping.
                inside = from <= at && at < to;
                continue;
            }
        }
        if (!inside)
            continue;
        // 14 is the length of the name with its colon; what remains, such as "2048 kB", is cut at
        // the blank and the number kept.
        if (line.startsWith("AnonHugePages:"))
            found.largePagesKb = line.mid(14).trimmed().split(' ').value(0).toLongLong();
        else if (line.startsWith("VmFlags:"))
            found.flags = line.mid(8).simplified().split(' ');
    }
    // Still false when no range held the address; it stays true if the mapping was the last one in
    // the file.
    if (!inside)
        return std::nullopt;
    return found;
}

} // namespace
#endif

// The text of a big layer (here 67 MB) is memory new to the process at every
// call. Taken from the system a 4 KB page at a time, its page faults cost
// more than writing the digits: 100,000 polygons went at 3 M vertices/s
// against 5 to 6 for 10,000. Its memory is asked for in large pages, and
// where the system gives them the text takes a handful of page faults.
void TestOrvikGeometryFormatter::largeLayerTextTakesItsMemoryInLargePages()
{
#ifndef Q_OS_LINUX
    QSKIP("large pages are asked for on Linux only");
#else
    // The file lists the choices with the active one in brackets. Without the file, or with never
    // active, there is nothing to measure and the test is skipped.
    QFile policy(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!policy.open(QIODevice::ReadOnly) || policy.readAll().contains("[never]"))
        QSKIP("this system gives no large pages");
    Objects o;
    std::mt19937 rng(7);
    // 200 rings of 8000 vertices make 1.6 million vertices. At about 21 characters of 2 bytes
    // each, that is the 67 MB.
    for (int i = 0; i < 200; ++i) {
        PointList points;
        for (int v = 0; v < 8000; ++v)
            points.append(
                Point::create(600000 + double(rng() % 10000000) / 100, 6800000 + double(rng() % 10000000) / 100));
        o.add<PolygonGeometry>(o.feature(i + 1), points);
    }
    rusage before{};
    rusage after{};
    // Counts for this thread alone, so the work of other threads stays out of the difference.
    // Nothing else should be put between the two readings.
    getrusage(RUSAGE_THREAD, &before);
    const QString text = OrvikGeometryFormatter::formatFeatures(o.list);
    getrusage(RUSAGE_THREAD, &after);
    // Minor faults are those served without reading from disk, which is how fresh memory arrives.
    const long faults = after.ru_minflt - before.ru_minflt;
    const qsizetype smallPages = text.size() * qsizetype(sizeof(QChar)) / 4096;
    // Makes sure the text is as big as the figures below assume: 16000 pages of 4 KB are about 65
    // MB.
    QVERIFY2(smallPages > 16000, qPrintable(QString::number(smallPages)));

    // An address in the middle, since the ends of the block may lie outside the part that can be
    // held in large pages.
    const std::optional<Mapping> mapping = mappingOf(text.constData() + text.size() / 2);
    QVERIFY(mapping);
    // The flag hg says that large pages were asked for on this mapping. It is there even if the
    // system had none to give.
    QVERIFY2(mapping->flags.contains("hg"), mapping->flags.join(' ').constData());
    // How many of them came large depends on the memory free at the time;
    // each large page takes one fault for the 512 small ones it stands for
    // (the sanitizer's shadow memory takes faults of its own).
#ifndef __SANITIZE_ADDRESS__
    const qint64 smallPagesSaved = mapping->largePagesKb / 4 - mapping->largePagesKb / 2048;
    // With 16406 small pages and 65536 kB in large ones, 16384 - 32 = 16352 faults are saved. That
    // leaves 54, plus a margin of a sixteenth, 1025, so at most 1079 faults pass. With no large
    // pages the limit is the full count plus the margin.
    QVERIFY2(faults <= smallPages - smallPagesSaved + smallPages / 16,
             qPrintable(QStringLiteral("%1 page faults for %2 pages of text, %3 kB of them large")
                            .arg(faults)
                            .arg(smallPages)
                            .arg(mapping->largePagesKb)));
#else
    Q_UNUSED(faults);
#endif
#endif
}

// The class with Q_OBJECT is declared in this source file and not in a header, so its generated
// code has to be included below, after the class.
QTEST_MAIN(TestOrvikGeometryFormatter)
#include "tst_OrvikGeometryFormatter.moc"

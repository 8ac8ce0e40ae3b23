// Lines and polygons: rings, flat indexes across a polygon's rings,
// neighbours, insertion and removal, snappable vertices, measures and copies.

#include "VectorFixtures.h"

#include "mapcore/geo/DistanceCalculator.h"
#include "mapcore/vector/LineStringGeometry.h"
#include "mapcore/vector/PolygonGeometry.h"
#include "mapcore/geo/Projections.h"

#include <QTest>

namespace {
// Outer ring A, B, C and one inner ring D, E, F.
struct ABCDEF {
    // Members are built in declaration order, so outer and inner have to stand before polygon and
    // the constructor. Both lists keep the very pointers handed to the polygon, which lets tests
    // compare points by identity.
    PointList outer = pts({{0, 0}, {10, 0}, {10, 10}});
    PointList inner = pts({{2, 1}, {8, 1}, {8, 7}});
    PolygonGeometry polygon{nullptr, outer};
    // Flat indexes run through the outer ring first, then the hole: A, B, C are 0 to 2 and D, E, F
    // are 3 to 5.
    ABCDEF() { polygon.pushInnerRing(LineString(inner)); }
    // The accessors read the fixture's own lists, not the polygon, so a point stays reachable here
    // after the polygon has removed it.
    PointPtr A() const { return outer[0]; }
    PointPtr C() const { return outer[2]; }
    PointPtr D() const { return inner[0]; }
    PointPtr E() const { return inner[1]; }
    PointPtr F() const { return inner[2]; }
};

// Spherical-Mercator points of a Lambert-93 ring.
PointList mercatorOfLambert(const QList<QPointF>& lambert)
{
    DistanceCalculator::initProjection();
    // A transformer runs from its first projection to its second, and inverse runs back. This one
    // is therefore used from Lambert-93 to degrees, and the next from degrees to Mercator.
    const auto lambertToDegrees = Projections::transformer(Projections::EPSG_4326, DistanceCalculator::EPSG_2154);
    const auto mercatorToDegrees = Projections::transformer(Projections::EPSG_900913, Projections::EPSG_4326);
    PointList points;
    // Starting from Lambert coordinates gives shapes whose true lengths and areas are round
    // numbers once they are measured back in Lambert metres.
    for (const QPointF& p : lambert)
        points.append(Point::create(mercatorToDegrees->inverse(lambertToDegrees->inverse(p))));
    return points;
}

QList<QPointF> squareAt(double x, double y, double side)
{
    // Four corners from the lower left, counter-clockwise, without repeating the first:
    // squareAt(0, 0, 2) gives (0,0), (2,0), (2,2), (0,2).
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}
}

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows of the slot
// with the same stem. Tests build their own geometry, so changing points in one does not affect
// the next.
class TestLineAndPolygon : public QObject {
    Q_OBJECT
private slots:
    void flatIndexes_data();
    void flatIndexes();
    void neighboursWrapWithinRings_data();
    void neighboursWrapWithinRings();
    void lineNeighboursDoNotWrap();
    void insertionAtRingBoundaries();
    void removePointDropsEmptiedHoles();
    void deletePointsFromEnd_data();
    void deletePointsFromEnd();
    void pointsSysOfPolygonIsANewList();
    void snappableVertices_data();
    void snappableVertices();
    void measuresInMapUnits_data();
    void measuresInMapUnits();
    void holesInSurfaceAndPerimeter();
    void measuresInLambertMetresOnMercatorMaps();
    void clonesShareNoPoint();
};

void TestLineAndPolygon::flatIndexes_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QPointF>("vertex");
    // D is the first point past the outer ring, so its flat index is the outer length, 3 + 0; F is
    // 3 + 2.
    QTest::newRow("A") << 0 << QPointF(0, 0);
    QTest::newRow("C") << 2 << QPointF(10, 10);
    QTest::newRow("D") << 3 << QPointF(2, 1);
    QTest::newRow("E") << 4 << QPointF(8, 1);
    QTest::newRow("F") << 5 << QPointF(8, 7);
}

void TestLineAndPolygon::flatIndexes()
{
    QFETCH(int, index);
    QFETCH(QPointF, vertex);
    ABCDEF p;
    QCOMPARE(p.polygon.getPointSysAt(index)->toPointF(), vertex);
    // Compares pointers: the flat list and the indexed getter must hand out the same point, not
    // equal copies.
    QCOMPARE(p.polygon.pointsSys()[index], p.polygon.getPointSysAt(index));
    // Six points end at index 5, so 6 and -1 are both out of range and yield a null pointer.
    QVERIFY(!p.polygon.getPointSysAt(6));
    QVERIFY(!p.polygon.getPointSysAt(-1));
    const PointPtr X = Point::create(5, 5);
    p.polygon.replacePointSysAt(index, X);
    QCOMPARE(p.polygon.getPointSysAt(index), X);
    // Replacing one past the end is ignored; it must not append, so the count remains 6.
    p.polygon.replacePointSysAt(6, X);
    QCOMPARE(p.polygon.getPointsCount(), 6);
}

void TestLineAndPolygon::neighboursWrapWithinRings_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("next");
    QTest::addColumn<int>("previous");
    // Wrapping stops at the ring's own limits: C (2) goes on to A (0) rather than D (3), and D
    // goes back to F (5) rather than C.
    QTest::newRow("A") << 0 << 1 << 2;
    QTest::newRow("C") << 2 << 0 << 1;
    QTest::newRow("D") << 3 << 4 << 5;
    QTest::newRow("F") << 5 << 3 << 4;
}

void TestLineAndPolygon::neighboursWrapWithinRings()
{
    QFETCH(int, index);
    QFETCH(int, next);
    QFETCH(int, previous);
    ABCDEF p;
    QCOMPARE(p.polygon.getNextIndex(index), next);
    QCOMPARE(p.polygon.getPreviousIndex(index), previous);
    // The point getters have to agree with the index getters, since they express the same ring
    // walk.
    QCOMPARE(p.polygon.getNextPointSys(index), p.polygon.getPointSysAt(next));
    QCOMPARE(p.polygon.getPreviousPointSys(index), p.polygon.getPointSysAt(previous));
}

void TestLineAndPolygon::lineNeighboursDoNotWrap()
{
    const PointList points = pts({{0, 0}, {1, 0}, {2, 0}});
    LineStringGeometry line(nullptr, points);
    // An open line has no neighbour beyond its ends, so the point getters return null there.
    QVERIFY(!line.getPreviousPointSys(0));
    QVERIFY(!line.getNextPointSys(2));
    QCOMPARE(line.getNextPointSys(0), points[1]);
    // The index getters do plain arithmetic on a line and may leave its range: 0 - 1 = -1 and 2 +
    // 1 = 3. A caller has to check the result before using it as an index.
    QCOMPARE(line.getPreviousIndex(0), -1);
    QCOMPARE(line.getNextIndex(2), 3);
}

void TestLineAndPolygon::insertionAtRingBoundaries()
{
    {
        ABCDEF p;
        const PointPtr X = Point::create(5, 5);
        // Index 3 lies on the border between the rings. It counts as the start of the hole, not
        // the end of the outer ring, so X becomes the hole's first point and the outer ring keeps
        // 3.
        p.polygon.addPointSysAt(3, X);
        QCOMPARE(p.polygon.getInnerRings()[0].getStartPoint(), X);
        QCOMPARE(p.polygon.getOuterRing().getLength(), 3);
    }
    {
        ABCDEF p;
        // A polygon refuses an insertion at its total count, 6, as well as a negative one; a line,
        // below, takes its count as an append.
        p.polygon.addPointSysAt(6, Point::create(5, 5));
        p.polygon.addPointSysAt(-1, Point::create(5, 5));
        QCOMPARE(p.polygon.getPointsCount(), 6);
        p.polygon.addPointSysAt(1, Point::create(5, 5));
        // The new point takes index 1 itself and pushes B to 2.
        QCOMPARE(p.polygon.getOuterRing().getN(1)->toPointF(), QPointF(5, 5));
    }
    LineStringGeometry line(nullptr, pts({{0, 0}, {1, 0}, {2, 0}}));
    const PointPtr X = Point::create(9, 9);
    // The line has 3 points, so index 3 appends. With the pushed point that follows, 3 + 1 + 1 =
    // 5.
    line.addPointSysAt(3, X);
    QCOMPARE(line.getOuterRing().getEndPoint(), X);
    line.pushSysPoint(Point::create(10, 10));
    QCOMPARE(line.pointsSys().size(), 5);
}

void TestLineAndPolygon::removePointDropsEmptiedHoles()
{
    ABCDEF p;
    // The result is the flat index the point had before removal, or -1 when the polygon does not
    // hold it, as in the second call.
    QCOMPARE(p.polygon.removePoint(p.E()), 4);
    QCOMPARE(p.polygon.removePoint(p.E()), -1);
    QCOMPARE(p.polygon.removePoint(p.D()), 3);
    // A hole with a single point left is still kept; only an empty one is dropped.
    QCOMPARE(p.polygon.getInnerRings().size(), 1);
    // F started at 5 but now sits at 3, because E and D before it are gone.
    QCOMPARE(p.polygon.removePoint(p.F()), 3);
    QVERIFY(p.polygon.getInnerRings().isEmpty());
    // A clone has C's coordinates but is another object. Removal looks for the same pointer, so it
    // finds nothing.
    QCOMPARE(p.polygon.removePoint(p.C()->clone()), -1);
    QCOMPARE(p.polygon.removePoint(p.C()), 2);
}

void TestLineAndPolygon::deletePointsFromEnd_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("innerRings");
    QTest::addColumn<int>("outerCount");
    QTest::addColumn<int>("innerCount");
    // Deletion eats backwards from the last flat index: 2 of the hole's 3 points leave 1, 4 take
    // the hole and one outer point, and 10 exceeds the 6 present and simply empties everything.
    QTest::newRow("within the hole") << 2 << 1 << 3 << 1;
    QTest::newRow("the whole hole") << 3 << 0 << 3 << 0;
    QTest::newRow("into the outer ring") << 4 << 0 << 2 << 0;
    QTest::newRow("everything") << 10 << 0 << 0 << 0;
}

void TestLineAndPolygon::deletePointsFromEnd()
{
    QFETCH(int, count);
    QFETCH(int, innerRings);
    QFETCH(int, outerCount);
    QFETCH(int, innerCount);
    ABCDEF p;
    p.polygon.deletePointsFromEnd(count);
    QCOMPARE(p.polygon.getInnerRings().size(), innerRings);
    QCOMPARE(p.polygon.getOuterRing().getLength(), outerCount);
    // Without a hole there is no ring 0 to read, so innerCount is compared only when one is left.
    if (innerRings)
        QCOMPARE(p.polygon.getInnerRings()[0].getLength(), innerCount);
}

void TestLineAndPolygon::pointsSysOfPolygonIsANewList()
{
    ABCDEF p;
    PointList list = p.polygon.pointsSys();
    QCOMPARE(list, (PointList{p.outer + p.inner}));
    // Shortening the returned list leaves the polygon at 6 points, yet the entries are shared
    // pointers: moving list[0] moves the polygon's own first vertex.
    list.removeLast();
    QCOMPARE(p.polygon.getPointsCount(), 6);
    list[0]->x = 42;
    QCOMPARE(p.polygon.getPointSysAt(0)->x, 42.0);
    // A polygon built over a list has no inner ring; setting the list keeps them.
    p.polygon.setPointsSys(pts({{1, 1}}));
    // One new outer point plus the 3 of the hole that stayed.
    QCOMPARE(p.polygon.getPointsCount(), 4);
}

void TestLineAndPolygon::snappableVertices_data()
{
    QTest::addColumn<bool>("polygon");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("drawn");
    QTest::addColumn<int>("snappable");
    // While a line is drawn its last two vertices are left out: 2 - 2 = 0 and 5 - 2 = 3. A polygon
    // being drawn offers just its first vertex, and a finished geometry offers them all.
    QTest::newRow("line being drawn, 2 vertices") << false << 2 << true << 0;
    QTest::newRow("line being drawn, 5 vertices") << false << 5 << true << 3;
    QTest::newRow("line done, 5 vertices") << false << 5 << false << 5;
    QTest::newRow("polygon being drawn") << true << 5 << true << 1;
    QTest::newRow("polygon being drawn, empty") << true << 0 << true << 0;
    QTest::newRow("polygon done") << true << 5 << false << 5;
}

void TestLineAndPolygon::snappableVertices()
{
    QFETCH(bool, polygon);
    QFETCH(int, count);
    QFETCH(bool, drawn);
    QFETCH(int, snappable);
    PointList points;
    for (int i = 0; i < count; ++i)
        points.append(Point::create(i, i));
    std::unique_ptr<Geometry> geometry;
    if (polygon)
        geometry = std::make_unique<PolygonGeometry>(nullptr, points);
    else
        geometry = std::make_unique<LineStringGeometry>(nullptr, points);
    geometry->setIsBeingDrawn(drawn);
    const std::optional<PointList> found = geometry->getSnappablePoints();
    // Having nothing to snap to is an empty list, not an absent one, so the optional must hold a
    // value even in the rows that expect 0.
    QVERIFY(found);
    QCOMPARE(found->size(), snappable);
    // first() may not be called on an empty list, hence the guard.
    if (snappable)
        QCOMPARE(found->first(), points.first());
}

void TestLineAndPolygon::measuresInMapUnits_data()
{
    QTest::addColumn<bool>("polygon");
    QTest::addColumn<PointList>("ring");
    QTest::addColumn<double>("surface");
    QTest::addColumn<double>("perimeter");
    // The line measures 5 + 4 = 9, and -1 stands for having no surface. As a polygon the same
    // points close with a side of 3, giving 12, and enclose 3 x 4 / 2 = 6. Repeating the first
    // point adds a side of length 0.
    QTest::newRow("line") << false << pts({{0, 0}, {3, 4}, {3, 0}}) << -1.0 << 9.0;
    QTest::newRow("polygon") << true << pts({{0, 0}, {3, 4}, {3, 0}}) << 6.0 << 12.0;
    QTest::newRow("polygon closed again") << true << pts({{0, 0}, {3, 4}, {3, 0}, {0, 0}}) << 6.0 << 12.0;
}

void TestLineAndPolygon::measuresInMapUnits()
{
    QFETCH(bool, polygon);
    QFETCH(PointList, ring);
    QFETCH(double, surface);
    QFETCH(double, perimeter);
    std::unique_ptr<Geometry> geometry;
    if (polygon)
        geometry = std::make_unique<PolygonGeometry>(nullptr, ring);
    else
        geometry = std::make_unique<LineStringGeometry>(nullptr, ring);
    // For an empty code and for Lambert-93 the coordinates are measured as they are, so one pair
    // of expected values serves both.
    for (const QString& code : {QString(), QStringLiteral("EPSG:2154")}) {
        QCOMPARE(geometry->getSurface(code), surface);
        QCOMPARE(geometry->getPerimeter(code), perimeter);
    }
}

// A polygon's area is its outer ring's less its holes'; its perimeter runs
// around every ring.
void TestLineAndPolygon::holesInSurfaceAndPerimeter()
{
    PolygonGeometry polygon(nullptr, pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    polygon.pushInnerRing(LineString(pts({{2, 2}, {4, 2}, {4, 4}, {2, 4}})));
    polygon.pushInnerRing(LineString(pts({{6, 6}, {9, 6}, {9, 9}, {6, 9}})));
    QCOMPARE(polygon.getSurface(QString()), 100.0 - 4 - 9);
    QCOMPARE(polygon.getPerimeter(QString()), 40.0 + 8 + 12);
}

void TestLineAndPolygon::measuresInLambertMetresOnMercatorMaps()
{
    const QString mercator = QStringLiteral("EPSG:3857");
    PolygonGeometry polygon(nullptr, mercatorOfLambert(squareAt(700000, 6600000, 1000)));
    // The points have passed through two projections, so the area of 1000 x 1000 is compared with
    // a tolerance instead of exactly.
    QVERIFY(qAbs(polygon.getSurface(mercator) - 1e6) < 0.01);
    QVERIFY(qAbs(polygon.getPerimeter(mercator) - 4000) < 1e-5);
    // The same points measured as map units are Mercator's, much larger here.
    QVERIFY(polygon.getSurface(QString()) > 1.5e6);

    polygon.pushInnerRing(LineString(mercatorOfLambert(squareAt(700100, 6600100, 200))));
    // The hole takes away 200 x 200 = 40000 from the area and adds 4 x 200 = 800 to the perimeter.
    QVERIFY(qAbs(polygon.getSurface(mercator) - 960000) < 0.01);
    QVERIFY(qAbs(polygon.getPerimeter(mercator) - 4800) < 1e-5);

    LineStringGeometry line(nullptr, mercatorOfLambert({{700000, 6600000}, {703000, 6604000}}));
    // Steps of 3000 and 4000 make a 3-4-5 triangle, hence 5000.
    QVERIFY(qAbs(line.getPerimeter(mercator) - 5000) < 1e-5);
    QCOMPARE(line.getSurface(mercator), -1.0);
}

void TestLineAndPolygon::clonesShareNoPoint()
{
    MapContainer map;
    FakeVectorLayer layer(&map);
    Feature feature(&layer);
    auto* polygon = new PolygonGeometry(&feature, pts({{0, 0}, {10, 0}, {10, 10}}), true);
    polygon->pushInnerRing(LineString(pts({{2, 1}, {8, 1}, {8, 7}})));
    const GeometryStyle style(0xABCDEF, 0.25);
    polygon->setGeometryStyle(&style);

    auto* copy = qobject_cast<PolygonGeometry*>(polygon->clone());
    QVERIFY(copy);
    QCOMPARE(copy->parentFeature(), &feature);
    // The original and its clone both count: cloning adds the copy to the same feature.
    QCOMPARE(feature.getGeometriesNumber(), 2);
    QVERIFY(copy->isHole());
    QCOMPARE(copy->getPointsCount(), 6);
    QCOMPARE(copy->finalGeometryStyle()->fill()->color(), 0xABCDEFu);
    // Index 4 lies in the hole and index 0 in the outer ring, so a copy that shared the points of
    // either ring would show up in the original.
    copy->getPointSysAt(4)->x = 99;
    copy->getPointSysAt(0)->x = 99;
    QCOMPARE(polygon->getPointSysAt(4)->x, 8.0);
    QCOMPARE(polygon->getPointSysAt(0)->x, 0.0);

    auto* line = new LineStringGeometry(&feature, pts({{0, 0}, {5, 5}}));
    auto* lineCopy = qobject_cast<LineStringGeometry*>(line->clone());
    QVERIFY(lineCopy);
    lineCopy->getPointSysAt(1)->y = 7;
    QCOMPARE(line->getPointSysAt(1)->y, 5.0);
}

// The generated moc file is included below because the Q_OBJECT class is declared in this source
// file and not in a header.
QTEST_MAIN(TestLineAndPolygon)
#include "tst_LineAndPolygon.moc"

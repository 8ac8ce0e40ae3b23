// The shared rules of every geometry: envelope, pixel hit tests and their
// tolerances, segment candidates, the pixel-to-map index mapping, point
// look-ups, the style rule and the change notices.

#include "LogCapture.h"
#include "VectorFixtures.h"

#include "mapcore/vector/Geometry.h"
#include "mapcore/vector/LineStringGeometry.h"
#include "mapcore/vector/PointReference.h"
#include "mapcore/vector/PolygonGeometry.h"

#include <QTest>

// The tests push pixel vertices by hand in place of a renderer, so pixel and map positions can be
// chosen freely. A map and a layer are built just where conversion or change notices are under
// test.
class TestGeometry : public QObject {
    Q_OBJECT
private slots:
    void envelopeOfFewVertices_data();
    void envelopeOfFewVertices();
    void envelopeStaysCachedUntilReset();
    void vertexHitTolerance_data();
    void vertexHitTolerance();
    void vertexHitPrefersEarlierOnTie();
    void segmentBoxIsGrownBySixPixels_data();
    void segmentBoxIsGrownBySixPixels();
    void onlyClosedRingsWrap_data();
    void onlyClosedRingsWrap();
    void skippedPixelVerticesKeepMapIndexes();
    void pointLookups();
    void deletePointsFromEnd_data();
    void deletePointsFromEnd();
    void firstStyleOfUnselectedGeometryBecomesFinal();
    void rewritingBeingDrawnClearsDirtyFlag();
    void styleGivenWhileSelectedIsNotFinal();
    void addOffsetSubtracts();
    void addedAndEditedNotifyTheLayer();
    void cloneOfBaseKindWarns();
    void transformMapsPixelVerticesBack();
    void pointReferenceKeepsValuesOnlyWithAPoint();
};

void TestGeometry::envelopeOfFewVertices_data()
{
    // The rectangle is smallest x, smallest y, width, height. A side that would be zero becomes 1,
    // so the vertical pair gives 1 by 4, and no vertices at all give a unit square at the origin.
    // The spread row runs from -1 to 3 and from -2 to 4, hence 4 by 6.
    QTest::addColumn<PointList>("points");
    QTest::addColumn<QRectF>("envelope");
    QTest::newRow("none") << PointList() << QRectF(0, 0, 1, 1);
    QTest::newRow("one") << pts({{5, 7}}) << QRectF(5, 7, 1, 1);
    QTest::newRow("vertical pair") << pts({{5, 5}, {5, 9}}) << QRectF(5, 5, 1, 4);
    QTest::newRow("spread") << pts({{3, -2}, {-1, 4}, {2, 0}}) << QRectF(-1, -2, 4, 6);
}

void TestGeometry::envelopeOfFewVertices()
{
    QFETCH(PointList, points);
    QFETCH(QRectF, envelope);
    Geometry geometry(nullptr, points);
    QCOMPARE(geometry.envelope(), envelope);
}

void TestGeometry::envelopeStaysCachedUntilReset()
{
    const PointList points = pts({{0, 0}, {10, 10}});
    Geometry geometry(nullptr, points);
    QCOMPARE(geometry.envelope(), QRectF(0, 0, 10, 10));
    // Adding a vertex does not refresh the cached envelope. Code that changes vertices this way
    // has to reset it, or it will keep reading the old rectangle.
    geometry.pushSysPoint(Point::create(20, 20));
    QCOMPARE(geometry.envelope(), QRectF(0, 0, 10, 10));
    geometry.resetEnveloppe();
    QCOMPARE(geometry.envelope(), QRectF(0, 0, 20, 20));
}

void TestGeometry::vertexHitTolerance_data()
{
    // The reach is 10 px for a geometry without a style and 5 px for one with a style. Both limits
    // are strict, so a vertex exactly at the limit is missed.
    QTest::addColumn<bool>("styled");
    QTest::addColumn<double>("distance");
    QTest::addColumn<bool>("hit");
    QTest::newRow("unstyled, 9.9 px") << false << 9.9 << true;
    QTest::newRow("unstyled, exactly 10 px") << false << 10.0 << false;
    QTest::newRow("styled, 4.9 px") << true << 4.9 << true;
    QTest::newRow("styled, exactly 5 px") << true << 5.0 << false;
    QTest::newRow("styled, 7 px") << true << 7.0 << false;
}

void TestGeometry::vertexHitTolerance()
{
    QFETCH(bool, styled);
    QFETCH(double, distance);
    QFETCH(bool, hit);
    Geometry geometry(nullptr, pts({{0, 0}}));
    if (styled) {
        const GeometryStyle style;
        geometry.setGeometryStyle(&style);
    }
    // The pixel vertex is far from the map vertex at (0, 0), so a hit proves that the search
    // measures in pixels.
    geometry.pushViewPoint(QPointF(100, 100));
    const Geometry::PointAround found = geometry.hasPointAroundPointView(QPointF(100, 100 + distance));
    QCOMPARE(found.point != nullptr, hit);
    QCOMPARE(found.index, hit ? 0 : -1);
    // The geometry is filled in on a miss too, so it cannot serve as the sign of a hit. The point,
    // the index or the infinite distance can.
    QCOMPARE(found.geometry, &geometry);
    if (!hit)
        QVERIFY(std::isinf(found.distance));
}

void TestGeometry::vertexHitPrefersEarlierOnTie()
{
    Geometry geometry(nullptr, pts({{0, 0}, {1, 0}}));
    // The vertices are 8 px apart and the probe is 4 px from both. A later vertex has to be
    // strictly nearer to replace an earlier one.
    geometry.pushViewPoint(QPointF(0, 0));
    geometry.pushViewPoint(QPointF(8, 0));
    const Geometry::PointAround found = geometry.hasPointAroundPointView(QPointF(4, 0));
    QCOMPARE(found.index, 0);
    QCOMPARE(found.distance, 4.0);
    QCOMPARE(found.point->toPointF(), QPointF(0, 0));
}

void TestGeometry::segmentBoxIsGrownBySixPixels_data()
{
    // The segment's bounding box grows by 6 px times the scale on each side, border included. This
    // is just a first choice of candidates: 12 units off at scale 2 passes here, while the
    // feature's closest-point search rejects the same distance. That search also drops places near
    // the ends, which this box accepts.
    QTest::addColumn<QPointF>("p");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("candidate");
    QTest::newRow("6 px above") << QPointF(50, 6) << 1.0 << true;
    QTest::newRow("6 px below") << QPointF(50, -6) << 1.0 << true;
    QTest::newRow("6.5 px above") << QPointF(50, 6.5) << 1.0 << false;
    QTest::newRow("6 px past the end") << QPointF(106, 0) << 1.0 << true;
    QTest::newRow("scale 2: 12 units above") << QPointF(50, 12) << 2.0 << true;
    QTest::newRow("scale 2: 12.5 units above") << QPointF(50, 12.5) << 2.0 << false;
}

void TestGeometry::segmentBoxIsGrownBySixPixels()
{
    QFETCH(QPointF, p);
    QFETCH(double, scale);
    QFETCH(bool, candidate);
    LineStringGeometry line(nullptr, pts({{0, 0}, {100, 0}}));
    // The pixel vertices serve the pixel search; the map-unit search uses the map vertices.
    line.pushViewPoint(QPointF(0, 0));
    line.pushViewPoint(QPointF(100, 0));
    const QList<Geometry::Segment> sys = line.getIntersectingSegmentsSys(p, scale);
    QCOMPARE(sys.size(), candidate ? 1 : 0);
    // The pixel search takes no scale, so the two can be compared only where one unit is one
    // pixel.
    if (scale == 1)
        QCOMPARE(line.getIntersectingSegments(p).size(), candidate ? 1 : 0);
    if (candidate) {
        QCOMPARE(sys[0].index, 0);
        QCOMPARE(sys[0].a, QPointF(0, 0));
        QCOMPARE(sys[0].b, QPointF(100, 0));
    }
}

// A line offers no segment from its last vertex back to its first; each ring
// of a polygon has its own closing segment, and no segment joins two rings.
void TestGeometry::onlyClosedRingsWrap_data()
{
    // The square has indexes 0 to 3 and the hole 4 to 7, and a closing edge is named after the
    // last vertex of its ring: 3 and 7. The point (20, 80) lies in the box of a segment from
    // vertex 3 at (0, 100) to vertex 4 at (40, 40), so it would expose a wrong join between the
    // rings.
    QTest::addColumn<bool>("polygon");
    QTest::addColumn<QPointF>("p");
    QTest::addColumn<QList<int>>("indexes");
    QTest::newRow("line: near the chord") << false << QPointF(0, 50) << QList<int>();
    QTest::newRow("line: near its first edge") << false << QPointF(50, 3) << QList<int>{0};
    QTest::newRow("polygon: outer closing edge") << true << QPointF(0, 50) << QList<int>{3};
    QTest::newRow("polygon: hole's closing edge") << true << QPointF(40, 50) << QList<int>{7};
    QTest::newRow("polygon: hole's first edge") << true << QPointF(50, 40) << QList<int>{4};
    QTest::newRow("polygon: between the rings") << true << QPointF(20, 80) << QList<int>();
}

void TestGeometry::onlyClosedRingsWrap()
{
    QFETCH(bool, polygon);
    QFETCH(QPointF, p);
    QFETCH(QList<int>, indexes);
    const PointList square = pts({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    std::unique_ptr<Geometry> geometry;
    if (polygon) {
        // The inner ring can be added only through the concrete type, so the polygon is completed
        // before the base-class pointer takes it over.
        auto* shape = new PolygonGeometry(nullptr, square);
        // Flat indexes 4 to 7.
        shape->pushInnerRing(LineString(pts({{40, 40}, {60, 40}, {60, 60}, {40, 60}})));
        geometry.reset(shape);
    } else {
        geometry = std::make_unique<LineStringGeometry>(nullptr, square);
    }
    QList<int> found;
    for (const Geometry::Segment& s : geometry->getIntersectingSegmentsSys(p, 1))
        found.append(s.index);
    QCOMPARE(found, indexes);
}

// The renderer leaves out a polygon vertex closer than 5 pixels to the last
// one drawn; the pixel hits still name the right map vertices.
void TestGeometry::skippedPixelVerticesKeepMapIndexes()
{
    // Five map vertices get four pixel vertices, each pushed with its map index. From the gap on,
    // the position in the pixel list and the map index differ by one.
    PolygonGeometry polygon(nullptr, pts({{0, 0}, {100, 0}, {102, 0}, {100, 100}, {0, 100}}));
    polygon.pushViewPoint(QPointF(0, 100), 0);
    polygon.pushViewPoint(QPointF(100, 100), 1);
    // Vertex 2 (2 pixels from vertex 1) is skipped.
    polygon.pushViewPoint(QPointF(100, 0), 3);
    polygon.pushViewPoint(QPointF(0, 0), 4);
    QCOMPARE(polygon.pointsView().size(), 4);
    QCOMPARE(polygon.sysIndexOfViewIndex(2), 3);
    // Map vertex 4 exists, but there is no fifth pixel vertex, so the result is -1.
    QCOMPARE(polygon.sysIndexOfViewIndex(4), -1);

    // The nearest pixel vertex is (100, 0), about 2.2 px away, at position 2. Taken as a map
    // index, 2 would name the skipped vertex (102, 0) instead of vertex 3 at (100, 100).
    const Geometry::PointAround hit = polygon.hasPointAroundPointView(QPointF(101, 2));
    QCOMPARE(hit.index, 3);
    QCOMPARE(polygon.getPointSysAt(hit.index)->toPointF(), QPointF(100, 100));

    // The pixel segment from vertex 1 to vertex 3 starts at map vertex 1; the
    // ring closes from map vertex 4.
    QList<int> indexes;
    for (const Geometry::Segment& s : polygon.getIntersectingSegments(QPointF(100, 50)))
        indexes.append(s.index);
    QCOMPARE(indexes, QList<int>{1});
    indexes.clear();
    for (const Geometry::Segment& s : polygon.getIntersectingSegments(QPointF(0, 50)))
        indexes.append(s.index);
    QCOMPARE(indexes, QList<int>{4});

    // Recorded in order without indexes, the positions are the map indexes.
    LineStringGeometry line(nullptr, pts({{0, 0}, {1, 1}}));
    line.pushViewPoint(QPointF(0, 0));
    line.pushViewPoint(QPointF(10, 10));
    QCOMPARE(line.sysIndexOfViewIndex(1), 1);
    line.resetViewPoints();
    QVERIFY(line.pointsView().isEmpty());
    QCOMPARE(line.sysIndexOfViewIndex(0), -1);

    // Nothing is recorded while the geometry is being drawn.
    line.setIsBeingDrawn(true);
    line.pushViewPoint(QPointF(1, 1));
    QVERIFY(line.pointsView().isEmpty());
}

void TestGeometry::pointLookups()
{
    // Removal matches the vertex object, while the index look-up and hasSysPoint match
    // coordinates. The clone shows the difference: it is found at index 1, but removing it returns
    // -1 and changes nothing.
    const PointList points = pts({{1, 1}, {2, 2}, {3, 3}});
    Geometry geometry(nullptr, points);
    const PointPtr copy = points[1]->clone();
    QCOMPARE(geometry.removePoint(copy), -1);
    QCOMPARE(geometry.pointsSys().size(), 3);
    QCOMPARE(geometry.getPointSysIndex(*copy), 1);
    QVERIFY(geometry.hasSysPoint(Point(3, 3)));
    QVERIFY(!geometry.hasSysPoint(Point(3, 4)));
    QCOMPARE(geometry.removePoint(points[1]), 1);
    QCOMPARE(geometry.pointsSys(), (PointList{points[0], points[2]}));
    // Two vertices are left, so 2 and -1 are both out of range. No pixel vertex was ever pushed,
    // so even 0 gives null there.
    QVERIFY(!geometry.getPointSysAt(2));
    QVERIFY(!geometry.getPointSysAt(-1));
    QVERIFY(!geometry.getPointViewAt(0));
    // An index beyond the end appends: with two vertices left, 9 puts the point at index 2.
    geometry.addPointSysAt(9, points[1]);
    QCOMPARE(geometry.getPointSysAt(2), points[1]);
    // Neighbours are none for the base kind.
    QVERIFY(!geometry.getNextPointSys(0));
    QCOMPARE(geometry.getPreviousIndex(1), -1);
}

void TestGeometry::deletePointsFromEnd_data()
{
    // The count is limited to what is there. Asking for 5 of 3 empties the list, and zero or a
    // negative count removes nothing.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("left");
    QTest::newRow("one") << 1 << 2;
    QTest::newRow("all") << 3 << 0;
    QTest::newRow("more than all") << 5 << 0;
    QTest::newRow("none") << 0 << 3;
    QTest::newRow("negative") << -2 << 3;
}

void TestGeometry::deletePointsFromEnd()
{
    QFETCH(int, count);
    QFETCH(int, left);
    Geometry geometry(nullptr, pts({{1, 1}, {2, 2}, {3, 3}}));
    geometry.deletePointsFromEnd(count);
    QCOMPARE(geometry.pointsSys().size(), left);
}

void TestGeometry::firstStyleOfUnselectedGeometryBecomesFinal()
{
    Geometry geometry;
    QVERIFY(!geometry.geometryStyle());
    // The geometry keeps its own copy of a style, as the pointer comparisons below show, so the
    // caller's object need not outlive the call.
    const GeometryStyle first(0x112233, 0.3, 0x445566, 2);
    geometry.setGeometryStyle(&first);
    QVERIFY(geometry.finalGeometryStyle());
    QVERIFY(geometry.finalGeometryStyle() != &first);
    // Accepting a style clears the dirty flag, and a style offered while the flag is clear is
    // ignored.
    QVERIFY(!geometry.dirtyGeometryStyle());

    // A change of state lets a new style in, but the final one wins.
    geometry.setIsSelected(true);
    QVERIFY(geometry.dirtyGeometryStyle());
    const GeometryStyle second(0xFF0000, 1, 0xFF0000, 4);
    // The selection raised the flag, so this style is considered, yet the geometry still shows the
    // first one: colour 0x112233 and width 2.
    geometry.setGeometryStyle(&second);
    QCOMPARE(geometry.geometryStyle()->fill()->color(), 0x112233u);
    QCOMPARE(geometry.geometryStyle()->stroke()->width(), 2.0);

    // A final style written explicitly replaces it.
    geometry.setFinalGeometryStyle(&second);
    QCOMPARE(geometry.geometryStyle()->fill()->color(), 0xFF0000u);
    QVERIFY(geometry.geometryStyle() != &second);
}

void TestGeometry::rewritingBeingDrawnClearsDirtyFlag()
{
    Geometry geometry;
    // A new geometry starts dirty, which is why its first style is normally accepted.
    QVERIFY(geometry.dirtyGeometryStyle());
    // Writing the drawing state clears the flag even though nothing really changes. The style that
    // follows is then dropped, neither shown nor kept as final.
    geometry.setIsBeingDrawn(false);
    QVERIFY(!geometry.dirtyGeometryStyle());
    const GeometryStyle style(0x123456);
    geometry.setGeometryStyle(&style);
    QVERIFY(!geometry.geometryStyle());
    QVERIFY(!geometry.finalGeometryStyle());
    // A real change of the state raises the flag again, and the same style is now taken.
    geometry.setIsBeingDrawn(true);
    geometry.setGeometryStyle(&style);
    QCOMPARE(geometry.geometryStyle()->fill()->color(), 0x123456u);
}

void TestGeometry::styleGivenWhileSelectedIsNotFinal()
{
    Geometry geometry;
    // Selecting before the first style keeps that style from becoming final. It is shown, but a
    // selection style must not stay fixed on the geometry.
    geometry.setIsSelected(true);
    const GeometryStyle selected(0xFF3333);
    geometry.setGeometryStyle(&selected);
    QVERIFY(!geometry.finalGeometryStyle());
    QCOMPARE(geometry.geometryStyle()->fill()->color(), 0xFF3333u);
    // Having a style at all brings the tolerance down to 5, final or not.
    QCOMPARE(geometry.minimalAroundTolerance(), 5);
}

void TestGeometry::addOffsetSubtracts()
{
    const PointList points = pts({{10, 10}});
    // The points are changed in place through their pointers, so a constant list still ends up
    // moved: (10 - 2, 10 - 3).
    Geometry::addOffsetToPointArray(points, QPointF(2, 3));
    QCOMPARE(points[0]->toPointF(), QPointF(8, 7));
}

void TestGeometry::addedAndEditedNotifyTheLayer()
{
    MapContainer map;
    FakeVectorLayer layer(&map);
    Feature feature(&layer);
    Geometry geometry(&feature);
    // Clearing the mark sends no notice; setting it does, as does marking the geometry as edited.
    // That makes the two entries compared below.
    geometry.setIsAdded(false);
    QVERIFY(layer.modifications.isEmpty());
    geometry.setIsAdded(true);
    geometry.setIsEdited(true);
    QCOMPARE(layer.modifications, (QStringList{QStringLiteral("geometry"), QStringLiteral("geometry")}));
    QVERIFY(geometry.isAdded() && geometry.isEdited());

    // Without a feature nobody is told and nothing fails.
    Geometry alone;
    alone.setIsEdited(true);
    QVERIFY(alone.isEdited());
    QVERIFY(!alone.isSnap());
    QVERIFY(!alone.isPartOfSelectionLayer());
}

void TestGeometry::cloneOfBaseKindWarns()
{
    // The capture has to exist before the call whose warning it is to record.
    LogCapture log;
    Geometry geometry;
    // The base class cannot copy itself: it returns null and logs a warning, so callers holding a
    // plain Geometry must expect null.
    QVERIFY(!geometry.clone());
    QVERIFY(log.has(QStringLiteral("WARN"), Geometry::CLONE_NOT_IMPLEMENTED));
    QVERIFY(log.has(QStringLiteral("WARN"), QStringLiteral("Geometry::clone")));
}

void TestGeometry::transformMapsPixelVerticesBack()
{
    MapContainer map(100, 100);
    // One unit is one pixel and map (x, y) is pixel (x, 100 - y).
    map.setExtent(MapExtent(100, 0, 100, 0));
    FakeVectorLayer layer(&map);
    Feature feature(&layer);
    auto* line = new LineStringGeometry(&feature, pts({{0, 100}, {50, 50}}));
    line->pushViewPoint(*map.convertSysToView(QPointF(0, 100)));
    line->pushViewPoint(*map.convertSysToView(QPointF(50, 50)));
    // Moving down in pixels lowers y on the map. Map (0, 100) is pixel (0, 0), goes to (10, 20)
    // and comes back as (10, 80).
    line->transformMe(QTransform::fromTranslate(10, 20));
    QCOMPARE(line->getPointSysAt(0)->toPointF(), QPointF(10, 80));
    QCOMPARE(line->getPointSysAt(1)->toPointF(), QPointF(60, 30));
}

void TestGeometry::pointReferenceKeepsValuesOnlyWithAPoint()
{
    Geometry geometry;
    // Without a point the other arguments are dropped and the defaults stay, so a null point is
    // enough to recognise an empty reference.
    const PointReference empty(nullptr, &geometry, 3, true, 2);
    QVERIFY(!empty.parentGeometry);
    QCOMPARE(empty.index, -1);
    QVERIFY(!empty.isInnerRing);
    QCOMPARE(empty.indexInnerRing, -1);

    const PointPtr p = Point::create(1.5, 2);
    const PointReference full(p, &geometry, 3, true, 2);
    const PointReference copy = full.clone();
    // The clone shares the vertex object instead of copying it, so it still refers to the same
    // vertex of the geometry.
    QCOMPARE(copy.point, p);
    QCOMPARE(copy.parentGeometry.data(), &geometry);
    QCOMPARE(copy.index, 3);
    QVERIFY(copy.isInnerRing);
    QCOMPARE(copy.indexInnerRing, 2);
    QCOMPARE(full.toString(), QStringLiteral("(x=1.5, y=2), Geometry, 3, true, 2"));
    QCOMPARE(empty.toString(), QStringLiteral("null, null, -1, false, -1"));
}

QTEST_MAIN(TestGeometry)
#include "tst_Geometry.moc"

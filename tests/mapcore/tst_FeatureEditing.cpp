// Vertex handles of a feature under edit, the vertex and segment searches
// used for editing and snapping, and moving a feature's vertices.

#include "VectorFixture.h"
#include "VectorFixtures.h"

#include "mapcore/vector/LineStringGeometry.h"
#include "mapcore/vector/PointGeometry.h"
#include "mapcore/vector/PolygonGeometry.h"

#include <QTest>

namespace {
// Pixel and map coordinates coincide here, so the tests can give one set of numbers to both the
// pixel searches and the map-unit searches. The map is declared before the layer because the layer
// is built with its address.
struct Scene {
    MapContainer map{320, 240};
    FakeVectorLayer layer{&map};

    // A feature whose geometries' pixel vertices are their map vertices.
    Feature* add(std::initializer_list<Geometry*> geometries)
    {
        // The geometries are built without a parent, so the feature has to be set on each one
        // before the feature is handed to the layer.
        auto* feature = new Feature(&layer);
        for (Geometry* g : geometries) {
            g->setParentFeature(feature);
            // A copy of the vertex list drives the loop. Pushing each pixel vertex with its map
            // index keeps the two numberings equal, holes included.
            const PointList points = g->pointsSys();
            for (int i = 0; i < points.size(); ++i)
                g->pushViewPoint(points[i]->toPointF(), i);
        }
        layer.addFeature(feature);
        return feature;
    }
    // Outer ring A, B, C and one inner ring D, E, F.
    Feature* polygonWithHole()
    {
        // Vertices are numbered flat across the rings: A, B, C are 0 to 2 and D, E, F are 3 to 5.
        // Later tests rely on this, for example on index 4 being E at (80, 10).
        auto* polygon = new PolygonGeometry(nullptr, pts({{0, 0}, {100, 0}, {100, 100}}));
        polygon->pushInnerRing(LineString(pts({{20, 10}, {80, 10}, {80, 70}})));
        return add({polygon});
    }
};
}

// Each test builds its own scene or fixture, so handles, selection and recorded notices never
// carry over from one test to the next. The _data functions supply the rows that QFETCH reads in
// the test of the same name.
class TestFeatureEditing : public QObject {
    Q_OBJECT
private slots:
    void closestPointOnASegment_data();
    void closestPointOnASegment();
    void onlyPolygonsOfferTheClosingSegment_data();
    void onlyPolygonsOfferTheClosingSegment();
    void closestPointInMapUnits_data();
    void closestPointInMapUnits();
    void ties_data();
    void ties();
    void vertexSearchAcrossGeometries();
    void createEditionFeaturesGivesFlatIndexes();
    void handleOfARepeatedClosingVertex();
    void handleRefusals();
    void handleFromPointReference();
    void deleteEditionFeatures();
    void handleByGeometryIndexAndCoordinates();
    void deleteHandlesOnEverythingButMe();
    void pointsByCoordinates();
    void movingVertices();
    void transformMovesVerticesTheRendererSkipped_data();
    void transformMovesVerticesTheRendererSkipped();
};

void TestFeatureEditing::closestPointOnASegment_data()
{
    // Two limits act together on the segment from (0, 0) to (100, 0): the point must be less than
    // 6 px from the line and at least 20 px from both ends. Near an end the vertex is meant, not
    // the segment. So (15, 2) fails although it is 2 px off the line, and (85, 1) fails because
    // the far end is about 15 px away.
    QTest::addColumn<QPointF>("p");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QPointF>("q");
    QTest::newRow("3 px from the middle") << QPointF(50, 3) << true << QPointF(50, 0);
    QTest::newRow("7 px away") << QPointF(50, 7) << false << QPointF();
    QTest::newRow("15 px from the first end") << QPointF(15, 2) << false << QPointF();
    QTest::newRow("exactly 20 px from the first end") << QPointF(20, 0) << true << QPointF(20, 0);
    QTest::newRow("on the segment") << QPointF(63, 0) << true << QPointF(63, 0);
    QTest::newRow("near the far end") << QPointF(85, 1) << false << QPointF();
}

void TestFeatureEditing::closestPointOnASegment()
{
    QFETCH(QPointF, p);
    QFETCH(bool, found);
    QFETCH(QPointF, q);
    Scene s;
    Feature* feature = s.add({new LineStringGeometry(nullptr, pts({{0, 0}, {100, 0}}))});
    const std::optional<PointReference> reference = feature->getClosestPointOnASegment(p);
    QCOMPARE(reference.has_value(), found);
    // A miss gives an empty optional, which must not be dereferenced, so the remaining checks run
    // for hits only.
    if (found) {
        QCOMPARE(reference->point->toPointF(), q);
        // The index names the vertex where the segment starts, not the nearer of its two ends.
        QCOMPARE(reference->index, 0);
        QCOMPARE(reference->parentGeometry.data(), feature->getGeometryAt(0));
    }
}

// The chord from the last vertex back to the first exists for polygons only.
void TestFeatureEditing::onlyPolygonsOfferTheClosingSegment_data()
{
    // Both rows use the same three vertices, so the kind of geometry alone decides the result.
    QTest::addColumn<bool>("polygon");
    QTest::addColumn<bool>("found");
    QTest::newRow("line") << false << false;
    QTest::newRow("polygon") << true << true;
}

void TestFeatureEditing::onlyPolygonsOfferTheClosingSegment()
{
    QFETCH(bool, polygon);
    QFETCH(bool, found);
    Scene s;
    const PointList ring = pts({{0, 0}, {100, 0}, {100, 100}});
    // The two branches have different pointer types. Casting one to the base class gives the
    // conditional expression a common type.
    Geometry* geometry = polygon ? static_cast<Geometry*>(new PolygonGeometry(nullptr, ring))
                                 : new LineStringGeometry(nullptr, ring);
    Feature* feature = s.add({geometry});
    // The point is 47 from the first edge and 50 from the second, so only the chord from (100,
    // 100) to (0, 0) is near enough, at about 2.1. Its foot on the diagonal is ((50 + 47) / 2,
    // same) = (48.5, 48.5).
    const std::optional<PointReference> reference = feature->getClosestPointOnASegment(QPointF(50, 47));
    QCOMPARE(reference.has_value(), found);
    if (found) {
        QCOMPARE(reference->point->x, 48.5);
        QCOMPARE(reference->point->y, 48.5);
        // The closing segment carries the index of the last vertex, where it starts. Code that
        // inserts a vertex after this index therefore appends it to the ring.
        QCOMPARE(reference->index, 2);
    }
    // At scale 1 the map-unit search has the same limits as the pixel search, so both must agree
    // on whether the chord exists.
    const std::optional<PointReference> sys = feature->getClosestPointOnASegmentSys(QPointF(50, 47), 1);
    QCOMPARE(sys.has_value(), found);
}

void TestFeatureEditing::closestPointInMapUnits_data()
{
    // The pixel limits are multiplied by the scale: 20 px becomes 40 units and 6 px becomes 12.
    // The end limit is inclusive, so 40 is found, while the line limit is strict, so 12 is not.
    // The rows off the line sit at x = 100, far from both ends, to test that limit alone.
    QTest::addColumn<QPointF>("p");
    QTest::addColumn<bool>("found");
    QTest::newRow("39 units from the end") << QPointF(39, 0) << false;
    QTest::newRow("exactly 40 units from the end") << QPointF(40, 0) << true;
    QTest::newRow("11.9 units off the line") << QPointF(100, 11.9) << true;
    QTest::newRow("12 units off the line") << QPointF(100, 12) << false;
}

void TestFeatureEditing::closestPointInMapUnits()
{
    QFETCH(QPointF, p);
    QFETCH(bool, found);
    Scene s;
    // Scale 2: keep-away 40 units, line distance below 12.
    Feature* feature = s.add({new LineStringGeometry(nullptr, pts({{0, 0}, {200, 0}}))});
    // The second argument is the number of map units per pixel.
    const std::optional<PointReference> reference = feature->getClosestPointOnASegmentSys(p, 2);
    QCOMPARE(reference.has_value(), found);
    if (found)
        QCOMPARE(reference->point->toPointF(), QPointF(p.x(), 0));
}

void TestFeatureEditing::ties_data()
{
    // Ties are settled at two levels, between the geometries of a feature and between the segments
    // of one geometry. In both cases the earlier one wins.
    QTest::addColumn<bool>("sameGeometry");
    QTest::newRow("two geometries") << false;
    QTest::newRow("one geometry") << true;
}

void TestFeatureEditing::ties()
{
    QFETCH(bool, sameGeometry);
    Scene s;
    Feature* feature;
    if (sameGeometry) {
        // Two parallel edges 6 apart; the point lies midway.
        feature = s.add({new LineStringGeometry(nullptr, pts({{0, 0}, {100, 0}, {100, 6}, {0, 6}}))});
    } else {
        // The first geometry is the one at y = 6, so the expected result can come only from the
        // order of the geometries and not from a preference for the smaller coordinate.
        feature = s.add({new LineStringGeometry(nullptr, pts({{0, 6}, {100, 6}})),
                         new LineStringGeometry(nullptr, pts({{0, 0}, {100, 0}}))});
    }
    // The point is 3 from both long edges. In the single geometry these are segments 0 and 2; the
    // short edge between them is 50 away.
    const std::optional<PointReference> reference = feature->getClosestPointOnASegment(QPointF(50, 3));
    QVERIFY(reference);
    QCOMPARE(reference->parentGeometry.data(), feature->getGeometryAt(0));
    QCOMPARE(reference->index, 0);
    // The y value shows which edge won: 0 for segment 0 of the single line, 6 for the first of the
    // two geometries.
    QCOMPARE(reference->point->y, sameGeometry ? 0.0 : 6.0);
}

void TestFeatureEditing::vertexSearchAcrossGeometries()
{
    // Vertices of different geometries lie 6 px apart, at x = 50 and x = 56, so one position can
    // be within reach of both.
    Scene s;
    Feature* feature = s.add({new LineStringGeometry(nullptr, pts({{0, 0}, {50, 0}})),
                              new PointGeometry(nullptr, pts({{56, 0}}))});
    // Unlike the segment searches, the vertex search returns a reference even on a miss. A null
    // point marks the miss, with no parent geometry and index -1, so callers must test the point
    // before using the rest.
    const PointReference far = feature->hasPointAroundPointView(QPointF(200, 200));
    QVERIFY(!far.point);
    QVERIFY(!far.parentGeometry);
    QCOMPARE(far.index, -1);

    // At x = 54 the line's end is 4 away and the point geometry 2 away. The nearer vertex wins
    // although its geometry comes later, so the search cannot stop at the first geometry with a
    // hit.
    const PointReference near = feature->hasPointAroundPointView(QPointF(54, 0));
    QCOMPARE(near.parentGeometry.data(), feature->getGeometryAt(1));
    QCOMPARE(near.index, 0);
    QCOMPARE(near.point->toPointF(), QPointF(56, 0));

    // Equal distances: the earlier geometry.
    const PointReference tie = feature->hasPointAroundPointView(QPointF(53, 0));
    // At x = 53 both vertices are 3 away, and the line's second vertex is kept.
    QCOMPARE(tie.parentGeometry.data(), feature->getGeometryAt(0));
    QCOMPARE(tie.index, 1);
    QVERIFY(!tie.toString().isEmpty());
}

void TestFeatureEditing::createEditionFeaturesGivesFlatIndexes()
{
    Scene s;
    Feature* feature = s.polygonWithHole();
    auto* polygon = static_cast<PolygonGeometry*>(feature->getGeometryAt(0));
    // Emptying the record first lets the comparison further down see nothing but the paints caused
    // by creating the handles.
    s.layer.painted.clear();
    feature->createEditionFeatures();
    const std::optional<QList<Feature*>> handles = feature->editionFeatures();
    QVERIFY(handles);
    QCOMPARE(handles->size(), 6);
    const PointList vertices = polygon->pointsSys();
    // The handles follow the flat vertex order, so the handle at position i stands for vertex i,
    // across the border between the outer ring and the hole.
    for (int i = 0; i < 6; ++i) {
        Feature* handle = handles->at(i);
        QVERIFY(handle->isEdition());
        QCOMPARE(handle->editionFeatureParent(), feature);
        QVERIFY(s.layer.features.contains(handle));
        QCOMPARE(handle->editionPointReference()->index, i);
        // This compares pointers: the handle refers to the polygon's own vertex object, not to one
        // with equal coordinates.
        QCOMPARE(handle->editionPointReference()->point, vertices[i]);
        QCOMPARE(handle->editionPointReference()->parentGeometry.data(), polygon);
        // A handle has two geometries: a point that marks the vertex, and a line string that
        // starts out empty.
        QCOMPARE(handle->getGeometriesNumber(), 2);
        auto* point = qobject_cast<PointGeometry*>(handle->getGeometryAt(0));
        QVERIFY(point);
        // The marker has a vertex object of its own at the same place, so changing the marker's
        // coordinates does not by itself change the polygon.
        QVERIFY(point->getPointSysAt(0) != vertices[i]);
        QCOMPARE(point->getPointSysAt(0)->toPointF(), vertices[i]->toPointF());
        auto* line = qobject_cast<LineStringGeometry*>(handle->getGeometryAt(1));
        QVERIFY(line && line->pointsSys().isEmpty());
    }
    // Each handle is painted once, in index order, and the edited feature is not painted with
    // them.
    QCOMPARE(s.layer.painted, *handles);
    // A second call must add no duplicates. The count stays at 6 and the handle at position 5 is
    // still the same object.
    feature->createEditionFeatures();
    QCOMPARE(feature->editionFeatures()->size(), 6);
    QCOMPARE(feature->getEditionFeatureAt(5), handles->at(5));
    // Six handles have positions 0 to 5, so 6 is out of range and gives null.
    QVERIFY(!feature->getEditionFeatureAt(6));
    // A handle makes no handles of its own.
    handles->at(0)->createEditionFeatures();
    QVERIFY(!handles->at(0)->hasEditionFeatures());
}

// A ring that repeats its first vertex at its end: the closing vertex's handle
// stands for that vertex, not for the first one with the same coordinates.
void TestFeatureEditing::handleOfARepeatedClosingVertex()
{
    // Vertices 0 and 3 are separate objects that are both at (0, 0). A look-up by coordinates
    // would stop at 0, so the handle has to be tied to the vertex object or its index.
    Scene s;
    Feature* feature = s.add({new PolygonGeometry(nullptr, pts({{0, 0}, {100, 0}, {100, 100}, {0, 0}}))});
    feature->createEditionFeatures();
    // The repeated vertex gets a handle of its own and is not merged with the first.
    QCOMPARE(feature->editionFeatures()->size(), 4);
    const PointReference closing = *feature->getEditionFeatureAt(3)->editionPointReference();
    QCOMPARE(closing.index, 3);
    QCOMPARE(closing.point, feature->getGeometryAt(0)->getPointSysAt(3));
}

void TestFeatureEditing::handleRefusals()
{
    // Creating a single handle signals refusal with null. The cases are a vertex that already has
    // a handle, a parent that is itself a handle, and a layer whose basic flag is off.
    Scene s;
    Feature* feature = s.polygonWithHole();
    Geometry* polygon = feature->getGeometryAt(0);
    const PointPtr vertex = polygon->getPointSysAt(1);
    Feature* handle = feature->createEditionFeature(polygon, vertex);
    QVERIFY(handle);
    QCOMPARE(handle->editionPointReference()->index, 1);
    QVERIFY(!feature->createEditionFeature(polygon, vertex));
    QVERIFY(feature->hasEditionFeature(polygon, vertex));
    // Handles are matched by vertex object. A clone has the same coordinates but is another
    // object, so it counts as having no handle.
    QVERIFY(!feature->hasEditionFeature(polygon, vertex->clone()));
    QVERIFY(!handle->createEditionFeature(handle->getGeometryAt(0), handle->getGeometryAt(0)->getPointSysAt(0)));

    // Vertex 2 has no handle yet, so the refusal below comes from the layer's flag and not from
    // the rule against duplicates.
    s.layer.basic = false;
    QVERIFY(!feature->createEditionFeature(polygon, polygon->getPointSysAt(2)));
}

void TestFeatureEditing::handleFromPointReference()
{
    Scene s;
    Feature* feature = s.polygonWithHole();
    Geometry* polygon = feature->getGeometryAt(0);
    // The reference holds a new point at E's coordinates together with E's flat index, 4.
    const PointReference reference(Point::create(80, 10), polygon, 4);
    s.layer.painted.clear();
    Feature* handle = feature->createEditionFeatureFromPointReference(reference);
    QVERIFY(handle);
    // The handle is bound to the polygon's own vertex 4, found through the index, and not to the
    // point object that the reference brought along.
    QCOMPARE(handle->editionPointReference()->point, polygon->getPointSysAt(4));
    QVERIFY(s.layer.painted.contains(feature));
    // With a reference, asking twice returns the existing handle, whereas createEditionFeature
    // answers null for a vertex that already has one.
    QCOMPARE(feature->createEditionFeatureFromPointReference(reference), handle);
    // Index 9 is past the last vertex, 5, and an empty reference names no geometry. Both give
    // null.
    QVERIFY(!feature->createEditionFeatureFromPointReference(PointReference(Point::create(0, 0), polygon, 9)));
    QVERIFY(!feature->createEditionFeatureFromPointReference(PointReference()));
}

void TestFeatureEditing::deleteEditionFeatures()
{
    Scene s;
    Feature* feature = s.polygonWithHole();
    feature->createEditionFeatures();
    Feature* kept = feature->getEditionFeatureAt(2);
    // Selection decides which handles survive a plain delete, so one is selected before the first
    // call.
    kept->select();
    // The layer holds the feature itself and its six handles.
    QCOMPARE(s.layer.features.size(), 7);

    // Without an argument the selected handle is spared. The returned list holds the guids of
    // selected handles that were removed, so it is empty here although five handles went.
    QCOMPARE(feature->deleteEditionFeatures(), QStringList());
    QCOMPARE(feature->editionFeatures(), std::optional<QList<Feature*>>(QList<Feature*>{kept}));
    QCOMPARE(s.layer.features.size(), 2);
    QVERIFY(s.layer.modifications.contains(QStringLiteral("geometry")));

    const QString guid = kept->guid();
    // Passing true removes selected handles as well, and reports the guid of the one that was
    // selected.
    QCOMPARE(feature->deleteEditionFeatures(true), QStringList{guid});
    QVERIFY(!kept->isSelected());
    // With the last handle gone the optional itself is empty, rather than holding an empty list.
    QVERIFY(!feature->editionFeatures());
    QCOMPARE(s.layer.features, QList<Feature*>{feature});

    // A feature that is not one of the handles is refused with a null result, and deleting again
    // with none left returns an empty list.
    QVERIFY(feature->deleteEditionFeature(feature).isNull());
    QVERIFY(feature->deleteEditionFeatures(true).isEmpty());
}

void TestFeatureEditing::handleByGeometryIndexAndCoordinates()
{
    Scene s;
    Feature* feature = s.polygonWithHole();
    feature->createEditionFeatures();
    // The first argument is the position of the geometry in the feature and the second a place to
    // match against its vertices. (80, 10) is E, flat index 4.
    QCOMPARE(feature->getEditionFeatureFromGeometryAndPointIndexes(0, Point(80, 10)),
             feature->getEditionFeatureAt(4));
    // The feature has one geometry, so position 1 finds nothing; nor does (81, 10), one unit
    // beside E.
    QVERIFY(!feature->getEditionFeatureFromGeometryAndPointIndexes(1, Point(80, 10)));
    QVERIFY(!feature->getEditionFeatureFromGeometryAndPointIndexes(0, Point(81, 10)));
    Geometry* polygon = feature->getGeometryAt(0);
    QCOMPARE(feature->getEditionFeature(polygon, polygon->getPointSysAt(3)), feature->getEditionFeatureAt(3));
    QVERIFY(!feature->getEditionFeature(nullptr, polygon->getPointSysAt(3)));
}

void TestFeatureEditing::deleteHandlesOnEverythingButMe()
{
    // Both features have the same coordinates, so the handles can be told apart only by the
    // feature they belong to.
    Scene s;
    Feature* a = s.polygonWithHole();
    Feature* b = s.polygonWithHole();
    a->createEditionFeatures();
    b->createEditionFeatures();
    b->getEditionFeatureAt(0)->select();
    // The guid is kept in advance because the call below removes this handle.
    const QString selected = b->getEditionFeatureAt(0)->guid();
    // Handles of other features go even when selected. All six of b's handles are removed, but
    // only the selected one is reported.
    QCOMPARE(a->deleteEditionFeaturesOnEverythingButMe(), QStringList{selected});
    QCOMPARE(a->editionFeatures()->size(), 6);
    QVERIFY(!b->editionFeatures());
}

void TestFeatureEditing::pointsByCoordinates()
{
    // Both geometries have a vertex at (5, 5), and the look-up must return the one in the earlier
    // geometry.
    Scene s;
    Feature* feature = s.add({new LineStringGeometry(nullptr, pts({{0, 0}, {5, 5}})),
                              new PointGeometry(nullptr, pts({{5, 5}}))});
    QCOMPARE(feature->getPointFromCoordinates(Point(5, 5)), feature->getGeometryAt(0)->getPointSysAt(1));
    QVERIFY(feature->hasPoint(Point(0, 0)));
    // The look-up has no pixel-like tolerance: 0.1 beside a vertex is already a miss.
    QVERIFY(!feature->hasPoint(Point(0, 0.1)));
}

void TestFeatureEditing::movingVertices()
{
    Scene s;
    Feature* feature = s.add({new LineStringGeometry(nullptr, pts({{10, 10}, {20, 20}}))});
    Geometry* line = feature->getGeometryAt(0);
    // The feature is not yet selected, so this call leaves the vertices alone.
    feature->addOffsetToSysPoints(QPointF(1, 2));
    QCOMPARE(line->getPointSysAt(0)->toPointF(), QPointF(10, 10));
    feature->select();
    // Once it is selected, the offset is subtracted: (10, 10) becomes (9, 8).
    feature->addOffsetToSysPoints(QPointF(1, 2));
    QCOMPARE(line->getPointSysAt(0)->toPointF(), QPointF(9, 8));
    QCOMPARE(line->getPointSysAt(1)->toPointF(), QPointF(19, 18));

    // The extent is given as north, south, east, west. With 320 by 240 units on a 320 by 240 map,
    // one unit is one pixel and the y axis is flipped, so the pixel vertices recorded by the scene
    // no longer fit.
    s.map.setExtent(MapExtent(240, 0, 320, 0));
    // The old pixel vertices must go first. The new ones are pushed without an index, so their
    // position in the list has to equal the map index.
    line->resetViewPoints();
    for (const PointPtr& p : line->pointsSys())
        line->pushViewPoint(*s.map.convertSysToView(p->toPointF()));
    s.layer.modifications.clear();
    feature->transformGeometries(QTransform::fromTranslate(5, 0));
    QVERIFY(line->isEdited());
    // One notice covers the whole transform, however many vertices moved.
    QCOMPARE(s.layer.modifications, QStringList{QStringLiteral("geometry")});
    // Five pixels to the right are five units: x goes from 9 to 14 and y stays at 8.
    QCOMPARE(line->getPointSysAt(0)->toPointF(), QPointF(14, 8));
}

void TestFeatureEditing::transformMovesVerticesTheRendererSkipped_data()
{
    // The matrices act on pixels, with y pointing down. The rotation is about pixel (150, 150): a
    // QTransform built this way applies its last step first, so (160, 150) becomes (10, 0), then
    // (0, 10), then (150, 160).
    QTest::addColumn<QTransform>("matrix");
    QTest::newRow("move") << QTransform::fromTranslate(10, -20);
    QTest::newRow("scale") << QTransform::fromScale(2, 2);
    QTest::newRow("rotate") << QTransform().translate(150, 150).rotate(90).translate(-150, -150);
}

// A vertex drawn too close to the previous one has no pixel vertex of its own;
// the transform must move it with the others, or the shape sent is corrupt.
void TestFeatureEditing::transformMovesVerticesTheRendererSkipped()
{
    QFETCH(QTransform, matrix);
    VectorFixture fx;
    auto* layer = fx.layer<BasicVectorLayer>("L", RendererConstants::BASIC_RENDERER);
    Feature* feature = VectorFixture::paintedPolygonWithAVertexTooClose(layer);
    Geometry* polygon = VectorFixture::first(feature);
    // The transform moves the vertices in place, so their coordinates are copied out beforehand as
    // plain values.
    const QList<QPointF> before = Point::toPointFs(polygon->pointsSys());
    feature->transformGeometries(matrix);
    // One map unit per pixel, the pixel of (x, y) being (x, 300 - y).
    const auto moved = [&matrix](const QPointF& p) {
        // The expected place is worked out independently: flip to pixels, apply the matrix, flip
        // back. For the move row, map (100, 100) is pixel (100, 200), goes to (110, 180) and ends
        // at map (110, 120).
        const QPointF v = matrix.map(QPointF(p.x(), 300 - p.y()));
        return QPointF(v.x(), 300 - v.y());
    };
    const QList<QPointF> after = Point::toPointFs(polygon->pointsSys());
    // The count is compared before the loop indexes both lists in parallel.
    QCOMPARE(after.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        // The trip through pixels and the rotation leave rounding errors, hence a small tolerance.
        // The message names the vertex, which tells a skipped one from its neighbours.
        QVERIFY2(qAbs(after[i].x() - moved(before[i]).x()) < 1e-9 && qAbs(after[i].y() - moved(before[i]).y()) < 1e-9,
                 qPrintable(QStringLiteral("vertex %1").arg(i)));
    }
    QVERIFY(polygon->isEdited());
}

// The test class is declared in this source file, so its moc output has to be included below,
// after the class.
QTEST_MAIN(TestFeatureEditing)
#include "tst_FeatureEditing.moc"

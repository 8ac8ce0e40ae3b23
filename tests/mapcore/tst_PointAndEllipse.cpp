// Point and ellipse geometries: envelopes, snapping, measures, transforms
// and copies.

#include "VectorFixtures.h"

#include "mapcore/vector/EllipseGeometry.h"
#include "mapcore/vector/GeometryType.h"
#include "mapcore/vector/LineString.h"
#include "mapcore/vector/PointGeometry.h"

#include <QTest>

class TestPointAndEllipse : public QObject {
    Q_OBJECT
private slots:
    // The list holds shared vertices, so changing points[0] changes the geometry's own vertex. The
    // envelope follows without any reset, unlike that of an ellipse.
    void pointEnvelopeIsTinyAndRecomputed();
    void pointSnapsOnlyWhenUnselected();
    void ellipseMeasuresItsCentre();
    void ellipseEnvelope();
    void ellipseTransformScalesItsSizes();
    void clonesCopyVerticesAndStyle();
    void kindNumbers();
    void pointsMadeTogetherStayPointsOfTheirOwn();
};

void TestPointAndEllipse::pointEnvelopeIsTinyAndRecomputed()
{
    const PointList points = pts({{3, 4}});
    PointGeometry point(nullptr, points);
    QCOMPARE(point.envelope(), QRectF(3, 4, 1e-7, 1e-7));
    points[0]->x = 10;
    QCOMPARE(point.envelope(), QRectF(10, 4, 1e-7, 1e-7));
    QCOMPARE(PointGeometry().envelope(), QRectF(0, 0, 1e-7, 1e-7));
    // A point answers -1 for surface and perimeter, with or without a projection code, while an
    // ellipse answers 0.
    QCOMPARE(point.getSurface(QString()), -1.0);
    QCOMPARE(point.getPerimeter(QStringLiteral("EPSG:3857")), -1.0);
}

// A selected point offers no snap points at all: the optional is empty, which is not the same as
// an empty list. An ellipse with the same vertex goes on offering its centre when selected.
void TestPointAndEllipse::pointSnapsOnlyWhenUnselected()
{
    const PointList points = pts({{3, 4}});
    PointGeometry point(nullptr, points);
    QCOMPARE(point.getSnappablePoints(), std::optional<PointList>(points));
    point.setIsSelected(true);
    QVERIFY(!point.getSnappablePoints());

    EllipseGeometry ellipse(nullptr, points);
    ellipse.setIsSelected(true);
    QCOMPARE(ellipse.getSnappablePoints(), std::optional<PointList>(points));
}

// The measures come from the single centre vertex, so the width of 10 and the height of 6 do not
// count and both results are 0.
void TestPointAndEllipse::ellipseMeasuresItsCentre()
{
    EllipseGeometry ellipse(nullptr, pts({{3, 4}}));
    ellipse.setEllipseWidth(10);
    ellipse.setEllipseHeight(6);
    QCOMPARE(ellipse.getSurface(QString()), 0.0);
    QCOMPARE(ellipse.getPerimeter(QString()), 0.0);
}

void TestPointAndEllipse::ellipseEnvelope()
{
    EllipseGeometry bare(nullptr, pts({{3, 4}}));
    // Without sizes the envelope is a zero-size rectangle at the centre; without a vertex there is
    // none, and the optional is empty.
    QCOMPARE(bare.envelope(), QRectF(3, 4, 0, 0));
    QVERIFY(!EllipseGeometry().envelope());

    EllipseGeometry sized(nullptr, pts({{3, 4}}));
    sized.setEllipseWidth(10);
    sized.setEllipseHeight(6);
    // Half the size goes to each side of the centre: 3 - 5 = -2 and 4 - 3 = 1. The result is
    // cached, so a new width shows only after resetEnveloppe(), when the left edge becomes 3 - 1 =
    // 2.
    QCOMPARE(sized.envelope(), QRectF(-2, 1, 10, 6));
    // Kept until reset.
    sized.setEllipseWidth(2);
    QCOMPARE(sized.envelope(), QRectF(-2, 1, 10, 6));
    sized.resetEnveloppe();
    QCOMPARE(sized.envelope(), QRectF(2, 1, 2, 6));
}

void TestPointAndEllipse::ellipseTransformScalesItsSizes()
{
    MapContainer map(100, 100);
    map.setExtent(MapExtent(100, 0, 100, 0));
    FakeVectorLayer layer(&map);
    Feature feature(&layer);
    auto* ellipse = new EllipseGeometry(&feature, pts({{50, 50}}));
    ellipse->setEllipseWidth(10);
    ellipse->setEllipseHeight(4);
    // The view point is supplied by hand because the matrix applies to view coordinates, not to
    // map coordinates.
    ellipse->pushViewPoint(*map.convertSysToView(QPointF(50, 50)));
    // The sizes take the diagonal alone: 10 x 2 = 20 and 4 x 3 = 12. The 0.5 shear terms and the
    // shift of 5 act on the centre, which maps to (130, 175) in the view and is then converted
    // back to map units.
    QTransform matrix(2, 0.5, 0.5, 3, 5, 0);
    ellipse->transformMe(matrix);
    QCOMPARE(ellipse->ellipseWidth(), 20.0);
    QCOMPARE(ellipse->ellipseHeight(), 12.0);
    const QPointF moved = *map.convertViewToSys(matrix.map(QPointF(50, 50)));
    QCOMPARE(ellipse->getPointSysAt(0)->toPointF(), moved);
}

void TestPointAndEllipse::clonesCopyVerticesAndStyle()
{
    MapContainer map;
    FakeVectorLayer layer(&map);
    Feature feature(&layer);
    auto* ellipse = new EllipseGeometry(&feature, pts({{1, 2}}), true);
    ellipse->setEllipseWidth(8);
    ellipse->setEllipseHeight(3);
    const GeometryStyle style(0x010203);
    ellipse->setGeometryStyle(&style);
    // The cast gives null if clone() returns some other kind of geometry, so it is checked before
    // the copy is used.
    auto* copy = qobject_cast<EllipseGeometry*>(ellipse->clone());
    QVERIFY(copy);
    QCOMPARE(copy->ellipseWidth(), 8.0);
    QCOMPARE(copy->ellipseHeight(), 3.0);
    QVERIFY(copy->isHole());
    QCOMPARE(copy->parentFeature(), &feature);
    QCOMPARE(copy->geometryStyle()->fill()->color(), 0x010203u);
    // Compares pointers: the copy needs vertices of its own, or moving one shape would move the
    // other.
    QVERIFY(copy->getPointSysAt(0) != ellipse->getPointSysAt(0));

    auto* point = new PointGeometry(&feature, pts({{5, 6}}));
    auto* pointCopy = qobject_cast<PointGeometry*>(point->clone());
    QVERIFY(pointCopy);
    QCOMPARE(pointCopy->getPointSysAt(0)->toPointF(), QPointF(5, 6));
    QVERIFY(pointCopy->getPointSysAt(0) != point->getPointSysAt(0));
    // Each geometry made on the feature registers with it, clones included: two originals and two
    // copies.
    QCOMPARE(feature.getGeometriesNumber(), 4);
}

void TestPointAndEllipse::kindNumbers()
{
    QCOMPARE(PointGeometry().geometryType(), GeometryType::POINT);
    QCOMPARE(EllipseGeometry().geometryType(), GeometryType::ELLIPSE);
    // The base class has no kind of its own and answers -1, so a subclass has to supply its
    // number.
    QCOMPARE(Geometry().geometryType(), -1);
    QCOMPARE(GeometryType::TEXT, 5);
    QCOMPARE(GeometryType::RICH_TEXT, 6);
}

void TestPointAndEllipse::pointsMadeTogetherStayPointsOfTheirOwn()
{
    const Point coordinates[] = {{1, 2}, {3, 4}, {3, 4}};
    PointList points = Point::createList(coordinates);
    QCOMPARE(Point::toPointFs(points), (QList<QPointF>{{1, 2}, {3, 4}, {3, 4}}));
    // The two vertices have equal coordinates, so this holds because the comparison is by pointer.
    QVERIFY(points[1] != points[2]);
    QVERIFY(Point::createList({}).isEmpty());

    // Moving one moves only that vertex; identity look-ups tell the equal ones apart.
    points[1]->x = 9;
    QCOMPARE(points[2]->x, 3.0);
    LineString ring(points);
    QCOMPARE(ring.getPoints().indexOf(points[2]), 2);

    // One kept alone outlives the list it came in.
    const PointPtr kept = points[2];
    // Emptying the list and then the ring drops their references, which leaves kept as the holder
    // of the vertex.
    points.clear();
    ring = LineString();
    QCOMPARE(kept->toPointF(), QPointF(3, 4));
}

QTEST_MAIN(TestPointAndEllipse)
#include "tst_PointAndEllipse.moc"

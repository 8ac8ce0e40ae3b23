// Features: geometries, measures, envelope, guids, selection and visibility,
// drawing order, pointer and shape events, styles, copies and destruction.

#include "LogCapture.h"
#include "VectorFixtures.h"

#include "mapcore/vector/FeatureEvent.h"
#include "mapcore/vector/GeometryType.h"
#include "mapcore/vector/LineStringGeometry.h"
#include "mapcore/vector/PointGeometry.h"
#include "mapcore/view/PointerEvent.h"
#include "mapcore/vector/PolygonGeometry.h"
#include "mapcore/vector/ShapeInformationsEvent.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QRegularExpression>
#include <QTest>

#include <vector>

namespace {
// Stands for the text kinds, which come later.
class TextLikeGeometry : public Geometry {
public:
    using Geometry::Geometry;
    // The type code is the only thing that sets this class apart from Geometry, so a feature that
    // treats it as text must be going by geometryType().
    int geometryType() const override { return GeometryType::TEXT; }
};

// A map with one layer on it. The extent spans 320 by 240 units, the same as the size in pixels,
// so one unit is one pixel. The layer takes the map's address, so the map must be declared first:
// it is then built before the layer and destroyed after it.
struct Scene {
    MapContainer map{320, 240};
    FakeVectorLayer layer{&map};
    Scene()
    {
        map.setExtent(MapExtent(240, 0, 320, 0));
    }
    // Builds a square from its lower corner values, with four points and no repeated closing
    // point. The default one has a surface of 100 and a perimeter of 40, which later tests rely
    // on. The feature becomes a child item of the layer, and Qt deletes children with their
    // parent, so callers need not delete it.
    Feature* square(double x = 0, double y = 0, double side = 10)
    {
        auto* feature = new Feature(&layer);
        new PolygonGeometry(feature, pts({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}));
        layer.addFeature(feature);
        return feature;
    }
};

// Reduces the events to their types in order of arrival, so that one comparison checks both which
// events came and in what order.
QStringList typesOf(const std::vector<std::unique_ptr<Event>>& events)
{
    QStringList types;
    for (const auto& e : events)
        types.append(e->type());
    return types;
}
}

// Each test builds its own features, scene or events on the stack, so none depends on another
// having run.
class TestFeature : public QObject {
    Q_OBJECT
private slots:
    void measuresSumTheGeometries();
    void geometriesJoinAndLeave();
    void removeAllGeometriesLeavesNone();
    void envelopeIsTheUnion();
    void featureWithoutGeometryHasNoEnvelope();
    void guids();
    void attributes();
    void selectAndDeselect();
    void hidingASelectedFeatureLeavesTheSelection();
    void deselectKeepsHandlesWhileBeingEdited();
    void drawingOrder();
    void withoutLayer();
    void pointerEventsReachTheWidget();
    void textFeaturesSendNoMove();
    void hoverThroughTheView();
    void shapeInformationsOnlyForListeners();
    void modifyFillColorAndLineWidth();
    void cloneOfSnapFeatureTakesTheDefaultStyle();
    void destroyEmptiesFeatureAndLayer();
    void eventCopies();
};

// Adds a line, a polygon and a point in turn to one feature and follows the two sums.
void TestFeature::measuresSumTheGeometries()
{
    Feature feature;
    // -1 means that nothing can be measured, which keeps it apart from a real measure of 0.
    QCOMPARE(feature.surface(), -1.0);
    QCOMPARE(feature.perimeter(), -1.0);
    new LineStringGeometry(&feature, pts({{0, 0}, {6, 8}}));
    // A line has no surface, so this stays at -1. The length is the root of 36 + 64, that is 10,
    // and not 9: the -1 is a marker and is not added in.
    QCOMPARE(feature.surface(), -1.0);
    QCOMPARE(feature.perimeter(), 10.0);
    // A 3-4-5 triangle with surface 6. Its perimeter of 12 includes the closing side from (3, 0)
    // back to the start, and 10 + 12 gives 22. The points run the opposite way round to those in
    // Scene::square(), yet the surface is positive in both cases.
    new PolygonGeometry(&feature, pts({{0, 0}, {3, 4}, {3, 0}}));
    QCOMPARE(feature.surface(), 6.0);
    QCOMPARE(feature.perimeter(), 22.0);
    // A point adds nothing, and it does not turn the sums back to -1 either.
    new PointGeometry(&feature, pts({{1, 1}}));
    QCOMPARE(feature.surface(), 6.0);
    QCOMPARE(feature.perimeter(), 22.0);
}

// Three links must stay in step: the feature's list, the geometry's parentFeature() and the
// parentItem() of the graphics scene.
void TestFeature::geometriesJoinAndLeave()
{
    Feature first;
    Feature second;
    auto* line = new LineStringGeometry(&first, pts({{0, 0}, {1, 1}}));
    QCOMPARE(first.geometries(), QList<Geometry*>{line});
    QCOMPARE(line->parentItem(), &first);
    // A move, not a copy: the geometry leaves the first feature's list in the same call.
    line->setParentFeature(&second);
    QVERIFY(first.geometries().isEmpty());
    QCOMPARE(second.getGeometryAt(0), line);
    QCOMPARE(line->parentItem(), &second);
    QCOMPARE(line->parentFeature(), &second);
    // Adding a geometry that is already there must not list it twice.
    second.addGeometry(line);
    QCOMPARE(second.getGeometriesNumber(), 1);
    // Indexes outside the list give null, below as well as above.
    QVERIFY(!second.getGeometryAt(-1));
    QVERIFY(!second.getGeometryAt(1));

    second.removeGeometry(line);
    QVERIFY(!line->parentFeature());
    QVERIFY(!line->parentItem());
    // With no parent item left, nothing else will delete the line, so it is up to the caller.
    delete line;

    // A geometry deleted on its own leaves its feature's list.
    delete new PointGeometry(&second);
    QCOMPARE(second.getGeometriesNumber(), 0);
    // A feature deleted with its geometries is no trouble to them.
    auto* doomed = new Feature;
    // Each geometry takes itself off its feature's list when deleted. Deleting the feature must
    // cope with that list shrinking as its children go.
    new PointGeometry(doomed);
    new LineStringGeometry(doomed);
    delete doomed;
}

// With three geometries, a loop that removed entries while stepping forward through the same list
// would skip one and leave it behind. The child items are checked as well, since they are a
// separate list.
void TestFeature::removeAllGeometriesLeavesNone()
{
    Feature feature;
    new LineStringGeometry(&feature);
    new PolygonGeometry(&feature);
    new PointGeometry(&feature);
    QCOMPARE(feature.childItems().size(), 3);
    feature.removeAllGeometries();
    QCOMPARE(feature.getGeometriesNumber(), 0);
    QVERIFY(feature.childItems().isEmpty());
}

void TestFeature::envelopeIsTheUnion()
{
    Feature feature;
    auto* line = new LineStringGeometry(&feature, pts({{0, 0}, {4, 2}}));
    new PointGeometry(&feature, pts({{10, 10}}));
    // The line covers (0, 0) to (4, 2) and the point lies at (10, 10). A point's envelope has
    // sides of 1e-7 rather than 0, which is why the union is that much larger than 10.
    QCOMPARE(feature.getEnvelope(), QRectF(0, 0, 10 + 1e-7, 10 + 1e-7));
    // The envelope is cached, so a new point does not show in it by itself. The left edge stays at
    // 0 until the geometry is reset.
    line->pushSysPoint(Point::create(-5, -5));
    QCOMPARE(feature.getEnvelope()->x(), 0.0);
    // A geometry's reset reaches the feature.
    line->resetEnveloppe();
    QCOMPARE(feature.getEnvelope()->topLeft(), QPointF(-5, -5));
}

// No geometry means no envelope at all, rather than an empty rectangle, along with a warning that
// gives the reason and one that names the method.
void TestFeature::featureWithoutGeometryHasNoEnvelope()
{
    LogCapture log;
    Feature feature;
    QVERIFY(!feature.getEnvelope());
    QVERIFY(log.has(QStringLiteral("WARN"), QStringLiteral("Pas de géométries dans l'objet")));
    QVERIFY(log.has(QStringLiteral("WARN"), QStringLiteral("Feature::calculEmpriseSys")));
    // The earlier failure is not remembered: once there is a geometry, the same feature gives its
    // envelope.
    new PointGeometry(&feature, pts({{1, 2}}));
    QCOMPARE(feature.getEnvelope(), QRectF(1, 2, 1e-7, 1e-7));
}

// A guid has 32 characters: 13 decimal digits, then 19 lower-case hexadecimal ones. Two features
// made in a row share the first 10 and must still differ as a whole.
void TestFeature::guids()
{
    static const QRegularExpression shape(QStringLiteral("^[0-9]{13}[0-9a-f]{19}$"));
    Feature a;
    Feature b;
    QCOMPARE(a.guid().size(), 32);
    QVERIFY(shape.match(a.guid()).hasMatch());
    QVERIFY(a.guid() != b.guid());
    QCOMPARE(a.guid().left(10), b.guid().left(10));
    const QString before = a.guid();
    a.setGuid(QString(""));
    QVERIFY(a.guid() != before);
    QCOMPARE(a.guid().size(), 32);
    a.setGuid(QStringLiteral("given"));
    QCOMPARE(a.guid(), QStringLiteral("given"));
    // Both ids stay at -1 until one is set. They are separate from the guid, which exists from the
    // start.
    QCOMPARE(a.id(), -1);
    QCOMPARE(a.originalId(), -1);
}

void TestFeature::attributes()
{
    Feature feature;
    // An unknown attribute gives an invalid QVariant, so it can be told from one that is set to an
    // empty text.
    QVERIFY(!feature.getHashedValue(QStringLiteral("NUM")).isValid());
    feature.setHashedValue(QStringLiteral("NUM"), QStringLiteral("12"));
    QCOMPARE(feature.getHashedValue(QStringLiteral("NUM")).toString(), QStringLiteral("12"));
    feature.setCenter(Point::create(3, 4));
    QCOMPARE(feature.center()->toPointF(), QPointF(3, 4));
}

void TestFeature::selectAndDeselect()
{
    Scene s;
    Feature* a = s.square();
    Feature* b = s.square(20);
    // The last child is drawn on top, so b, the later one, starts in front.
    QCOMPARE(s.layer.childItems().constLast(), b);
    // Emptied so that the list holds only what the selection itself repaints.
    s.layer.painted.clear();
    // Selecting passes the state on to the geometries, repaints this feature alone and raises it.
    a->select();
    QVERIFY(a->isSelected());
    QVERIFY(a->getGeometryAt(0)->isSelected());
    QCOMPARE(s.layer.painted, QList<Feature*>{a});
    // Brought to the front.
    QCOMPARE(s.layer.childItems().constLast(), a);
    a->deselect();
    QVERIFY(!a->isSelected());
    QVERIFY(!a->getGeometryAt(0)->isSelected());

    // While being edited, selecting leaves the order alone.
    b->setIsBeingEdited(true);
    // Raising the feature would put b last again. It stays behind a because it is being edited.
    b->select();
    QCOMPARE(s.layer.childItems().constLast(), a);
    b->deselect();
    // Deselecting also ends the editing state, which the caller does not have to clear.
    QVERIFY(!b->isBeingEdited());
}

// A hidden feature must not stay selected, neither by its own flag nor in the selection manager's
// list of ids.
void TestFeature::hidingASelectedFeatureLeavesTheSelection()
{
    Scene s;
    Feature* feature = s.square();
    s.map.selectionManager()->addSelectable(feature);
    // Adding it to the selection manager has selected the feature, with no call to select() here.
    QVERIFY(feature->isSelected());
    feature->setVisible(false);
    QVERIFY(!feature->isSelected());
    QVERIFY(s.map.selectionManager()->getIDs().isEmpty());
    QVERIFY(!feature->isVisible());
    feature->setVisible(true);
    QVERIFY(feature->isVisible());
    // Hiding the parent item is enough: the feature reports itself hidden, though nobody called
    // setVisible(false) on it this time.
    s.layer.hide();
    QVERIFY(!feature->isVisible());
}

// The first deselect() comes while the feature is being edited and spares the four handles, but it
// also clears the editing flag. The second one therefore finds an ordinary feature and removes
// them.
void TestFeature::deselectKeepsHandlesWhileBeingEdited()
{
    Scene s;
    Feature* feature = s.square();
    feature->createEditionFeatures();
    QCOMPARE(feature->editionFeatures()->size(), 4);
    feature->select();
    feature->setIsBeingEdited(true);
    feature->deselect();
    QCOMPARE(feature->editionFeatures()->size(), 4);
    feature->select();
    feature->deselect();
    // Afterwards the list itself is absent, not merely empty.
    QVERIFY(!feature->editionFeatures());
    QVERIFY(!feature->hasEditionFeatures());
}

// The squares coincide, so only the order of the child items decides which one is seen. From a, b,
// c: raising a gives b, c, a; lowering c gives c, b, a; redrawing b with true raises it too and
// gives c, a, b.
void TestFeature::drawingOrder()
{
    Scene s;
    Feature* a = s.square();
    Feature* b = s.square();
    Feature* c = s.square();
    a->bringToFont();
    QCOMPARE(s.layer.childItems(), (QList<QGraphicsItem*>{b, c, a}));
    c->bringToBack();
    QCOMPARE(s.layer.childItems(), (QList<QGraphicsItem*>{c, b, a}));
    s.layer.painted.clear();
    b->redrawMe(true);
    QCOMPARE(s.layer.childItems(), (QList<QGraphicsItem*>{c, a, b}));
    // A redraw paints this one feature and leaves its neighbours alone.
    QCOMPARE(s.layer.painted, QList<Feature*>{b});
}

// A feature may exist before it joins a layer. Calls that need one must then return quietly or
// give null, and onModification() logs an error with the method's name.
void TestFeature::withoutLayer()
{
    LogCapture log;
    Feature feature;
    QVERIFY(!feature.mapContainer());
    QVERIFY(!feature.isSnap());
    // Without a layer it counts as hidden, although nothing has hidden it.
    QVERIFY(!feature.isVisible());
    feature.onModification(VectorLayerEventType::GEOMETRY);
    QVERIFY(log.has(QStringLiteral("ERROR"), QStringLiteral("Impossible de déterminer le layer parent")));
    QVERIFY(log.has(QStringLiteral("ERROR"), QStringLiteral("Feature::onModification")));
    feature.redrawMe(true);
    feature.bringToFont();
    feature.removeListeners();
    feature.calculateShapeInformations();
    QVERIFY(!feature.shapeInformations());
    QVERIFY(!feature.createEditionFeature(nullptr, Point::create(0, 0)));
}

// Pointer events sent to a geometry must come out on the map as feature events that carry the
// original one.
void TestFeature::pointerEventsReachTheWidget()
{
    Scene s;
    Feature* feature = s.square();
    std::vector<std::unique_ptr<Event>> seen;
    for (const QString& type : {FeatureEvent::ON_FEATURE_MOUSE_OVER, FeatureEvent::ON_FEATURE_MOUSE_OUT,
                                FeatureEvent::ON_FEATURE_ROLL_OVER, FeatureEvent::ON_FEATURE_ROLL_OUT,
                                FeatureEvent::ON_FEATURE_MOUSE_MOVE})
        s.map.addEventListener(type, [&seen](Event& e) { seen.push_back(e.clone()); });

    // A geometry's events bubble to its feature; the feature's roll events are its own.
    Geometry* geometry = feature->getGeometryAt(0);
    // The local and scene points differ and shift is set, so a value lost or swapped on the way
    // shows up below.
    PointerEvent over(PointerEvent::MOUSE_OVER, QPointF(1, 2), QPointF(3, 4), true);
    geometry->dispatchEvent(over);
    PointerEvent move(PointerEvent::MOUSE_MOVE, QPointF(), QPointF());
    geometry->dispatchEvent(move);
    PointerEvent rollOver(PointerEvent::ROLL_OVER, QPointF(), QPointF());
    // Roll events do not bubble, so this one stops at the geometry. Only the one sent to the
    // feature itself counts, which makes three events seen from four dispatches.
    geometry->dispatchEvent(rollOver);
    feature->dispatchEvent(rollOver);
    QCOMPARE(typesOf(seen), (QStringList{FeatureEvent::ON_FEATURE_MOUSE_OVER, FeatureEvent::ON_FEATURE_MOUSE_MOVE,
                                         FeatureEvent::ON_FEATURE_ROLL_OVER}));
    auto* first = static_cast<FeatureEvent*>(seen[0].get());
    QCOMPARE(first->feature(), feature);
    QVERIFY(first->mouseEvent());
    QCOMPARE(first->mouseEvent()->type(), PointerEvent::MOUSE_OVER);
    QCOMPARE(first->mouseEvent()->scenePos, QPointF(3, 4));
    QVERIFY(first->mouseEvent()->shiftKey);

    // Hidden, the feature stops listening.
    seen.clear();
    feature->setVisible(false);
    geometry->dispatchEvent(over);
    QVERIFY(seen.empty());

    // On a layer without pointer input, it never listens.
    s.layer.mouse = false;
    // The layer's flag is cleared before this feature is built, so it joins a layer that already
    // takes no pointer input.
    Feature* quiet = s.square();
    quiet->getGeometryAt(0)->dispatchEvent(over);
    QVERIFY(seen.empty());
}

void TestFeature::textFeaturesSendNoMove()
{
    Scene s;
    auto* feature = new Feature(&s.layer);
    auto* text = new TextLikeGeometry(feature);
    s.layer.addFeature(feature);
    int moves = 0;
    int overs = 0;
    s.map.addEventListener(FeatureEvent::ON_FEATURE_MOUSE_MOVE, [&moves](Event&) { ++moves; });
    s.map.addEventListener(FeatureEvent::ON_FEATURE_MOUSE_OVER, [&overs](Event&) { ++overs; });
    PointerEvent move(PointerEvent::MOUSE_MOVE, QPointF(), QPointF());
    text->dispatchEvent(move);
    PointerEvent over(PointerEvent::MOUSE_OVER, QPointF(), QPointF());
    // The over event does arrive, which proves that the feature is listening and that the missing
    // move is held back on purpose.
    text->dispatchEvent(over);
    QCOMPARE(moves, 0);
    QCOMPARE(overs, 1);
}

// Here the events come from real mouse moves through a QGraphicsView, so hit testing and hover
// handling are covered as well.
void TestFeature::hoverThroughTheView()
{
    QGraphicsScene scene;
    Scene s;
    scene.addItem(&s.map);
    Feature* feature = s.square();
    QPainterPath path;
    path.addRect(100, 100, 50, 50);
    // The surface is set by hand and gives Qt something to hit. It lies at (100, 100) to (150,
    // 150), wherever the square's own coordinates are.
    feature->getGeometryAt(0)->setGraphics(std::make_unique<PathSurface>(path));
    QGraphicsView view(&scene);
    view.setSceneRect(0, 0, 320, 240);
    // Slightly larger than the scene, so that all of it fits in the view, frame included.
    view.resize(340, 260);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QStringList seen;
    for (const QString& type : {FeatureEvent::ON_FEATURE_MOUSE_OVER, FeatureEvent::ON_FEATURE_ROLL_OVER,
                                FeatureEvent::ON_FEATURE_MOUSE_OUT, FeatureEvent::ON_FEATURE_ROLL_OUT})
        s.map.addEventListener(type, [&seen](Event& e) { seen.append(e.type()); });
    // Starts outside the shape, so that the next move to (120, 120) is an entry.
    QTest::mouseMove(view.viewport(), view.mapFromScene(QPointF(10, 10)));
    QTest::mouseMove(view.viewport(), view.mapFromScene(QPointF(120, 120)));
    // Waits while the event loop delivers the move. The roll event belongs to the same move, so a
    // plain check is enough for it.
    QTRY_VERIFY(seen.contains(FeatureEvent::ON_FEATURE_MOUSE_OVER));
    QVERIFY(seen.contains(FeatureEvent::ON_FEATURE_ROLL_OVER));
    QTest::mouseMove(view.viewport(), view.mapFromScene(QPointF(10, 10)));
    QTRY_VERIFY(seen.contains(FeatureEvent::ON_FEATURE_ROLL_OUT));
    QVERIFY(seen.contains(FeatureEvent::ON_FEATURE_MOUSE_OUT));
    // addItem() gave the scene ownership of the map, but the map is a member of a local object.
    // Taking it out again hands the ownership back.
    scene.removeItem(&s.map);
}

// The figures are worked out on demand. With no listener on the map the feature stores none, and
// the summed figures need a listener of their own.
void TestFeature::shapeInformationsOnlyForListeners()
{
    Scene s;
    Feature* feature = s.square();
    feature->calculateShapeInformations();
    QVERIFY(!feature->shapeInformations());

    std::optional<ShapeInformations> own;
    std::optional<ShapeInformations> cumul;
    s.map.addEventListener(ShapeInformationsEvent::SHAPE_INFORMATIONS, [&own](Event& e) {
        own = static_cast<ShapeInformationsEvent&>(e).shapeInformations();
    });
    feature->calculateShapeInformations();
    QVERIFY(own);
    QCOMPARE(own->surface(), 100.0);
    QCOMPARE(own->perimeter(), 40.0);
    QCOMPARE(own->envelope(), QRectF(0, 0, 10, 10));
    QCOMPARE(feature->shapeInformations()->surface(), 100.0);
    // The listener for the feature's own figures does not set off the sum.
    QVERIFY(!cumul);

    s.map.addEventListener(ShapeInformationsEvent::SHAPE_INFORMATIONS_CUMUL, [&cumul](Event& e) {
        cumul = static_cast<ShapeInformationsEvent&>(e).shapeInformations();
    });
    feature->calculateShapeInformations();
    QVERIFY(cumul);
    // The feature's own surface is still 100, so 150 is the layer's total. A total comes without
    // an envelope.
    QCOMPARE(cumul->surface(), 150.0);
    QVERIFY(!cumul->envelope());

    // Only a basic vector layer sums its features.
    cumul.reset();
    // The listener is still attached, and the old value was cleared just before, so an empty
    // result can only mean that no event was sent.
    s.layer.basic = false;
    feature->calculateShapeInformations();
    QVERIFY(!cumul);
}

void TestFeature::modifyFillColorAndLineWidth()
{
    Scene s;
    Feature* feature = s.square();
    auto* line = new LineStringGeometry(feature, pts({{0, 0}, {1, 1}}));
    // The values differ from one another, so the checks below show which survive. The fill opacity
    // of 0.3 is kept by both calls; the stroke's colour and width are not.
    const GeometryStyle style(0x123456, 0.3, 0x654321, 2, 0.5);
    feature->getGeometryAt(0)->setFinalGeometryStyle(&style);

    // Acts on all geometries of the feature, including the line that has no style yet. The stroke
    // takes the fill's colour and its width drops from 2 to 0.
    feature->modifyFillColor(0xFF8800);
    const GeometryStyle* recoloured = feature->getGeometryAt(0)->finalGeometryStyle();
    QCOMPARE(recoloured->fill()->color(), 0xFF8800u);
    QCOMPARE(recoloured->fill()->opacity(), 0.3);
    QCOMPARE(recoloured->stroke()->color(), 0xFF8800u);
    QCOMPARE(recoloured->stroke()->width(), 0.0);
    // Without a style yet, the map's default one is the previous style.
    QCOMPARE(line->finalGeometryStyle()->fill()->opacity(), 0.5);

    // Sets a width again on top of the new colour. The fill is untouched and the stroke ends up
    // fully opaque.
    feature->modifyLineWidth(3);
    const GeometryStyle* widened = feature->getGeometryAt(0)->finalGeometryStyle();
    QCOMPARE(widened->fill()->color(), 0xFF8800u);
    QCOMPARE(widened->fill()->opacity(), 0.3);
    QCOMPARE(widened->stroke()->color(), 0xFF8800u);
    QCOMPARE(widened->stroke()->width(), 3.0);
    QCOMPARE(widened->stroke()->opacity(), 1.0);
}

// A clone takes over the geometries but not the identity: it has a new guid, an id of -1 and no
// attributes.
void TestFeature::cloneOfSnapFeatureTakesTheDefaultStyle()
{
    Scene s;
    s.layer.snap = true;
    Feature* feature = s.square();
    feature->setId(42);
    feature->setHashedValue(QStringLiteral("NUM"), 7);
    const GeometryStyle own(0x00FF00);
    feature->getGeometryAt(0)->setGeometryStyle(&own);
    QVERIFY(feature->isSnap());
    QVERIFY(feature->hasContextMenu());

    Feature* copy = feature->clone();
    QVERIFY(copy->guid() != feature->guid());
    QCOMPARE(copy->id(), -1);
    QVERIFY(!copy->getHashedValue(QStringLiteral("NUM")).isValid());
    QCOMPARE(copy->getGeometriesNumber(), 1);
    QCOMPARE(feature->getGeometriesNumber(), 1);
    const GeometryStyle* style = copy->getGeometryAt(0)->finalGeometryStyle();
    // For a snap feature the copy gets the map's default colour instead of the green set above,
    // while the original keeps its green.
    QCOMPARE(style->fill()->color(), s.map.defaultGeometryStyle()->fill()->color());
    QCOMPARE(style->fill()->opacity(), 0.5);
    QCOMPARE(feature->getGeometryAt(0)->finalGeometryStyle()->fill()->color(), 0x00FF00u);
    QCOMPARE(copy->parentItem(), &s.layer);
    // The copy hangs under the layer as a graphics item but is not listed among its features, so
    // adding it is left to the caller.
    QVERIFY(!s.layer.features.contains(copy));
    // Compares the point objects, not their coordinates: the copy has points of its own, so moving
    // one leaves the original in place.
    QVERIFY(copy->getGeometryAt(0)->getPointSysAt(0) != feature->getGeometryAt(0)->getPointSysAt(0));

    // The context menu's entry copies the feature for pasting.
    feature->copySnapGeometry();
    QCOMPARE(s.map.copiedFeatures().size(), 1);
    // The map holds a clone, so later changes to the feature do not alter what will be pasted.
    QVERIFY(s.map.copiedFeatures()[0] != feature);
    QCOMPARE(s.map.copiedFeatures()[0]->getGeometriesNumber(), 1);

    s.layer.snap = false;
    QVERIFY(!s.square()->hasContextMenu());
}

void TestFeature::destroyEmptiesFeatureAndLayer()
{
    Scene s;
    Feature* feature = s.square();
    feature->createEditionFeatures();
    // The square itself and its four handles, which are features of the layer too.
    QCOMPARE(s.layer.features.size(), 5);
    s.map.selectionManager()->addSelectable(feature);
    feature->destroy();
    QCOMPARE(feature->getGeometriesNumber(), 0);
    QVERIFY(!feature->editionFeatures());
    QVERIFY(s.layer.features.isEmpty());
    QVERIFY(s.map.selectionManager()->getIDs().isEmpty());
    // destroy() empties the feature and takes it off the layer and out of the selection, but does
    // not free it. The caller still has to delete it.
    delete feature;
}

void TestFeature::eventCopies()
{
    Feature feature;
    PointerEvent pointer(PointerEvent::MOUSE_MOVE, QPointF(1, 1), QPointF(2, 2));
    FeatureEvent event(FeatureEvent::ON_FEATURE_MOUSE_MOVE, &feature, &pointer);
    QVERIFY(!event.bubbles());
    QVERIFY(!event.cancelable());
    const std::unique_ptr<Event> copy = event.clone();
    // The cast succeeds only if clone() made a FeatureEvent and did not cut it down to a plain
    // Event.
    auto* typed = dynamic_cast<FeatureEvent*>(copy.get());
    QVERIFY(typed);
    QCOMPARE(typed->feature(), &feature);
    QCOMPARE(typed->mouseEvent()->localPos, QPointF(1, 1));
    QVERIFY(!FeatureEvent(FeatureEvent::ON_FEATURE_ADDED, &feature).mouseEvent());

    const ShapeInformationsEvent none(ShapeInformationsEvent::SHAPE_INFORMATIONS);
    // The temporary clone lives until the end of the full expression, so the raw pointer is valid
    // throughout this check.
    QVERIFY(!static_cast<ShapeInformationsEvent*>(none.clone().get())->shapeInformations());
    const ShapeInformationsEvent some(ShapeInformationsEvent::SHAPE_INFORMATIONS_CUMUL, ShapeInformations(3, 4));
    const std::unique_ptr<Event> someCopy = some.clone();
    QCOMPARE(static_cast<ShapeInformationsEvent*>(someCopy.get())->shapeInformations()->perimeter(), 4.0);
    QCOMPARE(someCopy->type(), ShapeInformationsEvent::SHAPE_INFORMATIONS_CUMUL);

    QVERIFY(PointerEvent(PointerEvent::MOUSE_OVER, {}, {}).bubbles());
    // Whether an event bubbles follows from its type. This is why a roll event sent to a geometry
    // does not reach its feature.
    QVERIFY(!PointerEvent(PointerEvent::ROLL_OUT, {}, {}).bubbles());
    QCOMPARE(VectorLayerEventType::GEOMETRY.value(), QStringLiteral("geometry"));
    QCOMPARE(VectorLayerEventType::VISIBILITY.name(), QStringLiteral("VISIBILITY"));
    // toString() gives the lower-case value, not the upper-case name.
    QCOMPARE(VectorLayerEventType::UNDEF.toString(), QStringLiteral("undef"));
}

// With Qt Widgets in use the macro creates a QApplication, which the QGraphicsView in
// hoverThroughTheView() needs.
QTEST_MAIN(TestFeature)
#include "tst_Feature.moc"

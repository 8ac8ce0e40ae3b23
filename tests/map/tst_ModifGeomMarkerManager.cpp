/*
 * Drives the vertex pins of a geometry edit on a 400 x 600 map and checks shapes, pins, events and
 * pictures after each gesture. EditFixture wires the map, the edit layer, the markers group and
 * the pins together, with EditState in place of the edit manager. The first test sends touches
 * through the pan-and-pinch tool; the others dispatch events themselves, mostly through hold() and
 * drag(). A hold on a single pin starts a drag, a hold on an empty place adds a vertex, and a
 * release in the delete zone leads to a removal.
 */
#include "app/ports/IModifGeomManager.h"
#include "map/markers/MarkerBitmapElement.h"
#include "map/editing/ModifGeomManagerEvent.h"
#include "map/editing/ModifGeomMarkerManager.h"
#include "map/markers/NonGraphicMarker.h"
#include "map/view/OverlayCanvas.h"
#include "mapcore/commands/CommandManager.h"
#include "mapcore/view/DoubleTapRule.h"
#include "mapcore/vector/DrawVectorLayer.h"
#include "mapcore/vector/Feature.h"
#include "mapcore/view/FxMapContainer.h"
#include "mapcore/vector/GeometryType.h"
#include "mapcore/vector/LineStringGeometry.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/view/MapInputEvent.h"
#include "mapcore/layers/MapTypeOptions.h"
#include "mapcore/tools/PanAndPinchMappingTool.h"
#include "mapcore/render/RendererConstants.h"
#include "mapcore/tools/ToolManager.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/events/ManagerBase.h"
#include "protocol/ui/OverlayPopUpHost.h"
#include "protocol/ui/SimpleConfirmPopUp.h"

#include <QGraphicsScene>
#include <QtTest>

#include <algorithm>

namespace {
// In milliseconds. It is well below the 2000 ms that holdAt waits, so a hold is recognised long
// before the wait gives up.
constexpr double kHoldDelay = 120;
// The layer, its MAPID option, the pins and EditState all take their name from this constant, so
// they cannot drift apart. It also starts the id of a cluster, as in EDIT@7_0_0@7_0_1.
const QString kLayer = QStringLiteral("EDIT");

// The geometry-edit manager as the vertex pins see it: whether an edit is on
// the map, and where its start and end are announced.
class EditState : public IModifGeomManager {
public:
    // The overrides with empty bodies only satisfy the interface. Apart from the layer name, the
    // pins are steered through isEditing() and eventSource().
    void validateModGeom(const QString&) override {}
    void loadModifGeom(const QString&, const std::optional<QList<int>>&,
                       const std::optional<SpecificCommands>&) override
    {
    }
    void loadModifGeomHandler(const XmlAnswer&, const QVariantList&) override {}
    void validateModGeomHandler(const XmlAnswer&, const QVariantList&) override {}
    void onModifGeomCancellationHandler(ModifGeomEvent&) override {}
    void unloadCurrentModGeom() override {}
    void unloadModGeom(const QString&) override {}
    QString currentEditedLayer() const override { return kLayer; }
    void setCurrentEditedLayer(const QString&) override {}
    void setOnValidationCallback(ValidationCallback) override {}
    bool isEditing() const override { return editing; }
    // Hands out the address of a member, so this object has to outlive whoever listens to it.
    // EditFixture declares edit before pins, which keeps that order.
    EventDispatcher* eventSource() override { return &events; }

    // Read at each call of isEditing(), so a test can switch the edit off after the pins are set
    // up.
    bool editing = true;
    ManagerBase events;
};

// A 400 x 600 map showing map units 0..400 and 0..600 (the pixel of (x, y) is
// (x, 600 - y)), an edit layer, the markers group over the map and the pins.
class EditFixture {
public:
    explicit EditFixture(int geometryType, int density = 160)
    {
        // The density is set before the pins are created, because the raise of a dragged pin
        // depends on it: 90 px at 160, 135 px at 240.
        host.setScreenDensity(density);
        IPopUpHost::setCurrent(&host);
        window.resize(400, 600);
        map = new MapContainer();
        map->setIsLinearProjection(true);
        // view is a member and also a child of window. It is declared after window, so it is
        // destroyed first and leaves the parent's list before the window deletes its children.
        view.setParent(&window);
        view.setMapContainer(map);
        view.resize(400, 600);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("map view not exposed");
        // The values are top, bottom, right and left. 400 units over 400 px and 600 over 600 give
        // one unit per pixel, so expected positions can be written as whole pixels. This comes
        // after the view has its size.
        map->setExtent(MapExtent(600, 0, 400, 0));
        commands.setMapContainer(map);

        MapTypeOptions options;
        options.put(MapTypeOptions::RENDERER, RendererConstants::EVENT_RENDERER);
        options.put(MapTypeOptions::MAPID, kLayer);
        layer = new DrawVectorLayer(map, options);
        layer->setId(kLayer);
        map->addLayerAt(layer);

        markers = new OverlayCanvas();
        map->scene()->addItem(markers);
        // Puts the group at the map's own place in the scene, so that a marker's x and y read as
        // pixels of the map, which pinTip() relies on.
        markers->setPos(map->scenePos());
        markers->setSize(400, 600);

        pins = std::make_unique<ModifGeomMarkerManager>(&edit);
        pins->setCommandManager(&commands);
        pins->setMarkersContainer(markers);
        pins->setMapContainer(map);
        pins->setId(kLayer);
        pins->setGeometryType(geometryType);
        // Only these four types are logged, by name and in order of arrival. The listener captures
        // this fixture, so the pins must not outlive it.
        for (const QString& type :
             {ModifGeomManagerEvent::ON_START_DRAGGING, ModifGeomManagerEvent::ON_STOP_DRAGGING,
              ModifGeomManagerEvent::ON_DRAGGING_IN_DELETE_ZONE, ModifGeomManagerEvent::ON_DRAGGING_OUT_DELETE_ZONE})
            pins->addEventListener(type, [this](Event& e) { dragEvents << e.type(); });
    }
    ~EditFixture()
    {
        // dragEvents is declared after pins and would be destroyed before them. Dropping the pins
        // here, while all members are alive, keeps their listener from writing to a dead list. The
        // current host is cleared before host itself goes.
        pins.reset();
        IPopUpHost::setCurrent(nullptr);
    }

    // A shape of the server: a line of that id through points given in pixels.
    Feature* serverLine(int id, std::initializer_list<QPointF> pixels)
    {
        auto* f = new Feature(layer);
        f->setId(id);
        PointList points;
        for (const QPointF& p : pixels)
            points << Point::create(*map->convertViewToSys(p));
        auto* g = new LineStringGeometry(f, points);
        // With geometry id 0 the pins of feature 7 are named 7_0_0, 7_0_1 and so on: feature,
        // geometry, vertex number. The tests call init() afterwards to get pins for shapes added
        // this way.
        g->setId(0);
        layer->addFeature(f);
        return f;
    }

    // A hold as the hold tool reports it; whether a listener took it.
    bool hold(QPointF pixel)
    {
        // The event carries map units, so the pixel is converted first. A prevented default marks
        // the hold as taken: true after a grab or an added vertex, false on a cluster or outside
        // an edit.
        MapEvent event(MapEvent::ON_CLICK_MAP_INFO, {*map->convertViewToSys(pixel), 80.0});
        map->dispatchEvent(event);
        return event.isDefaultPrevented();
    }
    // A grab, moves and a release of the mouse over the map, as relayed to its listeners.
    void drag(QPointF from, std::initializer_list<QPointF> path)
    {
        hold(from);
        // With an empty path the release happens where the grab was, which gives a grab and a
        // release without a move between them.
        QPointF last = from;
        for (const QPointF& p : path) {
            MapInputEvent move(MapInputEvent::MOUSE_MOVE, p);
            map->dispatchEvent(move);
            last = p;
        }
        MapInputEvent up(MapInputEvent::MOUSE_UP, last);
        map->dispatchEvent(up);
    }
    void answerRemoval(bool point)
    {
        // The pop-up has to be open already. True picks the left button, which removes only the
        // vertex. A failing check returns from this helper only, and the calling test goes on.
        SimpleConfirmPopUp* popUp = pins->removalPopUp();
        QVERIFY(popUp);
        QCOMPARE(popUp->alertTitle(), QStringLiteral("Confirmation"));
        QCOMPARE(popUp->textContent(), QStringLiteral("Voulez-vous supprimer le point ou toute la forme?"));
        QCOMPARE(popUp->leftButtonLabel(), QStringLiteral("Le point"));
        QCOMPARE(popUp->rightButtonLabel(), QStringLiteral("La forme"));
        (point ? popUp->leftButton() : popUp->rightButton())->click();
    }

    // The pixel where a map point lies.
    QPointF pixelOf(const PointPtr& p) const { return *map->convertSysToView(p->toPointF()); }
    QStringList markerIds() const
    {
        // The order is that of getMarkers(). The tests compare whole lists, so a changed order
        // fails just as a missing pin does.
        QStringList ids;
        for (const IMarkerPtr& m : pins->getMarkers())
            ids << m->uniqueId();
        return ids;
    }
    IMarkerPtr marker(const QString& id) const { return pins->getMarkerById(id); }
    // Where a pin's picture stands: the middle of its bottom edge.
    QPointF pinTip(const IMarkerPtr& m) const { return QPointF(m->x() + m->width() / 2, m->y() + m->height()); }

    QWidget window;
    OverlayPopUpHost host{&window};
    FxMapContainer view;
    MapContainer* map = nullptr;
    CommandManager commands;
    DrawVectorLayer* layer = nullptr;
    OverlayCanvas* markers = nullptr;
    EditState edit;
    std::unique_ptr<ModifGeomMarkerManager> pins;
    QStringList dragEvents;
};

// Goes back from the stored map points to pixels, so a comparison covers the conversion both ways.
// QPointF compares fuzzily, which absorbs tiny rounding errors.
QList<QPointF> pixelsOf(const EditFixture& f, Geometry* g)
{
    QList<QPointF> out;
    for (const PointPtr& p : g->pointsSys())
        out << f.pixelOf(p);
    return out;
}
}

class TestModifGeomMarkerManager : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void polygonDrawnByTouchWithAddDragAndDelete();
    void holdDistanceToThePinDecidesGrabOrAdd_data();
    void holdDistanceToThePinDecidesGrabOrAdd();
    void holdOnAClusterIsLeftToTheInformationQuery();
    void holdsOutsideAnEditAreLeftAlone();
    void pointShapeIsMovedByTheSecondHold();
    void lineVertexRemovedKeepsTheCounterAndTheOthersDraggable();
    void removingTheNewShapeStartsAnotherOne();
    void serverShapeRemovedIsRecordedAsDeleted();
    void releaseWithoutMoveAfterADeleteZoneDropChangesNothing();
    void raisedPinAndDeleteZoneFollowTheDensity_data();
    void raisedPinAndDeleteZoneFollowTheDensity();
    void pinsShowWhetherTheShapeIsNew();
    void editionEndForgetsTheNewShape();
};

// Qt Test runs this after each test function, passed or failed. The settings are static, so
// without it the short hold delay and the zero double-tap interval of the first test would carry
// over to the next ones.
void TestModifGeomMarkerManager::cleanup()
{
    PanAndPinchMappingTool::INFO_TAP_DELAY = 700;
    MapLayer::TRANSITION_DURATION = 200;
    DoubleTapRule::INTERVAL = 400;
}

void TestModifGeomMarkerManager::polygonDrawnByTouchWithAddDragAndDelete()
{
    PanAndPinchMappingTool::INFO_TAP_DELAY = kHoldDelay;
    // The lifts after the holds are taps: none may pair into a zoom.
    DoubleTapRule::INTERVAL = 0;
    EditFixture f(GeometryType::POLYGON);
    // Declared after f, so that the tools are destroyed before the map and the commands they point
    // to.
    ToolManager tools;
    tools.setCommandManager(&f.commands);
    tools.setMapContainer(f.map);
    PanAndPinchMappingTool tool(&tools);
    tool.activate();
    f.pins->init();
    QVERIFY(f.pins->getMarkers().isEmpty());

    // One device for the run: Qt keeps the devices it registered until exit.
    static QPointingDevice* screen = QTest::createTouchDevice();
    QWidget* viewport = f.view.viewport();
    // The finger stays down when this returns, so a liftAt() has to follow, or moves and then a
    // lift. The temporary touch sequence is sent at the end of its own statement, before the wait
    // starts.
    auto holdAt = [&](QPoint p, const std::function<bool()>& done) {
        QTest::touchEvent(viewport, screen).press(0, p);
        const bool ok = QTest::qWaitFor(done, 2000);
        return ok;
    };
    auto liftAt = [&](QPoint p) { QTest::touchEvent(viewport, screen).release(0, p); };

    // Three holds on empty places make the polygon.
    const QList<QPoint> corners{{100, 400}, {300, 400}, {200, 200}};
    for (int i = 0; i < corners.size(); ++i) {
        // The pin appears while the finger is still down, so the wait ends when the hold is
        // recognised, and only then comes the lift. The corners are at least 200 px apart, so no
        // hold falls on an earlier pin.
        QVERIFY(holdAt(corners[i], [&] { return f.pins->getMarkers().size() == i + 1; }));
        liftAt(corners[i]);
    }
    QCOMPARE(f.markerIds(), (QStringList{"-1_0_0", "-1_0_1", "-1_0_2"}));
    Feature* shape = f.pins->addedFeature();
    QVERIFY(shape);
    QCOMPARE(shape->id(), -1);
    QCOMPARE(f.layer->getFeatures(), QList<Feature*>{shape});
    Geometry* polygon = shape->getGeometryAt(0);
    QCOMPARE(polygon->geometryType(), GeometryType::POLYGON);
    QCOMPARE(pixelsOf(f, polygon), (QList<QPointF>{{100, 400}, {300, 400}, {200, 200}}));
    // Each pin stands on its vertex.
    QCOMPARE(f.pinTip(f.marker("-1_0_1")), QPointF(300, 400));

    // A hold on the second pin grabs it; the raised pin follows the finger
    // and the vertex goes where its tip is at the release.
    QVERIFY(holdAt({300, 395}, [&] { return f.pins->isDragging(); }));
    MarkerBitmapElement* raised = f.pins->editionMarker();
    QVERIFY(raised && raised->isVisible());
    const double offset = ModifGeomMarkerManager::MARKER_EDITION_OFFSET_TOP;
    QCOMPARE(offset, 90.0);
    const QSizeF pin = ModifGeomMarkerManager::ADDED_MARKER_BITMAP_DATA().size();
    // The position is the picture's top left corner. The raised tip is at (300, 310), so half the
    // width and the full height are taken off.
    QCOMPARE(raised->pos(), QPointF(300 - pin.width() / 2, 400 - offset - pin.height()));
    QTest::touchEvent(viewport, screen).move(0, QPoint(320, 435));
    QTest::touchEvent(viewport, screen).move(0, QPoint(330, 455));
    liftAt({330, 455});
    QVERIFY(!f.pins->isDragging());
    QVERIFY(!raised->isVisible());
    QCOMPARE(pixelsOf(f, polygon), (QList<QPointF>{{100, 400}, {330, 460 - offset}, {200, 200}}));
    QCOMPARE(f.pinTip(f.marker("-1_0_1")), QPointF(330, 460 - offset));
    QVERIFY(polygon->isEdited());
    QCOMPARE(f.dragEvents, (QStringList{"onStartDragging", "onStopDragging"}));
    f.dragEvents.clear();

    // The third one dropped in the delete zone, and only that vertex removed.
    QVERIFY(holdAt({200, 200}, [&] { return f.pins->isDragging(); }));
    QTest::touchEvent(viewport, screen).move(0, QPoint(200, 120));
    QTest::touchEvent(viewport, screen).move(0, QPoint(200, 60));
    liftAt({200, 60});
    QCOMPARE(f.dragEvents, (QStringList{"onStartDragging", "onDraggingInDeleteZone", "onStopDragging"}));
    // Nothing goes before the answer.
    QCOMPARE(polygon->pointsSys().size(), 3);
    f.answerRemoval(true);
    QCOMPARE(pixelsOf(f, polygon), (QList<QPointF>{{100, 400}, {330, 460 - offset}}));
    QCOMPARE(f.markerIds(), (QStringList{"-1_0_0", "-1_0_1"}));
    QCOMPARE(f.pins->addedMarkers().size(), 2);

    // The shape goes on growing, under a new number.
    QVERIFY(holdAt({150, 500}, [&] { return f.pins->getMarkers().size() == 3; }));
    liftAt({150, 500});
    QCOMPARE(f.markerIds(), (QStringList{"-1_0_0", "-1_0_1", "-1_0_3"}));
    QCOMPARE(pixelsOf(f, polygon), (QList<QPointF>{{100, 400}, {330, 460 - offset}, {150, 500}}));
    QCOMPARE(f.layer->getFeatures().size(), 1);

    // The system takes the touches away in the middle of a drag into the
    // delete zone: the drag is dropped and the shape left as it was.
    f.dragEvents.clear();
    QVERIFY(holdAt({150, 495}, [&] { return f.pins->isDragging(); }));
    QTest::touchEvent(viewport, screen).move(0, QPoint(150, 300));
    QTest::touchEvent(viewport, screen).move(0, QPoint(150, 60));
    // A cancel concerns the whole touch sequence, so it goes to the window and not to a point. The
    // drag events are the same as after a real drop; the missing question below is what tells the
    // two apart.
    QTouchEvent cancel(QEvent::TouchCancel, screen);
    QCoreApplication::sendEvent(f.view.window()->windowHandle(), &cancel);
    QVERIFY(!f.pins->isDragging());
    QVERIFY(!raised->isVisible());
    QCOMPARE(f.dragEvents, (QStringList{"onStartDragging", "onDraggingInDeleteZone", "onStopDragging"}));
    QCOMPARE(pixelsOf(f, polygon), (QList<QPointF>{{100, 400}, {330, 460 - offset}, {150, 500}}));
    QVERIFY(!f.pins->removalPopUp());
    tool.deactivate();
}

void TestModifGeomMarkerManager::holdDistanceToThePinDecidesGrabOrAdd_data()
{
    QTest::addColumn<double>("distance");
    QTest::addColumn<bool>("grabbed");
    // The rows stand on both sides of the limit: at 43 the pin is still grabbed, at 44 the hold
    // counts as one on an empty place.
    QTest::newRow("43 px from the pin's middle") << 43.0 << true;
    QTest::newRow("44 px from the pin's middle") << 44.0 << false;
}

void TestModifGeomMarkerManager::holdDistanceToThePinDecidesGrabOrAdd()
{
    QFETCH(double, distance);
    QFETCH(bool, grabbed);
    EditFixture f(GeometryType::LINESTRING);
    f.serverLine(7, {{100, 300}, {250, 300}});
    f.pins->init();
    QCOMPARE(f.markerIds(), (QStringList{"7_0_0", "7_0_1"}));
    const IMarkerPtr pin = f.marker("7_0_0");
    // The distance counts from the middle of the picture, not from the tip where the vertex lies.
    const QPointF middle(pin->x() + pin->width() / 2, pin->y() + pin->height() / 2);
    // True in both rows, because a miss adds a vertex instead. The next checks tell them apart: at
    // 43 a drag of this pin and no added marker, at 44 no drag and one added marker.
    QVERIFY(f.hold(middle - QPointF(0, distance)));
    QCOMPARE(f.pins->isDragging(), grabbed);
    QCOMPARE(f.pins->editionMarkerReference() == pin, grabbed);
    QCOMPARE(f.pins->addedMarkers().size(), grabbed ? 0 : 1);
}

void TestModifGeomMarkerManager::holdOnAClusterIsLeftToTheInformationQuery()
{
    EditFixture f(GeometryType::LINESTRING);
    // The first two points are 20 px apart and share a cluster; the third is 180 px further on and
    // keeps its own pin.
    f.serverLine(7, {{100, 300}, {120, 300}, {300, 300}});
    f.pins->init();
    const IMarkerList shown = f.pins->displayedMarkers();
    // The cast skips markers that cannot be clustered and the last test skips hidden ones, so what
    // is found is a cluster on display.
    auto cluster = std::find_if(shown.cbegin(), shown.cend(), [](const IMarkerPtr& m) {
        auto* c = dynamic_cast<IMarkerClusterizable*>(m.get());
        return c && c->clustered() && m->isVisible();
    });
    QVERIFY(cluster != shown.cend());
    // A cluster's id is the layer id followed by the ids of its pins, joined with @.
    QCOMPARE((*cluster)->uniqueId(), QStringLiteral("EDIT@7_0_0@7_0_1"));
    // The set names its clusters as they name themselves, so a refresh finds the same one again.
    const IMarkerPtr same = *cluster;
    f.pins->refreshMarkersPosition();
    QCOMPARE(f.pins->displayedMarkers().size(), shown.size());
    QVERIFY(f.pins->displayedMarkers().contains(same));
    // The plus badge is centred 8 px right of the pin's axis and 8 px below its top.
    const QImage overlay = f.pins->overlayBitmap().convertToFormat(QImage::Format_ARGB32);
    const QImage badge = MobileMarkerManager::PLUS_CLUSTER_BITMAP_DATA.convertToFormat(QImage::Format_ARGB32);
    // Half the badge is taken off its middle to get the corner: with a badge 16 px wide, 8 - 8
    // would put its left edge on the pin's axis.
    const QPoint badgeCorner(int((*cluster)->x() + (*cluster)->width() / 2 + 8 - badge.width() / 2),
                             int((*cluster)->y() + 8 - badge.height() / 2));
    int compared = 0;
    // Only opaque badge pixels are compared, because the others blend with what lies below. The
    // count keeps a badge without opaque pixels from passing for lack of comparisons.
    for (int y = 0; y < badge.height(); ++y)
        for (int x = 0; x < badge.width(); ++x)
            if (qAlpha(badge.pixel(x, y)) == 255) {
                QCOMPARE(overlay.pixel(badgeCorner + QPoint(x, y)), badge.pixel(x, y));
                ++compared;
            }
    QVERIFY(compared > 0);
    int queries = 0;
    // Stands in for the information query: it counts a hold only if no listener before it has
    // prevented the default.
    f.map->addEventListener(MapEvent::ON_CLICK_MAP_INFO, [&queries](Event& e) {
        queries += e.isDefaultPrevented() ? 0 : 1;
    });
    // This cluster stands for two vertices, so there is no single one to drag. The hold must not
    // add a vertex either, which would start a second feature.
    QVERIFY(!f.hold(f.pinTip(*cluster) - QPointF(0, 10)));
    QCOMPARE(queries, 1);
    QVERIFY(!f.pins->isDragging());
    QVERIFY(!f.pins->addedFeature());
    QCOMPARE(f.layer->getFeatures().size(), 1);
}

void TestModifGeomMarkerManager::holdsOutsideAnEditAreLeftAlone()
{
    EditFixture f(GeometryType::LINESTRING);
    // Switched off after the pins are attached to the map, so they are in place and still have to
    // leave the hold alone.
    f.edit.editing = false;
    QVERIFY(!f.hold({200, 200}));
    QVERIFY(f.layer->getFeatures().isEmpty());
    QVERIFY(f.pins->getMarkers().isEmpty());
}

void TestModifGeomMarkerManager::pointShapeIsMovedByTheSecondHold()
{
    EditFixture f(GeometryType::POINT);
    QVERIFY(f.hold({100, 100}));
    // A point has a single vertex, so the second hold moves it instead of adding one. It goes
    // exactly to the finger; the 90 px raise applies to drags only.
    QVERIFY(f.hold({250, 350}));
    QCOMPARE(f.layer->getFeatures().size(), 1);
    QCOMPARE(f.markerIds(), QStringList{"-1_0_0"});
    Geometry* point = f.pins->addedFeature()->getGeometryAt(0);
    QCOMPARE(point->geometryType(), GeometryType::POINT);
    QCOMPARE(pixelsOf(f, point), (QList<QPointF>{{250, 350}}));
    QCOMPARE(f.pinTip(f.marker("-1_0_0")), QPointF(250, 350));
    // A point dropped in the delete zone goes without a question.
    f.drag({250, 350}, {{250, 40}});
    // The release at y 40 is above the limit of 90. With one vertex, removing the point and
    // removing the shape come to the same, so there is nothing to ask.
    QVERIFY(!f.pins->removalPopUp());
    QVERIFY(f.layer->getFeatures().isEmpty());
    QVERIFY(f.pins->getMarkers().isEmpty());
    QVERIFY(!f.pins->addedFeature());
}

void TestModifGeomMarkerManager::lineVertexRemovedKeepsTheCounterAndTheOthersDraggable()
{
    EditFixture f(GeometryType::LINESTRING);
    for (const QPointF& p : {QPointF(100, 400), QPointF(200, 400), QPointF(300, 400)})
        QVERIFY(f.hold(p));
    QCOMPARE(f.markerIds(), (QStringList{"-1_0_0", "-1_0_1", "-1_0_2"}));
    f.drag({200, 400}, {{200, 30}});
    f.answerRemoval(true);
    Geometry* line = f.pins->addedFeature()->getGeometryAt(0);
    QCOMPARE(pixelsOf(f, line), (QList<QPointF>{{100, 400}, {300, 400}}));
    QVERIFY(f.hold({200, 500}));
    // After the removal pin 2 belongs to the second point of the line, so the number in an id is a
    // name and not an index into the points.
    QCOMPARE(f.markerIds(), (QStringList{"-1_0_0", "-1_0_2", "-1_0_3"}));
    // The pin after the removed vertex still moves its own vertex.
    f.drag({300, 400}, {{310, 420}});
    const double offset = ModifGeomMarkerManager::MARKER_EDITION_OFFSET_TOP;
    // A finger at 420 less the raise of 90 puts the vertex at 330. The pin was grabbed right on
    // its tip, so there is no gap to add. In the same way 500 gives 410 for the newest pin below.
    QCOMPARE(pixelsOf(f, line), (QList<QPointF>{{100, 400}, {310, 420 - offset}, {200, 500}}));
    // The newest one too.
    f.drag({200, 500}, {{220, 500}});
    QCOMPARE(pixelsOf(f, line).last(), QPointF(220, 500 - offset));
}

void TestModifGeomMarkerManager::removingTheNewShapeStartsAnotherOne()
{
    EditFixture f(GeometryType::LINESTRING);
    for (const QPointF& p : {QPointF(100, 400), QPointF(200, 400), QPointF(300, 400)})
        QVERIFY(f.hold(p));
    // Only the first vertex is dragged, to y 20 in the delete zone, but the answer is the whole
    // shape, so all three points go.
    f.drag({100, 400}, {{100, 20}});
    f.answerRemoval(false);
    QVERIFY(f.layer->getFeatures().isEmpty());
    QVERIFY(f.pins->getMarkers().isEmpty());
    QVERIFY(!f.pins->addedFeature());
    // Unlike the removal of one vertex, this sets the counter back, and the next shape starts
    // again at -1_0_0.
    QCOMPARE(f.pins->geometryMarkerIndex(), 0);

    QVERIFY(f.hold({150, 300}));
    QCOMPARE(f.markerIds(), QStringList{"-1_0_0"});
    QCOMPARE(f.layer->getFeatures().size(), 1);
    QCOMPARE(pixelsOf(f, f.layer->getFeatures().first()->getGeometryAt(0)), (QList<QPointF>{{150, 300}}));
    // No pin of the old shape is painted or hit any more.
    for (const IMarkerPtr& m : f.pins->displayedMarkers())
        QVERIFY(!m->isVisible() || m->uniqueId() == QStringLiteral("-1_0_0"));
}

void TestModifGeomMarkerManager::serverShapeRemovedIsRecordedAsDeleted()
{
    EditFixture f(GeometryType::LINESTRING);
    Feature* line = f.serverLine(7, {{100, 300}, {250, 300}, {250, 450}});
    // Copied before the removal, so that the check afterwards does not need the feature itself.
    const QString guid = line->guid();
    f.serverLine(8, {{100, 500}, {300, 500}});
    f.pins->init();
    f.drag({250, 450}, {{250, 10}});
    f.answerRemoval(false);
    QCOMPARE(f.layer->getFeatures().size(), 1);
    // The layer still knows the guid once the shape is gone. Shape 8 and its pins must not be
    // touched.
    QVERIFY(f.layer->hasDeletedFeatureReference(guid));
    QCOMPARE(f.markerIds(), (QStringList{"8_0_0", "8_0_1"}));
}

void TestModifGeomMarkerManager::releaseWithoutMoveAfterADeleteZoneDropChangesNothing()
{
    EditFixture f(GeometryType::LINESTRING);
    Feature* line = f.serverLine(7, {{100, 300}, {250, 300}});
    f.pins->init();
    f.drag({100, 300}, {{100, 50}});
    // Kept for the end of the test: the same pop-up must still be there, neither closed nor
    // replaced by the second drag.
    SimpleConfirmPopUp* popUp = f.pins->removalPopUp();
    QVERIFY(popUp);
    // The map stays usable while the question waits.
    f.drag({250, 300}, {});
    QVERIFY(!f.pins->isDragging());
    // The first drop ended in the zone. If that state lingered, this release would count as a
    // second drop there.
    QVERIFY(!f.pins->inDeleteZone());
    // Without a move the raise must not be applied either: it would have shifted the second vertex
    // from y 300 to 210.
    QCOMPARE(pixelsOf(f, line->getGeometryAt(0)), (QList<QPointF>{{100, 300}, {250, 300}}));
    QCOMPARE(f.markerIds(), (QStringList{"7_0_0", "7_0_1"}));
    QCOMPARE(f.pins->removalPopUp(), popUp);
    QVERIFY(!line->getGeometryAt(0)->isEdited());
}

void TestModifGeomMarkerManager::raisedPinAndDeleteZoneFollowTheDensity_data()
{
    QTest::addColumn<int>("density");
    QTest::addColumn<int>("offsetTop");
    // The raise grows in proportion to the density: 90 * 240 / 160 = 135 and 90 * 320 / 160 = 180.
    QTest::newRow("160 dpi") << 160 << 90;
    QTest::newRow("240 dpi") << 240 << 135;
    QTest::newRow("320 dpi") << 320 << 180;
}

void TestModifGeomMarkerManager::raisedPinAndDeleteZoneFollowTheDensity()
{
    QFETCH(int, density);
    QFETCH(int, offsetTop);
    const double offset = offsetTop;
    EditFixture f(GeometryType::LINESTRING, density);
    // Read after the fixture is built, since that is where the density is set.
    QCOMPARE(ModifGeomMarkerManager::MARKER_EDITION_OFFSET_TOP, offsetTop);
    f.serverLine(7, {{100, 400}, {300, 400}});
    f.pins->init();
    QVERIFY(f.hold({100, 400}));
    const QSizeF pin = ModifGeomMarkerManager::EDITED_MARKER_BITMAP_DATA().size();
    QCOMPARE(f.pins->editionMarker()->pos(), QPointF(100 - pin.width() / 2, 400 - offset - pin.height()));
    auto move = [&f](QPointF p) {
        MapInputEvent event(MapInputEvent::MOUSE_MOVE, p);
        f.map->dispatchEvent(event);
    };
    // The limit equals the raise: with the finger at y = offset the raised tip is at 0, the top
    // edge of the map. At 160 dpi 90 is still outside the zone and 89 is inside.
    move({100, offset});
    QVERIFY(!f.pins->inDeleteZone());
    move({100, offset - 1.0});
    QVERIFY(f.pins->inDeleteZone());
    // A further move within the zone adds no second entry event; the move back below the limit
    // adds the exit. No release follows, so the list has no stop event.
    move({100, offset - 20.0});
    move({100, offset + 5.0});
    QVERIFY(!f.pins->inDeleteZone());
    QCOMPARE(f.dragEvents,
             (QStringList{"onStartDragging", "onDraggingInDeleteZone", "onDraggingOutDeleteZone"}));
}

void TestModifGeomMarkerManager::pinsShowWhetherTheShapeIsNew()
{
    EditFixture f(GeometryType::LINESTRING);
    f.serverLine(7, {{100, 300}});
    f.pins->init();
    QVERIFY(f.hold({300, 300}));
    const QImage& added = ModifGeomMarkerManager::ADDED_MARKER_BITMAP_DATA();
    const QImage& edited = ModifGeomMarkerManager::EDITED_MARKER_BITMAP_DATA();
    // A pixel where the two pictures differ.
    QPoint probe(-1, -1);
    // Both pictures must be opaque at the probe, or the background would mix into the painted
    // colour. The loops end at the first such pixel; x stays -1 if there is none, which the check
    // below catches.
    for (int y = 0; y < added.height() && probe.x() < 0; ++y)
        for (int x = 0; x < added.width() && probe.x() < 0; ++x)
            if (qAlpha(added.pixel(x, y)) == 255 && qAlpha(edited.pixel(x, y)) == 255 &&
                added.pixel(x, y) != edited.pixel(x, y))
                probe = QPoint(x, y);
    QVERIFY(probe.x() >= 0);
    const QImage overlay = f.pins->overlayBitmap().convertToFormat(QImage::Format_ARGB32);
    // A marker's x and y are its top left corner, so adding the probe gives the same spot of the
    // picture on the overlay.
    auto painted = [&](const QString& id) {
        const IMarkerPtr m = f.marker(id);
        return overlay.pixel(int(m->x()) + probe.x(), int(m->y()) + probe.y());
    };
    QCOMPARE(painted("7_0_0"), edited.pixel(probe));
    QCOMPARE(painted("-1_0_0"), added.pixel(probe));
}

void TestModifGeomMarkerManager::editionEndForgetsTheNewShape()
{
    EditFixture f(GeometryType::LINESTRING);
    QVERIFY(f.hold({100, 100}));
    QVERIFY(f.pins->addedFeature());
    ModifGeomManagerEvent ended(ModifGeomManagerEvent::EDITION_ENDED);
    // Sent through the source that EditState hands to the pins, as the real manager would announce
    // it.
    f.edit.events.dispatchEvent(ended);
    QVERIFY(!f.pins->addedFeature());
    QVERIFY(f.pins->addedMarkers().isEmpty());
    QCOMPARE(f.pins->geometryMarkerIndex(), 0);
    // The end of the edit forgets the new shape but leaves it on the layer, hence two features
    // below. The pins are cleared here, so the list then holds only the pin of the second shape.
    f.pins->removeAllMarkers();
    QVERIFY(f.hold({200, 200}));
    QCOMPARE(f.layer->getFeatures().size(), 2);
    QCOMPARE(f.markerIds(), QStringList{"-1_0_0"});
}

QTEST_MAIN(TestModifGeomMarkerManager)
#include "tst_ModifGeomMarkerManager.moc"

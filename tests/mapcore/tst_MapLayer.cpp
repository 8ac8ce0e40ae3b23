/*
 * Checks what a MapLayer offers through its interface, how its timed transitions behave and how a
 * map obtains its component layer. Transitions feed values to TestLayer, which keeps them in steps
 * for the tests to inspect. The transition duration and the component layer creator are static,
 * shared by the whole program, and are put back after every test.
 */
#include "TestLayers.h"

#include "mapcore/layers/ComponentLayerBase.h"
#include "mapcore/layers/MapType.h"

#include <QtTest>

namespace {
// Adds nothing but a type of its own, by which dynamic_cast can tell that the registered creator
// made the layer.
class OverlayLayer : public ComponentLayerBase {
public:
    using ComponentLayerBase::ComponentLayerBase;
};
}

class TestMapLayer : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void contractDefaults();
    void visibilityAndOpacityOfTheNode();
    void transitionWithZeroDurationIsImmediate();
    void transitionAnimatesOverTheDuration();
    void newTransitionReplacesRunningOne();
    void componentLayerCreatorIsUsed();
    void mapTypes();
};

void TestMapLayer::cleanup()
{
    // Qt Test runs this after a failed test too, so a changed duration cannot leak into
    // contractDefaults(), which expects 200.
    MapLayer::TRANSITION_DURATION = 200;
    MapContainer::setComponentLayerCreator({});
}

void TestMapLayer::contractDefaults()
{
    MapContainer map;
    TestLayer layer(&map, QString());
    QVERIFY(layer.id().isNull());
    QCOMPARE(layer.mapContainer(), &map);
    QCOMPARE(layer.componentLayer(), map.componentLayer());
    // The qualified name calls MapLayer's own version even where TestLayer overrides it; the
    // default is no constrained extent.
    QVERIFY(!static_cast<MapLayer&>(layer).MapLayer::getConstrainedExtent(MapExtent()));
    QCOMPARE(layer.acceptedMouseButtons(), Qt::NoButton);
    QVERIFY(!layer.acceptHoverEvents());
    QCOMPARE(MapLayer::TRANSITION_DURATION, 200);
}

void TestMapLayer::visibilityAndOpacityOfTheNode()
{
    MapContainer map;
    TestLayer* layer = new TestLayer(&map, QStringLiteral("a"));
    map.addLayerAt(layer);
    IMapLayer* contract = layer;
    contract->hide();
    QVERIFY(!contract->isVisible());
    // The cast selects the graphics item's own state, proving that hide() on the interface reached
    // the node that is drawn.
    QVERIFY(!static_cast<QGraphicsItem*>(layer)->isVisible());
    contract->show();
    QVERIFY(contract->isVisible());
    contract->setOpacity(0.3);
    QCOMPARE(contract->opacity(), 0.3);
}

void TestMapLayer::transitionWithZeroDurationIsImmediate()
{
    MapContainer map;
    TestLayer layer(&map, QStringLiteral("a"));
    MapLayer::TRANSITION_DURATION = 0;
    layer.runTransition(QPointF(0, 0), QPointF(10, 20));
    // A zero duration delivers the end value once, inside the call, with no start value and no
    // need for the event loop.
    QCOMPARE(layer.steps, (QVariantList{QPointF(10, 20)}));
    QVERIFY(!layer.transitionRunning());
}

void TestMapLayer::transitionAnimatesOverTheDuration()
{
    MapContainer map;
    TestLayer layer(&map, QStringLiteral("a"));
    MapLayer::TRANSITION_DURATION = 40;
    layer.runTransition(0.0, 1.0);
    QVERIFY(layer.transitionRunning());
    QTRY_VERIFY(!layer.transitionRunning());
    // How many steps occur depends on timer timing, so only a lower bound and the exact end value
    // are checked.
    QVERIFY(layer.steps.size() >= 2);
    QCOMPARE(layer.steps.last().toDouble(), 1.0);
}

void TestMapLayer::newTransitionReplacesRunningOne()
{
    MapContainer map;
    TestLayer layer(&map, QStringLiteral("a"));
    // Ten seconds is longer than QTRY_VERIFY waits by default, so the wait below succeeds only if
    // the second transition really ends the first.
    MapLayer::TRANSITION_DURATION = 10000;
    layer.runTransition(0.0, 1.0);
    MapLayer::TRANSITION_DURATION = 20;
    layer.runTransition(5.0, 6.0);
    QTRY_VERIFY(!layer.transitionRunning());
    QCOMPARE(layer.steps.last().toDouble(), 6.0);
    // The two transitions use separate ranges. A value from 1 up to 5 would mean the first ran to
    // its end or the second started from the first one's value.
    for (const QVariant& v : layer.steps)
        QVERIFY(v.toDouble() < 1.0 || v.toDouble() >= 5.0);
}

void TestMapLayer::componentLayerCreatorIsUsed()
{
    // The creator has to be registered before the map is constructed, as the map already has its
    // component layer afterwards.
    MapContainer::setComponentLayerCreator([](MapContainer* c) { return new OverlayLayer(c); });
    MapContainer map;
    QVERIFY(dynamic_cast<OverlayLayer*>(map.componentLayer()));
    QCOMPARE(map.componentLayer()->id(), QStringLiteral("ComponentLayer"));
    QCOMPARE(map.layerManager()->getLayers().last(), static_cast<IMapLayer*>(map.componentLayer()));
}

void TestMapLayer::mapTypes()
{
    const QStringList types = MapType::getMapTypes();
    // Count, first and last entry together pin the list's length and its ends.
    QCOMPARE(types.size(), 12);
    QCOMPARE(types.first(), QStringLiteral("Serveur TileCache"));
    QCOMPARE(types.last(), QStringLiteral("Carte Orvik Image Classique"));
    QCOMPARE(MapType::DRAW_VECTOR_SNAP, QStringLiteral("Layer de dessin snap (uniquement accrochage)"));
    QCOMPARE(MapType::ROAD, QStringLiteral("MAP"));
}

QTEST_MAIN(TestMapLayer)
#include "tst_MapLayer.moc"

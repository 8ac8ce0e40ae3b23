/*
 * Checks how LayerManager orders, selects, finds and removes the layers of a MapContainer. The
 * tests build a fresh map, hand it test layers through addLayerAt(), and read the outcome from the
 * widget's child items, the manager's lists, captured log lines or events. Two orders matter
 * throughout: child items run bottom-up and include the background, while getLayers() runs newest
 * first, leaves the background out and ends with the component layer. Constructing a layer with
 * the map does not add it; that takes addLayerAt().
 */
#include "LogCapture.h"
#include "TestLayers.h"

#include "mapcore/view/DisplayNode.h"
#include "mapcore/view/MapEvent.h"

#include <QPointer>
#include <QtTest>

namespace {
// The widget's children bottom-up, by layer id ("bg" for the background).
QStringList stack(MapContainer& map)
{
    QStringList ids;
    for (QGraphicsItem* child : map.childItems()) {
        // childItems() returns the children in stacking order, lowest first. Those that are not a
        // MapLayer make the cast give null and are listed by their display name instead.
        if (auto* layer = dynamic_cast<MapLayer*>(child))
            ids << layer->id();
        else
            ids << (DisplayNode::name(child) == QStringLiteral("Background") ? QStringLiteral("bg")
                                                                            : DisplayNode::name(child));
    }
    return ids;
}

// Stands for a layer that cannot be shown: with no graphics item to offer, it has to be turned
// away by addLayerAt().
class NoNodeLayer : public TestLayer {
public:
    using TestLayer::TestLayer;
    QGraphicsItem* getMapSprite() override { return nullptr; }
};
}

class TestLayerManager : public QObject {
    Q_OBJECT
private slots:
    void stacking_data();
    void stacking();
    void addingLogsTheStack();
    void tileLayersReapplyExtentToLayersAlreadyThere();
    void layerWithoutNodeRefused();
    void selection();
    void removal();
    void workingDrawLayer();
    void snappingOrder();
    void drawnLayers();
};

void TestLayerManager::stacking_data()
{
    QTest::addColumn<QStringList>("adds"); // kind:id[:position]
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("image then TMS") << QStringList{"image:I", "tms:T"}
                                    << QStringList{"bg", "T", "I", "ComponentLayer"};
    // A new base layer goes directly above the background and so beneath earlier bases: I, added
    // second, ends up under T.
    QTest::newRow("TMS then image") << QStringList{"tms:T", "image:I"}
                                    << QStringList{"bg", "I", "T", "ComponentLayer"};
    QTest::newRow("vectors TOP, TOP, BOTTOM over a base")
        << QStringList{"image:I", "vector:V1", "vector:V2", "vector:V3:BOTTOM"}
        << QStringList{"bg", "I", "V3", "V1", "V2", "ComponentLayer"};
    // BOTTOM depends on what was added before. In the row above, V3 slips under V1 and V2; here,
    // with a base layer as the latest addition, V2 lands above V1, just as TOP would place it.
    QTest::newRow("BOTTOM after a base layer added last goes under the component layer")
        << QStringList{"vector:V1", "image:I", "vector:V2:BOTTOM"}
        << QStringList{"bg", "I", "V1", "V2", "ComponentLayer"};
    QTest::newRow("bases keep below vectors") << QStringList{"vector:V1", "tms:T", "image:I"}
                                              << QStringList{"bg", "I", "T", "V1", "ComponentLayer"};
    // An unknown position is accepted without complaint and treated like the default.
    QTest::newRow("any other position text means TOP") << QStringList{"vector:V1", "vector:V2:somewhere"}
                                                       << QStringList{"bg", "V1", "V2", "ComponentLayer"};
}

void TestLayerManager::stacking()
{
    QFETCH(QStringList, adds);
    QFETCH(QStringList, expected);
    MapContainer map;
    for (const QString& add : adds) {
        // "vector:V3:BOTTOM" gives three parts, "tms:T" only two. Any kind other than image or tms
        // builds a vector layer, so a mistyped kind in the table would go unnoticed here.
        const QStringList parts = add.split(u':');
        TestLayer* layer = nullptr;
        if (parts[0] == "image")
            layer = new TestServerImageLayer(&map, parts[1]);
        else if (parts[0] == "tms")
            layer = new TestTmsLayer(&map, parts[1]);
        else
            layer = new TestVectorLayer(&map, parts[1]);
        map.addLayerAt(layer, parts.size() > 2 ? parts[2] : QStringLiteral("TOP"));
    }
    QCOMPARE(stack(map), expected);
    // The list is newest first and ends with the component layer.
    QCOMPARE(map.layerManager()->getLayers().first()->id(), adds.last().split(u':')[1]);
    QCOMPARE(map.layerManager()->getLayers().last()->id(), QStringLiteral("ComponentLayer"));
}

void TestLayerManager::addingLogsTheStack()
{
    MapContainer map;
    TestVectorLayer* v = new TestVectorLayer(&map, QStringLiteral("V1"));
    // Capturing starts after the map and layer are built, so the lines found come from the adding
    // itself. Positions count from the bottom, with the background at 0.
    LogCapture log;
    map.addLayerAt(v);
    QVERIFY(log.has("", "Ajout d'un layer ..."));
    QVERIFY(log.has("", "Layer à la position 0: Background"));
    QVERIFY(log.has("", "Layer à la position 1: V1"));
    QVERIFY(log.has("", "Layer à la position 2: ComponentLayer"));
    // Adding a layer paints it exactly once.
    QCOMPARE(v->painted, 1);
}

void TestLayerManager::tileLayersReapplyExtentToLayersAlreadyThere()
{
    MapContainer map;
    TestLayer* before = new TestLayer(&map, QStringLiteral("before"));
    map.addLayerAt(before);
    TestTmsLayer* tms = new TestTmsLayer(&map, QStringLiteral("tms"));
    map.addLayerAt(tms);
    QVERIFY(before->extents.isEmpty()); // nothing before a first extent
    // Gives the map its first extent, which also reaches the layers. Their records are cleared
    // next, so that the counts below hold only what the third layer triggers.
    map.setExtent(MapExtent(480, 0, 640, 0));
    before->extents.clear();
    tms->extents.clear();
    TestGoogleLayer* google = new TestGoogleLayer(&map, QStringLiteral("google"));
    map.addLayerAt(google);
    QCOMPARE(before->extents.size(), 1);
    QCOMPARE(tms->extents.size(), 1);
    // The layer being added is not part of the reapplying; only those already in the map receive
    // the extent, once each.
    QVERIFY(google->extents.isEmpty());
}

void TestLayerManager::layerWithoutNodeRefused()
{
    MapContainer map;
    // Lives on the stack, unlike the layers that do get added, as the map must not take it in.
    NoNodeLayer layer(&map, QStringLiteral("none"));
    LogCapture log;
    map.addLayerAt(&layer);
    QVERIFY(log.has("WARN", "Pas de map dans le MapLayer, impossible d'ajouter ce layer"));
    // The one remaining entry is the component layer, which a new map already has.
    QCOMPARE(map.layerManager()->getLayers().size(), 1);
}

void TestLayerManager::selection()
{
    MapContainer map;
    LayerManager* lm = map.layerManager();
    TestDrawLayer* a = new TestDrawLayer(&map, QStringLiteral("a"));
    map.addLayerAt(a);
    QList<IMapLayer*> announced;
    map.addEventListener(MapEvent::LAYER_SELECTED,
                         [&announced](Event& e) { announced << static_cast<MapEvent&>(e).mapLayer; });
    lm->setSelectedLayer(a);
    // Selecting the same layer again must not be announced, so the list still holds one entry.
    lm->setSelectedLayer(a);
    QCOMPARE(announced, (QList<IMapLayer*>{a}));
    // An id that matches no layer keeps the current selection and sends nothing; otherwise the
    // list two checks further down would have an extra entry.
    lm->selectLayerById(QStringLiteral("nope"));
    QCOMPARE(lm->selectedLayer(), static_cast<IMapLayer*>(a));
    lm->setSelectedLayer(nullptr);
    QCOMPARE(announced, (QList<IMapLayer*>{a, nullptr}));
    lm->selectLayerById(QStringLiteral("a"));
    QCOMPARE(announced.size(), 3);

    // Removing the selected layer clears the selection without an event.
    QVERIFY(lm->removeLayerById(QStringLiteral("a")));
    QVERIFY(!lm->selectedLayer());
    QCOMPARE(announced.size(), 3);
}

void TestLayerManager::removal()
{
    MapContainer map;
    // QPointer turns null when the object is deleted, which lets the test tell removed from
    // deleted.
    QPointer<TestLayer> layer = new TestLayer(&map, QStringLiteral("x"));
    map.addLayerAt(layer);
    QVERIFY(map.layerManager()->getLayerById(QStringLiteral("x")));
    {
        LogCapture log;
        QVERIFY(!map.layerManager()->removeLayerById(QStringLiteral("y")));
        QVERIFY(log.has("ERROR", "Impossible de récupérer une référence vers le layer à supprimer: y"));
    }
    QVERIFY(map.layerManager()->removeLayerById(QStringLiteral("x")));
    // The layer can still be read here because removal only schedules its deletion. By this point
    // it has been told once that it is destroyed and has left its parent item.
    QCOMPARE(layer->destroyed, 1);
    QVERIFY(!layer->parentItem());
    QCOMPARE(stack(map), (QStringList{"bg", "ComponentLayer"}));
    QVERIFY(!map.layerManager()->getLayerById(QStringLiteral("x")));
    // No event loop runs in this test, so the pending deletion has to be delivered by hand before
    // the pointer can become null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(layer.isNull());
}

void TestLayerManager::workingDrawLayer()
{
    MapContainer map;
    LayerManager* lm = map.layerManager();
    QVERIFY(!lm->getSelectedOrTopDrawLayer());
    TestDrawLayer* older = new TestDrawLayer(&map, QStringLiteral("older"));
    TestDrawLayer* selectionLayer = new TestDrawLayer(&map, QStringLiteral("selection"));
    selectionLayer->selection = true;
    TestDrawLayer* snap = new TestDrawLayer(&map, QStringLiteral("snap"));
    snap->snap = true;
    map.addLayerAt(older);
    map.addLayerAt(new TestVectorLayer(&map, QStringLiteral("plainVector")));
    map.addLayerAt(selectionLayer);
    map.addLayerAt(snap, QStringLiteral("BOTTOM"));

    // A snap layer does not count as a working layer even when selected. The search then falls
    // back to the draw layers and passes over the selection layer and the plain vector layer,
    // which leaves "older".
    lm->setSelectedLayer(snap);
    QCOMPARE(lm->getSelectedOrTopDrawLayer(), static_cast<IMapLayer*>(older));
    lm->setSelectedLayer(selectionLayer);
    // The selection layer is returned when it is selected itself, though the fallback skipped it a
    // moment ago.
    QCOMPARE(lm->getSelectedOrTopDrawLayer(), static_cast<IMapLayer*>(selectionLayer));
    QCOMPARE(lm->getSelectionLayer(), static_cast<IMapLayer*>(selectionLayer));
    QCOMPARE(lm->getSnapLayers(), (QList<IMapLayer*>{snap}));
}

void TestLayerManager::snappingOrder()
{
    MapContainer map;
    LayerManager* lm = map.layerManager();
    TestDrawLayer* a = new TestDrawLayer(&map, QStringLiteral("a"));
    TestDrawLayer* hiddenWorking = new TestDrawLayer(&map, QStringLiteral("working"));
    TestDrawLayer* snap = new TestDrawLayer(&map, QStringLiteral("snap"));
    snap->snap = true;
    TestDrawLayer* notSnappable = new TestDrawLayer(&map, QStringLiteral("off"));
    notSnappable->snappable = false;
    TestDrawLayer* b = new TestDrawLayer(&map, QStringLiteral("b"));
    for (TestDrawLayer* l : {a, hiddenWorking, snap, notSnappable, b})
        map.addLayerAt(l);
    lm->setSelectedLayer(a);
    // The selected layer comes first, then snap layers, then the rest from newest to oldest: b was
    // added after "working". The layer marked as not snappable is left out.
    QCOMPARE(lm->getSnappableLayers(), (QList<IMapLayer*>{a, snap, b, hiddenWorking}));

    lm->setSelectedLayer(hiddenWorking);
    hiddenWorking->hide();
    // Hidden layers drop out even when selected, so no working layer leads the list and a moves
    // back among the ordinary ones, behind the newer b.
    QCOMPARE(lm->getSnappableLayers(), (QList<IMapLayer*>{snap, b, a}));
}

void TestLayerManager::drawnLayers()
{
    MapContainer map;
    TestDrawLayer* one = new TestDrawLayer(&map, QStringLiteral("dessin"));
    TestDrawLayer* twin = new TestDrawLayer(&map, QStringLiteral("dessin"));
    TestDrawLayer* edit = new TestDrawLayer(&map, QStringLiteral("edit"));
    edit->modGeom = true;
    TestDrawLayer* snap = new TestDrawLayer(&map, QStringLiteral("snap"));
    snap->snap = true;
    TestDrawLayer* other = new TestDrawLayer(&map, QStringLiteral("mesure"));
    for (TestDrawLayer* l : {one, twin, edit, snap, other})
        map.addLayerAt(l);
    map.addLayerAt(new TestVectorLayer(&map, QStringLiteral("vector")));
    // Names come newest first and each appears once, so the two "dessin" layers give one entry.
    // The modGeom and snap layers are left out, as is the vector layer, which is no draw layer.
    QCOMPARE(map.layerManager()->getDrawnLayers(), (QStringList{"mesure", "dessin"}));
}

QTEST_MAIN(TestLayerManager)
#include "tst_LayerManager.moc"

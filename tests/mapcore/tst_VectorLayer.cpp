#include "LogCapture.h"
#include "VectorFixture.h"

#include "mapcore/commands/AddFeatureMacroCommand.h"
#include "mapcore/commands/CommandManager.h"
#include "mapcore/vector/GeometryType.h"
#include "mapcore/commands/DeleteFeatureCommand.h"
#include "mapcore/commands/DeleteFeatureMacroCommand.h"
#include "mapcore/vector/FeatureEvent.h"
#include "mapcore/render/HitTest.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/vector/SelectionEvent.h"
#include "mapcore/vector/VectorLayerEvent.h"

#include <QtTest>

// There is no init or cleanup slot, since the fixtures are local to the tests. The largest mask
// size in HitTest is shared state, so the test that reads it resets it first.
class TestVectorLayer : public QObject {
    Q_OBJECT
private slots:
    void rolesFromOptions();
    void addingAnnouncesAndRegisters();
    void removingFeatures();
    void removingOneByOneKeepsOrderAndEvents_data();
    void removingOneByOneKeepsOrderAndEvents();
    void modificationEventsByRole_data();
    void modificationEventsByRole();
    void modificationBuiltOnlyWhenListened();
    void removeAllFeatures();
    void removeAllFeaturesOnSelectionLayerOrEmpty();
    void hiddenLayerPaintsNothing();
    void deletedReferences();
    void cumulatedShapeInformations();
    void featuresInExtentAndIntersecting();
    void selectionByShapeOfAHugeFeatureKeepsItsMasksSmall();
    void destroyLeavesNothing();
    void featuresOfALayerReloadedAtEveryPanAreFreed();
    void removedFeaturesLiveWhileAnUndoCanReachThem();
    void featuresDeletedByCommandLiveWhileTheirLayerListsThem();
    void eventCopies();
};

void TestVectorLayer::rolesFromOptions()
{
    VectorFixture fx;
    MapTypeOptions options = VectorFixture::options();
    options.put(MapTypeOptions::SNAP_LAYER, true);
    options.put(MapTypeOptions::NAME, QStringLiteral("Accroche"));
    options.put(MapTypeOptions::GEOMETRY_TYPES, QVariantList{1, 2});
    DrawVectorLayer layer(fx.map, options);
    QVERIFY(layer.isSnapLayer());
    QVERIFY(!layer.isSelection() && !layer.isModGeomLayer());
    QVERIFY(layer.isSnappable());
    QCOMPARE(layer.getLabel(), QStringLiteral("Accroche"));
    QCOMPARE(layer.geometryTypes(), std::optional<QList<int>>(QList<int>{1, 2}));
    // Without a name or geometry types in the options, the label falls back to a fixed text and
    // the type list stays unset, which differs from an empty list.
    DrawVectorLayer bare(fx.map, VectorFixture::options());
    QCOMPARE(bare.getLabel(), QStringLiteral("Aucun nom"));
    QVERIFY(!bare.geometryTypes());
}

void TestVectorLayer::addingAnnouncesAndRegisters()
{
    VectorFixture fx;
    auto* layer = fx.layer<BasicVectorLayer>();
    QList<Feature*> added;
    fx.map->addEventListener(FeatureEvent::ON_FEATURE_ADDED,
                             [&added](Event& e) { added << static_cast<FeatureEvent&>(e).feature(); });
    auto* f = new Feature;
    new PolygonGeometry(f, VectorFixture::points({{0, 0}, {10, 0}, {10, 10}}));
    layer->addFeature(f);
    QCOMPARE(added, QList<Feature*>{f});
    QCOMPARE(f->getParentLayer(), static_cast<IVectorLayer*>(layer));
    QCOMPARE(f->parentItem(), layer->getFeatureNode());
    QCOMPARE(layer->getFeatureNode()->parentItem(), layer);
    QCOMPARE(fx.map->selectionManager()->getFeatureHashMap().getFeatureByGuid(f->guid()), f);
    // Added again: twice in the list.
    layer->addFeature(f);
    QCOMPARE(layer->getFeatures().size(), 2);

    // Initial features from the options.
    auto* initial = new Feature;
    new PointGeometry(initial, VectorFixture::points({{5, 5}}));
    MapTypeOptions options = VectorFixture::options();
    options.put(MapTypeOptions::INITIAL_FEATURES, QVariant::fromValue(QList<Feature*>{initial}));
    auto* withInitial = new BasicVectorLayer(fx.map, options);
    fx.map->addLayerAt(withInitial);
    QCOMPARE(withInitial->getFeatures(), QList<Feature*>{initial});
}

void TestVectorLayer::removingFeatures()
{
    VectorFixture fx;
    auto* layer = fx.layer<BasicVectorLayer>();
    Feature* f = VectorFixture::square(layer, 10, 10, 10);
    LogCapture log;
    // A null feature is logged as an error and otherwise ignored.
    layer->removeFeature(nullptr);
    QVERIFY(log.has("ERROR", "Impossible de supprimer la feature, feature null"));
    layer->removeFeature(f);
    QVERIFY(layer->getFeatures().isEmpty());
    QVERIFY(!f->parentItem());
    QVERIFY(!f->scene());
    // The feature keeps its layer and stays findable.
    QCOMPARE(f->getParentLayer(), static_cast<IVectorLayer*>(layer));
    QCOMPARE(fx.map->selectionManager()->getFeatureHashMap().getFeatureByGuid(f->guid()), f);
    // The feature still names this layer as its parent, so the refusal has to come from the
    // layer's own list.
    layer->removeFeature(f);
    QVERIFY(log.has("ERROR", "Impossible de supprimer la feature, le layer ne contient pas la feature"));
}

void TestVectorLayer::removingOneByOneKeepsOrderAndEvents_data()
{
    // Both rows must end with the same list: one reads it between removals, the other lets all of
    // them pile up before the first read.
    QTest::addColumn<bool>("readBetween");
    QTest::newRow("list read after each removal") << true;
    QTest::newRow("list read at the end") << false;
}

// Removals from the middle, the ends and of a feature listed twice leave the
// others in the order added, each with its own modification event.
void TestVectorLayer::removingOneByOneKeepsOrderAndEvents()
{
    QFETCH(bool, readBetween);
    VectorFixture fx;
    auto* layer = fx.layer<DrawVectorLayer>("D");
    QList<Feature*> expected;
    for (int i = 0; i < 12; ++i)
        expected << VectorFixture::square(layer, 10 * i, 10, 5);
    // The fourth is listed again at the end.
    layer->addFeature(expected[3]);
    // The list now has 13 entries for 12 features, with the fourth at index 3 and again at index
    // 12.
    expected << expected[3];
    QCOMPARE(layer->getFeatures(), expected);
    QStringList seen;
    // Listening starts after the squares are added, so the additions do not show in seen.
    fx.map->addEventListener(VectorLayerEvent::ON_DRAW_LAYER_MODIFICATION, [&seen](Event& e) {
        auto& v = static_cast<VectorLayerEvent&>(e);
        seen << v.mapId() + ":" + v.eventType().value();
    });
    // The pointers are picked from the full list before it shrinks, so the indexes are those of
    // the 13 entries. expected[3] appears twice to take away both of its listings. Nine removals
    // leave the features first at 2, 4, 6 and 8.
    const QList<Feature*> order{expected[5], expected[0], expected[3], expected[11], expected[7],
                                expected[3], expected[1], expected[10], expected[9]};
    for (Feature* f : order) {
        layer->removeFeature(f);
        // removeOne drops the first match, so the layer must do the same: after one removal the
        // feature listed twice remains at the end of the list.
        expected.removeOne(f);
        if (readBetween)
            QCOMPARE(layer->getFeatures(), expected);
    }
    QCOMPARE(layer->getFeatures(), expected);
    // Nine removals give nine events, with none merged and none missing for the feature listed
    // twice.
    QCOMPARE(seen, QStringList(order.size(), QStringLiteral("D:geometry")));
    for (Feature* f : order) {
        QVERIFY(!f->parentItem());
        QVERIFY(!f->scene());
    }
    // Added again after its removal: at the end, once.
    layer->addFeature(order[0]);
    // Kept in a variable because the list changes below. From 2, 4, 6, 8 this takes out 4, and the
    // feature from index 5 goes to the end, giving 2, 6, 8, 5.
    Feature* const second = expected[1];
    layer->removeFeature(second);
    expected.removeOne(second);
    expected << order[0];
    QCOMPARE(layer->getFeatures(), expected);
    layer->removeAllFeaturesBulk(false);
    QVERIFY(layer->getFeatures().isEmpty());
}

void TestVectorLayer::modificationEventsByRole_data()
{
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("type");
    QTest::newRow("draw") << QString() << VectorLayerEvent::ON_DRAW_LAYER_MODIFICATION;
    QTest::newRow("selection") << MapTypeOptions::SELECTION_LAYER << VectorLayerEvent::ON_SELECTION_LAYER_MODIFICATION;
    QTest::newRow("edit") << MapTypeOptions::MOD_GEOM_LAYER << VectorLayerEvent::ON_MOD_GEOM_LAYER_MODIFICATION;
    // An empty type means that no event is expected at all.
    QTest::newRow("snap: none") << MapTypeOptions::SNAP_LAYER << QString();
}

void TestVectorLayer::modificationEventsByRole()
{
    QFETCH(QString, flag);
    QFETCH(QString, type);
    VectorFixture fx;
    // Without a flag the layer is a plain draw layer; otherwise the flag names the option that
    // gives it its role.
    auto* layer = flag.isEmpty() ? fx.layer<DrawVectorLayer>("D") : fx.layer<DrawVectorLayer>("D", RendererConstants::EVENT_RENDERER, {flag});
    QStringList seen;
    // Listens to all three types in every row, so an event of the wrong type would appear as an
    // extra entry instead of going unnoticed.
    for (const QString& t : {VectorLayerEvent::ON_DRAW_LAYER_MODIFICATION, VectorLayerEvent::ON_SELECTION_LAYER_MODIFICATION,
                             VectorLayerEvent::ON_MOD_GEOM_LAYER_MODIFICATION})
        fx.map->addEventListener(t, [&seen](Event& e) {
            auto& v = static_cast<VectorLayerEvent&>(e);
            seen << v.type() + ":" + v.mapId() + ":" + v.eventType().value();
        });
    Feature* f = VectorFixture::square(layer, 10, 10, 10);
    // Adding the square and marking its geometry as edited must together give one event, not two.
    VectorFixture::first(f)->setIsEdited(true);
    if (type.isEmpty())
        QVERIFY(seen.isEmpty());
    else
        QCOMPARE(seen, QStringList{type + ":D:geometry"});
}

void TestVectorLayer::modificationBuiltOnlyWhenListened()
{
    VectorFixture fx;
    auto* layer = fx.layer<DrawVectorLayer>("S", RendererConstants::EVENT_RENDERER, {MapTypeOptions::SELECTION_LAYER});
    int draws = 0;
    fx.map->addEventListener(VectorLayerEvent::ON_DRAW_LAYER_MODIFICATION, [&draws](Event&) { ++draws; });
    // The only listener is for draw layers, so the modification of a selection layer must not
    // reach it.
    layer->onModification(VectorLayerEventType::GEOMETRY);
    QCOMPARE(draws, 0);
    // Shown or hidden, a selection layer says nothing of its visibility either.
    auto* plain = fx.layer<DrawVectorLayer>("P");
    plain->hide();
    plain->show();
    // One event for hiding and one for showing.
    QCOMPARE(draws, 2);
    layer->hide();
    QCOMPARE(draws, 2);
}

void TestVectorLayer::removeAllFeatures()
{
    VectorFixture fx;
    CommandManager commands(fx.map);
    auto* layer = fx.layer<DrawVectorLayer>("D");
    Feature* a = VectorFixture::square(layer, 10, 10, 10);
    Feature* b = VectorFixture::square(layer, 30, 10, 10);
    QStringList events;
    fx.map->addEventListener(VectorLayerEvent::ON_REMOVE_ALL_FEATURE, [&events](Event& e) {
        auto& v = static_cast<VectorLayerEvent&>(e);
        // The event is expected without a layer id, even though it comes from layer D; "none"
        // makes the null id visible in the comparison.
        events << (v.mapId().isNull() ? "none" : v.mapId()) + ":" + v.eventType().value();
    });
    layer->removeAllFeatures(&commands);
    QVERIFY(layer->getFeatures().isEmpty());
    // The guids of the deleted features are noted in list order, and undoing the deletion takes
    // them off again.
    QCOMPARE(layer->deleteFeaturesReferences(), (QStringList{a->guid(), b->guid()}));
    QCOMPARE(events, QStringList{"none:geometry"});
    // Two features, but a single entry in the history, so one undo brings both back.
    QCOMPARE(commands.undoList().size(), 1);
    QVERIFY(dynamic_cast<DeleteFeatureMacroCommand*>(commands.getLastUndoCommand().get()));
    // The deletion must leave the command manager open for new commands.
    QVERIFY(!commands.isAddLocked());
    commands.undo();
    QCOMPARE(layer->getFeatures().size(), 2);
    QVERIFY(layer->deleteFeaturesReferences().isEmpty());
}

void TestVectorLayer::removeAllFeaturesOnSelectionLayerOrEmpty()
{
    VectorFixture fx;
    CommandManager commands(fx.map);
    auto* selection = fx.layer<DrawVectorLayer>("S", RendererConstants::EVENT_RENDERER, {MapTypeOptions::SELECTION_LAYER});
    int events = 0;
    fx.map->addEventListener(VectorLayerEvent::ON_REMOVE_ALL_FEATURE, [&events](Event&) { ++events; });
    LogCapture log;
    // With nothing to delete, the call stops at a log message and leaves no empty command to undo.
    selection->removeAllFeatures(&commands);
    QVERIFY(log.has("", "Aucune géométrie sur le layer, suppression annulée"));
    QVERIFY(!commands.canUndo());
    VectorFixture::square(selection, 10, 10, 10);
    // Even with a feature to remove, a selection layer is emptied without an undo entry, and here
    // without an event.
    selection->removeAllFeatures(&commands, false);
    QVERIFY(selection->getFeatures().isEmpty());
    QCOMPARE(events, 0);
    QVERIFY(!commands.canUndo());
}

void TestVectorLayer::hiddenLayerPaintsNothing()
{
    VectorFixture fx;
    auto* layer = fx.layer<BasicVectorLayer>("B", RendererConstants::BASIC_RENDERER);
    Feature* f = VectorFixture::square(layer, 10, 10, 10);
    layer->hide();
    QVERIFY(!f->isVisible());
    layer->paint();
    // Two states count as unpainted: no graphics created yet, or graphics with nothing in them.
    QVERIFY(!VectorFixture::first(f)->graphics() || VectorFixture::first(f)->graphics()->isEmpty());
    layer->show();
    QVERIFY(f->isVisible());
    // No call to paint() comes before this check: showing the layer draws what was skipped while
    // it was hidden.
    QVERIFY(!VectorFixture::first(f)->graphics()->isEmpty());
    // Shown and hidden, the selection is announced.
    int changes = 0;
    // Registered after show(), so the single change counted belongs to hide().
    fx.map->selectionManager()->addEventListener(SelectionEvent::ON_SELECTION_CHANGED, [&changes](Event&) { ++changes; });
    layer->hide();
    QCOMPARE(changes, 1);
}

void TestVectorLayer::deletedReferences()
{
    VectorFixture fx;
    auto* layer = fx.layer<DrawVectorLayer>("D");
    layer->addDeletedFeatureReference("a");
    layer->addDeletedFeatureReference("b");
    // A guid already noted is not listed twice and keeps its first place; removing an unknown one,
    // as with z below, has no effect.
    layer->addDeletedFeatureReference("a");
    QCOMPARE(layer->deleteFeaturesReferences(), (QStringList{"a", "b"}));
    layer->removeDeletedFeatureReference("a");
    layer->removeDeletedFeatureReference("z");
    QCOMPARE(layer->deleteFeaturesReferences(), QStringList{"b"});
}

void TestVectorLayer::cumulatedShapeInformations()
{
    VectorFixture fx;
    auto* layer = fx.layer<DrawVectorLayer>("D");
    VectorFixture::line(layer, {{0, 0}, {3, 4}});
    // With no area on the layer the surface is -1 rather than 0. The line from (0, 0) to (3, 4)
    // gives the length of 5.
    QCOMPARE(layer->getAllFeaturesCumulShapeInformations().surface(), -1.0);
    QCOMPARE(layer->getAllFeaturesCumulShapeInformations().perimeter(), 5.0);
    Feature* big = VectorFixture::square(layer, 0, 0, 10);
    VectorFixture::polygon(layer, {{0, 0}, {10, 0}, {10, 5}, {0, 5}});
    // The square of side 10 gives 100 and the 10 by 5 rectangle gives 50, so 150 together; the
    // line adds nothing to the surface.
    QCOMPARE(layer->getAllFeaturesCumulShapeInformations().surface(), 150.0);
    // A vertex handle counts as the feature it edits.
    big->createEditionFeatures();
    QCOMPARE(layer->getAllFeaturesCumulShapeInformations().surface(), 150.0);
    QVERIFY(!layer->getAllFeaturesCumulShapeInformations().envelope());
}

void TestVectorLayer::featuresInExtentAndIntersecting()
{
    VectorFixture fx;
    auto* layer = fx.layer<DrawVectorLayer>("D");
    Feature* in = VectorFixture::square(layer, 10, 10, 20);
    VectorFixture::square(layer, 1000, 1000, 20);
    QCOMPARE(layer->getFeaturesInExtent(), QList<Feature*>{in});
    // The intersection test works on what is drawn, so the layer has to be painted first.
    layer->paint();
    // Scene coordinates run downwards: on the 300 pixel high map, the square from 10 to 30 lies
    // between y 270 and 290, so this small rectangle falls inside it.
    auto* shape = fx.scene.addRect(QRectF(15, 275, 4, 4), Qt::NoPen, QBrush(Qt::red));
    QCOMPARE(layer->getIntersectingFeatures(shape), QList<Feature*>{in});
    // A hidden feature is not met, although its outline still lies under the shape.
    in->setVisible(false);
    QVERIFY(layer->getIntersectingFeatures(shape).isEmpty());
    in->setVisible(true);
    // Through the handles: a draw layer leaves its handles' points undrawn (the
    // edit markers stand for them), so no handle is met.
    in->createEditionFeatures();
    layer->paint();
    QVERIFY(layer->getIntersectingFeatures(shape, true).isEmpty());
}

// A feature reaching far beyond a large screen, met by a shape over the whole
// screen at accuracy 5: the test costs masks of bounded size.
void TestVectorLayer::selectionByShapeOfAHugeFeatureKeepsItsMasksSmall()
{
    VectorFixture fx(1080, 1920);
    auto* layer = fx.layer<DrawVectorLayer>("D");
    // Reaches from -100000 to 100000 on both axes, so it covers the whole screen, while the small
    // square at 5000 stays outside and must not be returned.
    Feature* huge = VectorFixture::square(layer, -100000, -100000, 200000);
    VectorFixture::square(layer, 5000, 5000, 10);
    layer->paint();
    auto* shape = fx.scene.addRect(QRectF(0, 0, 1080, 1920), Qt::NoPen, QBrush(Qt::red));
    // The size is a running maximum shared by all hit tests; without the reset an earlier test
    // could decide the result.
    HitTest::resetLargestMaskSize();
    QCOMPARE(layer->getIntersectingFeatures(shape), QList<Feature*>{huge});
    QVERIFY(HitTest::largestMaskSize().width() <= HitTest::MAX_MASK_SIDE);
    QVERIFY(HitTest::largestMaskSize().height() <= HitTest::MAX_MASK_SIDE);
}

void TestVectorLayer::destroyLeavesNothing()
{
    VectorFixture fx;
    auto* layer = fx.layer<DrawVectorLayer>("D");
    Feature* a = VectorFixture::square(layer, 10, 10, 10);
    VectorFixture::square(layer, 30, 10, 10);
    // Selected beforehand, so that destroy() has a selection to clear as well as a list.
    fx.map->selectionManager()->addSelectable(a);
    int changes = 0;
    fx.map->selectionManager()->addEventListener(SelectionEvent::ON_SELECTION_CHANGED, [&changes](Event&) { ++changes; });
    layer->destroy();
    QVERIFY(layer->getFeatures().isEmpty());
    QCOMPARE(fx.map->selectionManager()->getLength(), 0);
    // A lower bound on purpose: the test relies on the selection being announced, not on an exact
    // number of announcements.
    QVERIFY(changes >= 2);
    // The feature can still be read here because the event loop has not turned since it was
    // removed; its geometries are already gone.
    QCOMPARE(a->getGeometriesNumber(), 0);
}

namespace {
// The turn of the event loop after an operation, where removed features are freed.
void settle()
{
    // The first call runs ordinary posted events, which may themselves ask for deletions. Deferred
    // deletes are then requested by type, because the first call passes over them while no event
    // loop is running.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
}

// An offline layer emptied and filled again on every pan: what it drops is
// freed, guid entries included, so nothing grows over the session.
void TestVectorLayer::featuresOfALayerReloadedAtEveryPanAreFreed()
{
    VectorFixture fx;
    auto* layer = fx.layer<BasicVectorLayer>("Hors ligne");
    // A reference to the live map, so the sizes read in the loop follow the additions and the
    // freeing.
    const FeatureHashMap& guids = fx.map->selectionManager()->getFeatureHashMap();
    // A QPointer turns null when its feature is destroyed, which makes the freeing visible without
    // touching a dead object.
    QList<QPointer<Feature>> first;
    for (int i = 0; i < 3; ++i)
        first << VectorFixture::square(layer, 10 + 20 * i, 10, 10);
    // Copied while the feature is alive, since the last check needs the guid after the feature is
    // gone.
    const QString guid = first[0]->guid();
    int owned = -1;
    for (int pan = 0; pan < 5; ++pan) {
        layer->removeAllFeaturesBulk();
        for (int i = 0; i < 3; ++i)
            VectorFixture::square(layer, 10 + 20 * i, 10, 10);
        // Runs after the layer is filled again, so old and new features exist together for a
        // moment and only the dropped ones may go.
        settle();
        // The first round sets the reference, with -1 meaning not yet measured. Later rounds must
        // match it, so the test does not depend on how many children the manager has of its own.
        if (owned < 0)
            owned = int(fx.map->selectionManager()->children().size());
        QCOMPARE(fx.map->selectionManager()->children().size(), owned);
        // Three entries for the three current squares: the guids dropped in this round left along
        // with their features.
        QCOMPARE(guids.size(), 3);
    }
    for (const QPointer<Feature>& f : first)
        QVERIFY(f.isNull());
    QVERIFY(!guids.containsKey(guid));
}

// A shape undone stays while its command can redo it, and goes with the command.
void TestVectorLayer::removedFeaturesLiveWhileAnUndoCanReachThem()
{
    VectorFixture fx;
    CommandManager commands(fx.map);
    auto* layer = fx.layer<DrawVectorLayer>("D");
    auto macro = std::make_shared<AddFeatureMacroCommand>(&commands, layer, GeometryType::POINT);
    const QPointer<Feature> shape = macro->feature();
    macro->endMacro();
    // Gives up the test's own share of the command, so that from here on the history alone can
    // keep it, and its feature, alive.
    macro.reset();
    commands.undo();
    QVERIFY(layer->getFeatures().isEmpty());
    settle();
    QVERIFY(shape);
    commands.redo();
    QCOMPARE(layer->getFeatures(), QList<Feature*>{shape.data()});
    // Undone, the shape is on no layer; once the history is cleared no command can redo it either,
    // and the next turn frees it.
    commands.undo();
    commands.clear();
    settle();
    QVERIFY(shape.isNull());
}

// The server must still be told of a feature deleted by command: its layer
// keeps it until the layer goes, whatever became of the command.
void TestVectorLayer::featuresDeletedByCommandLiveWhileTheirLayerListsThem()
{
    VectorFixture fx;
    CommandManager commands(fx.map);
    auto* layer = fx.layer<DrawVectorLayer>("D");
    const QPointer<Feature> deleted = VectorFixture::square(layer, 10, 10, 10);
    const QPointer<Feature> kept = VectorFixture::square(layer, 30, 10, 10);
    DeleteFeatureCommand(fx.map->selectionManager(), &commands, deleted->guid()).execute();
    // Empties the history, so that it is the layer, and not a command, that keeps the deleted
    // feature alive in the checks below.
    commands.clear();
    settle();
    QVERIFY(deleted);
    QCOMPARE(fx.map->selectionManager()->getFeatureHashMap().getFeatureByGuid(deleted->guid()), deleted.data());
    // Removing the layer ends the life of both features: the one it still lists and the one it
    // kept for the server.
    QVERIFY(fx.map->layerManager()->removeLayerById("D"));
    settle();
    QVERIFY(deleted.isNull());
    QVERIFY(kept.isNull());
}

void TestVectorLayer::eventCopies()
{
    // With the type alone, the event reports "undef" as its modification and has a null layer id.
    VectorLayerEvent bare(VectorLayerEvent::ON_DRAW_LAYER_MODIFICATION);
    QCOMPARE(bare.eventType().value(), QStringLiteral("undef"));
    QVERIFY(bare.mapId().isNull());
    VectorLayerEvent event(VectorLayerEvent::ON_DRAW_LAYER_MODIFICATION, "L7", VectorLayerEventType::VISIBILITY);
    std::unique_ptr<Event> copy = event.clone();
    // The copy arrives as a plain Event pointer; the cast succeeds only if clone made a full
    // VectorLayerEvent rather than a base event.
    auto* typed = dynamic_cast<VectorLayerEvent*>(copy.get());
    QVERIFY(typed);
    QCOMPARE(typed->mapId(), QStringLiteral("L7"));
    QCOMPARE(typed->eventType().value(), QStringLiteral("visibility"));
    QVERIFY(!typed->bubbles() && !typed->cancelable());
}

QTEST_MAIN(TestVectorLayer)
#include "tst_VectorLayer.moc"

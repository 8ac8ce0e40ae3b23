/*
 * Drives the selection manager on a map with vector layers and checks what a selection reports and
 * what deleting does to it. Adding a feature flags it as selected and fires an event that
 * listeners count; rectangles, surface and perimeter are then computed from what is selected. A
 * delete command finds its feature by guid, takes it off both layer and selection and leaves the
 * guid in the layer's list of deletions, and undo reverses all three. Delete commands run through
 * execute stay out of the undo history until they are handed to the command manager.
 */
#include "LogCapture.h"
#include "VectorFixture.h"

#include "mapcore/commands/CommandEvent.h"
#include "mapcore/commands/CommandManager.h"
#include "mapcore/commands/DeleteFeatureCommand.h"
#include "mapcore/commands/DeleteFeatureMacroCommand.h"
#include "mapcore/vector/SelectionEvent.h"
#include "mapcore/vector/ShapeInformationsEvent.h"
#include "mapcore/tools/Tool.h"
#include "mapcore/tools/ToolManager.h"

#include <QtTest>

class TestSelectionManager : public QObject {
    Q_OBJECT
private slots:
    void selectOnceRemoveWhatIsSelected();
    void selectNoneInOrder();
    void handleCountsAsItsFeature();
    void summedShapeInformations_data();
    void summedShapeInformations();
    void viewRectangles();
    void boxQueriesNeedADrawLayer();
    void deleteCommand();
    void deleteSelectionRegistersMacroOnly();
    void deleteMacroUndoRedo();
    void changingToolEmptiesSelection();
};

void TestSelectionManager::selectOnceRemoveWhatIsSelected()
{
    VectorFixture fx;
    auto* layer = fx.layer<DrawVectorLayer>("D");
    Feature* f = VectorFixture::square(layer, 10, 10, 10);
    Feature* other = VectorFixture::square(layer, 30, 10, 10);
    SelectionManager* s = fx.map->selectionManager();
    int changes = 0;
    s->addEventListener(SelectionEvent::ON_SELECTION_CHANGED, [&changes](Event&) { ++changes; });
    s->addSelectable(f);
    // Adding the same feature twice is ignored and fires nothing, so the count stays at 1.
    s->addSelectable(f);
    QCOMPARE(changes, 1);
    QCOMPARE(s->getIDs(), QStringList{f->guid()});
    QVERIFY(f->isSelected() && s->isSelected(f));
    s->removeSelectable(other);
    s->removeSelectable(nullptr);
    QCOMPARE(changes, 1);
    s->removeSelectable(f);
    QCOMPARE(changes, 2);
    QVERIFY(!f->isSelected());
    QCOMPARE(s->getLength(), 0);
}

void TestSelectionManager::selectNoneInOrder()
{
    VectorFixture fx;
    auto* layer = fx.layer<DrawVectorLayer>("D");
    QList<Feature*> features;
    for (int i = 0; i < 3; ++i)
        features << VectorFixture::square(layer, 10 + 20 * i, 10, 10);
    SelectionManager* s = fx.map->selectionManager();
    // Selected in an order other than the layer's, so that selectNone can be seen to return the
    // order of selection.
    for (Feature* f : {features[2], features[0], features[1]})
        s->addSelectable(f);
    int changes = 0;
    s->addEventListener(SelectionEvent::ON_SELECTION_CHANGED, [&changes](Event&) { ++changes; });
    QCOMPARE(s->selectNone(), (QList<Feature*>{features[2], features[0], features[1]}));
    // Emptying the selection fires once per feature, not once for the whole.
    QCOMPARE(changes, 3);
    QVERIFY(s->getIDs().isEmpty());
    QVERIFY(s->selectNone().isEmpty());
    QVERIFY(!s->getSelectionRectSys());
}

void TestSelectionManager::handleCountsAsItsFeature()
{
    VectorFixture fx;
    auto* layer = fx.layer<DrawVectorLayer>("D");
    Feature* f = VectorFixture::square(layer, 10, 10, 10);
    Feature* g = VectorFixture::square(layer, 40, 30, 10);
    f->createEditionFeatures();
    SelectionManager* s = fx.map->selectionManager();
    s->addSelectable(f);
    // The edition feature stands for f here: the rectangle stays that of f alone.
    s->addSelectable(f->getEditionFeatureAt(0));
    QCOMPARE(s->getSelectionRectSys(), std::optional<QRectF>(QRectF(10, 10, 10, 10)));
    s->addSelectable(g);
    // The union runs from x 10 to 40 + 10 and y 10 to 30 + 10, which gives 40 by 30.
    QCOMPARE(s->getSelectionRectSys(), std::optional<QRectF>(QRectF(10, 10, 40, 30)));
    double surface = 0;
    fx.map->addEventListener(ShapeInformationsEvent::SHAPE_INFORMATIONS, [&surface](Event& e) {
        surface = static_cast<ShapeInformationsEvent&>(e).shapeInformations()->surface();
    });
    s->refreshShapeInformations();
    // Two squares of 10 by 10 make 200; the handle must not count f a second time, which would
    // give 300.
    QCOMPARE(surface, 200.0);
}

void TestSelectionManager::summedShapeInformations_data()
{
    QTest::addColumn<bool>("withSquare");
    QTest::addColumn<bool>("withLine");
    QTest::addColumn<double>("surface");
    QTest::addColumn<double>("perimeter");
    // -1 marks a measure that nothing selected has.
    QTest::newRow("points only") << false << false << -1.0 << -1.0;
    QTest::newRow("a line") << false << true << -1.0 << 5.0;
    // The square has perimeter 40 and the 3-4-5 line adds 5. The -1 of a shape without a measure
    // must not enter the sum, or the result would be lower than 45.
    QTest::newRow("a square and a line") << true << true << 100.0 << 45.0;
}

void TestSelectionManager::summedShapeInformations()
{
    QFETCH(bool, withSquare);
    QFETCH(bool, withLine);
    QFETCH(double, surface);
    QFETCH(double, perimeter);
    VectorFixture fx;
    auto* layer = fx.layer<DrawVectorLayer>("D");
    SelectionManager* s = fx.map->selectionManager();
    s->addSelectable(VectorFixture::point(layer, {5, 5}));
    if (withSquare)
        s->addSelectable(VectorFixture::square(layer, 10, 10, 10));
    if (withLine)
        s->addSelectable(VectorFixture::line(layer, {{0, 0}, {3, 4}}));
    // Empty until the event arrives, so a missing event is told apart from one carrying -1.
    std::optional<ShapeInformations> seen;
    fx.map->addEventListener(ShapeInformationsEvent::SHAPE_INFORMATIONS, [&seen](Event& e) {
        seen = static_cast<ShapeInformationsEvent&>(e).shapeInformations();
    });
    s->refreshShapeInformations();
    QVERIFY(seen);
    QCOMPARE(seen->surface(), surface);
    QCOMPARE(seen->perimeter(), perimeter);
    QVERIFY(seen->envelope());
}

void TestSelectionManager::viewRectangles()
{
    VectorFixture fx;
    auto* layer = fx.layer<DrawVectorLayer>("D");
    SelectionManager* s = fx.map->selectionManager();
    QVERIFY(!s->getSelectionRectView());
    s->addSelectable(VectorFixture::square(layer, 10, 20, 30));
    // y grows downwards in the view: the height is negative.
    QCOMPARE(s->getSelectionRectView(), std::optional<QRectF>(QRectF(10, 280, 30, -30)));
    QCOMPARE(s->convertViewRectInSysRect(QRectF(10, 250, 30, 30)), std::optional<QRectF>(QRectF(10, 20, 30, 30)));
    QVERIFY(!s->convertViewRectInSysRect(std::nullopt));
}

void TestSelectionManager::boxQueriesNeedADrawLayer()
{
    VectorFixture fx;
    auto* basic = fx.layer<BasicVectorLayer>("B");
    VectorFixture::square(basic, 10, 10, 20);
    auto* box = fx.scene.addRect(QRectF(12, 270, 4, 4), Qt::NoPen, QBrush(Qt::red));
    SelectionManager* s = fx.map->selectionManager();
    // The box overlaps the square on the basic layer, yet there is no answer at all: without a
    // draw layer the result is nullopt, not an empty list.
    QVERIFY(!s->getFeaturesInSelectionBox(box));
    QVERIFY(!s->getIntersectingPoints(box));
    auto* draw = fx.layer<DrawVectorLayer>("D");
    Feature* f = VectorFixture::square(draw, 10, 10, 20);
    draw->paint();
    // Both squares lie under the box, but only the one on the draw layer is found.
    QCOMPARE(s->getFeaturesInSelectionBox(box), std::optional<QList<Feature*>>(QList<Feature*>{f}));
    // The box spans 8 to 13 by 268 to 273 in the view and so holds just the vertex at (10, 270),
    // map (10, 30).
    auto* corner = fx.scene.addRect(QRectF(8, 268, 5, 5), Qt::NoPen, QBrush(Qt::red));
    const std::optional<QList<PointReference>> points = s->getIntersectingPoints(corner);
    QVERIFY(points && points->size() == 1);
    QCOMPARE(points->at(0).index, 3); // (10, 30) is the fourth vertex
}

void TestSelectionManager::deleteCommand()
{
    VectorFixture fx;
    CommandManager commands(fx.map);
    auto* layer = fx.layer<DrawVectorLayer>("D");
    Feature* f = VectorFixture::square(layer, 10, 10, 10);
    SelectionManager* s = fx.map->selectionManager();
    s->addSelectable(f);
    DeleteFeatureCommand command(s, &commands, f->guid());
    QCOMPARE(command.getLabel(), QStringLiteral("Suppression Feature"));
    QCOMPARE(command.feature(), f);
    command.execute();
    QVERIFY(!f->isSelected());
    QVERIFY(layer->getFeatures().isEmpty());
    QCOMPARE(layer->deleteFeaturesReferences(), QStringList{f->guid()});
    // The manager still finds the feature by guid, so the deletion takes it off the layer without
    // forgetting it.
    QCOMPARE(s->getFeatureHashMap().getFeatureByGuid(f->guid()), f);
    QVERIFY(!commands.canUndo()); // not registered by itself
    // Redo without an undo in between: the guid must not be listed twice.
    command.redo();
    QCOMPARE(layer->deleteFeaturesReferences(), QStringList{f->guid()});
    command.undo();
    QCOMPARE(layer->getFeatures(), QList<Feature*>{f});
    QVERIFY(layer->deleteFeaturesReferences().isEmpty());
    QVERIFY(f->isSelected());
}

void TestSelectionManager::deleteSelectionRegistersMacroOnly()
{
    VectorFixture fx;
    CommandManager commands(fx.map);
    auto* layer = fx.layer<DrawVectorLayer>("D");
    SelectionManager* s = fx.map->selectionManager();
    s->addSelectable(VectorFixture::square(layer, 10, 10, 10));
    s->addSelectable(VectorFixture::square(layer, 30, 10, 10));
    QList<std::shared_ptr<ICommand>> undoEvents;
    QList<std::shared_ptr<ICommand>> redoEvents;
    commands.addEventListener(CommandEvent::UNDO, [&undoEvents](Event& e) { undoEvents << static_cast<CommandEvent&>(e).command; });
    commands.addEventListener(CommandEvent::REDO, [&redoEvents](Event& e) { redoEvents << static_cast<CommandEvent&>(e).command; });
    // As the map manager deletes the selection: commands built first, then run.
    auto macro = std::make_shared<DeleteFeatureMacroCommand>(&commands);
    // Deleting deselects, so the guids are read and the commands built before execute empties the
    // selection.
    for (const QString& guid : s->getIDs())
        macro->addCommand(std::make_shared<DeleteFeatureCommand>(s, &commands, guid));
    macro->execute();
    commands.addCommand(macro);
    s->onSelectionChanged();
    QVERIFY(layer->getFeatures().isEmpty());
    QCOMPARE(commands.undoList().size(), 1);
    QCOMPARE(undoEvents, QList<std::shared_ptr<ICommand>>{macro});
    // Registering a command fires both events. The inner delete commands send none of their own,
    // and the redo event carries null as there is nothing to redo.
    QCOMPARE(redoEvents, QList<std::shared_ptr<ICommand>>{nullptr});
    QCOMPARE(macro->getLabel(), QStringLiteral("Suppression de géométries"));
}

void TestSelectionManager::deleteMacroUndoRedo()
{
    VectorFixture fx;
    CommandManager commands(fx.map);
    auto* layer = fx.layer<DrawVectorLayer>("D");
    Feature* a = VectorFixture::square(layer, 10, 10, 10);
    Feature* b = VectorFixture::square(layer, 30, 10, 10);
    auto macro = std::make_shared<DeleteFeatureMacroCommand>(&commands);
    for (Feature* f : {a, b})
        macro->addCommand(std::make_shared<DeleteFeatureCommand>(fx.map->selectionManager(), &commands, f->guid()));
    macro->execute();
    macro->undo();
    QCOMPARE(layer->getFeatures(), (QList<Feature*>{a, b}));
    // The squares were not selected before the deletion; undo selects them all the same, in
    // command order.
    QCOMPARE(fx.map->selectionManager()->getIDs(), (QStringList{a->guid(), b->guid()}));
    QVERIFY(!commands.isAddLocked());
    macro->redo();
    QVERIFY(layer->getFeatures().isEmpty());
    QVERIFY(!commands.canUndo());
}

void TestSelectionManager::changingToolEmptiesSelection()
{
    VectorFixture fx;
    CommandManager commands(fx.map);
    ToolManager tools(fx.map, &commands);
    Tool first(&tools);
    Tool second(&tools);
    Tool persistent(&tools);
    tools.setTools({&first, &second});
    tools.setPersistentTools({&persistent});
    auto* layer = fx.layer<DrawVectorLayer>("D");
    Feature* f = VectorFixture::square(layer, 10, 10, 10);
    // The feature is selected while the persistent tool is current. Going on to first keeps it;
    // the change from first to second, both ordinary tools, empties the selection.
    tools.setCurrentTool(&persistent);
    fx.map->selectionManager()->addSelectable(f);
    tools.setCurrentTool(&first); // the persistent tool stays: the selection too
    QCOMPARE(fx.map->selectionManager()->getLength(), 1);
    tools.setCurrentTool(&second);
    QCOMPARE(fx.map->selectionManager()->getLength(), 0);
    QVERIFY(!f->isSelected());
}

QTEST_MAIN(TestSelectionManager)
#include "tst_SelectionManager.moc"

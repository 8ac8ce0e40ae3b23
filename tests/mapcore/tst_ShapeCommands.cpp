/*
 * Drives the drawing of a shape through commands. Building the macro command already puts the
 * feature on the layer; each vertex command is created for that macro and adds its point to the
 * geometry when executed. Vertex commands enter the undo history one by one until endMacro puts
 * the macro there in their place. Undoing a vertex takes it out of macro and geometry alike, and
 * once the last one goes, the shape leaves the layer.
 */
#include "LogCapture.h"
#include "VectorFixture.h"

#include "mapcore/commands/AddFeatureMacroCommand.h"
#include "mapcore/commands/AddPointCommand.h"
#include "mapcore/commands/CommandEvent.h"
#include "mapcore/commands/CommandManager.h"
#include "mapcore/vector/FeatureEvent.h"

#include <QtTest>

namespace {
// Keeps the vertex commands beside the macro so that a test can undo or redo a single one.
struct Shape {
    std::shared_ptr<AddFeatureMacroCommand> macro;
    QList<std::shared_ptr<AddPointCommand>> points;
};

// Leaves the shape as it is in mid-drawing: endMacro is left to the caller. kind is the code
// listed in macroCreatesTheShape_data, such as 1 for a line.
Shape draw(CommandManager& commands, DrawVectorLayer* layer, int kind, std::initializer_list<QPointF> vertices)
{
    Shape shape;
    shape.macro = std::make_shared<AddFeatureMacroCommand>(&commands, layer, kind);
    for (const QPointF& v : vertices) {
        shape.points << AddPointCommand::create(&commands, shape.macro, Point::create(v));
        shape.points.last()->execute();
    }
    return shape;
}

QList<QPointF> vertices(Geometry* g)
{
    return Point::toPointFs(g->pointsSys());
}
}

class TestShapeCommands : public QObject {
    Q_OBJECT
private slots:
    void macroCreatesTheShape_data();
    void macroCreatesTheShape();
    void verticesInOrderThenComplete();
    void endingAfterEachVertex();
    void lockedVertexCommandsStayOut();
    void undoAndRedoOfAVertex();
    void undoOfLastVertexCleansTheShape();
    void existingFeature();
    void redoOfTheShape();
    void labels();
};

void TestShapeCommands::macroCreatesTheShape_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("className");
    QTest::newRow("point") << 0 << "PointGeometry";
    QTest::newRow("line") << 1 << "LineStringGeometry";
    QTest::newRow("polygon") << 2 << "PolygonGeometry";
    QTest::newRow("ellipse") << 3 << "EllipseGeometry";
}

void TestShapeCommands::macroCreatesTheShape()
{
    QFETCH(int, kind);
    QFETCH(QString, className);
    VectorFixture fx;
    CommandManager commands(fx.map);
    auto* layer = fx.layer<DrawVectorLayer>("D");
    int added = 0;
    // The listener has to be in place first, because the constructor of the macro itself adds the
    // feature.
    fx.map->addEventListener(FeatureEvent::ON_FEATURE_ADDED, [&added](Event&) { ++added; });
    AddFeatureMacroCommand macro(&commands, layer, kind);
    QCOMPARE(added, 1);
    QCOMPARE(layer->getFeatures(), QList<Feature*>{macro.feature()});
    QCOMPARE(macro.guid(), macro.feature()->guid());
    Geometry* g = macro.geometry();
    QVERIFY(g);
    QCOMPARE(QString(g->metaObject()->className()), className);
    QCOMPARE(macro.feature()->geometries(), QList<Geometry*>{g});
    QVERIFY(g->isBeingDrawn());
    QVERIFY(g->isAdded());
    QVERIFY(g->pointsSys().isEmpty());
}

void TestShapeCommands::verticesInOrderThenComplete()
{
    VectorFixture fx;
    CommandManager commands(fx.map);
    auto* layer = fx.layer<DrawVectorLayer>("D");
    QList<Feature*> completed;
    fx.map->addEventListener(FeatureEvent::ON_FEATURE_COMPLETE,
                             [&completed](Event& e) { completed << static_cast<FeatureEvent&>(e).feature(); });
    Shape shape = draw(commands, layer, 1, {{10, 10}, {50, 10}, {50, 50}});
    Geometry* g = shape.macro->geometry();
    QCOMPARE(vertices(g), (QList<QPointF>{{10, 10}, {50, 10}, {50, 50}}));
    QVERIFY(g->isEdited());
    // While drawn a line offers all vertices but the last two.
    QCOMPARE(g->getSnappablePoints()->size(), 1);
    // Ending the macro opens the last two vertices to snapping, reports the feature complete and
    // reduces the three registered vertex commands to one entry.
    shape.macro->endMacro();
    QCOMPARE(g->getSnappablePoints()->size(), 3);
    QVERIFY(!g->isBeingDrawn());
    QCOMPARE(completed, QList<Feature*>{shape.macro->feature()});
    QCOMPARE(commands.undoList().size(), 1);
    QCOMPARE(commands.getLastUndoCommand(), std::static_pointer_cast<ICommand>(shape.macro));
    QCOMPARE(shape.macro->feature()->getEnvelope(), std::optional<QRectF>(QRectF(10, 10, 40, 40)));
}

void TestShapeCommands::endingAfterEachVertex()
{
    VectorFixture fx;
    CommandManager commands(fx.map);
    auto* layer = fx.layer<DrawVectorLayer>("D");
    int completed = 0;
    fx.map->addEventListener(FeatureEvent::ON_FEATURE_COMPLETE, [&completed](Event&) { ++completed; });
    auto macro = std::make_shared<AddFeatureMacroCommand>(&commands, layer, 2);
    // endMacro may be called after each vertex: drawing goes on, and completion is reported three
    // times. The history still holds the same macro once, not three times.
    for (const QPointF& v : {QPointF(10, 10), QPointF(50, 10), QPointF(50, 50)}) {
        AddPointCommand::create(&commands, macro, Point::create(v))->execute();
        macro->endMacro();
    }
    QCOMPARE(completed, 3);
    QCOMPARE(commands.undoList().size(), 1);
    QCOMPARE(commands.getLastUndoCommand(), std::static_pointer_cast<ICommand>(macro));
    QCOMPARE(vertices(macro->geometry()).size(), 3);
}

void TestShapeCommands::lockedVertexCommandsStayOut()
{
    VectorFixture fx;
    CommandManager commands(fx.map);
    auto* layer = fx.layer<DrawVectorLayer>("D");
    Shape shape = draw(commands, layer, 1, {{10, 10}});
    // Unlocked, a vertex command registers itself.
    QCOMPARE(commands.getLastUndoCommand(), std::static_pointer_cast<ICommand>(shape.points[0]));
    // Clears the entry of the first vertex command, so that canUndo below speaks only of what
    // follows.
    commands.clear();
    // Creating the command is enough to join it to the macro; its point enters the geometry only
    // when the macro runs.
    AddPointCommand::create(&commands, shape.macro, Point::create(20, 20));
    // execute runs the first vertex command again, so its point is taken out beforehand or (10,
    // 10) would appear twice.
    shape.macro->geometry()->deletePointsFromEnd(1);
    shape.macro->execute(); // both vertex commands again, adding locked
    QVERIFY(!commands.canUndo());
    QVERIFY(!commands.isAddLocked());
    QCOMPARE(vertices(shape.macro->geometry()), (QList<QPointF>{{10, 10}, {20, 20}}));
}

void TestShapeCommands::undoAndRedoOfAVertex()
{
    VectorFixture fx;
    CommandManager commands(fx.map);
    auto* layer = fx.layer<DrawVectorLayer>("D");
    // The last vertex is the one following the finger.
    Shape shape = draw(commands, layer, 2, {{10, 10}, {50, 10}, {50, 50}, {60, 60}});
    Geometry* g = shape.macro->geometry();
    // Undo removes this command's own vertex, (50, 50), although (60, 60) was added after it; redo
    // puts it back before the last vertex. The macro's length follows, from 4 to 3 and back.
    shape.points[2]->undo();
    QCOMPARE(vertices(g), (QList<QPointF>{{10, 10}, {50, 10}, {60, 60}}));
    QCOMPARE(shape.macro->getLength(), 3);
    shape.points[2]->redo();
    QCOMPARE(vertices(g), (QList<QPointF>{{10, 10}, {50, 10}, {50, 50}, {60, 60}}));
    QCOMPARE(shape.macro->getLength(), 4);
}

void TestShapeCommands::undoOfLastVertexCleansTheShape()
{
    VectorFixture fx;
    CommandManager commands(fx.map);
    auto* layer = fx.layer<DrawVectorLayer>("D");
    Shape shape = draw(commands, layer, 1, {{10, 10}});
    QCOMPARE(commands.getLastUndoCommand(), std::static_pointer_cast<ICommand>(shape.points[0]));
    int undoEvents = 0;
    commands.addEventListener(CommandEvent::UNDO, [&undoEvents](Event&) { ++undoEvents; });
    commands.undo();
    // The macro is empty: it removes its shape and nothing is kept for redo.
    QVERIFY(layer->getFeatures().isEmpty());
    QVERIFY(!commands.canRedo());
    // One call to undo fires the event twice when the shape goes along with its last vertex.
    QCOMPARE(undoEvents, 2);
}

void TestShapeCommands::existingFeature()
{
    VectorFixture fx;
    CommandManager commands(fx.map);
    auto* layer = fx.layer<DrawVectorLayer>("D");
    auto* f = new Feature;
    new LineStringGeometry(f, VectorFixture::points({{0, 0}, {5, 5}}));
    // With EXISTING_FEATURE the macro takes a feature that already has its line: it adds no
    // geometry, and its own geometry and guid stay empty.
    AddFeatureMacroCommand macro(&commands, layer, AddFeatureMacroCommand::EXISTING_FEATURE, f);
    QCOMPARE(macro.feature(), f);
    QVERIFY(!macro.geometry());
    QVERIFY(macro.guid().isNull());
    QCOMPARE(layer->getFeatures(), QList<Feature*>{f});
    QCOMPARE(f->getGeometriesNumber(), 1);
    macro.undo();
    QVERIFY(layer->getFeatures().isEmpty());
}

void TestShapeCommands::redoOfTheShape()
{
    VectorFixture fx;
    CommandManager commands(fx.map);
    auto* layer = fx.layer<DrawVectorLayer>("D");
    Shape shape = draw(commands, layer, 1, {{10, 10}, {50, 10}});
    shape.macro->endMacro();
    // Undo and redo are called on the macro itself, not through the manager, so the history keeps
    // its single entry. The vertices come back once each.
    shape.macro->undo();
    QVERIFY(layer->getFeatures().isEmpty());
    shape.macro->redo();
    QCOMPARE(layer->getFeatures(), QList<Feature*>{shape.macro->feature()});
    QCOMPARE(vertices(shape.macro->geometry()), (QList<QPointF>{{10, 10}, {50, 10}}));
    QCOMPARE(commands.undoList().size(), 1);
}

void TestShapeCommands::labels()
{
    VectorFixture fx;
    CommandManager commands(fx.map);
    auto* layer = fx.layer<DrawVectorLayer>("D");
    Shape shape = draw(commands, layer, 1, {{1.5, 2}});
    QCOMPARE(shape.macro->getLabel(), QStringLiteral("Création Nouvelle Feature"));
    QCOMPARE(shape.points[0]->getLabel(), QStringLiteral("Ajout de point :\n") + Point(1.5, 2).toString());
    // Capturing starts after the drawing, so the three lines are those of the trace alone: a
    // header, one line for the only vertex command and a footer.
    LogCapture log;
    shape.macro->traceMacroStack();
    QCOMPARE(log.lines.size(), 3);
    QVERIFY(log.lines[0].contains("------- DEBUT STACK -------------"));
    QVERIFY(log.lines[1].contains("MacroStack: Ajout de point :"));
    QVERIFY(log.lines[2].contains("-------- FIN STACK --------"));
}

QTEST_MAIN(TestShapeCommands)
#include "tst_ShapeCommands.moc"

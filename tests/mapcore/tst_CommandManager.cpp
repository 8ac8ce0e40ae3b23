/*
 * Checks the undo/redo manager together with its commands, macros and events. Executing an
 * undoable command registers it with its manager, which keeps a single entry; undo and redo pass
 * that entry between two lists, and CommandEvents announce the new heads, which ListLog turns into
 * short strings. A macro runs its commands under the manager's add lock, so they do not register
 * one by one. Further tests cover the map extent command, the errors logged by the base classes,
 * and whether an event keeps its command alive.
 */
#include "LogCapture.h"

#include "mapcore/commands/CommandErrorEvent.h"
#include "mapcore/commands/CommandEvent.h"
#include "mapcore/commands/CommandManager.h"
#include "mapcore/commands/MacroCommand.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/commands/ModifyExtentCommand.h"

#include <QtTest>

namespace {
// Counts the calls it receives. Its execute must still call the base version, because that is what
// registers the command with the manager. Its undo and redo leave the base versions out, since
// those only log an error.
class CountingCommand : public UndoRedoCommand {
public:
    CountingCommand(CommandManager* manager, QString name) : UndoRedoCommand(manager), name(std::move(name)) {}
    void execute() override
    {
        ++executed;
        UndoRedoCommand::execute();
    }
    void undo() override { ++undone; }
    void redo() override { ++redone; }
    QString getLabel() const override { return name; }
    std::shared_ptr<MacroCommand> getMacroCommand() const override { return macro.lock(); }

    QString name;
    // Weak, so that a command and the macro that holds it cannot keep each other alive; lock gives
    // null when there is no macro.
    std::weak_ptr<MacroCommand> macro;
    int executed = 0, undone = 0, redone = 0;
};

class FailingCommand : public AbstractCommand {
public:
    using AbstractCommand::AbstractCommand;
    void execute() override { onCommandFail(QStringLiteral("Géométrie invalide")); }
};

class CleaningMacro : public MacroCommand {
public:
    using MacroCommand::MacroCommand;
    void cleanMacro() override { ++cleaned; }
    // Clears the list directly. The macro's own removal methods can also take commands out of the
    // manager, which would disturb the entry that the test is about to undo.
    void emptyOut() { m_commands.clear(); }
    int cleaned = 0;
};

// "undo:<label>" / "redo:<label or none>" for each list event.
class ListLog {
public:
    // The listeners capture this, so a ListLog must not be copied or moved and must exist whenever
    // the manager sends list events. Events sent before its construction are not recorded.
    explicit ListLog(CommandManager& manager)
    {
        for (const QString& type : {CommandEvent::UNDO, CommandEvent::REDO})
            manager.addEventListener(type, [this](Event& e) {
                auto& c = static_cast<CommandEvent&>(e);
                // An event without a command means that the list has become empty, hence "none".
                entries << e.type() + u':' + (c.command ? c.command->getLabel() : QStringLiteral("none"));
            });
    }
    QStringList entries;
};
}

class TestCommandManager : public QObject {
    Q_OBJECT
private slots:
    void keepsOneEntry();
    void lockedAddChangesNothing();
    void undoRedoOnEmptyLists();
    void undoAndRedoMoveTheCommand();
    void undoOfEmptiedMacroCleansIt();
    void containerChangeEmptiesLists();
    void macroHoldsAddLock();
    void macroInsideOuterLockLeavesAddUnlocked();
    void macroRemovals();
    void extentCommand();
    void extentCommandWithUnchangedExtentStillRegisters();
    void baseClassesLogMissingOperations();
    void failureIsAnnouncedWithItsMessage();
    void commandEventHoldsItsCommandOnlyForUndoAndRedo_data();
    void commandEventHoldsItsCommandOnlyForUndoAndRedo();
};

void TestCommandManager::keepsOneEntry()
{
    CommandManager manager;
    ListLog log(manager);
    auto a = std::make_shared<CountingCommand>(&manager, "A");
    auto b = std::make_shared<CountingCommand>(&manager, "B");
    a->execute();
    b->execute();
    QCOMPARE(manager.undoList().size(), 1);
    QCOMPARE(manager.getLastUndoCommand().get(), b.get());
    QVERIFY(!manager.canRedo());
    // An add announces both lists, first the undo head and then the redo head, so two adds give
    // four entries.
    QCOMPARE(log.entries, (QStringList{"undo:A", "redo:none", "undo:B", "redo:none"}));
}

void TestCommandManager::lockedAddChangesNothing()
{
    CommandManager manager;
    ListLog log(manager);
    manager.lockAdd();
    manager.lockAdd();
    manager.addCommand(std::make_shared<CountingCommand>(&manager, "A"));
    QVERIFY(!manager.canUndo());
    QVERIFY(log.entries.isEmpty());
    // Two locks are undone by one unlock.
    manager.unLockAdd(); // a flag, not a count
    manager.addCommand(std::make_shared<CountingCommand>(&manager, "A"));
    QVERIFY(manager.canUndo());
}

void TestCommandManager::undoRedoOnEmptyLists()
{
    CommandManager manager;
    ListLog log(manager);
    manager.undo();
    manager.redo();
    // Undo and redo on empty lists do nothing at all: not even a list event with "none" goes out.
    QVERIFY(log.entries.isEmpty());
    QVERIFY(!manager.getLastUndoCommand());
    QVERIFY(!manager.getLastRedoCommand());
}

void TestCommandManager::undoAndRedoMoveTheCommand()
{
    CommandManager manager;
    auto a = std::make_shared<CountingCommand>(&manager, "A");
    a->execute();
    // Attached after execute, so the log starts with the undo.
    ListLog log(manager);
    manager.undo();
    QCOMPARE(a->undone, 1);
    QVERIFY(!manager.canUndo());
    QCOMPARE(manager.getLastRedoCommand().get(), a.get());
    manager.redo();
    QCOMPARE(a->redone, 1);
    QCOMPARE(manager.getLastUndoCommand().get(), a.get());
    QVERIFY(!manager.canRedo());
    // Undo empties the undo list and offers A for redo; redo reverses both. Each step announces
    // the undo list first.
    QCOMPARE(log.entries, (QStringList{"undo:none", "redo:A", "undo:A", "redo:none"}));
}

void TestCommandManager::undoOfEmptiedMacroCleansIt()
{
    CommandManager manager;
    auto macro = std::make_shared<CleaningMacro>(&manager);
    auto vertex = std::make_shared<CountingCommand>(&manager, "vertex");
    // This link lets undo find the macro behind the command. When it finds that macro empty, it
    // calls cleanMacro and drops the redo entry, as there is nothing left to redo into.
    vertex->macro = macro;
    vertex->execute(); // registered on its own, as a vertex step is
    macro->emptyOut(); // the undo takes the macro's last vertex away
    ListLog log(manager);
    manager.undo();
    QCOMPARE(macro->cleaned, 1);
    QVERIFY(!manager.canRedo());
    // clearRedos fires the list events, then undo fires them again.
    QCOMPARE(log.entries, (QStringList{"undo:none", "redo:none", "undo:none", "redo:none"}));
}

void TestCommandManager::containerChangeEmptiesLists()
{
    MapContainer first, second;
    // The containers are declared first so that they outlive the manager that points to them.
    CommandManager manager(&first);
    QCOMPARE(manager.mapContainer(), &first);
    std::make_shared<CountingCommand>(&manager, "A")->execute();
    // Setting the same container again, or null, changes nothing: the undo entry and the current
    // container both stay. Only a different container empties the lists.
    manager.setMapContainer(&first);
    manager.setMapContainer(nullptr);
    QVERIFY(manager.canUndo());
    QCOMPARE(manager.mapContainer(), &first);
    manager.setMapContainer(&second);
    QVERIFY(!manager.canUndo());
    QCOMPARE(manager.mapContainer(), &second);
}

void TestCommandManager::macroHoldsAddLock()
{
    CommandManager manager;
    auto macro = std::make_shared<MacroCommand>(&manager);
    auto a = std::make_shared<CountingCommand>(&manager, "A");
    auto b = std::make_shared<CountingCommand>(&manager, "B");
    // The first argument goes in front and the list follows, so the macro holds a, then b.
    macro->addCommand(a, {b});
    QCOMPARE(macro->getLength(), 2);
    int completed = 0;
    macro->addEventListener(MacroCommand::COMPLETE, [&completed](Event& e) {
        // On failure QVERIFY returns from the lambda only, not from the test; completed then stays
        // 0 and the last comparison fails as well.
        QVERIFY(e.bubbles() && e.cancelable());
        ++completed;
    });
    macro->execute();
    QCOMPARE(a->executed, 1);
    QCOMPARE(b->executed, 1);
    // Both children tried to register while the lock was on and were turned away. The macro does
    // not add itself either, so the undo list is still empty.
    QVERIFY(!manager.canUndo());
    QVERIFY(!manager.isAddLocked());
    QCOMPARE(completed, 1);
}

void TestCommandManager::macroInsideOuterLockLeavesAddUnlocked()
{
    CommandManager manager;
    auto macro = std::make_shared<MacroCommand>(&manager);
    macro->addCommand(std::make_shared<CountingCommand>(&manager, "A"));
    manager.lockAdd();
    macro->execute();
    // The lock is a flag, so the macro's unlock at its end also ends the lock taken by the caller.
    // Code that needs adds to stay blocked after running a macro must lock again.
    QVERIFY(!manager.isAddLocked());
}

void TestCommandManager::macroRemovals()
{
    CommandManager manager;
    auto macro = std::make_shared<MacroCommand>(&manager);
    auto a = std::make_shared<CountingCommand>(&manager, "A");
    auto b = std::make_shared<CountingCommand>(&manager, "B");
    // The same command may be in a macro twice: the list is now a, b, a.
    macro->addCommand(a, {b, a});
    // Takes out the first match only, leaving b, a.
    macro->removeCommand(a);
    QCOMPARE(macro->commands(), (QList<std::shared_ptr<ICommand>>{b, a}));
    a->execute();
    // Removes the final a from the macro and also from the manager's undo list, where the execute
    // above had put it.
    macro->removeLastCommand();
    QVERIFY(!manager.canUndo());
    QCOMPARE(macro->getLength(), 1);
    b->execute();
    // Takes the macro's remaining command, b, out of the manager's lists.
    macro->removeMacroCommandsFromManager();
    QVERIFY(!manager.canUndo());
}

void TestCommandManager::extentCommand()
{
    MapContainer map;
    map.setExtent(MapExtent(480, 0, 640, 0));
    CommandManager manager(&map);
    const MapExtent oldExtent = map.getExtent();
    // Arguments run north, south, east, west. This is 240 by 320 units against the old 480 by 640,
    // with the same proportions and the same centre, 240, 320.
    const MapExtent newExtent(360, 120, 480, 160);
    auto command = std::make_shared<ModifyExtentCommand>(&manager, &map, oldExtent, newExtent);
    // The label shows the extent being left, not the one about to be applied.
    QCOMPARE(command->getLabel(), QStringLiteral("Modification d'Emprise\n(north: 480, south: 0, east: 640, west: 0)"));
    command->execute();
    QCOMPARE(map.getExtent(), newExtent);
    QCOMPARE(manager.getLastUndoCommand().get(), command.get());
    manager.undo();
    QCOMPARE(map.getExtent(), oldExtent);
    QCOMPARE(manager.getLastRedoCommand().get(), command.get());
    manager.redo();
    QCOMPARE(map.getExtent(), newExtent);
    QCOMPARE(manager.getLastUndoCommand().get(), command.get());
}

void TestCommandManager::extentCommandWithUnchangedExtentStillRegisters()
{
    MapContainer map;
    map.setExtent(MapExtent(480, 0, 640, 0));
    CommandManager manager(&map);
    int changes = 0;
    // Added after the first setExtent, so only changes made by the command would be counted.
    map.addEventListener(MapEvent::ON_EXTENT_CHANGED, [&changes](Event&) { ++changes; });
    auto command = std::make_shared<ModifyExtentCommand>(&manager, &map, map.getExtent(), map.getExtent());
    command->execute();
    // Registration does not depend on a real change: the command can be undone although the map
    // sent no extent event.
    QVERIFY(manager.canUndo());
    QCOMPARE(changes, 0);
}

void TestCommandManager::baseClassesLogMissingOperations()
{
    CommandManager manager;
    auto plain = std::make_shared<UndoRedoCommand>(&manager);
    auto macro = std::make_shared<MacroCommand>(&manager);
    LogCapture log;
    plain->undo();
    plain->redo();
    QVERIFY(plain->getLabel().isNull());
    macro->undo();
    QVERIFY(log.has("ERROR", "undo method must be implanted in subclass"));
    QVERIFY(log.has("ERROR", "redo method must be implanted in subclass"));
    QVERIFY(log.has("ERROR", "getLabel method must be implanted in subclass"));
    // One from the plain command and one from the macro, which inherits the same undo.
    QCOMPARE(log.count("undo method must be implanted in subclass"), 2);

    AbstractCommand abstract(&manager);
    abstract.execute();
    QVERIFY(log.lines.contains(QStringLiteral("AbstractCommand: execute method not implemented")));

    // A command that is not shared cannot register itself: logged, not fatal.
    UndoRedoCommand onStack(&manager);
    onStack.execute();
    QVERIFY(!manager.canUndo());
    QVERIFY(log.has("ERROR", "Commande non partagée"));
}

void TestCommandManager::failureIsAnnouncedWithItsMessage()
{
    CommandManager manager;
    // May live on the stack, unlike an undoable command, because its execute only reports a
    // failure and never registers.
    FailingCommand command(&manager);
    QString text;
    command.addEventListener(CommandErrorEvent::ERROR, [&text](Event& e) {
        QVERIFY(e.bubbles() && e.cancelable());
        // The cast relies on the ERROR type being sent with a CommandErrorEvent.
        text = static_cast<CommandErrorEvent&>(e).text;
    });
    command.execute();
    QCOMPARE(text, QStringLiteral("Géométrie invalide"));
}

void TestCommandManager::commandEventHoldsItsCommandOnlyForUndoAndRedo_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("holds");
    QTest::newRow("undo") << CommandEvent::UNDO << true;
    QTest::newRow("redo") << CommandEvent::REDO << true;
    QTest::newRow("complete") << QStringLiteral("complete") << false;
    QTest::newRow("empty type") << QString() << false;
}

// An event of another type must not keep its command alive, nor any copy of it.
void TestCommandManager::commandEventHoldsItsCommandOnlyForUndoAndRedo()
{
    QFETCH(QString, type);
    QFETCH(bool, holds);
    CommandManager manager;
    auto command = std::make_shared<CountingCommand>(&manager, QStringLiteral("c"));
    const std::weak_ptr<ICommand> watch = command;
    const CommandEvent event(type, command);
    // Cloned while the command is still alive, so the copy has to follow the same holding rule by
    // itself.
    const std::unique_ptr<Event> copy = event.clone();
    // From here on only the event and its copy can own the command.
    command.reset();
    QCOMPARE(event.command != nullptr, holds);
    QCOMPARE(static_cast<const CommandEvent&>(*copy).command != nullptr, holds);
    // For undo and redo the command is still alive; for "complete" and the empty type it has been
    // destroyed, which shows that no hidden reference is left.
    QCOMPARE(watch.expired(), !holds);
}

QTEST_MAIN(TestCommandManager)
#include "tst_CommandManager.moc"

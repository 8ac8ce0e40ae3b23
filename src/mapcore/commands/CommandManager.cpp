/*
 * Passes a registered command back and forth between an undo list and a redo list. addCommand
 * starts a new history, undo and redo move the last command across, and these three finish with
 * fireListEvents so that listeners learn the last command of both lists. clear and the remove
 * methods change the lists without sending an event.
 */
#include "mapcore/commands/CommandManager.h"

#include "mapcore/commands/CommandEvent.h"
#include "mapcore/commands/MacroCommand.h"

CommandManager::CommandManager(IMapView* view, QObject* parent) : ManagerBase(parent)
{
    setMapContainer(view);
}

MapContainer* CommandManager::mapContainer() const
{
    IMapView* view = m_view.data();
    return view ? view->mapContainer() : nullptr;
}

void CommandManager::setMapContainer(IMapView* view)
{
    if (!view || view == m_view.data())
        return;
    // Commands registered under the previous view go with it; otherwise they could still be undone
    // after the switch.
    m_view = view;
    clear();
}

void CommandManager::clear()
{
    m_undo.clear();
    m_redo.clear();
}

void CommandManager::addCommand(const std::shared_ptr<ICommand>& command)
{
    if (m_addLocked || !command)
        return;
    // Dropping the first before appending keeps the list at one command: with A registered, adding
    // B leaves only B.
    if (!m_undo.isEmpty())
        m_undo.removeFirst();
    m_undo.append(command);
    m_redo.clear();
    fireListEvents();
}

void CommandManager::removeLastCommand()
{
    if (!m_undo.isEmpty())
        m_undo.removeLast();
}

void CommandManager::removeCommand(const std::shared_ptr<ICommand>& command)
{
    removeCommand(command.get());
}

void CommandManager::removeCommand(const ICommand* command)
{
    for (qsizetype i = 0; i < m_undo.size(); ++i) {
        // Compares addresses, not contents, and looks only in the undo list.
        if (m_undo[i].get() == command) {
            m_undo.removeAt(i);
            return;
        }
    }
}

std::shared_ptr<ICommand> CommandManager::getLastUndoCommand() const
{
    return m_undo.isEmpty() ? nullptr : m_undo.last();
}

std::shared_ptr<ICommand> CommandManager::getLastRedoCommand() const
{
    return m_redo.isEmpty() ? nullptr : m_redo.last();
}

void CommandManager::undo()
{
    if (m_undo.isEmpty())
        return;
    // The command leaves the list before it runs, so this pointer is what keeps it alive until it
    // is in the other one.
    const std::shared_ptr<ICommand> command = m_undo.takeLast();
    command->undo();
    const std::shared_ptr<MacroCommand> macro = command->getMacroCommand();
    // A macro emptied by this undo has nothing left to redo, so the command is dropped instead of
    // moved.
    if (macro && macro->getLength() == 0) {
        macro->cleanMacro();
        clearRedos();
    } else {
        m_redo.append(command);
    }
    fireListEvents();
}

void CommandManager::redo()
{
    if (m_redo.isEmpty())
        return;
    const std::shared_ptr<ICommand> command = m_redo.takeLast();
    command->redo();
    m_undo.append(command);
    fireListEvents();
}

void CommandManager::clearRedos()
{
    m_redo.clear();
    fireListEvents();
}

void CommandManager::raiseCommandEvent(const QString& type, const std::shared_ptr<ICommand>& command)
{
    CommandEvent event(type, command);
    dispatchEvent(event);
}

void CommandManager::fireListEvents()
{
    raiseCommandEvent(CommandEvent::UNDO, getLastUndoCommand());
    raiseCommandEvent(CommandEvent::REDO, getLastRedoCommand());
}

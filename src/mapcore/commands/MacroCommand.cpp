/*
 * Runs the listed commands in order while the manager refuses additions, then unlocks it before
 * calling onCommandComplete. Without a manager the commands still run. removeCommand changes the
 * macro's own list only, while removeLastCommand also updates the manager's undo list.
 */
#include "mapcore/commands/MacroCommand.h"

#include "mapcore/commands/CommandManager.h"

MacroCommand::MacroCommand(CommandManager* manager) : AbstractCommand(manager) {}

void MacroCommand::addCommand(const std::shared_ptr<ICommand>& command,
                              std::initializer_list<std::shared_ptr<ICommand>> more)
{
    m_commands.append(command);
    for (const auto& c : more)
        m_commands.append(c);
}

void MacroCommand::removeCommand(const std::shared_ptr<ICommand>& command)
{
    m_commands.removeOne(command);
}

void MacroCommand::removeLastCommand()
{
    if (m_commands.isEmpty())
        return;
    const std::shared_ptr<ICommand> last = m_commands.takeLast();
    if (CommandManager* manager = getCommandManager())
        manager->removeCommand(last);
}

void MacroCommand::execute()
{
    CommandManager* manager = getCommandManager();
    if (manager)
        manager->lockAdd();
    // The list may grow while it runs.
    for (qsizetype i = 0; i < m_commands.size(); ++i) {
        // A copy of the pointer, since a command that appends to the list may move its storage and
        // leave a reference dangling.
        const std::shared_ptr<ICommand> command = m_commands[i];
        command->execute();
    }
    if (manager)
        manager->unLockAdd();
    onCommandComplete();
}

void MacroCommand::removeMacroCommandsFromManager()
{
    if (CommandManager* manager = getCommandManager())
        for (const auto& command : m_commands)
            manager->removeCommand(command);
}

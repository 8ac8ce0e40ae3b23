/*
 * Replays the macro's commands between lockAdd and unLockAdd, so that none registers itself as a
 * separate step; without a manager they run unlocked. redo first takes them off the manager's undo
 * list.
 */
#include "mapcore/commands/DeleteFeatureMacroCommand.h"

#include "mapcore/commands/CommandManager.h"

void DeleteFeatureMacroCommand::undo()
{
    CommandManager* manager = getCommandManager();
    if (manager)
        manager->lockAdd();
    for (const std::shared_ptr<ICommand>& c : m_commands)
        c->undo();
    if (manager)
        manager->unLockAdd();
}

void DeleteFeatureMacroCommand::redo()
{
    removeMacroCommandsFromManager();
    CommandManager* manager = getCommandManager();
    if (manager)
        manager->lockAdd();
    for (const std::shared_ptr<ICommand>& c : m_commands)
        c->redo();
    if (manager)
        manager->unLockAdd();
}

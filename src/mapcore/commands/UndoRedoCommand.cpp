/*
 * Registers a command with its manager on execute, and logs an error when a step that a subclass
 * must supply is reached here. Without a manager, execute does nothing.
 */
#include "mapcore/commands/UndoRedoCommand.h"

#include "mapcore/commands/CommandManager.h"
#include "protocol/log/DebugLogger.h"

UndoRedoCommand::UndoRedoCommand(CommandManager* manager) : m_manager(manager) {}

CommandManager* UndoRedoCommand::getCommandManager() const
{
    return m_manager.data();
}

void UndoRedoCommand::execute()
{
    if (!m_manager)
        return;
    // Gives null for a command not owned by a shared_ptr, where shared_from_this would throw; such
    // a command is logged and stays unregistered.
    if (std::shared_ptr<ICommand> self = weak_from_this().lock())
        m_manager->addCommand(self);
    else
        DebugLogger::error(QStringLiteral("Commande non partagée, impossible de l'enregistrer"), this, "execute");
}

void UndoRedoCommand::undo()
{
    DebugLogger::error(QStringLiteral("undo method must be implanted in subclass"), this, "undo");
}

void UndoRedoCommand::redo()
{
    DebugLogger::error(QStringLiteral("redo method must be implanted in subclass"), this, "redo");
}

QString UndoRedoCommand::getLabel() const
{
    DebugLogger::error(QStringLiteral("getLabel method must be implanted in subclass"), this, "getLabel");
    return QString();
}

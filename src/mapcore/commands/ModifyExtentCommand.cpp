/*
 * Switches a view between two stored extents; once the view is gone, the steps leave the extent
 * alone.
 */
#include "mapcore/commands/ModifyExtentCommand.h"

#include "mapcore/view/IMapView.h"

ModifyExtentCommand::ModifyExtentCommand(CommandManager* manager, IMapView* container,
                                         const MapExtent& oldExtent, const MapExtent& newExtent)
    : UndoRedoCommand(manager), m_receiver(container), m_oldExtent(oldExtent), m_newExtent(newExtent)
{
}

void ModifyExtentCommand::execute()
{
    // Registration comes first, so the manager's events go out while the view still has its old
    // extent.
    UndoRedoCommand::execute();
    if (m_receiver)
        m_receiver->setExtent(m_newExtent);
}

void ModifyExtentCommand::undo()
{
    if (m_receiver)
        m_receiver->setExtent(m_oldExtent);
}

void ModifyExtentCommand::redo()
{
    // Does not register again: CommandManager::redo puts the command back itself, and a second
    // addition would list it twice.
    if (m_receiver)
        m_receiver->setExtent(m_newExtent);
}

QString ModifyExtentCommand::getLabel() const
{
    return QStringLiteral("Modification d'Emprise\n(") + m_oldExtent.toString() + u')';
}

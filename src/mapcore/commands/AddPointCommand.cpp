/*
 * Adds one vertex to the geometry of a shape macro and can take it back while the shape is being
 * drawn. The command reaches the geometry through its macro each time, and does nothing to it once
 * either is gone. undo() and redo() also take the command out of the macro's list and put it back,
 * so the list keeps in step with the vertices.
 */
#include "mapcore/commands/AddPointCommand.h"

#include "mapcore/commands/AddFeatureMacroCommand.h"
#include "mapcore/vector/Geometry.h"

std::shared_ptr<AddPointCommand> AddPointCommand::create(CommandManager* manager,
                                                         const std::shared_ptr<AddFeatureMacroCommand>& macro,
                                                         const PointPtr& point)
{
    // Must be shared from the start, because undo() and redo() call shared_from_this().
    auto command = std::make_shared<AddPointCommand>(manager, macro, point);
    if (macro)
        macro->addCommand(command);
    return command;
}

AddPointCommand::AddPointCommand(CommandManager* manager, const std::shared_ptr<AddFeatureMacroCommand>& macro,
                                 const PointPtr& point)
    : UndoRedoCommand(manager), m_macro(macro), m_point(point)
{
}

std::shared_ptr<MacroCommand> AddPointCommand::getMacroCommand() const
{
    // The macro's list owns the command, so a strong pointer back would keep both alive for ever.
    return m_macro.lock();
}

void AddPointCommand::execute()
{
    UndoRedoCommand::execute();
    std::shared_ptr<AddFeatureMacroCommand> macro = m_macro.lock();
    Geometry* geometry = macro ? macro->geometry() : nullptr;
    if (!geometry)
        return;
    geometry->setIsEdited(true);
    geometry->pushSysPoint(m_point);
    geometry->resetEnveloppe();
}

void AddPointCommand::undo()
{
    std::shared_ptr<AddFeatureMacroCommand> macro = m_macro.lock();
    if (!macro)
        return;
    if (Geometry* geometry = macro->geometry()) {
        // With A, B and a moving C, undo removes B and leaves A, C. A lone vertex is removed
        // itself.
        const PointList points = geometry->pointsSys();
        if (points.size() >= 2)
            geometry->removePoint(points[points.size() - 2]);
        else if (points.size() == 1)
            geometry->removePoint(points[0]);
    }
    macro->removeCommand(shared_from_this());
    macro->refresh();
}

void AddPointCommand::redo()
{
    std::shared_ptr<AddFeatureMacroCommand> macro = m_macro.lock();
    if (!macro)
        return;
    if (Geometry* geometry = macro->geometry()) {
        // With A, C the count is 2, so B goes in at index 1 and A, B, C is restored.
        const int n = int(geometry->pointsSys().size());
        if (n == 0)
            geometry->pushSysPoint(m_point);
        else
            geometry->addPointSysAt(n - 1, m_point);
    }
    macro->addCommand(shared_from_this());
    macro->refresh();
}

QString AddPointCommand::getLabel() const
{
    return LABEL + QLatin1Char('\n') + (m_point ? m_point->toString() : QString());
}

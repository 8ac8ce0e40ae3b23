#pragma once

#include "mapcore/vector/Point.h"
#include "mapcore/commands/UndoRedoCommand.h"

#include <memory>

class AddFeatureMacroCommand;

// Appends one vertex to the shape of a shape macro.
class AddPointCommand : public UndoRedoCommand {
public:
    static inline const QString LABEL = QStringLiteral("Ajout de point :");

    // Made shared and appended to the macro's list.
    static std::shared_ptr<AddPointCommand> create(CommandManager* manager,
                                                   const std::shared_ptr<AddFeatureMacroCommand>& macro,
                                                   const PointPtr& point);

    AddPointCommand(CommandManager* manager, const std::shared_ptr<AddFeatureMacroCommand>& macro,
                    const PointPtr& point);

    std::shared_ptr<AddFeatureMacroCommand> getMacroCommandSubType() const { return m_macro.lock(); }
    std::shared_ptr<MacroCommand> getMacroCommand() const override;
    const PointPtr& point() const { return m_point; }

    // Registers itself (ignored while adding is locked), marks the geometry
    // edited and appends the vertex.
    void execute() override;
    // While drawing, the last vertex follows the finger: undo removes the one
    // before it, redo puts the vertex back there.
    void undo() override;
    void redo() override;
    QString getLabel() const override;

private:
    std::weak_ptr<AddFeatureMacroCommand> m_macro;
    PointPtr m_point;
};

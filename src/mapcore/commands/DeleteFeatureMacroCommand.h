#pragma once

#include "mapcore/commands/MacroCommand.h"

// Several deletions as one undo step; its commands are undone and redone in the
// order they were executed, with adding locked.
class DeleteFeatureMacroCommand : public MacroCommand {
public:
    static inline const QString LABEL = QStringLiteral("Suppression de géométries");

    explicit DeleteFeatureMacroCommand(CommandManager* manager) : MacroCommand(manager) {}

    void undo() override;
    void redo() override;
    QString getLabel() const override { return LABEL; }
};

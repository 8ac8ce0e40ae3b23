#pragma once

#include "mapcore/commands/ICommand.h"

#include <QPointer>

class CommandManager;

// Base of simple commands: executing one registers it with its manager.
class UndoRedoCommand : public ICommand {
public:
    explicit UndoRedoCommand(CommandManager* manager);

    CommandManager* getCommandManager() const;

    void execute() override;
    // A subclass that does not supply these has a programming fault; it is
    // logged rather than let it end a field session.
    void undo() override;
    void redo() override;
    QString getLabel() const override;
    std::shared_ptr<MacroCommand> getMacroCommand() const override { return nullptr; }

private:
    QPointer<CommandManager> m_manager;
};

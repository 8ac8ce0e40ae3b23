#pragma once

#include "mapcore/commands/ICommand.h"
#include "protocol/events/EventDispatcher.h"

#include <QPointer>

class CommandManager;

// Base of commands that announce their completion ("complete") or failure
// ("error") with events.
class AbstractCommand : public EventDispatcher, public ICommand {
public:
    explicit AbstractCommand(CommandManager* manager);

    CommandManager* getCommandManager() const;

    void execute() override;
    // Logged programming faults when a subclass does not supply them.
    void undo() override;
    void redo() override;
    QString getLabel() const override;
    std::shared_ptr<MacroCommand> getMacroCommand() const override { return nullptr; }

protected:
    void onCommandComplete();
    void onCommandFail(const QString& message = QString());

private:
    QPointer<CommandManager> m_manager;
};

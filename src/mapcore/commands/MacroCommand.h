#pragma once

#include "mapcore/commands/AbstractCommand.h"

#include <QList>

#include <initializer_list>

// A composite command; while it runs, the commands it executes stay out of
// the manager's lists (adding is locked). Whoever runs it registers it.
class MacroCommand : public AbstractCommand {
public:
    static inline const QString COMPLETE = QStringLiteral("complete");

    explicit MacroCommand(CommandManager* manager);

    void addCommand(const std::shared_ptr<ICommand>& command,
                    std::initializer_list<std::shared_ptr<ICommand>> more = {});
    void removeCommand(const std::shared_ptr<ICommand>& command);
    // Takes the last command off the list and off the manager's undo list.
    void removeLastCommand();
    void execute() override;
    int getLength() const { return static_cast<int>(m_commands.size()); }
    const QList<std::shared_ptr<ICommand>>& commands() const { return m_commands; }
    void removeMacroCommandsFromManager();
    // Subclasses remove what the macro created; called when undoing its last
    // command has emptied it.
    virtual void cleanMacro() {}

protected:
    QList<std::shared_ptr<ICommand>> m_commands;
};

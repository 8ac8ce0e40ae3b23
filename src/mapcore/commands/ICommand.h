#pragma once

#include <QString>

#include <memory>

class MacroCommand;

// A change to the map that the command manager can register, undo and redo.
// Commands are shared objects: create them with std::make_shared, since a
// command registers itself with its manager.
class ICommand : public std::enable_shared_from_this<ICommand> {
public:
    virtual ~ICommand() = default;
    virtual void execute() = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    virtual QString getLabel() const = 0;
    // The macro the command belongs to, or none.
    virtual std::shared_ptr<MacroCommand> getMacroCommand() const = 0;
};

#pragma once

#include "mapcore/commands/ICommand.h"
#include "protocol/events/Event.h"

#include <memory>

// The command manager's announcement of the last command of its undo or redo
// list (none when the list is empty). Only those two types carry a command: an
// event of any other type keeps none, so it never holds a command alive.
class CommandEvent : public Event {
public:
    static inline const QString UNDO = QStringLiteral("undo");
    static inline const QString REDO = QStringLiteral("redo");

    CommandEvent(const QString& type, std::shared_ptr<ICommand> command)
        : Event(type, true, true)
    {
        if (type == UNDO || type == REDO)
            this->command = std::move(command);
    }

    std::unique_ptr<Event> clone() const override { return std::make_unique<CommandEvent>(*this); }

    std::shared_ptr<ICommand> command;
};

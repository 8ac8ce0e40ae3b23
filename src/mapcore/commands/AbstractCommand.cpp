/*
 * Supplies the default behaviour of a command: execute() only traces, while undo(), redo() and
 * getLabel() log an error until a subclass overrides them. Subclasses report their outcome through
 * onCommandComplete() or onCommandFail(), which dispatch an event from the command itself.
 */
#include "mapcore/commands/AbstractCommand.h"

#include "mapcore/commands/CommandErrorEvent.h"
#include "mapcore/commands/CommandManager.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/log/TraceLogger.h"

AbstractCommand::AbstractCommand(CommandManager* manager) : m_manager(manager) {}

CommandManager* AbstractCommand::getCommandManager() const
{
    // Null once the manager has been destroyed, since a QPointer holds it; test before use.
    return m_manager.data();
}

void AbstractCommand::execute()
{
    TraceLogger::write(QStringLiteral("AbstractCommand: execute method not implemented"));
}

void AbstractCommand::undo()
{
    DebugLogger::error(QStringLiteral("undo method must be implanted in subclass"), this, "undo");
}

void AbstractCommand::redo()
{
    DebugLogger::error(QStringLiteral("redo method must be implanted in subclass"), this, "redo");
}

QString AbstractCommand::getLabel() const
{
    DebugLogger::error(QStringLiteral("getLabel method must be implanted in subclass"), this, "getLabel");
    return QString();
}

void AbstractCommand::onCommandComplete()
{
    Event event(QStringLiteral("complete"), true, true);
    dispatchEvent(event);
}

void AbstractCommand::onCommandFail(const QString& message)
{
    CommandErrorEvent event(message);
    dispatchEvent(event);
}

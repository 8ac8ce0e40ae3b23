/*
 * Stops an exception thrown while an event is delivered from leaving the event loop: notify() logs
 * it, then passes it to the handler set by setUncaughtErrorHandler(). That handler is static,
 * shared by the process and not tied to one application object.
 */
#include "app/OrvikApplication.h"

#include "protocol/DebugLogger.h"
#include "storage/QueuedPersistor.h"

#include <QString>

#include <typeinfo>

namespace {
QString describe(std::exception_ptr error)
{
    // Rethrowing is the way to reach the type inside an exception_ptr. A null pointer or a thrown
    // value outside std::exception gets the fixed text.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return LogOrigin::demangle(typeid(e).name()) + QStringLiteral(": ") + QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("erreur inconnue");
}
} // namespace

OrvikApplication::OrvikApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

OrvikApplication::~OrvikApplication() = default;

OrvikApplication::UncaughtErrorHandler& OrvikApplication::uncaughtHandler()
{
    // Built on first use, so a handler can be set before the application object exists.
    static UncaughtErrorHandler handler;
    return handler;
}

void OrvikApplication::setUncaughtErrorHandler(UncaughtErrorHandler handler)
{
    uncaughtHandler() = std::move(handler);
}

bool OrvikApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        DebugLogger::error(QStringLiteral("Erreur non gérée dans la boucle d'événements : ") + describe(error),
                           "OrvikApplication", QStringLiteral("notify"));
        // The handler must not take the process down in turn.
        try {
            if (uncaughtHandler())
                uncaughtHandler()(error);
        } catch (...) {
            DebugLogger::error(QStringLiteral("Erreur pendant l'affichage d'une erreur non gérée"),
                               "OrvikApplication", QStringLiteral("notify"));
        }
    }
    // Reached just after an exception; the event then counts as not handled.
    return false;
}

bool OrvikApplication::finishPendingWork()
{
    return QueuedPersistor::finishPendingWrites();
}

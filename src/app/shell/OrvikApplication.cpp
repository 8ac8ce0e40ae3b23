/*
 * Keeps the event loop running when a handler throws, and gives Qt's own widgets French texts.
 * Every event passes through notify, which logs a caught error and then hands it to one
 * process-wide handler. That handler is static, so it can be set or cleared without an application
 * instance.
 */
#include "app/shell/OrvikApplication.h"

#include "protocol/log/DebugLogger.h"
#include "storage/stores/QueuedPersistor.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QTranslator>

#include <typeinfo>

namespace {
QString describe(std::exception_ptr error)
{
    // The error is thrown again because an exception_ptr gives no access to its content; a null
    // pointer or a type outside std::exception falls through to the generic text.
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
    // The interface is French: so are the texts Qt draws itself.
    installFrenchQtTexts();
}

OrvikApplication::~OrvikApplication() = default;

OrvikApplication::UncaughtErrorHandler& OrvikApplication::uncaughtHandler()
{
    // Built on first use, hence ready whatever the order of static initialization.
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
            // Calling an empty std::function would throw, so an unset handler is skipped and the
            // error is only logged.
            if (uncaughtHandler())
                uncaughtHandler()(error);
        } catch (...) {
            DebugLogger::error(QStringLiteral("Erreur pendant l'affichage d'une erreur non gérée"),
                               "OrvikApplication", QStringLiteral("notify"));
        }
    }
    return false;
}

bool OrvikApplication::finishPendingWork()
{
    return QueuedPersistor::finishPendingWrites();
}

bool OrvikApplication::installFrenchQtTexts()
{
    // Gone with the application that held it.
    static QPointer<QTranslator> installed;
    // The QPointer turns null when the application deletes its translator, so a later application
    // object installs its own.
    if (installed)
        return true;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(QCoreApplication::instance());
    // Qt tries the most specific file name first, such as qtbase_fr_FR.qm, then shorter ones such
    // as qtbase_fr.qm.
    if (!translator->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"), QStringLiteral("_"),
                          folder)) {
        delete translator;
        DebugLogger::warn(QStringLiteral("Traduction française de Qt introuvable dans ") + folder,
                          "OrvikApplication", QStringLiteral("installFrenchQtTexts"));
        return false;
    }
    QCoreApplication::installTranslator(translator);
    // Recorded only after success: a failed load is tried again on the next call.
    installed = translator;
    return true;
}

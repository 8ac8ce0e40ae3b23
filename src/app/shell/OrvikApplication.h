#pragma once

#include <QApplication>

#include <exception>
#include <functional>

// The program's Qt application: an error raised by a handler of the event
// loop (a tap, a timer, a queued call) is logged and handed to the uncaught
// error handler instead of ending the process, and the quit path writes what
// every store still holds.
class OrvikApplication : public QApplication {
    Q_OBJECT
public:
    using UncaughtErrorHandler = std::function<void(std::exception_ptr)>;

    OrvikApplication(int& argc, char** argv);
    ~OrvikApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // Where an error caught by notify() goes once logged; the application
    // object shows it.
    static void setUncaughtErrorHandler(UncaughtErrorHandler handler);

    // Before the process ends: every open store writes what it has not
    // written yet. False when something was left unwritten.
    static bool finishPendingWork();

    // Qt's own French texts (standard buttons, dialogs), installed once from
    // Qt's translations folder; false, and logged, when the file is absent.
    static bool installFrenchQtTexts();

private:
    static UncaughtErrorHandler& uncaughtHandler();
};

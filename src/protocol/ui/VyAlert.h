#pragma once

#include "protocol/ui/BasicPopUp.h"
#include "protocol/ui/LightPopUp.h"

#include <QPointer>
#include <QString>

// Every message told to the user without a question: a message pop-up per
// call of info() or error(), and one shared toast for infoLight(). None is
// modal and none waits for the user.
class VyAlert {
public:
    static inline const QString INFO_TITLE = QStringLiteral("Information...");
    static inline const QString ERROR_TITLE = QStringLiteral("Erreur...");

    VyAlert() = delete;

    // Opens a message pop-up on the installed host; the close handler, when
    // given, runs once when the message closes.
    static void info(const QString& text, const QString& title = INFO_TITLE,
                     BasicPopUp::CloseHandler closeHandler = {});
    static void error(const QString& text, const QString& title = ERROR_TITLE,
                      BasicPopUp::CloseHandler closeHandler = {});

    // Shows the text in the toast for that long, replacing any text and
    // countdown it had.
    static void infoLight(const QString& text, int milliseconds = LightPopUp::DEFAULT_HIDE_DELAY);

    // The toast, once infoLight() has made it.
    static LightPopUp* lightPopUp();

private:
    static void message(const QString& text, const QString& title, BasicPopUp::CloseHandler closeHandler,
                        const char* method);

    // Guarded: the toast goes with the host it was opened on.
    static inline QPointer<LightPopUp> _lightPopUp;
};

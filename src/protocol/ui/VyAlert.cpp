/*
 * Sends messages to the installed pop-up host, or to the log when there is none. info() and
 * error() differ only in default title and log tag, and each call opens a new pop-up, while
 * infoLight() keeps reusing one toast.
 */
#include "protocol/ui/VyAlert.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/ui/IPopUpHost.h"

#include <memory>

void VyAlert::info(const QString& text, const QString& title, BasicPopUp::CloseHandler closeHandler)
{
    message(text, title, std::move(closeHandler), "info");
}

void VyAlert::error(const QString& text, const QString& title, BasicPopUp::CloseHandler closeHandler)
{
    message(text, title, std::move(closeHandler), "error");
}

void VyAlert::message(const QString& text, const QString& title, BasicPopUp::CloseHandler closeHandler,
                      const char* method)
{
    IPopUpHost* host = IPopUpHost::current();
    if (!host) {
        // Without a host the close handler is never called, so a caller cannot count on it to
        // continue.
        DebugLogger::warn("no pop-up host, message not shown: " + text, "VyAlert", method);
        return;
    }
    auto popUp = std::make_unique<BasicPopUp>();
    popUp->setLabel(title);
    popUp->setAlertText(text);
    popUp->setCloseHandler(std::move(closeHandler));
    // The host's layer owns it from here on; it deletes itself once closed.
    if (popUp->open(host))
        popUp.release();
}

void VyAlert::infoLight(const QString& text, int milliseconds)
{
    IPopUpHost* host = IPopUpHost::current();
    if (!host) {
        DebugLogger::warn("no pop-up host, toast not shown: " + text, "VyAlert", "infoLight");
        return;
    }
    // The guarded pointer turns null once the toast is destroyed, so a new one is made then, or
    // when the host has changed.
    if (!_lightPopUp || _lightPopUp->host() != host) {
        delete _lightPopUp.data();
        auto toast = std::make_unique<LightPopUp>();
        // A toast that fails to open is deleted on return and the shared pointer stays null, so
        // the next call tries again.
        if (!toast->open(host))
            return;
        _lightPopUp = toast.release();
    }
    _lightPopUp->setTime(milliseconds);
    _lightPopUp->setAlertText(text);
}

LightPopUp* VyAlert::lightPopUp()
{
    return _lightPopUp.data();
}

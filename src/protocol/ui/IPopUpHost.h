#pragma once

class EventDispatcher;
class PopUpBase;

// What the pop-ups need of the application: a layer above its screens, its
// current size, its key presses and size changes, and the screen density
// class. The application installs one host for the whole run; pop-ups open on
// the installed host unless they are given another.
//
// A host reports every press (or wheel turn) outside an open pop-up to that
// pop-up by dispatching PopUpBase::PRESS_OUTSIDE on it, and deletes the pop-ups
// on its layer before it goes.
class IPopUpHost {
public:
    IPopUpHost() = default;
    IPopUpHost(const IPopUpHost&) = delete;
    IPopUpHost& operator=(const IPopUpHost&) = delete;
    virtual ~IPopUpHost();

    // KeyboardEvent::KEY_DOWN for every key press, HostResizeEvent::RESIZE for
    // every change of width or height.
    virtual EventDispatcher& hostEvents() = 0;

    virtual int hostWidth() const = 0;
    virtual int hostHeight() const = 0;

    // 160, 240 or 320 dots per inch.
    virtual int screenDensity() const = 0;

    // Puts the pop-up, non-modal, on the layer above the screens (the layer
    // becomes its Qt parent) and shows it. A pop-up that lets taps through
    // (Qt::WA_TransparentForMouseEvents) lies on top and hears of no press.
    virtual void addPopUp(PopUpBase* popUp) = 0;
    // Hides the pop-up and stops reporting presses to it.
    virtual void removePopUp(PopUpBase* popUp) = 0;

    // The installed host, or none.
    static IPopUpHost* current();
    // Installs a host (none to uninstall); the caller keeps ownership.
    static void setCurrent(IPopUpHost* host);
};

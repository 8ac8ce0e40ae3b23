#pragma once

#include "protocol/events/EventDispatcher.h"

#include <QWidget>

class IPopUpHost;
class KeyboardEvent;
class HostResizeEvent;

// Base of the pop-ups: a widget that opens, non-modal, on a pop-up host's
// layer above the screens, and an event dispatcher for its own events. While
// open it may listen to the host's key presses and resizes; taking it off the
// host ends that listening.
class PopUpBase : public QWidget, public EventDispatcher {
    Q_OBJECT
public:
    // Open pop-ups hear key presses before the screens do.
    static constexpr int KEY_PRIORITY = 4;
    // Dispatched on an open pop-up by its host for a press or wheel turn outside it.
    static inline const QString PRESS_OUTSIDE = QStringLiteral("pressOutside");

    explicit PopUpBase(QWidget* parent = nullptr);
    ~PopUpBase() override;

    // Puts the pop-up on the host's layer (the installed host when none is
    // given) and shows it. False, with a logged error, when there is no host.
    bool open(IPopUpHost* host = nullptr);
    bool isOpen() const { return m_open; }
    // The host it was last opened on, while open.
    IPopUpHost* host() const { return m_host; }
    int hostWidth() const;
    int hostHeight() const;

    // Centres the pop-up on its host at its current size.
    void centerOnHost();
    // While open, centres it again on every resize of the host.
    void setKeepCentred(bool keep);
    bool keepCentred() const { return m_keepCentred; }

    // Deleted (later) once closed.
    void setDeleteWhenClosed(bool deleteWhenClosed) { m_deleteWhenClosed = deleteWhenClosed; }
    bool deleteWhenClosed() const { return m_deleteWhenClosed; }

    // Height of a box laid out at that width, its layouts brought up to date first.
    static int boxHeightForWidth(QWidget* box, int width);
    // Brings the layouts of a widget and of everything in it up to date now
    // rather than on the next turn of the event loop.
    static void activateLayouts(QWidget* root);

protected:
    // Runs each time the pop-up has been put on the host and shown.
    virtual void opened() {}

    // Listens to the host's events while open, by a member of the pop-up.
    template <class T, class E>
    void listenToHost(const QString& type, void (T::*method)(E&), int priority = 0)
    {
        if (m_host)
            hostDispatcher()->addEventListener(type, static_cast<T*>(this), method, priority);
    }
    // Takes the pop-up off the host: hides it, stops all listening to the
    // host, and deletes it later when asked to.
    void takeOffHost();

private:
    EventDispatcher* hostDispatcher() const;
    void onKeepCentredResize(HostResizeEvent& event);

    IPopUpHost* m_host = nullptr;
    bool m_open = false;
    bool m_keepCentred = false;
    bool m_deleteWhenClosed = false;
};

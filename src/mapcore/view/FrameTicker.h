#pragma once

#include "protocol/events/ManagerBase.h"

#include <QString>
#include <QTimer>

// The shared per-frame tick: one 60 Hz timer that runs only while something
// listens to it (a listener whose owner died no longer counts), dispatching a
// plain "enterFrame" event on each frame.
class FrameTicker : public ManagerBase {
    Q_OBJECT
public:
    static inline const QString ENTER_FRAME = QStringLiteral("enterFrame");
    // Milliseconds between frames.
    static constexpr int FRAME_INTERVAL = 16;

    static FrameTicker* getInstance();

    template <class T, class E>
    void addFrameListener(T* owner, void (T::*method)(E&), int priority = 0)
    {
        addEventListener(ENTER_FRAME, owner, method, priority);
    }
    template <class T, class E>
    void removeFrameListener(T* owner, void (T::*method)(E&))
    {
        removeEventListener(ENTER_FRAME, owner, method);
    }
    void removeFrameListenersOf(const void* owner);

    bool isRunning() const { return m_timer.isActive(); }
    // One frame now; tests step frames with it.
    void tick();

protected:
    void listenersChanged() override;

private:
    FrameTicker();

    QTimer m_timer;
};

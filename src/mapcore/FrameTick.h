#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>

// The shared per-frame tick: one 60 Hz timer that runs only while something
// listens to it. Listeners run once per frame, in the order they subscribed;
// one that subscribes or unsubscribes during a frame takes effect next frame.
class FrameTick : public QObject {
    Q_OBJECT
public:
    static constexpr int FRAME_INTERVAL_MS = 16;

    using Token = quint64;

    static FrameTick* getInstance();

    // Never called once `context` is destroyed; returns the token to unsubscribe with.
    Token subscribe(const QObject* context, std::function<void()> listener);
    void unsubscribe(Token token);
    bool isSubscribed(Token token) const { return m_listeners.count(token) != 0; }
    bool isRunning() const { return m_timer.isActive(); }
    int listenerCount() const { return static_cast<int>(m_listeners.size()); }

    // Runs one frame now (the timer calls it; tests step frames with it).
    void tick();

private:
    FrameTick();

    struct Listener {
        QPointer<const QObject> context;
        bool hasContext = false;
        std::function<void()> call;
    };

    void updateTimer();

    QTimer m_timer;
    std::map<Token, Listener> m_listeners;
    Token m_next = 1;
};

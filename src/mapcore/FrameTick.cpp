/*
 * Calls listeners from one shared timer, keeping them in a map ordered by token. Subscribing,
 * unsubscribing and each tick end in updateTimer, which starts or stops the timer to match what is
 * left.
 */
#include "mapcore/FrameTick.h"


#include <vector>

FrameTick* FrameTick::getInstance()
{
    static FrameTick* instance = new FrameTick();
    return instance;
}

FrameTick::FrameTick()
{
    m_timer.setInterval(FRAME_INTERVAL_MS);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FrameTick::tick);
}

FrameTick::Token FrameTick::subscribe(const QObject* context, std::function<void()> listener)
{
    const Token token = m_next++;
    Listener entry;
    entry.context = context;
    // Tells a listener subscribed without a context from one whose context was destroyed, as both
    // pointers read null.
    entry.hasContext = context != nullptr;
    entry.call = std::move(listener);
    m_listeners.emplace(token, std::move(entry));
    updateTimer();
    return token;
}

void FrameTick::unsubscribe(Token token)
{
    m_listeners.erase(token);
    updateTimer();
}

void FrameTick::tick()
{
    // A snapshot of the tokens lets listeners change the map while the frame runs; those added now
    // wait for the next tick.
    std::vector<Token> tokens;
    tokens.reserve(m_listeners.size());
    for (const auto& [token, listener] : m_listeners)
        tokens.push_back(token);
    for (Token token : tokens) {
        auto it = m_listeners.find(token);
        // An earlier listener of this frame removed it, so it is skipped at once.
        if (it == m_listeners.end())
            continue;
        if (it->second.hasContext && it->second.context.isNull()) {
            m_listeners.erase(it);
            continue;
        }
        // A copy: the listener may unsubscribe itself.
        std::function<void()> call = it->second.call;
        call();
    }
    updateTimer();
}

void FrameTick::updateTimer()
{
    // Dead contexts go first, or they would keep the timer running.
    for (auto it = m_listeners.begin(); it != m_listeners.end();) {
        if (it->second.hasContext && it->second.context.isNull())
            it = m_listeners.erase(it);
        else
            ++it;
    }
    if (m_listeners.empty())
        m_timer.stop();
    else if (!m_timer.isActive())
        m_timer.start();
}

#pragma once

#include <QString>
#include <memory>

class EventDispatcher;

// An event of the system's own event model: a type, bubbling and cancelation
// flags, propagation control and the dispatcher that sent it.
class Event {
public:
    explicit Event(QString type, bool bubbles = false, bool cancelable = false);
    Event(const Event& other);
    Event& operator=(const Event&) = delete;
    virtual ~Event();

    const QString& type() const { return m_type; }
    bool bubbles() const { return m_bubbles; }
    bool cancelable() const { return m_cancelable; }

    // Has an effect only on cancelable events.
    void preventDefault();
    bool isDefaultPrevented() const { return m_defaultPrevented; }

    // Stops after the listeners of the current dispatcher.
    void stopPropagation() { m_propagationStopped = true; }
    // Stops after the current listener.
    void stopImmediatePropagation();
    bool isPropagationStopped() const { return m_propagationStopped; }
    bool isImmediatePropagationStopped() const { return m_immediateStopped; }

    EventDispatcher* target() const { return m_target; }
    EventDispatcher* currentTarget() const { return m_currentTarget; }

    // A fresh copy for a new dispatch: same payload, flags and targets reset.
    // Every subclass overrides it so that a re-dispatched event keeps its type.
    virtual std::unique_ptr<Event> clone() const;

private:
    friend class EventDispatcher;

    QString m_type;
    bool m_bubbles;
    bool m_cancelable;
    bool m_defaultPrevented = false;
    bool m_propagationStopped = false;
    bool m_immediateStopped = false;
    EventDispatcher* m_target = nullptr;
    EventDispatcher* m_currentTarget = nullptr;
};

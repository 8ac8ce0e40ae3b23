#pragma once

#include "protocol/events/Event.h"

#include <Qt>

// A key press of the application, delivered to its listeners by priority. A
// listener that takes the key prevents its default action and stops the event.
class KeyboardEvent : public Event {
public:
    static inline const QString KEY_DOWN = QStringLiteral("keyDown");

    KeyboardEvent(const QString& type, int keyCode, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
        : Event(type, false, true), m_keyCode(keyCode), m_modifiers(modifiers)
    {
    }

    int keyCode() const { return m_keyCode; }
    Qt::KeyboardModifiers modifiers() const { return m_modifiers; }

    // The device's back key; Escape plays its part on a desktop keyboard.
    static bool isBackKey(int keyCode) { return keyCode == Qt::Key_Back || keyCode == Qt::Key_Escape; }
    bool isBackKey() const { return isBackKey(m_keyCode); }

    // Takes the key: nothing else handles it and its default action is dropped.
    void consume()
    {
        preventDefault();
        stopImmediatePropagation();
    }

    std::unique_ptr<Event> clone() const override { return std::make_unique<KeyboardEvent>(*this); }

private:
    int m_keyCode;
    Qt::KeyboardModifiers m_modifiers;
};

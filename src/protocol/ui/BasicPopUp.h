#pragma once

#include "protocol/ui/PopUpBase.h"

#include <QTimer>

#include <functional>

class BasicLabel;
class Event;
class PopUpCloseEvent;

// The message pop-up: a title and a text in a box, one pop-up per message.
// It closes by itself after its delay, on a tap on it, on a press or wheel
// turn outside it, or with the back key (which it consumes); closing calls the
// close handler once, and a closed pop-up ignores every later close.
class BasicPopUp : public PopUpBase {
    Q_OBJECT
public:
    static constexpr int HIDE_DELAY = 4000;
    using CloseHandler = std::function<void(PopUpCloseEvent&)>;

    // The life of a message for pop-ups made without one (HIDE_DELAY unless
    // shortened, as tests do).
    static int defaultHideDelay();
    static void setDefaultHideDelay(int milliseconds);

    explicit BasicPopUp(QWidget* parent = nullptr);
    explicit BasicPopUp(int hideDelay, QWidget* parent = nullptr);

    QString label() const;
    void setLabel(const QString& label);
    QString alertText() const;
    void setAlertText(const QString& text);
    // True: two thirds of the host's width, centred on it; false: the host's
    // width, left where it is.
    bool centerMe() const { return m_centerMe; }
    void setCenterMe(bool centerMe) { m_centerMe = centerMe; }
    void setCloseHandler(CloseHandler handler) { m_closeHandler = std::move(handler); }
    int hideDelay() const { return m_countdown.interval(); }

    void close();
    bool isClosed() const { return m_closed; }
    // Maximum width of the box.
    void setMaxWidth(int width);
    void repositionMe();

    QWidget* inside() const { return m_inside; }
    BasicLabel* titleLabel() const { return m_title; }
    BasicLabel* textLabel() const { return m_text; }

protected:
    void opened() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void onKeyDown(KeyboardEvent& event);
    void onHostResize(HostResizeEvent& event);
    void onPressOutside(Event& event);
    void layoutInside();

    QWidget* m_inside;
    BasicLabel* m_title;
    BasicLabel* m_text;
    QTimer m_countdown;
    CloseHandler m_closeHandler;
    int m_maxWidth = QWIDGETSIZE_MAX;
    bool m_centerMe = true;
    bool m_closed = false;
    bool m_pressed = false;
};

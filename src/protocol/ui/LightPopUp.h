#pragma once

#include "protocol/ui/PopUpBase.h"

#include <QTimer>

class QLabel;

// The toast: one strip near the bottom of the host showing a short text for a
// while. It is never closed, only hidden and shown again, and it lets every
// tap through to whatever lies beneath it.
class LightPopUp : public PopUpBase {
    Q_OBJECT
public:
    static constexpr int DEFAULT_HIDE_DELAY = 4000;
    // Duration of a showing, shared by the class; replaced by setTime().
    static inline int HIDE_DELAY = DEFAULT_HIDE_DELAY;

    static constexpr int LANDSCAPE_MARGIN = 40;
    static constexpr int PORTRAIT_MARGIN = 15;
    static constexpr int LANDSCAPE_BOTTOM_GAP = 40;
    static constexpr int PORTRAIT_BOTTOM_GAP = 60;

    explicit LightPopUp(QWidget* parent = nullptr);

    // Duration of the countdown from the next showing on; a countdown still
    // running is cancelled.
    void setTime(int milliseconds);
    QString alertText() const { return m_alertText; }
    // Replaces the text, shows the toast and restarts its countdown.
    void setAlertText(const QString& text);
    void repositionMe();

    // Milliseconds left before it hides, -1 when no countdown runs.
    int remainingTime() const { return m_countdown.isActive() ? m_countdown.remainingTime() : -1; }
    QWidget* mainContainer() const { return m_mainContainer; }
    QLabel* textField() const { return m_textField; }

protected:
    void opened() override;

private:
    void onHostResize(HostResizeEvent& event);
    void onCountdownEnd();

    QWidget* m_mainContainer;
    QLabel* m_textField;
    QString m_alertText;
    QTimer m_countdown;
};

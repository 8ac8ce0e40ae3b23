#pragma once

#include <QFrame>

class Event;
class ProgressEvent;
class QGraphicsOpacityEffect;
class QLabel;
class QProgressBar;
class QPropertyAnimation;

// The busy overlay: covers its whole parent, takes every tap meant for what
// lies beneath, and shows a busy indicator with an optional percentage. It
// fades in and out.
class LoadingOverlay : public QFrame {
    Q_OBJECT
public:
    static constexpr int DEFAULT_FADE_DURATION = 200;
    // Milliseconds of each fade; tests set it to 0.
    static inline int FADE_DURATION = DEFAULT_FADE_DURATION;

    explicit LoadingOverlay(QWidget* parent);

    void showOverlay();
    void hideOverlay();
    // Shown, or fading in; false once a fade out has begun.
    bool isShown() const { return m_shown; }

    // Transfer notifications: progress shows the percentage when the total is
    // known; the answer hides it; opening and initialising change nothing.
    void onProgress(ProgressEvent& event);
    void onComplete(Event& event);
    void onOpen(Event& event);
    void onInit(Event& event);

    QProgressBar* progressBar() const { return m_progressBar; }
    QLabel* progressLabel() const { return m_progressLabel; }
    QPropertyAnimation* fadeIn() const { return m_fadeIn; }
    QPropertyAnimation* fadeOut() const { return m_fadeOut; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitParent();

    QProgressBar* m_progressBar;
    QLabel* m_progressLabel;
    QGraphicsOpacityEffect* m_opacity;
    QPropertyAnimation* m_fadeIn;
    QPropertyAnimation* m_fadeOut;
    bool m_shown = false;
};

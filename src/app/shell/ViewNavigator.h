#pragma once

#include "protocol/events/EventDispatcher.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>

class IPopUpHost;
class KeyboardEvent;
class LoadingOverlay;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class View;

// The stack of screens of the application, with its action bar (navigation
// area, title, action area), its view state and the busy overlay shown over
// the screens in the busy state. Screens and managers dispatch their view and
// action requests on it. Views are created when pushed and deleted when popped.
class ViewNavigator : public QWidget, public EventDispatcher {
    Q_OBJECT
public:
    static inline const QString BASE_STATE = QStringLiteral("baseState");
    static inline const QString LOADING_STATE = QStringLiteral("loadingState");
    static constexpr int ACTION_BAR_HEIGHT = 56;

    explicit ViewNavigator(QWidget* parent = nullptr);
    ~ViewNavigator() override;

    // Shows the view on top of the others with its data; returns it.
    View* pushView(std::unique_ptr<View> view, const QVariant& data = QVariant());
    template <class V, class... Args>
    V* pushView(const QVariant& data, Args&&... args)
    {
        return static_cast<V*>(pushView(std::make_unique<V>(std::forward<Args>(args)...), data));
    }
    // Deletes the active view and shows the one under it; never pops the last one.
    bool popView();
    // Deletes the active view and shows this one in its place.
    View* replaceView(std::unique_ptr<View> view, const QVariant& data = QVariant());

    View* activeView() const;
    int length() const { return int(m_views.size()); }
    QList<View*> views() const { return m_views; }

    // "baseState" or "loadingState"; the busy overlay is shown in the latter.
    QString currentState() const { return m_state; }
    void setCurrentState(const QString& state);
    bool isBusy() const { return m_state == LOADING_STATE; }
    LoadingOverlay* loadingOverlay() const { return m_overlay; }

    // The back key: the active view first, then a pop when a view lies under it.
    // True when something took the key.
    bool backKeyPressed();
    // Takes the back key from the host's key presses (priority 0: open pop-ups
    // hear it first).
    void listenToKeys(IPopUpHost* host);

    QWidget* actionBar() const { return m_actionBar; }
    QLabel* titleLabel() const { return m_title; }

    // Shows the active view's title and action bar contents again.
    void refreshActionBar();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void activate(View* view);
    void deactivate(View* view);
    void onKeyDown(KeyboardEvent& event);
    void removeKeyListener();

    QWidget* m_actionBar;
    QHBoxLayout* m_navigationArea;
    QHBoxLayout* m_actionArea;
    QLabel* m_title;
    QStackedWidget* m_stack;
    LoadingOverlay* m_overlay;
    QList<View*> m_views;
    QString m_state = BASE_STATE;
    EventDispatcher* m_keySource = nullptr;
};

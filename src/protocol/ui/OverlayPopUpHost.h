#pragma once

#include "protocol/ui/IPopUpHost.h"
#include "protocol/events/ManagerBase.h"

#include <QList>
#include <QPointer>
#include <QTimer>

class PopUpBase;
class PopUpLayer;
class QWidget;

// Pop-up host over one top-level window: two layers laid over the window and
// kept above its other children (the screens), the window's size and its
// resizes, the key presses the platform delivers to the window, and the screen
// density class. Key presses are taken where the platform hands them to the
// window, before any widget of the window sees them; a press that a listener
// consumes goes no further.
class OverlayPopUpHost : public ManagerBase, public IPopUpHost {
    Q_OBJECT
public:
    explicit OverlayPopUpHost(QWidget* window, QObject* parent = nullptr);
    ~OverlayPopUpHost() override;

    EventDispatcher& hostEvents() override { return *this; }
    int hostWidth() const override;
    int hostHeight() const override;
    int screenDensity() const override { return m_density; }
    // Replaces the density read from the screen (tests, or a platform that
    // reports a wrong one).
    void setScreenDensity(int dotsPerInch) { m_density = dotsPerInch; }

    void addPopUp(PopUpBase* popUp) override;
    void removePopUp(PopUpBase* popUp) override;

    // Dispatches a key press to the listeners; true when one consumed it.
    bool deliverKeyDown(int keyCode, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Tells every open pop-up that does not contain the global point that it
    // was pressed outside.
    void reportPress(const QPointF& globalPosition);

    QWidget* window() const { return m_window; }
    // The layer of pop-ups that take taps, and the one of those that let them through.
    PopUpLayer* layer() const { return m_layer; }
    PopUpLayer* passThroughLayer() const { return m_passThroughLayer; }
    // Open pop-ups in the order they were added.
    QList<PopUpBase*> openPopUps() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void raiseLayers();
    void fitLayers();

    QPointer<QWidget> m_window;
    PopUpLayer* m_layer = nullptr;
    PopUpLayer* m_passThroughLayer = nullptr;
    QList<QPointer<PopUpBase>> m_open;
    QTimer m_raiseTimer;
    int m_density;
    int m_swallowedRelease = 0;
    bool m_destroying = false;
};

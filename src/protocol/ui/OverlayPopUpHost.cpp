/*
 * Keeps two layers over a window and turns the window's events into calls on the pop-ups. Pop-ups
 * are sorted into a layer when added, and those that take taps are also listed so that a press
 * beside them can be reported. An application-wide filter picks out two objects: the window
 * widget, for resizes and new children, and its native window, for keys, presses, touches and
 * wheel turns. Resizes and key presses are dispatched to listeners; a consumed key press is
 * stopped together with its release.
 */
#include "protocol/ui/OverlayPopUpHost.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/events/HostResizeEvent.h"
#include "protocol/events/KeyboardEvent.h"
#include "protocol/ui/PopUpBase.h"
#include "protocol/ui/PopUpLayer.h"
#include "protocol/ui/ScreenDensity.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

// The density is read once, here. Without a window the layers stay null and no filter is
// installed: addPopUp() then does nothing and the host's size is 0 by 0.
OverlayPopUpHost::OverlayPopUpHost(QWidget* window, QObject* parent)
    : ManagerBase(parent), m_window(window), m_density(ScreenDensity::ofScreen(window ? window->screen() : nullptr))
{
    if (!window) {
        DebugLogger::error("no window to lay pop-ups over", this, "OverlayPopUpHost");
        return;
    }
    m_layer = new PopUpLayer(window, false);
    m_layer->setObjectName(QStringLiteral("popUpLayer"));
    m_layer->setPressHandler([this](const QPointF& global) { reportPress(global); });
    m_passThroughLayer = new PopUpLayer(window, true);
    m_passThroughLayer->setObjectName(QStringLiteral("passThroughPopUpLayer"));
    m_raiseTimer.setSingleShot(true);
    // A zero interval fires on a later turn of the event loop, after the code that is adding a
    // child has returned.
    m_raiseTimer.setInterval(0);
    connect(&m_raiseTimer, &QTimer::timeout, this, &OverlayPopUpHost::raiseLayers);
    // One filter sees the window's own events and those the platform hands to
    // its native window, whatever native window it gets.
    qApp->installEventFilter(this);
}

OverlayPopUpHost::~OverlayPopUpHost()
{
    // Set before anything is torn down. Deleting a layer deletes its pop-ups, and an open one
    // calls removePopUp() from its destructor; the flag keeps that call from hiding a widget
    // already being destroyed, and makes the event filter return at once.
    m_destroying = true;
    if (qApp)
        qApp->removeEventFilter(this);
    // Pop-ups go before their host.
    delete m_passThroughLayer;
    delete m_layer;
}

int OverlayPopUpHost::hostWidth() const
{
    return m_window ? m_window->width() : 0;
}

int OverlayPopUpHost::hostHeight() const
{
    return m_window ? m_window->height() : 0;
}

void OverlayPopUpHost::addPopUp(PopUpBase* popUp)
{
    if (!popUp || !m_layer)
        return;
    // The attribute is read now and decides the layer, so a pop-up has to set it before it is
    // opened, as the toast does in its constructor.
    const bool passThrough = popUp->testAttribute(Qt::WA_TransparentForMouseEvents);
    PopUpLayer* target = passThrough ? m_passThroughLayer : m_layer;
    if (popUp->parentWidget() != target)
        popUp->setParent(target);
    // Removing first keeps one entry per pop-up and moves a re-added one to the end. Pass-through
    // pop-ups are not listed, so reportPress() does not reach them.
    m_open.removeAll(popUp);
    if (!passThrough)
        m_open.append(popUp);
    // The layers take the window's size before the pop-up is shown on them.
    fitLayers();
    raiseLayers();
    popUp->show();
    popUp->raise();
}

void OverlayPopUpHost::removePopUp(PopUpBase* popUp)
{
    m_open.removeAll(popUp);
    // Also drops entries whose pop-up has been deleted, since their QPointer has become null.
    m_open.removeAll(nullptr);
    if (popUp && !m_destroying)
        popUp->hide();
}

QList<PopUpBase*> OverlayPopUpHost::openPopUps() const
{
    QList<PopUpBase*> result;
    for (const QPointer<PopUpBase>& p : m_open)
        if (p)
            result.append(p);
    return result;
}

bool OverlayPopUpHost::deliverKeyDown(int keyCode, Qt::KeyboardModifiers modifiers)
{
    KeyboardEvent event(KeyboardEvent::KEY_DOWN, keyCode, modifiers);
    // dispatchEvent() returns false when a listener has consumed the event, hence the negation.
    return !dispatchEvent(event);
}

void OverlayPopUpHost::reportPress(const QPointF& globalPosition)
{
    // Closing one pop-up may open or close others: work on a copy.
    const QList<PopUpBase*> open = openPopUps();
    for (PopUpBase* popUp : open) {
        QPointer<PopUpBase> guard(popUp);
        if (!guard || !guard->isVisible())
            continue;
        // The test is made in the pop-up's own coordinates, against its whole rectangle.
        if (guard->rect().contains(guard->mapFromGlobal(globalPosition).toPoint()))
            continue;
        Event outside(PopUpBase::PRESS_OUTSIDE);
        guard->dispatchEvent(outside);
    }
}

void OverlayPopUpHost::raiseLayers()
{
    // The toast lies above the other pop-ups.
    if (m_layer)
        m_layer->raise();
    if (m_passThroughLayer)
        m_passThroughLayer->raise();
}

void OverlayPopUpHost::fitLayers()
{
    if (!m_window)
        return;
    if (m_layer)
        m_layer->setGeometry(m_window->rect());
    if (m_passThroughLayer)
        m_passThroughLayer->setGeometry(m_window->rect());
}

// Called for events of objects throughout the application, so the two identity checks come first
// and let everything else through.
bool OverlayPopUpHost::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_window || m_destroying)
        return false;

    if (watched == m_window.data()) {
        switch (event->type()) {
        case QEvent::Resize: {
            // The layers are fitted before the resize is announced, so listeners that place their
            // pop-ups find a layer of the new size. An event with an unchanged size refits the
            // layers but is not announced.
            fitLayers();
            auto* resize = static_cast<QResizeEvent*>(event);
            if (resize->size() != resize->oldSize()) {
                HostResizeEvent announce(HostResizeEvent::RESIZE, resize->size().width(), resize->size().height());
                dispatchEvent(announce);
            }
            break;
        }
        case QEvent::ChildAdded:
            // A screen added to the window must stay below the pop-ups.
            raiseLayers();
            // Again once the screen is fully built, whatever it did to its stacking.
            m_raiseTimer.start();
            break;
        default:
            break;
        }
        return false;
    }

    // Before the window has a native window the handle is null, which matches no watched object.
    if (watched != m_window->windowHandle())
        return false;

    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // A new press forgets a release still awaited from an earlier one. If Escape is consumed,
        // its key code is stored and its release is swallowed below; the release of another key
        // passes and leaves the stored code in place.
        m_swallowedRelease = 0;
        if (deliverKeyDown(key->key(), key->modifiers())) {
            // The platform acts on the release of an unconsumed back key.
            m_swallowedRelease = key->key();
            key->accept();
            return true;
        }
        break;
    }
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (m_swallowedRelease != 0 && key->key() == m_swallowedRelease && !key->isAutoRepeat()) {
            m_swallowedRelease = 0;
            key->accept();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A press made from a touch was already reported with the touch.
        if (mouse->source() != Qt::MouseEventSynthesizedByQt)
            reportPress(mouse->globalPosition());
        break;
    }
    case QEvent::TouchBegin: {
        auto* touch = static_cast<QTouchEvent*>(event);
        // The first touch point stands for the whole touch.
        if (!touch->points().isEmpty())
            reportPress(touch->points().first().globalPosition());
        break;
    }
    case QEvent::Wheel:
        reportPress(static_cast<QWheelEvent*>(event)->globalPosition());
        break;
    default:
        break;
    }
    // Presses, touches and wheel turns are observed but not consumed, so they still reach the
    // widget under them.
    return false;
}

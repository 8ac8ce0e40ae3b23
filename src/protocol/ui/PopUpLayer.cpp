/*
 * Keeps a transparent overlay in step with the pop-ups placed on it. Child events and a filter on
 * each child widget lead to one refresh, which recomputes the covered region, then masks and shows
 * the layer or hides it when nothing is left. Presses and wheel turns that arrive at the layer
 * itself go to the handler, if one is set.
 */
#include "protocol/ui/PopUpLayer.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QWheelEvent>

PopUpLayer::PopUpLayer(QWidget* window, bool passThrough) : QWidget(window), m_passThrough(passThrough)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    if (passThrough)
        setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(window ? window->rect() : QRect());
    hide();
}

QRegion PopUpLayer::popUpRegion() const
{
    QRegion region;
    // isHidden() reflects the child's own state, while isVisible() would be false for each child
    // of a hidden layer, and the layer could then never find a reason to show itself again.
    for (QObject* child : children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow() && !w->isHidden())
            region += w->geometry();
    return region;
}

bool PopUpLayer::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (auto* w = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
            w->installEventFilter(this);
            refresh();
        }
        break;
    case QEvent::ChildRemoved:
        refresh();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool PopUpLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched->parent() == this) {
        switch (event->type()) {
        // These two are sent even while the layer is hidden, so showing a pop-up can bring the
        // layer back.
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::Move:
        case QEvent::Resize:
            refresh();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PopUpLayer::refresh()
{
    // Showing or hiding the layer sends its children show and hide events.
    if (m_updating)
        return;
    m_updating = true;
    const QRegion region = popUpRegion();
    if (region.isEmpty()) {
        clearMask();
        hide();
    } else {
        // A pop-up of 100 by 50 at (10, 20) leaves just that rectangle in the mask, so a press at
        // (5, 5) goes to the screen below. A pass-through layer needs no mask, as it takes no
        // mouse events.
        if (!m_passThrough)
            setMask(region);
        if (isHidden())
            show();
    }
    m_updating = false;
}

void PopUpLayer::mousePressEvent(QMouseEvent* event)
{
    // Accepting stops the press from travelling on to the window.
    event->accept();
    if (m_pressHandler)
        m_pressHandler(event->globalPosition());
}

void PopUpLayer::wheelEvent(QWheelEvent* event)
{
    event->accept();
    if (m_pressHandler)
        m_pressHandler(event->globalPosition());
}

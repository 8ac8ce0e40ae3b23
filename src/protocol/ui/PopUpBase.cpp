/*
 * Ties a widget to a pop-up host for as long as it is open. Opening stores the host, has it show
 * the widget, subscribes to its events and then calls the opened() hook; taking it off undoes this
 * in one place. The host pointer is what size queries, centring and listening depend on, and
 * without it they yield 0 or do nothing.
 */
#include "protocol/ui/PopUpBase.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/events/HostResizeEvent.h"
#include "protocol/ui/IPopUpHost.h"

#include <QLayout>

PopUpBase::PopUpBase(QWidget* parent) : QWidget(parent)
{
    // A press on a pop-up is never a press beside it.
    setAttribute(Qt::WA_NoMousePropagation);
    // An explicit hide keeps the pop-up from appearing along with a parent that is shown later.
    hide();
}

PopUpBase::~PopUpBase()
{
    if (m_open && m_host) {
        hostDispatcher()->removeEventListenersOf(this);
        m_host->removePopUp(this);
    }
}

bool PopUpBase::open(IPopUpHost* host)
{
    if (!host)
        host = IPopUpHost::current();
    if (!host) {
        DebugLogger::error("no pop-up host installed", this, "open");
        return false;
    }
    if (m_open && m_host != host)
        takeOffHost();
    // The host is stored first because listenToHost() does nothing without it. opened() comes
    // last, so an override can use the host's size and undo the showing, as the toast does.
    m_host = host;
    m_open = true;
    host->addPopUp(this);
    if (m_keepCentred)
        listenToHost(HostResizeEvent::RESIZE, &PopUpBase::onKeepCentredResize);
    opened();
    return true;
}

int PopUpBase::hostWidth() const
{
    return m_host ? m_host->hostWidth() : 0;
}

int PopUpBase::hostHeight() const
{
    return m_host ? m_host->hostHeight() : 0;
}

void PopUpBase::centerOnHost()
{
    if (!m_host)
        return;
    // A pop-up larger than its host overhangs both sides equally: 500 wide on a host of 400 gives
    // x = -50.
    move((hostWidth() - width()) / 2, (hostHeight() - height()) / 2);
}

void PopUpBase::setKeepCentred(bool keep)
{
    // An unchanged flag returns early, so the listener is not registered twice. While closed, just
    // the flag is kept, and open() registers the listener.
    if (keep == m_keepCentred)
        return;
    m_keepCentred = keep;
    if (!m_open)
        return;
    if (keep)
        listenToHost(HostResizeEvent::RESIZE, &PopUpBase::onKeepCentredResize);
    else
        hostDispatcher()->removeEventListener(HostResizeEvent::RESIZE, this, &PopUpBase::onKeepCentredResize);
}

void PopUpBase::onKeepCentredResize(HostResizeEvent&)
{
    centerOnHost();
}

void PopUpBase::takeOffHost()
{
    if (!m_open)
        return;
    // Cleared first, so a nested call returns at once. The host pointer is cleared after the
    // listeners are removed, because hostDispatcher() needs it.
    m_open = false;
    if (m_host) {
        hostDispatcher()->removeEventListenersOf(this);
        m_host->removePopUp(this);
    }
    m_host = nullptr;
    if (m_deleteWhenClosed)
        deleteLater();
}

EventDispatcher* PopUpBase::hostDispatcher() const
{
    return m_host ? &m_host->hostEvents() : nullptr;
}

void PopUpBase::activateLayouts(QWidget* root)
{
    // Innermost first: a box's size hints change only once its children's
    // layouts have taken their new content in.
    const QList<QWidget*> descendants = root->findChildren<QWidget*>();
    // findChildren() lists a parent before its own descendants, so walking backwards reaches the
    // inner widgets first.
    for (auto it = descendants.crbegin(); it != descendants.crend(); ++it)
        if (QLayout* layout = (*it)->layout())
            layout->activate();
    if (QLayout* layout = root->layout())
        layout->activate();
}

int PopUpBase::boxHeightForWidth(QWidget* box, int width)
{
    if (!box)
        return 0;
    activateLayouts(box);
    // Wrapped text makes the height depend on the width. A box without that dependence ignores the
    // width and takes the larger of its size hint and its minimum height.
    if (box->hasHeightForWidth())
        return box->heightForWidth(width);
    return qMax(box->sizeHint().height(), box->minimumHeight());
}

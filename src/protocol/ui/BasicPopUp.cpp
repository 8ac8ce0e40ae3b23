/*
 * Shows one message from opening to closing. Opening places the box, subscribes to the host's keys
 * and size changes and to presses outside, then starts the countdown. The timer, a tap, an outside
 * press and the back key all end in close(), where m_closed lets just the first one through.
 */
#include "protocol/ui/BasicPopUp.h"

#include "protocol/ui/BasicLabel.h"
#include "protocol/events/HostResizeEvent.h"
#include "protocol/events/KeyboardEvent.h"
#include "protocol/ui/PopUpCloseEvent.h"

#include <QFrame>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {
// Read when a pop-up is constructed, so a new default leaves existing pop-ups with the delay they
// have.
int g_defaultHideDelay = BasicPopUp::HIDE_DELAY;
constexpr int PADDING = 16;
}

int BasicPopUp::defaultHideDelay()
{
    return g_defaultHideDelay;
}

void BasicPopUp::setDefaultHideDelay(int milliseconds)
{
    g_defaultHideDelay = milliseconds;
}

BasicPopUp::BasicPopUp(QWidget* parent) : BasicPopUp(defaultHideDelay(), parent) {}

BasicPopUp::BasicPopUp(int hideDelay, QWidget* parent) : PopUpBase(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("messageBox"));
    frame->setStyleSheet(QStringLiteral("#messageBox { background: rgba(46, 50, 61, 235); border: 1px solid #85848a;"
                                        " border-radius: 10px; } QLabel { color: white; }"));
    m_inside = frame;
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(PADDING, PADDING, PADDING, PADDING);
    layout->setSpacing(PADDING / 2);
    m_title = new BasicLabel(frame);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setWordWrap(true);
    m_text = new BasicLabel(frame);
    m_text->setWordWrap(true);
    // Plain text, so that markup characters in a message show as typed; a QLabel would otherwise
    // guess the format.
    m_text->setTextFormat(Qt::PlainText);
    m_title->setTextFormat(Qt::PlainText);
    layout->addWidget(m_title);
    layout->addWidget(m_text);

    m_countdown.setSingleShot(true);
    m_countdown.setInterval(hideDelay);
    connect(&m_countdown, &QTimer::timeout, this, &BasicPopUp::close);
    setDeleteWhenClosed(true);
}

QString BasicPopUp::label() const
{
    return m_title->text();
}

void BasicPopUp::setLabel(const QString& label)
{
    m_title->setText(label);
    m_title->setVisible(!label.isEmpty());
    if (isOpen())
        repositionMe();
}

QString BasicPopUp::alertText() const
{
    return m_text->text();
}

void BasicPopUp::setAlertText(const QString& text)
{
    m_text->setText(text);
    m_text->setVisible(!text.isEmpty());
    if (isOpen())
        repositionMe();
}

void BasicPopUp::setMaxWidth(int width)
{
    m_maxWidth = width;
    layoutInside();
}

void BasicPopUp::opened()
{
    // A pop-up closed earlier must not get its listeners and countdown back, as m_closed is never
    // reset.
    if (m_closed)
        return;
    repositionMe();
    listenToHost(KeyboardEvent::KEY_DOWN, &BasicPopUp::onKeyDown, KEY_PRIORITY);
    listenToHost(HostResizeEvent::RESIZE, &BasicPopUp::onHostResize);
    addEventListener(PRESS_OUTSIDE, this, &BasicPopUp::onPressOutside);
    m_countdown.start();
}

// The height is measured at the box's width, since wrapped text grows taller as the box narrows.
// On a 600 pixel wide host, a centred pop-up is 400 wide at x 100; with a maximum width of 300 its
// box is 300 wide, 50 in from the pop-up's left edge.
void BasicPopUp::repositionMe()
{
    const int hostW = hostWidth();
    const int hostH = hostHeight();
    const int w = m_centerMe ? hostW * 2 / 3 : hostW;
    const int insideW = qMin(w, m_maxWidth);
    const int h = boxHeightForWidth(m_inside, insideW);
    resize(w, h);
    if (m_centerMe)
        move((hostW - w) / 2, (hostH - h) / 2);
    layoutInside();
}

void BasicPopUp::layoutInside()
{
    const int insideW = qMin(width(), m_maxWidth);
    m_inside->setGeometry((width() - insideW) / 2, 0, insideW, height());
}

void BasicPopUp::close()
{
    if (m_closed)
        return;
    // Set before any other step, so that a close() reached again from the handler returns at once.
    m_closed = true;
    m_countdown.stop();
    removeEventListener(PRESS_OUTSIDE, this, &BasicPopUp::onPressOutside);
    takeOffHost();
    if (m_closeHandler) {
        // The handler may drop the last reference to what it captured.
        CloseHandler handler = std::move(m_closeHandler);
        // A moved-from std::function has an unspecified content, so it is emptied explicitly.
        m_closeHandler = nullptr;
        PopUpCloseEvent event(PopUpCloseEvent::CLOSE);
        handler(event);
    }
}

void BasicPopUp::onKeyDown(KeyboardEvent& event)
{
    // A hidden pop-up leaves the key to other listeners.
    if (!event.isBackKey() || isHidden())
        return;
    event.consume();
    close();
}

void BasicPopUp::onHostResize(HostResizeEvent&)
{
    repositionMe();
}

void BasicPopUp::onPressOutside(Event&)
{
    close();
}

void BasicPopUp::mousePressEvent(QMouseEvent* event)
{
    // Accepted, so that the press does not travel on to the parent widget.
    event->accept();
    m_pressed = true;
}

void BasicPopUp::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // A tap must both start and end on the pop-up; dragging off it before the release keeps it
    // open.
    const bool tap = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (tap)
        close();
}

void BasicPopUp::wheelEvent(QWheelEvent* event)
{
    // A wheel turn over the message neither closes it nor scrolls what lies beneath.
    event->accept();
}

/*
 * Lays out one rounded strip with a centred plain-text label and places it near the bottom edge of
 * the host. Opening leaves the strip hidden; setting a text is what measures, shows and raises it
 * and starts the single-shot countdown that hides it again. Text changes and host resizes go
 * through the same placement, so the gap below the strip holds for a text of a different height.
 */
#include "protocol/ui/LightPopUp.h"

#include "protocol/events/HostResizeEvent.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int PADDING = 12;
}

LightPopUp::LightPopUp(QWidget* parent) : PopUpBase(parent)
{
    // Nothing of the toast takes a tap.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("toastStrip"));
    frame->setStyleSheet(QStringLiteral("#toastStrip { background: rgba(16, 22, 38, 217); border-radius: 8px; }"));
    m_mainContainer = frame;
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(PADDING, PADDING, PADDING, PADDING);
    m_textField = new QLabel(frame);
    m_textField->setWordWrap(true);
    m_textField->setTextFormat(Qt::PlainText);
    m_textField->setTextInteractionFlags(Qt::NoTextInteraction);
    m_textField->setAlignment(Qt::AlignCenter);
    QPalette colors = m_textField->palette();
    colors.setColor(QPalette::WindowText, QColor(0xFF, 0xFF, 0xFF));
    m_textField->setPalette(colors);
    layout->addWidget(m_textField);

    m_countdown.setSingleShot(true);
    m_countdown.setInterval(HIDE_DELAY);
    connect(&m_countdown, &QTimer::timeout, this, &LightPopUp::onCountdownEnd);
}

void LightPopUp::opened()
{
    // Created hidden; a showing makes it visible.
    hide();
    listenToHost(HostResizeEvent::RESIZE, &LightPopUp::onHostResize);
    repositionMe();
}

void LightPopUp::setTime(int milliseconds)
{
    // The static member is written, so the new duration applies to the whole class. setAlertText()
    // passes it to start(), because the interval set in the constructor would not follow the
    // change.
    HIDE_DELAY = milliseconds;
    m_countdown.stop();
}

void LightPopUp::setAlertText(const QString& text)
{
    m_alertText = text;
    m_textField->setText(text);
    // Placed again, so that a longer text grows upwards and keeps its gap.
    repositionMe();
    show();
    raise();
    m_countdown.start(HIDE_DELAY);
}

void LightPopUp::repositionMe()
{
    const int w = hostWidth();
    const int h = hostHeight();
    // A square host counts as portrait. On a 400 by 800 host the strip is 385 wide at x = 7 (15 /
    // 2 in integers); if the text needs 50 pixels of height, y is 800 - 50 - 60 = 690.
    const bool landscape = w > h;
    const int margin = landscape ? LANDSCAPE_MARGIN : PORTRAIT_MARGIN;
    const int bottomGap = landscape ? LANDSCAPE_BOTTOM_GAP : PORTRAIT_BOTTOM_GAP;
    const int toastW = qMax(0, w - margin);
    const int toastH = boxHeightForWidth(m_mainContainer, toastW);
    setGeometry(margin / 2, h - toastH - bottomGap, toastW, toastH);
    m_mainContainer->setGeometry(rect());
}

void LightPopUp::onHostResize(HostResizeEvent&)
{
    repositionMe();
}

void LightPopUp::onCountdownEnd()
{
    hide();
    m_countdown.stop();
}

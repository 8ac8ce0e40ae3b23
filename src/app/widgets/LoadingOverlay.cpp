/*
 * Covers the parent widget with a shaded layer that fades in and out around a busy bar. m_shown
 * holds the wanted state and changes before any animation starts, while the widget itself stays
 * visible until the fade out ends. Both fades drive the same opacity effect, so each one stops the
 * other first. An event filter on the parent keeps the overlay at the parent's size.
 */
#include "app/widgets/LoadingOverlay.h"

#include "protocol/net/ProgressEvent.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <cmath>

LoadingOverlay::LoadingOverlay(QWidget* parent)
    : QFrame(parent),
      m_progressBar(new QProgressBar(this)),
      m_progressLabel(new QLabel(this)),
      m_opacity(new QGraphicsOpacityEffect(this)),
      m_fadeIn(new QPropertyAnimation(m_opacity, "opacity", this)),
      m_fadeOut(new QPropertyAnimation(m_opacity, "opacity", this))
{
    setObjectName(QStringLiteral("loadingOverlay"));
    setAutoFillBackground(true);
    QPalette shade = palette();
    shade.setColor(QPalette::Window, QColor(0, 0, 0, 150));
    shade.setColor(QPalette::WindowText, Qt::white);
    setPalette(shade);

    // No range: the bar runs as a busy indicator.
    m_progressBar->setRange(0, 0);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedWidth(160);
    m_progressLabel->setAlignment(Qt::AlignCenter);
    m_progressLabel->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(m_progressBar, 0, Qt::AlignHCenter);
    layout->addWidget(m_progressLabel, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    setGraphicsEffect(m_opacity);
    m_fadeIn->setEndValue(1.0);
    m_fadeOut->setEndValue(0.0);
    // m_shown is checked again so that the overlay is hidden only if it is still meant to be
    // hidden when the fade ends.
    connect(m_fadeOut, &QPropertyAnimation::finished, this, [this] {
        if (!m_shown)
            hide();
    });

    parent->installEventFilter(this);
    fitParent();
    hide();
}

void LoadingOverlay::showOverlay()
{
    m_shown = true;
    m_fadeOut->stop();
    fitParent();
    // Siblings created after the overlay would otherwise be stacked above it.
    raise();
    show();
    if (FADE_DURATION <= 0) {
        m_opacity->setOpacity(1.0);
        return;
    }
    m_fadeIn->setDuration(FADE_DURATION);
    // Starting from the current opacity avoids a jump when a fade is reversed: a fade out stopped
    // at 0.4 turns back from 0.4, not from 0.
    m_fadeIn->setStartValue(m_opacity->opacity());
    m_fadeIn->start();
}

void LoadingOverlay::hideOverlay()
{
    if (!m_shown)
        return;
    m_shown = false;
    m_fadeIn->stop();
    if (FADE_DURATION <= 0) {
        // Without a duration the end state is reached before the call returns, and no finished
        // signal is needed to hide the widget.
        m_opacity->setOpacity(0.0);
        hide();
        return;
    }
    m_fadeOut->setDuration(FADE_DURATION);
    m_fadeOut->setStartValue(m_opacity->opacity());
    m_fadeOut->start();
}

void LoadingOverlay::onProgress(ProgressEvent& event)
{
    if (event.bytesTotal() <= 0)
        return;
    // 1 of 8 bytes gives 12.5, which lround() turns into "13%".
    const double percent = double(event.bytesLoaded()) / double(event.bytesTotal()) * 100.0;
    m_progressLabel->setText(QString::number(std::lround(percent)) + QStringLiteral("%"));
    m_progressLabel->show();
}

void LoadingOverlay::onComplete(Event&)
{
    m_progressLabel->hide();
}

void LoadingOverlay::onOpen(Event&) {}

void LoadingOverlay::onInit(Event&) {}

bool LoadingOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        fitParent();
    // The event is only observed here; the base result lets the parent handle its own resize as
    // usual.
    return QFrame::eventFilter(watched, event);
}

void LoadingOverlay::fitParent()
{
    if (auto* owner = parentWidget())
        setGeometry(owner->rect());
}

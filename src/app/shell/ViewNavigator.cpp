/*
 * Keeps a stack of views with one active at the top, and lends that view's widgets to a shared
 * action bar. Pushing, popping and replacing all go through deactivate(), which returns the bar
 * widgets to their view, and activate(), which shows the page and refills the bar. m_views holds
 * the order, while m_stack holds the pages. Back keys from the pop-up host go to the active view
 * first, then pop it.
 */
#include "app/shell/ViewNavigator.h"

#include "app/widgets/LoadingOverlay.h"
#include "app/shell/View.h"
#include "protocol/ui/IPopUpHost.h"
#include "protocol/events/KeyboardEvent.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

ViewNavigator::ViewNavigator(QWidget* parent)
    : QWidget(parent),
      m_actionBar(new QWidget(this)),
      m_navigationArea(new QHBoxLayout),
      m_actionArea(new QHBoxLayout),
      m_title(new QLabel(m_actionBar)),
      m_stack(new QStackedWidget(this))
{
    m_actionBar->setObjectName(QStringLiteral("actionBar"));
    m_actionBar->setFixedHeight(ACTION_BAR_HEIGHT);
    // The screen is as wide as it is: while a view swaps its bar contents, the
    // widgets of both states must not widen the window.
    m_actionBar->setMinimumWidth(1);
    m_actionBar->setAutoFillBackground(true);
    QPalette barPalette = m_actionBar->palette();
    barPalette.setColor(QPalette::Window, QColor(0x292F2F));
    barPalette.setColor(QPalette::WindowText, Qt::white);
    m_actionBar->setPalette(barPalette);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    m_title->setFont(titleFont);
    m_title->setAlignment(Qt::AlignCenter);

    // The title is centred on the whole bar, whatever each area holds: it lies
    // under the two areas rather than between them.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The title is in no layout, so eventFilter() has to size it whenever the bar is resized.
    m_actionBar->installEventFilter(this);
    auto* bar = new QHBoxLayout(m_actionBar);
    bar->setContentsMargins(6, 4, 6, 4);
    bar->addLayout(m_navigationArea);
    bar->addStretch(1);
    bar->addLayout(m_actionArea);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_actionBar);
    layout->addWidget(m_stack, 1);

    // Over the whole navigator, action bar included: nothing is tapped while busy.
    m_overlay = new LoadingOverlay(this);
}

// The key listener goes with the navigator: the host forgets a dead owner.
ViewNavigator::~ViewNavigator() = default;

void ViewNavigator::removeKeyListener()
{
    if (m_keySource)
        m_keySource->removeEventListener(KeyboardEvent::KEY_DOWN, this, &ViewNavigator::onKeyDown);
    m_keySource = nullptr;
}

View* ViewNavigator::pushView(std::unique_ptr<View> view, const QVariant& data)
{
    if (!view)
        return nullptr;
    // The previous view stays in the stack, inactive, ready for popView() to bring back.
    if (View* previous = activeView())
        deactivate(previous);
    // Ownership passes from the unique_ptr to the Qt parent that addWidget() sets below.
    View* shown = view.release();
    shown->m_navigator = this;
    shown->m_data = data;
    m_views.append(shown);
    m_stack->addWidget(shown);
    // Runs once the view is in the stack but before it is active, so navigator() and data() are
    // usable here and activated() finds the data already handled.
    shown->dataChanged();
    activate(shown);
    return shown;
}

bool ViewNavigator::popView()
{
    // The bottom view is not popped: with two views one leaves, with one the call returns false.
    if (m_views.size() < 2)
        return false;
    View* leaving = m_views.takeLast();
    // Must come before the deletion: it moves the bar widgets back under the leaving view, so they
    // go away with it rather than linger in the bar.
    deactivate(leaving);
    m_stack->removeWidget(leaving);
    leaving->hide();
    // Deferred, since the pop may have been asked for by code of the view itself that is still
    // running.
    leaving->deleteLater();
    activate(m_views.last());
    return true;
}

View* ViewNavigator::replaceView(std::unique_ptr<View> view, const QVariant& data)
{
    if (!view)
        return nullptr;
    // Unlike popView(), this can replace the bottom view, and it does not activate the view
    // beneath. Replacing B by C in [A, B] gives [A, C] with A inactive throughout; on an empty
    // stack it is a plain push.
    if (!m_views.isEmpty()) {
        View* leaving = m_views.takeLast();
        deactivate(leaving);
        m_stack->removeWidget(leaving);
        leaving->hide();
        leaving->deleteLater();
    }
    return pushView(std::move(view), data);
}

View* ViewNavigator::activeView() const
{
    return m_views.isEmpty() ? nullptr : m_views.last();
}

void ViewNavigator::setCurrentState(const QString& state)
{
    if (state == m_state)
        return;
    m_state = state;
    // Any state other than LOADING_STATE hides the overlay.
    if (state == LOADING_STATE)
        m_overlay->showOverlay();
    else
        m_overlay->hideOverlay();
}

bool ViewNavigator::backKeyPressed()
{
    View* view = activeView();
    if (view && view->backKeyPressed())
        return true;
    return popView();
}

void ViewNavigator::listenToKeys(IPopUpHost* host)
{
    // Dropping the former source first means one host is listened to at a time; a null host just
    // ends the listening.
    removeKeyListener();
    if (!host)
        return;
    m_keySource = &host->hostEvents();
    m_keySource->addEventListener(KeyboardEvent::KEY_DOWN, this, &ViewNavigator::onKeyDown);
}

void ViewNavigator::onKeyDown(KeyboardEvent& event)
{
    // Consumed when the view took the key or a view was popped. On the last view, if it declines,
    // the event stays unconsumed.
    if (event.isBackKey() && backKeyPressed())
        event.consume();
}

void ViewNavigator::activate(View* view)
{
    m_stack->setCurrentWidget(view);
    view->setActive(true);
    // Comes after activated(), so the bar reflects any title or content set there.
    refreshActionBar();
}

void ViewNavigator::deactivate(View* view)
{
    // Done while the view is still marked active, so its widgets are back under it, hidden, when
    // deactivated() runs.
    view->keepContent(view->navigationContent());
    view->keepContent(view->actionContent());
    view->setActive(false);
}

bool ViewNavigator::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_actionBar && event->type() == QEvent::Resize) {
        m_title->setGeometry(m_actionBar->rect());
        // The title spans the whole bar, so it is kept below its sibling widgets to leave them
        // visible.
        m_title->lower();
    }
    return QWidget::eventFilter(watched, event);
}

void ViewNavigator::refreshActionBar()
{
    View* view = activeView();
    m_title->setText(view ? view->title() : QString());
    if (!view)
        return;
    // Nothing is cleared first: deactivate() and the content setters have already taken back
    // widgets that no longer belong. Adding a widget already in the area moves it to the end, so
    // the order follows the list.
    for (QWidget* widget : view->navigationContent()) {
        m_navigationArea->addWidget(widget);
        // Needed even for a visible widget, because keepContent() hid it while it was parked.
        widget->setVisible(view->isContentVisible(widget));
    }
    for (QWidget* widget : view->actionContent()) {
        m_actionArea->addWidget(widget);
        widget->setVisible(view->isContentVisible(widget));
    }
}

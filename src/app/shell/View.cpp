/*
 * Keeps a screen's title, data and action bar widgets, and asks the navigator to redraw the bar
 * when they change while the screen is active. Changes made while inactive are stored and appear
 * when the navigator activates the view.
 */
#include "app/shell/View.h"

#include "app/shell/ViewNavigator.h"

View::View(QWidget* parent) : QWidget(parent) {}

View::~View() = default;

ViewNavigator* View::navigator() const
{
    return m_navigator.data();
}

void View::keepContent(const QList<QWidget*>& content)
{
    // Content not shown in an action bar waits, hidden, among the view's children.
    for (QWidget* widget : content) {
        widget->hide();
        widget->setParent(this);
    }
}

void View::setTitle(const QString& title)
{
    m_title = title;
    if (m_active && m_navigator)
        m_navigator->refreshActionBar();
}

void View::setData(const QVariant& data)
{
    m_data = data;
    dataChanged();
}

void View::setNavigationContent(const QList<QWidget*>& content)
{
    // Takes the old widgets back from the bar first; those missing from the new list stay hidden
    // children of the view and are deleted with it.
    keepContent(m_navigationContent);
    m_navigationContent = content;
    keepContent(content);
    if (m_active && m_navigator)
        m_navigator->refreshActionBar();
}

void View::setActionContent(const QList<QWidget*>& content)
{
    keepContent(m_actionContent);
    m_actionContent = content;
    keepContent(content);
    if (m_active && m_navigator)
        m_navigator->refreshActionBar();
}

void View::setContentVisible(QWidget* widget, bool visible)
{
    if (visible)
        m_hiddenContent.remove(widget);
    else
        m_hiddenContent.insert(widget);
    // A widget whose parent is this view is parked outside the bar and must stay hidden;
    // refreshActionBar() applies the stored choice later.
    if (m_active && widget->parent() != this)
        widget->setVisible(visible);
}

void View::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    if (active)
        activated();
    else
        deactivated();
}

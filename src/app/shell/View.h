#pragma once

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QWidget>

class ViewNavigator;

// One screen of the view navigator. The navigator creates it when it is
// pushed, hands it its data, shows its title and the contents of the action
// bar, and deletes it when it is popped.
class View : public QWidget {
    Q_OBJECT
public:
    explicit View(QWidget* parent = nullptr);
    ~View() override;

    QString title() const { return m_title; }
    void setTitle(const QString& title);

    const QVariant& data() const { return m_data; }
    // Replaces the data; dataChanged() tells the screen.
    void setData(const QVariant& data);

    // Widgets of the action bar: the navigation area on the left, the action
    // area on the right. The view owns them; the action bar shows them while
    // the view is active.
    QList<QWidget*> navigationContent() const { return m_navigationContent; }
    QList<QWidget*> actionContent() const { return m_actionContent; }
    void setNavigationContent(const QList<QWidget*>& content);
    void setActionContent(const QList<QWidget*>& content);
    // Shows or hides one widget of the action bar contents; a hidden one takes
    // no place in the bar.
    void setContentVisible(QWidget* widget, bool visible);
    bool isContentVisible(QWidget* widget) const { return !m_hiddenContent.contains(widget); }

    // The navigator that shows the view, while it is in one.
    ViewNavigator* navigator() const;
    bool isActive() const { return m_active; }

    // The back key while the view is active; true when the view took it.
    // By default the navigator pops the view when another lies under it.
    virtual bool backKeyPressed() { return false; }

protected:
    // The view became the active one (also after the one above it was popped).
    virtual void activated() {}
    virtual void deactivated() {}
    virtual void dataChanged() {}

private:
    friend class ViewNavigator;
    void setActive(bool active);
    void keepContent(const QList<QWidget*>& content);

    QString m_title;
    QVariant m_data;
    QList<QWidget*> m_navigationContent;
    QList<QWidget*> m_actionContent;
    QSet<QWidget*> m_hiddenContent;
    QPointer<ViewNavigator> m_navigator;
    bool m_active = false;
};

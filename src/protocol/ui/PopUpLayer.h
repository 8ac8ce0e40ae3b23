#pragma once

#include <QWidget>

#include <functional>

// One layer of pop-ups laid over a whole window. The layer itself is
// invisible and never stands in the way: a pass-through layer ignores every
// press, and an interactive one is masked to its pop-ups, so that presses
// beside them reach the screens beneath. It hides itself while it has no pop-up.
class PopUpLayer : public QWidget {
    Q_OBJECT
public:
    explicit PopUpLayer(QWidget* window, bool passThrough);

    bool passesThrough() const { return m_passThrough; }

    // Called with the global position of a press or wheel turn that reaches
    // the layer itself, that is, one beside its pop-ups.
    void setPressHandler(std::function<void(const QPointF&)> handler) { m_pressHandler = std::move(handler); }

    // The region its pop-ups cover, in its own coordinates.
    QRegion popUpRegion() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void refresh();

    bool m_passThrough;
    bool m_updating = false;
    std::function<void(const QPointF&)> m_pressHandler;
};

#pragma once

#include <QGraphicsView>
#include <QPointer>
#include <QWindow>

class MapContainer;
class QGraphicsScene;

// The view that hosts the map widget: once shown it puts the widget in its
// scene and initialises it with its own size; on every resize it passes the
// new size on, and tells it when the pointer leaves and when the system takes
// the touches away.
class FxMapContainer : public QGraphicsView {
    Q_OBJECT
public:
    explicit FxMapContainer(QWidget* parent = nullptr);
    ~FxMapContainer() override;

    MapContainer* mapContainer() const { return m_mapContainer.data(); }
    // Set before the view is shown; the scene takes ownership.
    void setMapContainer(MapContainer* container);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Tells the widget when the pointer leaves the view, and when the mouse
    // moves with no button down (the scene only reports those to hovered items).
    bool viewportEvent(QEvent* event) override;
    // The window hears of a cancelled touch sequence even when the touches
    // reached the map as mouse input, and before the platform lets go of
    // that mouse button.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach();
    void watchWindow();
    void cancelTouches();

    QGraphicsScene* m_scene;
    QPointer<MapContainer> m_mapContainer;
    QPointer<QWindow> m_window;
    bool m_created = false;
    // A finger is down: mouse moves are the platform's stand-ins for it.
    bool m_touching = false;
};

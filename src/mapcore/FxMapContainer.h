#pragma once

#include <QGraphicsView>
#include <QPointer>

class MapContainer;
class QGraphicsScene;

// The view that hosts the map widget: once shown it puts the widget in its
// scene and initialises it with its own size; on every resize it passes the
// new size on, and tells it when the pointer leaves.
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
    // Tells the widget when the pointer leaves the view.
    bool viewportEvent(QEvent* event) override;

private:
    void attach();

    QGraphicsScene* m_scene;
    QPointer<MapContainer> m_mapContainer;
    bool m_created = false;
};

#pragma once

#include "mapcore/geo/Coordinate.h"
#include "mapcore/geo/Location.h"
#include "mapcore/geo/MapExtent.h"
#include "mapcore/layers/MapLayer.h"

#include <QList>
#include <QPointF>
#include <QVariant>

#include <memory>
#include <optional>

class IMapProvider;
class MapEvent;
class TileGrid;

// A map layer that shows a tile grid fed by a tile source and keeps it aligned
// with the map's extent: from an extent to a grid position and back, the view
// size, the source switch, and immediate pan and zoom of the grid.
//
// In scale-grid mode (the map does not snap extents onto tile levels) the
// tiles of the closest level are stretched to the exact scale asked for;
// otherwise the map takes the grid's own extent as its current one.
class TileLayerBase : public MapLayer {
    Q_OBJECT
public:
    static constexpr double DEFAULT_WIDTH = 320;
    static constexpr double DEFAULT_HEIGHT = 240;
    static inline const QString NO_PROVIDER = QStringLiteral("WHOAH, no mapProvider in getExtent!");

    // Between degrees and spherical-Mercator metres, corner by corner.
    static MapExtent toMetres(const MapExtent& degrees);
    static MapExtent toDegrees(const MapExtent& metres);

    TileLayerBase(MapContainer* container, double width, double height, std::unique_ptr<IMapProvider> provider,
                  const std::optional<MapExtent>& extent = std::nullopt);
    ~TileLayerBase() override;

    QGraphicsItem* getMapSprite() override { return this; }
    void setExtent(const MapExtent& extent) override;
    void setNoCachedTileLayers() override;
    IMapProvider* getMapProvider() override { return m_mapProvider.get(); }
    QString getLabel() const override;
    void show() override;

    TileGrid* grid() const { return m_grid; }
    bool enableScaleGrid() const { return m_enableScaleGrid; }
    void setEnableScaleGrid(bool on);
    double mapWidth() const { return m_mapWidth; }
    double mapHeight() const { return m_mapHeight; }

    // What the grid shows, in the source's units.
    MapExtent getExtent();
    // What the grid's level shows at its own scale across the layer's view,
    // around the grid's centre.
    MapExtent levelExtent();
    std::optional<Coordinate> extentCoordinate(const MapExtent& extent) const;
    std::optional<Coordinate> locationsCoordinate(const QList<Location>& locations) const;
    int getZoom() const;
    Location getCenter();
    QVariantList getCenterZoom();
    QPointF locationPoint(const Location& location, const QGraphicsItem* target = nullptr);
    Location pointLocation(const QPointF& point, const QGraphicsItem* source = nullptr);
    void setCenter(const Location& location);
    void setCenterZoom(const Location& location, double zoom);
    void setZoom(double zoom);
    void zoomIn() { zoomBy(1); }
    void zoomOut() { zoomBy(-1); }
    void zoomInAbout(const std::optional<QPointF>& point = std::nullopt) { zoomByAbout(1, point); }
    void zoomOutAbout(const std::optional<QPointF>& point = std::nullopt) { zoomByAbout(-1, point); }
    virtual void zoomByAbout(double levels, const std::optional<QPointF>& point = std::nullopt,
                             std::optional<double> duration = std::nullopt);
    void panAndZoomIn(const Location& location, const std::optional<QPointF>& target = std::nullopt)
    {
        panAndZoomBy(2, location, target);
    }
    void panAndZoomOut(const Location& location, const std::optional<QPointF>& target = std::nullopt)
    {
        panAndZoomBy(0.5, location, target);
    }
    virtual void panAndZoomBy(double factor, const Location& location, const std::optional<QPointF>& target = std::nullopt,
                              std::optional<double> duration = std::nullopt);
    virtual void panBy(double dx, double dy);
    virtual void zoomBy(double direction);

    void setSize(double width, double height);
    QPointF size() const { return QPointF(m_mapWidth, m_mapHeight); }
    QList<double> getSize() const { return {m_mapWidth, m_mapHeight}; }
    double getWidth() const { return m_mapWidth; }
    double getHeight() const { return m_mapHeight; }
    void setMapProvider(std::unique_ptr<IMapProvider> provider);

    void onMapExtentChanged(MapEvent& event);
    // One drag step: a visible layer's tiles move with the finger.
    void onMapPanned(MapEvent& event);
    void onZoomedBy(MapEvent& event);

protected:
    // The number of levels kept within the grid's range.
    double boundLevels(double levels) const;
    // The grid's matrix zoomed by `factor` about `point`.
    QTransform matrixZoomedAbout(double factor, const QPointF& point) const;
    QPointF viewCentre() const { return QPointF(m_mapWidth / 2, m_mapHeight / 2); }

    double m_mapWidth = DEFAULT_WIDTH;
    double m_mapHeight = DEFAULT_HEIGHT;

private:
    bool isGoogle() const;

    bool m_enableScaleGrid = false;
    std::unique_ptr<IMapProvider> m_mapProvider;
    TileGrid* m_grid = nullptr;
};

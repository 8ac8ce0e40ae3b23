#pragma once

#include "mapcore/geo/Coordinate.h"

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <optional>
#include <utility>

class IMapProvider;

// The geometry of the tile levels under a view: the world matrix from level-0
// pixels (column at level 0 x tile width, row x tile height) to view pixels,
// the provider's outer limits, and the corners of the view, kept until the
// matrix changes.
class TilePyramid {
public:
    // "d:5:7": the level's letter, the column and the row.
    static QString tileKey(int column, int row, int zoom);
    static std::pair<int, int> parentCoord(int column, int row, int zoom, int parentZoom);
    static QString parentKey(int column, int row, int zoom, int parentZoom);
    static QStringList childKeys(int column, int row, int zoom, int childZoom);

    // Takes the provider's tile size and outer limits.
    void setProvider(const IMapProvider& provider);

    const QTransform& world() const { return m_world; }
    // The corners are kept until dropCaches().
    void setWorld(const QTransform& world) { m_world = world; }
    void setComponents(double a, double b, double c, double d, double tx, double ty);
    void dropCaches();

    double scaleFactor() const;
    double zoomLevel() const;

    double tileWidth() const { return m_tileWidth; }
    double tileHeight() const { return m_tileHeight; }
    double minZoom() const { return m_minZoom; }
    double maxZoom() const { return m_maxZoom; }
    double minTx() const { return m_minTx; }
    double maxTx() const { return m_maxTx; }
    double minTy() const { return m_minTy; }
    double maxTy() const { return m_maxTy; }
    double mapWidth() const { return m_mapWidth; }
    double mapHeight() const { return m_mapHeight; }
    void setSize(double width, double height);

    const QTransform& invertedMatrix();
    Coordinate viewCoordinate(const QPointF& point);
    Coordinate topLeftCoordinate();
    Coordinate bottomRightCoordinate();
    Coordinate centerCoordinate();
    // The view pixel of a coordinate.
    QPointF viewPoint(const Coordinate& coordinate);

    // Moves the view back inside the outer limits; true when it moved.
    bool holdWithinBounds();

private:
    void calculateBounds(const IMapProvider& provider);

    double m_tileWidth = 256;
    double m_tileHeight = 256;
    double m_minZoom = 0;
    double m_maxZoom = 0;
    double m_minTx = 0;
    double m_maxTx = 0;
    double m_minTy = 0;
    double m_maxTy = 0;
    double m_mapWidth = 320;
    double m_mapHeight = 240;

    QTransform m_world;
    std::optional<QTransform> m_inverted;
    std::optional<Coordinate> m_topLeft;
    std::optional<Coordinate> m_bottomRight;
    std::optional<Coordinate> m_center;
};

#pragma once

// Tile sources, a local tile cache and pictures of the tests' own, for the
// tile grid and the tile layers.

#include "layers/providers/ICacheableMapProvider.h"
#include "layers/tiles/IMapProviderCacheManager.h"
#include "layers/tiles/Tile.h"
#include "layers/tiles/TileGrid.h"
#include "mapcore/layers/IGoogleProvider.h"
#include "mapcore/layers/IMapProvider.h"

#include <QBuffer>
#include <QColor>
#include <QGraphicsScene>
#include <QPainter>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

// A plane of tiles in map units: one level-0 tile spans 256 * RESOLUTION_0
// units, rows grow southwards from northing 0 and columns eastwards from
// easting 0. Images come from `baseUrl` + "/z/x/y.png" when it is set.
class PlaneProvider : public IMapProvider, public ICacheableMapProvider {
public:
    static constexpr double RESOLUTION_0 = 1024;
    static constexpr double INF = std::numeric_limits<double>::infinity();

    explicit PlaneProvider(int maxZoom = 18) : maxZoom(maxZoom)
    {
        limits = {Coordinate(-INF, -INF, 0), Coordinate(INF, INF, maxZoom)};
    }

    std::optional<QStringList> getTileUrls(const Coordinate& c) override
    {
        asked.append(c);
        if (baseUrl.isEmpty())
            return QStringList();
        return QStringList{QStringLiteral("%1/%2/%3/%4.png").arg(baseUrl).arg(c.zoom).arg(c.column).arg(c.row)};
    }
    Coordinate locationCoordinate(const Location& l) const override
    {
        return Coordinate(-l.lat / (256 * RESOLUTION_0), l.lon / (256 * RESOLUTION_0), 0);
    }
    Location coordinateLocation(const Coordinate& c) const override
    {
        const Coordinate c0 = c.zoomTo(0);
        return Location(-c0.row * 256 * RESOLUTION_0, c0.column * 256 * RESOLUTION_0);
    }
    QList<Coordinate> outerLimits() const override { return limits; }
    QString geometry() const override { return geometryText; }
    QString toString() const override { return QStringLiteral("Plane"); }
    Coordinate sourceCoordinate(const Coordinate& c) const override { return c; }
    double tileWidth() const override { return 256; }
    double tileHeight() const override { return 256; }
    // The level whose resolution is closest to what the view needs, centred.
    std::optional<Coordinate> locationsCoordinate(const QList<Location>& locations, double width,
                                                  double height) const override
    {
        if (locations.size() < 2 || width <= 0 || height <= 0)
            return std::nullopt;
        const double dx = std::abs(locations[0].lon - locations[1].lon);
        const double dy = std::abs(locations[0].lat - locations[1].lat);
        const double u = std::max(dx / width, dy / height);
        const int level = std::clamp(int(std::lround(std::log2(RESOLUTION_0 / u))), 0, maxZoom);
        const Location centre((locations[0].lat + locations[1].lat) / 2, (locations[0].lon + locations[1].lon) / 2);
        return locationCoordinate(centre).zoomTo(level);
    }
    std::optional<QList<double>> getZoomResolutions() const override { return std::nullopt; }
    void setConstraints(const QList<double>&, const QPointF&, const MapExtent&) override {}

    MapCacheManagerPtr cacheManager() const override { return cache; }
    void setCacheManager(const MapCacheManagerPtr& manager) override { cache = manager; }
    QString getCacheServiceID() const override { return QStringLiteral("plane"); }

    int maxZoom;
    QList<Coordinate> limits;
    QString baseUrl;
    QString geometryText = QStringLiteral("plane");
    QList<Coordinate> asked;
    MapCacheManagerPtr cache;
};

class PlaneGoogleProvider : public PlaneProvider, public IGoogleProvider {
public:
    PlaneGoogleProvider() : PlaneProvider(20) { limits = {Coordinate(0, -INF, 1), Coordinate(1, INF, 0).zoomTo(20)}; }
};

// A local tile cache in memory that answers on a later turn, as the real one does.
class MemoryTileCache : public IMapProviderCacheManager {
public:
    void getTile(const QString& key, TileHandler handler) override
    {
        ++reads;
        const QString stored = storedKey(key);
        const bool found = tiles.contains(stored);
        const QByteArray bytes = tiles.value(stored);
        QTimer::singleShot(0, this, [handler, stored, found, bytes] {
            if (found && !bytes.isEmpty())
                handler(stored, bytes);
            else
                handler(QString(), QByteArray());
        });
    }
    void putTile(const QString& key, const QByteArray& bytes, const QImage&) override
    {
        tiles.insert(storedKey(key), bytes);
        ++writes;
    }
    bool hasTile(const QString& key) const override { return tiles.contains(storedKey(key)); }
    void dropTile(const QString& key) override
    {
        tiles.remove(storedKey(key));
        dropped.append(key);
    }
    void getFile(const QString&, FileHandler) override {}
    void putFile(const QString&, const QString&) override {}
    bool isInit() const override { return true; }
    bool useMe() const override { return false; }

    QHash<QString, QByteArray> tiles;
    QStringList dropped;
    int reads = 0;
    int writes = 0;
};

// A 256 x 256 tile of one colour, as PNG bytes.
inline QByteArray pngTile(const QColor& colour)
{
    QImage image(256, 256, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A distinct colour per tile, so that a picture tells which tile it shows.
inline QColor tileColour(int zoom, int column, int row)
{
    return QColor::fromHsv((column * 47 + row * 97 + zoom * 13) % 360, 200, 220);
}

// Every tile in view has its picture or has given up, and nothing is loading.
inline bool tilesSettled(const TileGrid& grid)
{
    if (grid.openRequestCount() > 0)
        return false;
    for (Tile* tile : grid.visibleTiles())
        if (grid.isWaiting(tile->key))
            return false;
    return true;
}

// What the scene shows of `source` (scene coordinates) on a white page.
inline QImage renderView(QGraphicsScene& scene, const QRectF& source)
{
    QImage image(source.size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    scene.render(&painter, QRectF(image.rect()), source);
    return image;
}

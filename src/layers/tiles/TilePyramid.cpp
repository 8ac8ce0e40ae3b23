/*
 * Converts between view pixels, level-0 pixels and fractional tile coordinates, and names tiles
 * across levels. The world matrix is the source: its scale gives the current zoom, and its inverse
 * gives the tile coordinates of the view's corners. Inverse and corners are computed on first read
 * and stay until dropCaches(), so that call must follow a change of matrix, size or provider
 * before they are read again.
 */
#include "layers/tiles/TilePyramid.h"

#include "mapcore/layers/IMapProvider.h"

#include <QList>

#include <algorithm>
#include <cmath>

namespace {
const QString kLevelLetters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
} // namespace

QString TilePyramid::tileKey(int column, int row, int zoom)
{
    // Levels past "z" keep counting in the key, so they stay distinct.
    const QString level = zoom >= 0 && zoom < kLevelLetters.size() ? QString(kLevelLetters[zoom])
                                                                    : QStringLiteral("z%1").arg(zoom);
    return level + u':' + QString::number(column) + u':' + QString::number(row);
}

std::pair<int, int> TilePyramid::parentCoord(int column, int row, int zoom, int parentZoom)
{
    const double n = std::pow(2.0, zoom - parentZoom);
    // Floor, not truncation, keeps tiles left of or above zero under the right parent: column -1
    // one level up gives -0.5 and so -1, where a cast alone would give 0.
    return {int(std::floor(column / n)), int(std::floor(row / n))};
}

QString TilePyramid::parentKey(int column, int row, int zoom, int parentZoom)
{
    const auto [c, r] = parentCoord(column, row, zoom, parentZoom);
    return tileKey(c, r, parentZoom);
}

QStringList TilePyramid::childKeys(int column, int row, int zoom, int childZoom)
{
    // childZoom must not be below zoom, as a negative shift is undefined. Tile 5, 7 at level 3 has
    // at level 4 the keys e:10:14, e:10:15, e:11:14 and e:11:15.
    const int n = 1 << (childZoom - zoom);
    QStringList keys;
    keys.reserve(n * n);
    for (int c = column * n; c < column * n + n; ++c)
        for (int r = row * n; r < row * n + n; ++r)
            keys.append(tileKey(c, r, childZoom));
    return keys;
}

void TilePyramid::setProvider(const IMapProvider& provider)
{
    m_tileWidth = provider.tileWidth();
    m_tileHeight = provider.tileHeight();
    calculateBounds(provider);
}

void TilePyramid::calculateBounds(const IMapProvider& provider)
{
    const QList<Coordinate> limits = provider.outerLimits();
    // With fewer than two limits the earlier bounds stay in force.
    if (limits.size() < 2)
        return;
    const Coordinate& tl = limits[0];
    const Coordinate& br = limits[1];
    m_maxZoom = std::max(tl.zoom, br.zoom);
    m_minZoom = std::min(tl.zoom, br.zoom);
    const Coordinate tl0 = tl.zoomTo(0);
    const Coordinate br0 = br.zoomTo(0);
    m_minTx = tl0.column * m_tileWidth;
    m_maxTx = br0.column * m_tileWidth;
    m_minTy = tl0.row * m_tileHeight;
    m_maxTy = br0.row * m_tileHeight;
}

void TilePyramid::setComponents(double a, double b, double c, double d, double tx, double ty)
{
    m_world.setMatrix(a, b, 0, c, d, 0, tx, ty, 1);
}

void TilePyramid::dropCaches()
{
    m_inverted.reset();
    m_topLeft.reset();
    m_bottomRight.reset();
    m_center.reset();
}

double TilePyramid::scaleFactor() const
{
    return std::sqrt(m_world.m11() * m_world.m11() + m_world.m12() * m_world.m12());
}

double TilePyramid::zoomLevel() const
{
    return std::log2(scaleFactor());
}

void TilePyramid::setSize(double width, double height)
{
    m_mapWidth = width;
    m_mapHeight = height;
}

const QTransform& TilePyramid::invertedMatrix()
{
    if (!m_inverted) {
        const double s = scaleFactor();
        // The left factor applies first: view pixels to level-0 pixels, then to tiles of the
        // current zoom. At scale 4 with no offset and 256-pixel tiles, view x 512 becomes 128,
        // then column 2.
        m_inverted = m_world.inverted() * QTransform::fromScale(s / m_tileWidth, s / m_tileHeight);
    }
    return *m_inverted;
}

Coordinate TilePyramid::viewCoordinate(const QPointF& point)
{
    const QPointF p = invertedMatrix().map(point);
    return Coordinate(p.y(), p.x(), zoomLevel());
}

Coordinate TilePyramid::topLeftCoordinate()
{
    if (!m_topLeft)
        m_topLeft = viewCoordinate(QPointF(0, 0));
    return *m_topLeft;
}

Coordinate TilePyramid::bottomRightCoordinate()
{
    if (!m_bottomRight)
        m_bottomRight = viewCoordinate(QPointF(m_mapWidth, m_mapHeight));
    return *m_bottomRight;
}

Coordinate TilePyramid::centerCoordinate()
{
    if (!m_center)
        m_center = viewCoordinate(QPointF(m_mapWidth / 2, m_mapHeight / 2));
    return *m_center;
}

QPointF TilePyramid::viewPoint(const Coordinate& coordinate)
{
    // Brings the coordinate to the view's zoom, then interpolates between the corners: in a
    // 320-wide view from column 2 to 3.25, column 2.5 lands at 128.
    const double f = std::pow(2.0, zoomLevel() - coordinate.zoom);
    const double column = coordinate.column * f;
    const double row = coordinate.row * f;
    const Coordinate tl = topLeftCoordinate();
    const Coordinate br = bottomRightCoordinate();
    return QPointF(m_mapWidth * (column - tl.column) / (br.column - tl.column),
                   m_mapHeight * (row - tl.row) / (br.row - tl.row));
}

bool TilePyramid::holdWithinBounds()
{
    const Coordinate tl = topLeftCoordinate().zoomTo(0);
    const Coordinate br = bottomRightCoordinate().zoomTo(0);
    const double s = scaleFactor();
    bool moved = false;
    // One axis: returns the new translation, or the old one when nothing applies.
    auto hold = [&](double low, double high, double min, double max, double extent, double t) {
        // Tested first, since a view larger than the limits cannot meet both edges; it is centred
        // instead. Limits 0 to 256 at scale 2 in a 600-pixel view give (600 - 512) / 2 = 44.
        if (high - low > max - min) {
            moved = true;
            return (extent - (min + max) * s) / 2;
        }
        // The level-0 overshoot times the scale is the shift in view pixels: with min 0,
        // translation 100 at scale 2 puts low at -50, and 100 - 50 * 2 brings the translation to
        // 0.
        if (low < min) {
            moved = true;
            return t + (low - min) * s;
        }
        if (high > max) {
            moved = true;
            return t + (high - max) * s;
        }
        return t;
    };
    const double newTx =
        hold(tl.column * m_tileWidth, br.column * m_tileWidth, m_minTx, m_maxTx, m_mapWidth, m_world.dx());
    const double newTy =
        hold(tl.row * m_tileHeight, br.row * m_tileHeight, m_minTy, m_maxTy, m_mapHeight, m_world.dy());
    if (moved) {
        setComponents(m_world.m11(), m_world.m12(), m_world.m21(), m_world.m22(), newTx, newTy);
        dropCaches();
    }
    return moved;
}

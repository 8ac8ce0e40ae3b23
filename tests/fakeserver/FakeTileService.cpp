/*
 * Publishes a TMS tile pyramid on a fake server, in one of two modes fixed at construction. The
 * chequer mode registers every tile at once as a plain coloured picture. The base map mode
 * registers a maker that parses the requested path, checks it against the pyramid and draws the
 * tile from the server's current ground, keeping the encoded bytes in a shared cache. The
 * descriptor, the paths and the extents all derive from the same resolution and bounds functions,
 * so a change to the geometry must keep them in step with the maker's own tile count.
 */
#include "FakeTileService.h"

#include "FakeServer.h"
#include "GroundPainter.h"
#include "SampleGround.h"

#include <QBuffer>
#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace {

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG tiles use quality 82; -1 leaves the encoder's default for the other formats.
    image.save(&buffer, format, format == QByteArrayLiteral("jpg") ? 82 : -1);
    return bytes;
}

bool aerial(const QString &name)
{
    return name.contains(QLatin1String("ortho"), Qt::CaseInsensitive);
}

} // namespace

// The tiles drawn so far, by ground version, level, column and row.
struct FakeTileService::Drawn {
    QHash<QString, QByteArray> tiles;
};

// The number of levels is held between 1 and 8, so a request for 12 yields 8. The mode is copied
// from the server here, and a later change of the server's option does not reach this service.
FakeTileService::FakeTileService(FakeServer &server, int levels, const QString &name, const QString &root)
    : m_server(server), m_levels(qBound(1, levels, 8)), m_name(name), m_root(root), m_chequer(server.chequer()),
      m_drawn(std::make_shared<Drawn>())
{
    // The descriptor is built from the name, root, levels and mode, so those members must be set
    // before this call.
    m_server.setFile(descriptorPath(), descriptor(), "text/xml; charset=UTF-8");
    if (m_chequer) {
        // Three levels register 1 + 4 + 16 = 21 tiles.
        for (int level = 0; level < m_levels; ++level)
            for (int column = 0; column < tilesPerSide(level); ++column)
                for (int row = 0; row < tilesPerSide(level); ++row)
                    m_server.setFile(tilePath(level, column, row), tileBytes(level, column, row), "image/png");
        return;
    }
    // Drawn when asked for: the finest levels hold thousands of tiles the client never shows.
    static const QRegularExpression tile(QStringLiteral("^(\\d+)/(\\d+)/(\\d+)\\.(\\w+)$"));
    const QString prefix = folder();
    const QString ext = extension();
    FakeServer *owner = &m_server;
    const int levelCount = m_levels;
    const QString serviceName = m_name;
    const std::shared_ptr<Drawn> drawn = m_drawn;
    // The maker works on copies, the shared cache and the server pointer, and does not capture
    // this service. It can therefore still answer after the service object is gone, as long as the
    // server lives.
    m_server.setFileMaker(prefix, [=](const QString &path) -> std::optional<QPair<QByteArray, QByteArray>> {
        const QRegularExpressionMatch m = tile.match(path.mid(prefix.size()));
        // The extension must be the one this service announces: a "png" path on a JPEG service
        // yields no tile.
        if (!m.hasMatch() || m.captured(4) != ext)
            return std::nullopt;
        const int level = m.captured(1).toInt();
        const int column = m.captured(2).toInt();
        const int row = m.captured(3).toInt();
        // Same count as tilesPerSide() in base map mode. The level comes from the path and may be
        // huge, so the shift is capped at 30 to stay within an int; the next test then rejects the
        // level. Level 0 gives 20000 / 16384, rounded up to 2.
        const int count = int(std::ceil(SAMPLE_SIDE / (TILE_SIZE * COARSEST / (1 << std::min(level, 30)))));
        if (level >= levelCount || column >= count || row >= count)
            return std::nullopt;
        // The ground's version is part of the key, so a changed ground misses the old entries and
        // is drawn anew.
        const QString key = QStringLiteral("%1/%2/%3/%4").arg(owner->ground().version()).arg(level).arg(column).arg(row);
        auto found = drawn->tiles.constFind(key);
        if (found == drawn->tiles.constEnd()) {
            // The cache is emptied as a whole once it exceeds 4000 tiles, which also discards
            // those of past ground versions. This invalidates the iterator, which insert() sets
            // again below.
            if (drawn->tiles.size() > 4000)
                drawn->tiles.clear();
            const QImage image = groundTile(owner->ground(), serviceName, level, column, row);
            found = drawn->tiles.insert(key, encoded(image, ext == QLatin1String("jpg") ? "jpg" : "png"));
        }
        return QPair<QByteArray, QByteArray>(*found, ext == QLatin1String("jpg") ? "image/jpeg" : "image/png");
    });
}

QString FakeTileService::extension() const
{
    return !m_chequer && aerial(m_name) ? QStringLiteral("jpg") : QStringLiteral("png");
}

double FakeTileService::resolution(int level) const
{
    // The chequer counts from its finest level: with three levels the resolutions are 4, 2 and 1.
    // The base map counts from its coarsest: level 3 gives 64 / 8 = 8, however many levels are
    // served.
    if (m_chequer)
        return double(1 << (m_levels - 1 - level));
    return COARSEST / double(1 << level);
}

double FakeTileService::side() const
{
    return m_chequer ? TILE_SIZE * resolution(0) : SAMPLE_SIDE;
}

QRectF FakeTileService::bounds() const
{
    return m_chequer ? QRectF(0, 0, side(), side()) : QRectF(SAMPLE_ORIGIN, QSizeF(SAMPLE_SIDE, SAMPLE_SIDE));
}

int FakeTileService::tilesPerSide(int level) const
{
    if (m_chequer)
        return 1 << level;
    // Rounding up lets the last column and row reach past the square: at level 0 two tiles span
    // 32768 units over a side of 20000.
    return int(std::ceil(SAMPLE_SIDE / (TILE_SIZE * resolution(level))));
}

QRectF FakeTileService::tileExtent(int level, int column, int row) const
{
    // The y of the rectangle is its south edge and grows with the row, unlike pixel rows, which
    // run downwards.
    const double s = TILE_SIZE * resolution(level);
    return QRectF(bounds().x() + column * s, bounds().y() + row * s, s, s);
}

QRectF FakeTileService::sampleTileExtent(int level, int column, int row)
{
    // Repeats the base map's geometry without an instance, so a tile can be drawn with no server.
    const double s = TILE_SIZE * COARSEST / double(1 << level);
    return QRectF(SAMPLE_ORIGIN.x() + column * s, SAMPLE_ORIGIN.y() + row * s, s, s);
}

QImage FakeTileService::groundTile(const SampleGround &ground, const QString &name, int level, int column, int row)
{
    return GroundPainter::draw(ground, sampleTileExtent(level, column, row), QSize(TILE_SIZE, TILE_SIZE),
                               aerial(name) ? GroundPainter::Style::Orthophoto : GroundPainter::Style::Plan);
}

QString FakeTileService::folder() const
{
    return m_root + QStringLiteral("/tms/") + m_name + u'/';
}

QString FakeTileService::descriptorPath() const
{
    return folder() + QStringLiteral("tilemapresource.xml");
}

QUrl FakeTileService::descriptorUrl() const
{
    return m_server.url(descriptorPath());
}

QByteArray FakeTileService::descriptor() const
{
    const QRectF box = bounds();
    // Seventeen significant digits let a reader recover exactly the same double.
    const auto n = [](double value) { return QByteArray::number(value, 'g', 17); };
    const QByteArray mime = extension() == QLatin1String("jpg") ? "image/jpeg" : "image/png";
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TileMap version=\"1.0.0\">\n  <Title>"
                     + m_name.toUtf8() + "</Title>\n  <SRS>EPSG:2154</SRS>\n"
                     + "  <BoundingBox minx=\"" + n(box.left()) + "\" miny=\"" + n(box.top()) + "\" maxx=\""
                     + n(box.right()) + "\" maxy=\"" + n(box.bottom()) + "\"/>\n  <Origin x=\"" + n(box.left())
                     + "\" y=\"" + n(box.top()) + "\"/>\n"
                     + "  <TileFormat width=\"256\" height=\"256\" mime-type=\"" + mime + "\" extension=\""
                     + extension().toUtf8() + "\"/>\n"
                     + "  <TileSets profile=\"local\">\n";
    for (int level = 0; level < m_levels; ++level)
        xml += "    <TileSet href=\"" + m_server.url(folder()).toEncoded()
               + QByteArray::number(level) + "\" units-per-pixel=\"" + n(resolution(level))
               + "\" order=\"" + QByteArray::number(level) + "\"/>\n";
    xml += "  </TileSets>\n</TileMap>\n";
    return xml;
}

QString FakeTileService::tilePath(int level, int column, int row) const
{
    return folder() + QStringLiteral("%1/%2/%3.%4").arg(level).arg(column).arg(row).arg(extension());
}

QUrl FakeTileService::tileUrl(int level, int column, int row) const
{
    return m_server.url(tilePath(level, column, row));
}

QByteArray FakeTileService::bytes(int level, int column, int row) const
{
    if (m_chequer)
        return tileBytes(level, column, row);
    // Drawn afresh from the current ground rather than taken from the maker's cache.
    return encoded(groundTile(m_server.ground(), m_name, level, column, row),
                   extension() == QLatin1String("jpg") ? "jpg" : "png");
}

QColor FakeTileService::colourOf(int level, int column, int row)
{
    // Tile 1/2/3 gets (70, 37, 56). As 15 and 256 share no factor, 256 columns in a row have 256
    // different greens, and likewise the rows have different blues.
    return QColor::fromRgb(30 + 40 * level, (column * 15 + 7) % 256, (row * 15 + 11) % 256);
}

QImage FakeTileService::tileImage(int level, int column, int row)
{
    QImage image(TILE_SIZE, TILE_SIZE, QImage::Format_RGB32);
    image.fill(colourOf(level, column, row));
    return image;
}

QByteArray FakeTileService::tileBytes(int level, int column, int row)
{
    return encoded(tileImage(level, column, row), "png");
}

void FakeTileService::corruptTile(int level, int column, int row)
{
    // A PNG signature followed by noise: sniffed as a picture, never decoded.
    QByteArray bytes = tileBytes(level, column, row).left(8);
    bytes += QByteArray(200, '\x5a');
    m_server.setFile(tilePath(level, column, row), bytes, "image/png");
}

void FakeTileService::cutTile(int level, int column, int row, int count)
{
    // The stored tile is left alone; only the path is marked to fail for the given count.
    m_server.failPath(tilePath(level, column, row), FakeFault::truncated(), count);
}

void FakeTileService::setDescriptorBody(const QByteArray &body)
{
    m_server.setFile(descriptorPath(), body, "text/xml; charset=UTF-8");
}

#include "FakeTileService.h"

#include "FakeServer.h"

#include <QBuffer>

FakeTileService::FakeTileService(FakeServer &server, int levels, const QString &name, const QString &root)
    : m_server(server), m_levels(qBound(1, levels, 8)), m_name(name), m_root(root)
{
    m_server.setFile(descriptorPath(), descriptor(), "text/xml; charset=UTF-8");
    for (int level = 0; level < m_levels; ++level)
        for (int column = 0; column < tilesPerSide(level); ++column)
            for (int row = 0; row < tilesPerSide(level); ++row)
                m_server.setFile(tilePath(level, column, row), tileBytes(level, column, row), "image/png");
}

double FakeTileService::resolution(int level) const
{
    return double(1 << (m_levels - 1 - level));
}

double FakeTileService::side() const
{
    return TILE_SIZE * resolution(0);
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
    const QByteArray sideText = QByteArray::number(side(), 'g', 17);
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TileMap version=\"1.0.0\">\n  <Title>"
                     + m_name.toUtf8() + "</Title>\n  <SRS>EPSG:2154</SRS>\n"
                     + "  <BoundingBox minx=\"0\" miny=\"0\" maxx=\"" + sideText + "\" maxy=\"" + sideText
                     + "\"/>\n  <Origin x=\"0\" y=\"0\"/>\n"
                     + "  <TileFormat width=\"256\" height=\"256\" mime-type=\"image/png\" extension=\"png\"/>\n"
                     + "  <TileSets profile=\"local\">\n";
    for (int level = 0; level < m_levels; ++level)
        xml += "    <TileSet href=\"" + m_server.url(folder()).toEncoded()
               + QByteArray::number(level) + "\" units-per-pixel=\"" + QByteArray::number(resolution(level), 'g', 17)
               + "\" order=\"" + QByteArray::number(level) + "\"/>\n";
    xml += "  </TileSets>\n</TileMap>\n";
    return xml;
}

QString FakeTileService::tilePath(int level, int column, int row) const
{
    return folder() + QStringLiteral("%1/%2/%3.png").arg(level).arg(column).arg(row);
}

QUrl FakeTileService::tileUrl(int level, int column, int row) const
{
    return m_server.url(tilePath(level, column, row));
}

QColor FakeTileService::colourOf(int level, int column, int row)
{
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
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    tileImage(level, column, row).save(&buffer, "PNG");
    return bytes;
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
    m_server.failPath(tilePath(level, column, row), FakeFault::truncated(), count);
}

void FakeTileService::setDescriptorBody(const QByteArray &body)
{
    m_server.setFile(descriptorPath(), body, "text/xml; charset=UTF-8");
}

#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QUrl>

class FakeServer;

// A TMS tile service on a fake server: a TileMap descriptor and a real PNG
// tile for every level, column and row of a square pyramid in projected
// units. Level 0 is one tile; each level doubles the tiles per side; the
// finest level is at 1 unit per pixel; the origin is (0, 0) and rows are
// counted from the bottom, as a local profile counts them.
//
// Every tile is one colour of its own (colourOf), so that a test can tell
// by its pixels which tile was drawn.
class FakeTileService {
public:
    static constexpr int TILE_SIZE = 256;
    static inline const QString DEFAULT_NAME = QStringLiteral("plan");

    // The server must listen already: the descriptor names its address. The
    // descriptor is served at <root>/tms/<name>/tilemapresource.xml and the
    // tiles at <root>/tms/<name>/<level>/<column>/<row>.png.
    explicit FakeTileService(FakeServer &server, int levels = 3, const QString &name = DEFAULT_NAME,
                             const QString &root = QString());

    int levels() const { return m_levels; }
    const QString &name() const { return m_name; }
    // Map units per pixel of a level.
    double resolution(int level) const;
    // Side of the covered square in map units.
    double side() const;
    int tilesPerSide(int level) const { return 1 << level; }

    QString descriptorPath() const;
    QUrl descriptorUrl() const;
    QByteArray descriptor() const;
    // `row` as the service counts it: 0 is the bottom row.
    QString tilePath(int level, int column, int row) const;
    QUrl tileUrl(int level, int column, int row) const;
    static QColor colourOf(int level, int column, int row);
    static QImage tileImage(int level, int column, int row);
    static QByteArray tileBytes(int level, int column, int row);

    // The tile is then served as bytes that are no picture.
    void corruptTile(int level, int column, int row);
    // The tile's next answers announce its length and stop halfway.
    void cutTile(int level, int column, int row, int count = 1);
    // The descriptor is then served as this body.
    void setDescriptorBody(const QByteArray &body);

private:
    QString folder() const;

    FakeServer &m_server;
    int m_levels;
    QString m_name;
    QString m_root;
};

#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QUrl>

#include <memory>

class FakeServer;

// A TMS tile service on a fake server: a TileMap descriptor and a real tile for every level,
// column and row of a pyramid in projected units; rows are counted from the bottom, as a local
// profile counts them.
//
// By default it is a base map of the server's ground (FakeServer::ground()), drawn when a tile is
// first asked for and kept until the ground changes: a square of SAMPLE_SIDE map units from
// SAMPLE_ORIGIN that holds the sample's extent, level 0 at COARSEST units per pixel and each level
// twice as fine; "ortho" services look aerial (JPEG tiles), the others are a plain map (PNG).
//
// With the server's chequer option (set before the service is made), it is the placement pyramid
// of the tests: origin (0, 0), level 0 one tile, each level doubling the tiles per side, the finest
// level at 1 unit per pixel, every tile one colour of its own (colourOf), so that a test can tell
// by its pixels which tile was drawn.
class FakeTileService {
public:
    static constexpr int TILE_SIZE = 256;
    static inline const QString DEFAULT_NAME = QStringLiteral("plan");
    // The sample's services: their names and levels (64 down to 0.5 units per pixel).
    static inline const QStringList SAMPLE_NAMES{QStringLiteral("plan"), QStringLiteral("ortho")};
    static constexpr int SAMPLE_LEVELS = 8;
    static constexpr double COARSEST = 64;
    static constexpr QPointF SAMPLE_ORIGIN{645000, 6853000};
    static constexpr double SAMPLE_SIDE = 20000;

    // The server must listen already: the descriptor names its address. The
    // descriptor is served at <root>/tms/<name>/tilemapresource.xml and the
    // tiles at <root>/tms/<name>/<level>/<column>/<row>.<extension>.
    explicit FakeTileService(FakeServer &server, int levels = 3, const QString &name = DEFAULT_NAME,
                             const QString &root = QString());
    FakeTileService(const FakeTileService &) = delete;
    FakeTileService &operator=(const FakeTileService &) = delete;

    int levels() const { return m_levels; }
    const QString &name() const { return m_name; }
    bool chequer() const { return m_chequer; }
    // "png", or "jpg" for an aerial base map.
    QString extension() const;
    // Map units per pixel of a level.
    double resolution(int level) const;
    // Side of the covered square in map units, and the square.
    double side() const;
    QRectF bounds() const;
    int tilesPerSide(int level) const;
    // The ground a tile covers (west, south, width, height).
    QRectF tileExtent(int level, int column, int row) const;

    QString descriptorPath() const;
    QUrl descriptorUrl() const;
    QByteArray descriptor() const;
    // `row` as the service counts it: 0 is the bottom row.
    QString tilePath(int level, int column, int row) const;
    QUrl tileUrl(int level, int column, int row) const;
    // What the service serves for a tile now (drawn from the server's ground, or the chequer).
    QByteArray bytes(int level, int column, int row) const;
    // A tile of the sample's base map drawn from a ground, for the offline package.
    static QImage groundTile(const class SampleGround &ground, const QString &name, int level, int column, int row);
    static QRectF sampleTileExtent(int level, int column, int row);

    // The chequer's tiles.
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
    bool m_chequer;
    struct Drawn;
    std::shared_ptr<Drawn> m_drawn;
};

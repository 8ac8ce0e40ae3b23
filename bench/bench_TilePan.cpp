// A pan across 1,000 tile positions of a tiled base map whose tiles all lie in
// the local tile cache (offline): frames per second of the pan (each frame a
// drag step, the grid's render, a run of its queue and a paint of the view),
// and the time per tile from the cache read to the tile on screen, beside a
// bare QImage::loadFromData of the same PNG bytes, in the same run.

#include "../tests/layers/TileTestSupport.h"
#include "QuietWidgetBench.h"
#include "layers/tiles/Tile.h"
#include "layers/tiles/TileGrid.h"
#include "mapcore/view/MapEvent.h"
#include "protocol/net/RequestManager.h"

#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QPainter>
#include <QRandomGenerator>

#include <cstdio>
#include <memory>

namespace {
constexpr int VIEW_WIDTH = 1080;
constexpr int VIEW_HEIGHT = 1920;
constexpr int LEVEL = 12;
constexpr int TILE_POSITIONS = 1000;
constexpr int STEP = 32;
constexpr int DISTINCT_TILES = 16;

// Map-like tiles: smooth colour areas, a few lines and some noise, as PNG.
QList<QByteArray> makeTiles()
{
    QList<QByteArray> tiles;
    QRandomGenerator random(42);
    for (int t = 0; t < DISTINCT_TILES; ++t) {
        QImage image(256, 256, QImage::Format_ARGB32);
        image.fill(QColor::fromHsv((t * 37) % 360, 40, 235));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int l = 0; l < 12; ++l) {
            painter.setPen(QPen(QColor::fromHsv(int(random.bounded(360)), 120, 160), 1 + random.bounded(4)));
            painter.drawLine(random.bounded(256), random.bounded(256), random.bounded(256), random.bounded(256));
        }
        painter.end();
        for (int n = 0; n < 2000; ++n)
            image.setPixel(random.bounded(256), random.bounded(256), random.generate() | 0xff000000u);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        tiles << bytes;
    }
    return tiles;
}

const QList<QByteArray>& tiles()
{
    static const QList<QByteArray> made = makeTiles();
    return made;
}

struct PanFigures {
    double framesPerSecond = 0;
    double microsecondsPerTile = 0;
    int tilesShown = 0;
};

struct BareFigures {
    double microsecondsPerTile = 0;
};

PanFigures panFigures;
BareFigures bareFigures;

PanFigures pan()
{
    RequestManager::IS_ONLINE = false;
    TileGrid::setQueueInterval(24 * 3600 * 1000);
    auto provider = std::make_unique<PlaneProvider>();
    provider->baseUrl = QStringLiteral("http://127.0.0.1:1/tiles");
    auto cache = std::make_shared<MemoryTileCache>();
    provider->cache = cache;
    const int rows = VIEW_HEIGHT / 256 + 2;
    const int columns = 2 * (TILE_POSITIONS / (rows - 2)) + VIEW_WIDTH / 256 + 8;
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r)
            cache->tiles.insert(IMapProviderCacheManager::storedKey(TileGrid::tileKey(c, r, LEVEL)),
                                tiles().at((c * 7 + r * 3) % DISTINCT_TILES));

    QGraphicsScene scene;
    auto* grid = new TileGrid(VIEW_WIDTH, VIEW_HEIGHT, true, provider.get());
    grid->maxTilesToKeep = 64;
    scene.addItem(grid);
    grid->resetTiles(Coordinate(VIEW_HEIGHT / 512.0, VIEW_WIDTH / 512.0, LEVEL));
    QImage frame(VIEW_WIDTH, VIEW_HEIGHT, QImage::Format_ARGB32_Premultiplied);

    // The pan: one drag step per frame, until 1,000 tile positions went by.
    QElapsedTimer timer;
    timer.start();
    int frames = 0;
    const int stepsPerColumn = 256 / STEP;
    while (cache->reads < TILE_POSITIONS) {
        MapEvent panned(MapEvent::PANNED, {QPointF(-STEP, 0)});
        grid->mouseDragged(panned);
        grid->onRender();
        grid->processQueue();
        QCoreApplication::processEvents();
        QPainter painter(&frame);
        scene.render(&painter);
        ++frames;
        if (frames > TILE_POSITIONS * stepsPerColumn)
            break;
    }
    const qint64 panNs = timer.nsecsElapsed();
    while (!tilesSettled(*grid)) {
        grid->processQueue();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // The tiles alone: the same 1,000 positions loaded view by view from the
    // cache, nothing painted, from the first read to the last tile shown.
    const int before = cache->reads;
    timer.restart();
    for (int c = 0; cache->reads - before < TILE_POSITIONS; c += VIEW_WIDTH / 256 + 1) {
        grid->clearEverything();
        TileGrid::clearLoaderCache();
        grid->resetTiles(Coordinate(VIEW_HEIGHT / 512.0, c + VIEW_WIDTH / 512.0, LEVEL));
        grid->onRender();
        while (!tilesSettled(*grid)) {
            grid->processQueue();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
    }
    const qint64 loadNs = timer.nsecsElapsed();

    PanFigures figures;
    figures.framesPerSecond = frames / (double(panNs) / 1e9);
    figures.tilesShown = cache->reads - before;
    figures.microsecondsPerTile = double(loadNs) / 1e3 / std::max(1, figures.tilesShown);
    delete grid;
    TileGrid::setQueueInterval(0);
    return figures;
}

BareFigures bare(int count)
{
    QElapsedTimer timer;
    timer.start();
    qint64 pixels = 0;
    for (int i = 0; i < count; ++i) {
        QImage image;
        image.loadFromData(tiles().at(i % DISTINCT_TILES));
        pixels += image.width();
    }
    BareFigures figures;
    figures.microsecondsPerTile = double(timer.nsecsElapsed()) / 1e3 / count;
    if (pixels == 0)
        std::fprintf(stderr, "bare decode read nothing\n");
    return figures;
}

void BM_PanAcrossCachedTiles(benchmark::State& state)
{
    for (auto _ : state)
        panFigures = pan();
    state.counters["fps"] = panFigures.framesPerSecond;
    state.counters["us_per_tile"] = panFigures.microsecondsPerTile;
    state.counters["tiles"] = panFigures.tilesShown;
}
BENCHMARK(BM_PanAcrossCachedTiles)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BareLoadFromData(benchmark::State& state)
{
    for (auto _ : state)
        bareFigures = bare(std::max(1, panFigures.tilesShown));
    state.counters["us_per_tile"] = bareFigures.microsecondsPerTile;
}
BENCHMARK(BM_BareLoadFromData)->Iterations(1)->Unit(benchmark::kMillisecond);

void summary()
{
    std::printf("\nPan across %d cached tile positions at %dx%d: %.1f frames/s; %.1f us per tile from the cache "
                "read to the tile shown (decoded off the GUI thread) beside %.1f us for a bare "
                "QImage::loadFromData of the same bytes (%.2fx)\n",
                TILE_POSITIONS, VIEW_WIDTH, VIEW_HEIGHT, panFigures.framesPerSecond,
                panFigures.microsecondsPerTile, bareFigures.microsecondsPerTile,
                panFigures.microsecondsPerTile / std::max(1e-9, bareFigures.microsecondsPerTile));
}
} // namespace

int main(int argc, char** argv)
{
    return QuietWidgetBench::run(argc, argv, summary);
}

// 10,000 search results on a 1080 x 1920 map, shown by the bitmap marker set
// of the search results: each refresh follows a zoom (in and out in turn), so
// the anchors are converted again, the pins clustered and the bitmap cleared
// and painted again. Beside it, in the same run, a bare loop placing 10,000
// QGraphicsPixmapItems at the converted anchors. Target: a refresh within one
// 16 ms frame.
#include "QuietWidgetBench.h"

#include "map/markers/MultiMarkerManager.h"
#include "map/view/OverlayCanvas.h"
#include "map/markers/ResultsMarkerManager.h"
#include "mapcore/view/MapContainer.h"
#include "protocol/model/SearchResultModel.h"

#include <QElapsedTimer>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;
constexpr int kMarkers = 10000;
constexpr double kWest = 650000;
constexpr double kSouth = 6860000;

// One map unit per pixel, and the same centre at twice the scale.
const MapExtent kWide(kSouth + kHeight, kSouth, kWest + kWidth, kWest);
// Spans 540 by 960 units, from 650270 to 650810 and from 6860480 to 6861440, so one pixel is half
// a unit. The middle stays at 650540, 6860960.
const MapExtent kClose(kSouth + kHeight * 0.75, kSouth + kHeight * 0.25, kWest + kWidth * 0.75, kWest + kWidth * 0.25);

// The fixed seed gives both fixtures the same anchors. They keep one unit away from the edges, so
// all of them lie inside the wide extent, while the close one covers only the middle quarter of
// its area.
std::vector<QPointF> positions()
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> x(kWest + 1, kWest + kWidth - 1);
    std::uniform_real_distribution<double> y(kSouth + 1, kSouth + kHeight - 1);
    std::vector<QPointF> points;
    points.reserve(kMarkers);
    for (int i = 0; i < kMarkers; ++i)
        points.emplace_back(x(rng), y(rng));
    return points;
}

struct MarkerFixture {
    MarkerFixture()
    {
        // Without an index the scene does no tree upkeep when items move. The bare fixture sets
        // the same, so neither side pays for it.
        scene.setItemIndexMethod(QGraphicsScene::NoIndex);
        map = new MapContainer(kWidth, kHeight);
        scene.addItem(map);
        map->setExtent(kWide);
        canvas = new OverlayCanvas();
        canvas->setSize(kWidth, kHeight);
        scene.addItem(canvas);
        manager = std::make_unique<ResultsMarkerManager>();
        manager->setMarkersContainer(canvas);
        manager->setMapContainer(map);
        manager->setId(MultiMarkerManager::SEARCH_MARKER_MANAGER_ID);
        const std::vector<QPointF> points = positions();
        for (int i = 0; i < kMarkers; ++i) {
            auto result = std::make_shared<SearchResultModel>();
            result->setNameRech(QStringLiteral("BENCH"));
            // Numbers run from 1 to 10000 and also end the marker key, so each result has its own
            // key, from "BENCH||1" to "BENCH||10000".
            result->setChampGeo(QString::number(i + 1));
            result->setCenterX(points[i].x());
            result->setCenterY(points[i].y());
            manager->addMarker(result, QStringLiteral("BENCH||") + QString::number(i + 1), true);
        }
        // The first placing of the markers happens here, outside any timing, so measured refreshes
        // start from a set that has been placed before.
        manager->refreshMarkersPosition();
    }

    // Each call switches to the other extent, so two calls in a row never leave the anchors where
    // they were. The fixture starts on the wide extent with the flag false, so the first call
    // zooms in.
    void zoomAndRefresh()
    {
        zoomedIn = !zoomedIn;
        map->setExtent(zoomedIn ? kClose : kWide);
        manager->refreshMarkersPosition();
    }

    QGraphicsScene scene;
    // The scene owns the map and the canvas once they are added; these are borrowed pointers. The
    // manager is declared after the scene and so is destroyed before it, while the canvas and map
    // it was given still exist.
    MapContainer* map = nullptr;
    OverlayCanvas* canvas = nullptr;
    std::unique_ptr<ResultsMarkerManager> manager;
    bool zoomedIn = false;
};

struct BareFixture {
    BareFixture()
    {
        scene.setItemIndexMethod(QGraphicsScene::NoIndex);
        map = new MapContainer(kWidth, kHeight);
        scene.addItem(map);
        map->setExtent(kWide);
        points = positions();
        // All items share this one pixmap's data, so 10,000 items do not mean 10,000 images.
        const QPixmap pin(24, 36);
        items.reserve(kMarkers);
        for (int i = 0; i < kMarkers; ++i)
            items.push_back(scene.addPixmap(pin));
    }

    // Includes the same extent change as zoomAndRefresh, then only converts and moves: no
    // clustering and no painting are in this figure.
    void zoomAndPlace()
    {
        zoomedIn = !zoomedIn;
        map->setExtent(zoomedIn ? kClose : kWide);
        for (int i = 0; i < kMarkers; ++i) {
            const std::optional<QPointF> anchor = map->convertSysToView(points[i]);
            // Puts the middle of the pin's lower edge on the anchor. For the 24 by 36 pixmap, an
            // anchor at 540, 960 gives a top left corner at 528, 924.
            items[i]->setPos(anchor->x() - 12, anchor->y() - 36);
        }
    }

    QGraphicsScene scene;
    MapContainer* map = nullptr;
    std::vector<QPointF> points;
    std::vector<QGraphicsPixmapItem*> items;
    bool zoomedIn = false;
};

MarkerFixture& markerFixture()
{
    // Built on first use, which has to come after the QApplication exists. The benchmark and the
    // summary share it, so the zoom state left by one carries over to the other.
    static MarkerFixture f;
    return f;
}

BareFixture& bareFixture()
{
    static BareFixture f;
    return f;
}

void BM_MarkerRefresh_AfterZoom(benchmark::State& state)
{
    MarkerFixture& f = markerFixture();
    for (auto _ : state) {
        // Directions alternate between iterations, so the mean reported here blends zooming in and
        // out; summary() gives them separately.
        f.zoomAndRefresh();
        benchmark::DoNotOptimize(f.manager->overlayBitmap().constBits());
    }
}

void BM_BareQGraphicsPixmapItems_AfterZoom(benchmark::State& state)
{
    BareFixture& f = bareFixture();
    for (auto _ : state) {
        f.zoomAndPlace();
        benchmark::DoNotOptimize(f.items.back());
    }
}

BENCHMARK(BM_MarkerRefresh_AfterZoom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareQGraphicsPixmapItems_AfterZoom)->Unit(benchmark::kMillisecond);

// Median of 9 refreshes in each direction: [after zooming in, after zooming out].
template <class F>
std::pair<double, double> medianMs(F&& run)
{
    std::vector<double> in, out;
    // The callback returns the state it has just reached, and its time goes to that direction. As
    // the calls alternate, 18 of them give nine each way whatever the starting state. A callback
    // that did not alternate could leave a list empty, and the median below needs an entry in
    // both.
    for (int i = 0; i < 18; ++i) {
        QElapsedTimer timer;
        timer.start();
        const bool zoomedIn = run();
        (zoomedIn ? in : out).push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(in.begin(), in.end());
    std::sort(out.begin(), out.end());
    // With nine sorted times, index 9 / 2 = 4 is the fifth, the true middle.
    return {in[in.size() / 2], out[out.size() / 2]};
}

int paintedPins(const MarkerFixture& markers)
{
    const IMarkerList& shown = markers.manager->displayedMarkers();
    // The displayed list can hold markers that are not visible, so only the visible ones are
    // counted as pins.
    return int(std::count_if(shown.begin(), shown.end(), [](const IMarkerPtr& m) { return m->isVisible(); }));
}

void summary()
{
    MarkerFixture& markers = markerFixture();
    BareFixture& bare = bareFixture();
    int pinsIn = 0;
    int pinsOut = 0;
    const auto ours = medianMs([&] {
        markers.zoomAndRefresh();
        (markers.zoomedIn ? pinsIn : pinsOut) = paintedPins(markers);
        return markers.zoomedIn;
    });
    const auto alone = medianMs([&bare] {
        bare.zoomAndPlace();
        return bare.zoomedIn;
    });
    // The slower direction decides the verdict: medians of 9.5 and 17 ms print "missed", while
    // exactly 16 ms still counts as met.
    const double worst = std::max(ours.first, ours.second);
    std::printf("\n%d markers at %dx%d, ms per refresh (median of 9 each way): clustered bitmap set after zooming in "
                "%.2f (%d pins painted), after zooming out %.2f (%d pins painted); bare loop placing %d "
                "QGraphicsPixmapItems %.2f and %.2f; target 16 ms: %s\n",
                kMarkers, kWidth, kHeight, ours.first, pinsIn, ours.second, pinsOut, kMarkers, alone.first,
                alone.second, worst <= 16 ? "met" : "missed");
}

} // namespace

int main(int argc, char** argv)
{
    // The summary runs after the benchmarks but before run() returns, while the application its
    // scenes need is still alive.
    return QuietWidgetBench::run(argc, argv, summary);
}

// Converting 1,000,000 points map -> view and view -> map through the map
// widget, beside the same arithmetic written inline.
#include "mapcore/view/MapContainer.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr std::size_t kPoints = 1000000;

// The arguments run north, south, east, west, which makes a square of 10,000 units a side.
const MapExtent kExtent(6870000, 6860000, 660000, 650000); // Lambert-93 around Paris

const std::vector<QPointF>& points(bool view)
{
    static const auto make = [](bool inView) {
        std::mt19937 rng(42);
        std::uniform_real_distribution<double> x(inView ? 0 : kExtent.west, inView ? 1080 : kExtent.east);
        std::uniform_real_distribution<double> y(inView ? 0 : kExtent.south, inView ? 1920 : kExtent.north);
        std::vector<QPointF> out(kPoints);
        for (QPointF& p : out)
            p = QPointF(x(rng), y(rng));
        return out;
    };
    // Both sets are filled on the first call, whichever is asked for, and each make starts from
    // the same seed. They are never changed afterwards, so the widget and inline versions convert
    // identical points.
    static const std::vector<QPointF> sys = make(false);
    static const std::vector<QPointF> pixels = make(true);
    return view ? pixels : sys;
}

MapContainer& map()
{
    // Deliberately reached through a pointer that is never deleted: a static object would be
    // destroyed after the application object in main is gone. The first call must likewise come
    // after that object is made.
    static MapContainer* container = [] {
        auto* c = new MapContainer(1080, 1920);
        c->setExtent(kExtent);
        return c;
    }();
    return *container;
}

void BM_SysToView_MapContainer(benchmark::State& state)
{
    const auto& in = points(false);
    MapContainer& m = map();
    for (auto _ : state) {
        double sum = 0;
        for (const QPointF& p : in) {
            // The result is optional and read without a test, so this loop needs a value for each
            // point; the extent is set in map() beforehand.
            const std::optional<QPointF> v = m.convertSysToView(p);
            sum += v->x() + v->y();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_SysToView_Inline(benchmark::State& state)
{
    const auto& in = points(false);
    // Extent and size are read back from the widget, so the inline arithmetic uses what the map
    // holds after setExtent rather than kExtent itself.
    const MapExtent e = map().getExtent();
    const double width = map().mapWidth();
    for (auto _ : state) {
        double sum = 0;
        // z is map units per pixel. A width of 10,000 units on 1080 pixels gives about 9.26, so x
        // = 655000 lands at 5000 / 9.26 = 540. y is measured down from north, because view rows
        // grow downwards.
        const double z = (e.east - e.west) / width;
        for (const QPointF& p : in)
            sum += (p.x() - e.west) / z + (e.north - p.y()) / z;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_ViewToSys_MapContainer(benchmark::State& state)
{
    const auto& in = points(true);
    MapContainer& m = map();
    for (auto _ : state) {
        double sum = 0;
        for (const QPointF& p : in) {
            const std::optional<QPointF> s = m.convertViewToSys(p);
            sum += s->x() + s->y();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_ViewToSys_Inline(benchmark::State& state)
{
    const auto& in = points(true);
    const MapExtent e = map().getExtent();
    const double width = map().mapWidth();
    const double height = map().mapHeight();
    for (auto _ : state) {
        double sum = 0;
        // The inverse: pixel 540 goes back to 540 * 9.26 + 650000, about 655000. y is counted up
        // from the bottom, so a point at y = height gives exactly south.
        const double z = (e.east - e.west) / width;
        for (const QPointF& p : in)
            sum += p.x() * z + e.west + e.south + (height - p.y()) * z;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

BENCHMARK(BM_SysToView_MapContainer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SysToView_Inline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewToSys_MapContainer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewToSys_Inline)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Transforming 1,000,000 Lambert-93 points to WGS 84 through our projection
// layer (the shared transformer of the pair), beside a bare proj_trans_generic
// call on the same arrays with a transformation built by hand.
#include "mapcore/geo/DistanceCalculator.h"
#include "mapcore/geo/Projections.h"

#include <proj.h>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Three routes convert the same source points: one batch call on our transformer, one call per
// point, and PROJ's own batch call. The source is built once and is only read afterwards. The
// batch routes overwrite their input, so they work on a copy that is refilled while the timer is
// paused.
constexpr std::size_t kPoints = 1000000;

struct Arrays {
    std::vector<double> x, y;
};

const Arrays& lambertPoints()
{
    // Built on the first call, which the benchmarks make before their timed loops. The fixed seed
    // gives the same points in each run.
    static const Arrays arrays = [] {
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> x(100000, 1200000);
        std::uniform_real_distribution<double> y(6050000, 7100000);
        Arrays a{std::vector<double>(kPoints), std::vector<double>(kPoints)};
        for (std::size_t i = 0; i < kPoints; ++i) {
            a.x[i] = x(rng);
            a.y[i] = y(rng);
        }
        return a;
    }();
    return arrays;
}

void BM_Lambert93ToWgs84_Projections(benchmark::State& state)
{
    DistanceCalculator::initProjection();
    const auto transform = Projections::transformer(DistanceCalculator::EPSG_2154, Projections::EPSG_4326);
    const Arrays& source = lambertPoints();
    Arrays work = source;
    for (auto _ : state) {
        state.PauseTiming();
        // Without this refill the second iteration would take the degrees left by the first as
        // metres. The sizes match, so the assignment reuses the memory.
        work = source;
        state.ResumeTiming();
        transform->forward(work.x.data(), work.y.data(), kPoints);
        benchmark::DoNotOptimize(work.x.data());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_Lambert93ToWgs84_ProjectionsPointByPoint(benchmark::State& state)
{
    DistanceCalculator::initProjection();
    const Arrays& source = lambertPoints();
    for (auto _ : state) {
        double sum = 0;
        // Fetched inside the timed loop, so its lookup counts once per million points.
        const auto transform = Projections::transformer(DistanceCalculator::EPSG_2154, Projections::EPSG_4326);
        for (std::size_t i = 0; i < kPoints; ++i) {
            const QPointF p = transform->forward(QPointF(source.x[i], source.y[i]));
            // Summing the results gives the compiler a value it must keep, so the conversions
            // cannot be dropped.
            sum += p.x() + p.y();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_Lambert93ToWgs84_BareProj(benchmark::State& state)
{
    // PROJ reads a plain projection string as an operation; "+type=crs" makes it a coordinate
    // system, as the next call requires.
    const QByteArray lambert = (DistanceCalculator::LAMBERT93_DEFINITION + QStringLiteral(" +type=crs")).toUtf8();
    PJ* raw = proj_create_crs_to_crs(PJ_DEFAULT_CTX, lambert.constData(), "EPSG:4326", nullptr);
    // EPSG:4326 puts latitude first; this returns a new object with longitude first, so raw and pj
    // are each destroyed separately.
    PJ* pj = proj_normalize_for_visualization(PJ_DEFAULT_CTX, raw);
    proj_destroy(raw);
    const Arrays& source = lambertPoints();
    Arrays work = source;
    for (auto _ : state) {
        state.PauseTiming();
        work = source;
        state.ResumeTiming();
        // The strides step through plain arrays of doubles; height and time are absent, hence null
        // with a count of 0.
        proj_trans_generic(pj, PJ_FWD, work.x.data(), sizeof(double), kPoints, work.y.data(), sizeof(double),
                           kPoints, nullptr, 0, 0, nullptr, 0, 0);
        benchmark::DoNotOptimize(work.x.data());
    }
    proj_destroy(pj);
    state.SetItemsProcessed(state.iterations() * kPoints);
}

BENCHMARK(BM_Lambert93ToWgs84_Projections)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lambert93ToWgs84_ProjectionsPointByPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lambert93ToWgs84_BareProj)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

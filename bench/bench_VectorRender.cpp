// Painting vector layers of 400 and 10,000 polygons of 20 vertices on a
// 1080 x 1920 map shown by the map's view, through our renderer (drawing
// surfaces replayed into the layer's image), beside bare QPainter drawing the
// same paths into a QImage in the same run. Figures: ms per full paint, per
// progressive slice of 300, per pan frame (a pan step as the map takes it, the
// scene's updates and the view's repaint) beside a bare pixmap item holding
// the same layer image moved the same way in a view of the same size, the
// longest stall of the GUI thread during a progressive paint, and the ratios.
#include "QuietWidgetBench.h"

#include "mapcore/render/BasicRenderer.h"
#include "mapcore/vector/BasicVectorLayer.h"
#include "mapcore/vector/Feature.h"
#include "mapcore/view/FrameTicker.h"
#include "mapcore/view/FxMapContainer.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/layers/MapTypeOptions.h"
#include "mapcore/vector/PolygonGeometry.h"
#include "mapcore/render/RendererConstants.h"

#include <QCoreApplication>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QElapsedTimer>
#include <QTimer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;
constexpr int kVertices = 20;
constexpr quint32 kColor = 0x5984D1;

struct Fixture {
    FxMapContainer view;
    MapContainer* map = nullptr;
    BasicVectorLayer* layer = nullptr;
    // The same polygons in map units, for the bare drawing.
    std::vector<std::vector<QPointF>> rings;
};

// Views go before the application does.
std::map<int, std::unique_ptr<Fixture>>& fixtures()
{
    static std::map<int, std::unique_ptr<Fixture>> all;
    return all;
}

Fixture& fixture(int count)
{
    std::unique_ptr<Fixture>& slot = fixtures()[count];
    if (slot)
        return *slot;
    slot = std::make_unique<Fixture>();
    Fixture& f = *slot;
    f.view.resize(kWidth, kHeight);
    f.map = new MapContainer(kWidth, kHeight);
    f.view.setMapContainer(f.map);
    f.view.show();
    QCoreApplication::processEvents();
    // One map unit per pixel.
    f.map->setExtent(MapExtent(kHeight, 0, kWidth, 0));
    MapTypeOptions options;
    options.put(MapTypeOptions::RENDERER, RendererConstants::BASIC_RENDERER);
    f.layer = new BasicVectorLayer(f.map, options);
    f.map->addLayerAt(f.layer);

    std::mt19937 rng(7);
    std::uniform_real_distribution<double> cx(40, kWidth - 40);
    std::uniform_real_distribution<double> cy(40, kHeight - 40);
    std::uniform_real_distribution<double> radius(15, 35);
    std::uniform_real_distribution<double> jitter(0.8, 1.0);
    for (int i = 0; i < count; ++i) {
        const double x = cx(rng);
        const double y = cy(rng);
        const double r = radius(rng);
        std::vector<QPointF> ring;
        PointList points;
        for (int k = 0; k < kVertices; ++k) {
            const double a = 2 * M_PI * k / kVertices;
            const double d = r * jitter(rng);
            ring.emplace_back(x + d * std::cos(a), y + d * std::sin(a));
            points.append(Point::create(ring.back()));
        }
        f.rings.push_back(ring);
        auto* feature = new Feature(f.layer);
        new PolygonGeometry(feature, points);
        f.layer->addFeature(feature);
    }
    QCoreApplication::processEvents();
    return f;
}

BasicRenderer* renderer(Fixture& f)
{
    return static_cast<BasicRenderer*>(f.layer->renderer());
}

// Every feature painted in one pass, then the image replayed from the surfaces.
void fullPaint(Fixture& f)
{
    renderer(f)->setSeuil(1 << 30);
    f.layer->paint();
    benchmark::DoNotOptimize(f.layer->layerImage().image().constBits());
}

// The paint as the map runs it: slices of 300 per frame; the time of each slice.
std::vector<double> progressivePaint(Fixture& f)
{
    renderer(f)->setSeuil(BasicRenderer::DEFAULT_SEUIL);
    std::vector<double> slices;
    QElapsedTimer timer;
    timer.start();
    f.layer->paint();
    double started = timer.nsecsElapsed() / 1e6;
    while (FrameTicker::getInstance()->isRunning()) {
        timer.restart();
        FrameTicker::getInstance()->tick();
        slices.push_back(timer.nsecsElapsed() / 1e6 + started);
        started = 0;
    }
    if (slices.empty())
        slices.push_back(started);
    benchmark::DoNotOptimize(f.layer->layerImage().image().constBits());
    return slices;
}

// The same paths drawn straight into an image: map units to pixels, one
// even-odd path per polygon, the same fill and hairline.
void barePaint(Fixture& f, QImage& image)
{
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QColor fill = QColor::fromRgb(kColor);
    fill.setAlphaF(0.5f);
    painter.setPen(QPen(QColor::fromRgb(kColor), 0));
    painter.setBrush(fill);
    for (const std::vector<QPointF>& ring : f.rings) {
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        path.moveTo(ring[0].x(), kHeight - ring[0].y());
        for (std::size_t i = 1; i < ring.size(); ++i)
            path.lineTo(ring[i].x(), kHeight - ring[i].y());
        path.closeSubpath();
        painter.drawPath(path);
    }
}

// One frame of a pan as the map runs it: the pan step, which moves the layer a
// few pixels (3, 6, 3, 6... from its rest), the scene's handling of what moved,
// and the view's repaint.
void panFrame(Fixture& f, int step)
{
    f.map->onPanned(QPointF(step % 2 == 0 && step > 0 ? -3 : 3, 0));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    f.view.viewport()->repaint();
}

void endPan(Fixture& f)
{
    f.map->onStopPanning();
    QCoreApplication::processEvents();
}

// The layer's image alone, as one pixmap item over the map's white background
// (the same picture), in a bare view set up as the map's.
struct BarePan {
    explicit BarePan(const QImage& image)
    {
        scene.setItemIndexMethod(QGraphicsScene::NoIndex);
        scene.setSceneRect(0, 0, kWidth, kHeight);
        scene.addRect(0, 0, kWidth, kHeight, Qt::NoPen, Qt::white);
        item = scene.addPixmap(QPixmap::fromImage(image));
        view.setScene(&scene);
        view.setFrameShape(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view.setTransformationAnchor(QGraphicsView::NoAnchor);
        view.setResizeAnchor(QGraphicsView::NoAnchor);
        view.resize(kWidth, kHeight);
        view.show();
        QCoreApplication::processEvents();
    }
    // As the map's: from the rest position, 3, 6, 3, 6... pixels off it.
    void frame(int step)
    {
        if (step == 0)
            item->setPos(0, 0);
        item->moveBy(step % 2 == 0 && step > 0 ? -3 : 3, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        view.viewport()->repaint();
    }
    QGraphicsScene scene;
    QGraphicsView view;
    QGraphicsPixmapItem* item = nullptr;
};

// Goes before the application does, with the fixtures.
std::unique_ptr<BarePan>& barePanSlot()
{
    static std::unique_ptr<BarePan> pan;
    return pan;
}

BarePan& barePan()
{
    std::unique_ptr<BarePan>& pan = barePanSlot();
    if (!pan) {
        Fixture& f = fixture(10000);
        fullPaint(f);
        pan = std::make_unique<BarePan>(f.layer->layerImage().image());
    }
    return *pan;
}

QImage& targetImage()
{
    static QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    return image;
}

void BM_Renderer_FullPaint(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    for (auto _ : state)
        fullPaint(f);
}

void BM_Renderer_ProgressivePaint(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    double sliceMs = 0;
    double slices = 0;
    for (auto _ : state) {
        const std::vector<double> times = progressivePaint(f);
        for (double t : times)
            sliceMs = std::max(sliceMs, t);
        slices = double(times.size());
    }
    state.counters["slices"] = slices;
    state.counters["worst_slice_ms"] = sliceMs;
}

void BM_QPainter_Bare(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    QImage& image = targetImage();
    for (auto _ : state) {
        barePaint(f, image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_PanFrame(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    fullPaint(f);
    int step = 0;
    panFrame(f, step++);
    for (auto _ : state)
        panFrame(f, step++);
    endPan(f);
}

// The longest the GUI thread went without serving its event loop while `run`
// was under way: a 0 ms timer ticks at every turn and the widest gap is kept.
template <class Start, class Busy>
double longestStallMs(Start&& start, Busy&& busy)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 widest = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        widest = std::max(widest, now - last);
        last = now;
    });
    ticker.start();
    QTimer::singleShot(0, [&] { start(); });
    QCoreApplication::processEvents();
    while (busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    // The repaints that show the result.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    const qint64 now = clock.nsecsElapsed();
    widest = std::max(widest, now - last);
    return widest / 1e6;
}

// A progressive paint as the map runs it, frames driven by the shared ticker,
// the view repainting as the scene asks.
double progressiveStallMs(Fixture& f)
{
    renderer(f)->setSeuil(BasicRenderer::DEFAULT_SEUIL);
    return longestStallMs([&f] { f.layer->paint(); },
                          [&f] { return renderer(f)->isRendering() || f.layer->isImageFinishing(); });
}

// Bare QPainter drawing the same polygons on the GUI thread in one go.
double bareStallMs(Fixture& f)
{
    bool done = false;
    return longestStallMs(
        [&f, &done] {
            barePaint(f, targetImage());
            done = true;
        },
        [&done] { return !done; });
}

void BM_BarePixmapPanFrame(benchmark::State& state)
{
    BarePan& pan = barePan();
    int step = 0;
    pan.frame(step++);
    for (auto _ : state)
        pan.frame(step++);
}

BENCHMARK(BM_Renderer_FullPaint)->Arg(400)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Renderer_ProgressivePaint)->Arg(400)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPainter_Bare)->Arg(400)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanFrame)->Arg(400)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePixmapPanFrame)->Unit(benchmark::kMillisecond);

template <class F>
double medianMs(F&& run, int repetitions = 7)
{
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The figures side by side, measured again in this run.
void summary()
{
    std::printf("\n%-9s %12s %12s %8s %14s %14s %12s\n", "polygons", "renderer ms", "QPainter ms", "ratio",
                "slice ms(avg)", "slice ms(max)", "pan frame ms");
    for (int count : {400, 10000}) {
        Fixture& f = fixture(count);
        QImage& image = targetImage();
        const double ours = medianMs([&f] { fullPaint(f); });
        const double bare = medianMs([&f, &image] { barePaint(f, image); });
        std::vector<double> slices = progressivePaint(f);
        double sum = 0;
        for (double t : slices)
            sum += t;
        const double worst = *std::max_element(slices.begin(), slices.end());
        while (f.layer->isImageFinishing())
            QCoreApplication::processEvents();
        int step = 0;
        panFrame(f, step++);
        const double pan = medianMs([&f, &step] { panFrame(f, step++); });
        endPan(f);
        std::printf("%-9d %12.2f %12.2f %8.2f %14.2f %14.2f %12.2f\n", count, ours, bare, ours / bare,
                    sum / double(slices.size()), worst, pan);
    }

    // Input is served while a progressive paint of 10,000 polygons runs.
    {
        Fixture& f = fixture(10000);
        std::vector<double> ours;
        std::vector<double> bare;
        for (int i = 0; i < 5; ++i) {
            ours.push_back(progressiveStallMs(f));
            bare.push_back(bareStallMs(f));
        }
        std::sort(ours.begin(), ours.end());
        std::sort(bare.begin(), bare.end());
        std::printf("\nlongest GUI stall, progressive paint of 10000 (min/median/max ms): ours %.2f/%.2f/%.2f, "
                    "bare QPainter in one go on the GUI thread %.2f/%.2f/%.2f\n",
                    ours.front(), ours[ours.size() / 2], ours.back(), bare.front(), bare[bare.size() / 2],
                    bare.back());
    }

    // A pan frame does not grow with the features.
    {
        std::vector<double> ratios;
        double small = 0;
        double large = 0;
        for (int i = 0; i < 5; ++i) {
            double frame[2];
            int k = 0;
            for (int count : {100, 10000}) {
                Fixture& f = fixture(count);
                fullPaint(f);
                // The step that starts the pan is not a frame of it.
                int step = 0;
                panFrame(f, step++);
                frame[k++] = medianMs([&f, &step] { panFrame(f, step++); }, 15);
                endPan(f);
            }
            small = frame[0];
            large = frame[1];
            ratios.push_back(large / small);
        }
        std::sort(ratios.begin(), ratios.end());
        std::printf("pan frame: 100 polygons %.2f ms, 10000 polygons %.2f ms (last run); ratio 10000/100 "
                    "min/median/max %.2f/%.2f/%.2f\n",
                    small, large, ratios.front(), ratios[ratios.size() / 2], ratios.back());
    }

    // The pan of 10,000 polygons beside a bare pixmap of the same layer image, interleaved.
    {
        BarePan& bare = barePan();
        Fixture& f = fixture(10000);
        fullPaint(f);
        std::vector<double> ours;
        std::vector<double> alone;
        std::vector<double> ratios;
        for (int i = 0; i < 7; ++i) {
            int step = 0;
            panFrame(f, step++);
            ours.push_back(medianMs([&f, &step] { panFrame(f, step++); }, 15));
            endPan(f);
            int bareStep = 0;
            bare.frame(bareStep++);
            alone.push_back(medianMs([&bare, &bareStep] { bare.frame(bareStep++); }, 15));
            ratios.push_back(ours.back() / alone.back());
        }
        std::sort(ours.begin(), ours.end());
        std::sort(alone.begin(), alone.end());
        std::sort(ratios.begin(), ratios.end());
        std::printf("pan frame of 10000 polygons (median of 7): ours %.2f ms, bare pixmap of the same layer image "
                    "%.2f ms, ratio min/median/max %.2f/%.2f/%.2f\n",
                    ours[3], alone[3], ratios.front(), ratios[3], ratios.back());
    }
    std::fflush(stdout);
    barePanSlot().reset();
    fixtures().clear();
}

} // namespace

int main(int argc, char** argv)
{
    return QuietWidgetBench::run(argc, argv, summary);
}

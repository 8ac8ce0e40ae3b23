// A pan of 60 frames over a 1080 x 1920 map holding the server picture (with
// its scale bar and copyright lines) and a vector layer of 400 polygons: each
// frame is one drag step handed to the map and the scene drawn. Beside it, in
// the same run, one bare QPixmap item moved the same distance and drawn the
// same way. Target: a frame within 16 ms.
#include "QuietWidgetBench.h"

#include "FakeMapImages.h"
#include "FakeServer.h"

#include "layers/overlays/ComponentLayer.h"
#include "layers/images/NotStaticImage.h"
#include "layers/images/VYServerImageLayer.h"
#include "mapcore/vector/BasicVectorLayer.h"
#include "mapcore/vector/Feature.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/layers/MapTypeOptions.h"
#include "mapcore/vector/PolygonGeometry.h"
#include "mapcore/render/RendererConstants.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;
constexpr int kFrames = 60;
constexpr int kPolygons = 400;
// Scene pixels moved per frame. kFrames must stay even: 30 steps of 6 go out to 180 pixels and 30
// come back, so a pan ends where it began.
constexpr double kStep = 6;

// Both pans paint into this one image, made on first use, so no frame pays for allocating it.
// Nothing here clears it between frames.
QImage& target()
{
    static QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    return image;
}

// Source and target rectangles are equal, so the scene is drawn one to one. Without them render()
// would fit the whole scene rectangle, which changes as items move, into the image.
void draw(QGraphicsScene& scene)
{
    QPainter painter(&target());
    scene.render(&painter, QRectF(0, 0, kWidth, kHeight), QRectF(0, 0, kWidth, kHeight));
}

struct MapFixture {
    MapFixture()
    {
        ComponentLayer::registerKind();
        if (!server.listen())
            std::fprintf(stderr, "fake server: no port\n");
        images.install();
        // The map moves in every frame, so an item index would have to be kept up to date for
        // nothing. BareFixture makes the same choice, which keeps the two comparable.
        scene.setItemIndexMethod(QGraphicsScene::NoIndex);
        map = new MapContainer(kWidth, kHeight);
        // The scene owns the map from here on, so the raw pointer is not deleted by this struct.
        scene.addItem(map);
        // One map unit per pixel.
        const MapExtent extent(6860000 + kHeight, 6860000, 650000 + kWidth, 650000);
        map->setExtent(extent);

        MapTypeOptions vectorOptions;
        vectorOptions.put(MapTypeOptions::RENDERER, RendererConstants::BASIC_RENDERER);
        auto* vectors = new BasicVectorLayer(map, vectorOptions);
        map->addLayerAt(vectors);
        // The fixed seed gives the same 400 polygons in each run, so figures from two runs can be
        // compared.
        std::mt19937 rng(7);
        // Centres keep 40 units from each edge and radii stay below 35, so a polygon lies wholly
        // inside the starting extent with 5 units to spare.
        std::uniform_real_distribution<double> cx(650040, 650000 + kWidth - 40);
        std::uniform_real_distribution<double> cy(6860040, 6860000 + kHeight - 40);
        std::uniform_real_distribution<double> radius(15, 35);
        for (int i = 0; i < kPolygons; ++i) {
            // The order of the three draws matters for repeatability, since they share one
            // generator.
            const double x = cx(rng), y = cy(rng), r = radius(rng);
            PointList points;
            for (int k = 0; k < 20; ++k) {
                // Twenty corners 18 degrees apart: k = 5 gives 90 degrees, the point (x, y + r).
                // The last, k = 19, stands at 342 degrees, so the first corner is not repeated.
                const double a = 2 * M_PI * k / 20;
                points.append(Point::create(QPointF(x + r * std::cos(a), y + r * std::sin(a))));
            }
            auto* feature = new Feature(vectors);
            new PolygonGeometry(feature, points);
            vectors->addFeature(feature);
        }
        vectors->paint();

        const MapTypeOptions options(QVariantMap{{"ScaleType", "Vector Gmaps Style"},
                                                 {"ScalePositionCorner", "bottomleft"},
                                                 {"ScalePositionPadding", "15 15 15 10"},
                                                 {"CopyrightsPositionPadding", "0 20 0 0"}});
        layer = new VYServerImageLayer(map, options, std::nullopt, nullptr);
        map->addLayerAt(layer);
        // The rectangle matches the map's extent and the size matches its pixels, so the picture
        // needs no scaling. It is kept in a member because BareFixture shows the same one.
        picture = FakeMapImages::draw(QRectF(650000, 6860000, kWidth, kHeight), QSize(kWidth, kHeight));
        server.setFile("/maps/bench.png", FakeMapImages::png(picture), "image/png");
        bool loaded = false;
        layer->vyServerImage()->addEventListener(NotStaticImage::IMAGE_LOADED, [&loaded](Event&) { loaded = true; });
        layer->loadImage({server.url("/maps/bench.png").toString()});
        QElapsedTimer wait;
        wait.start();
        // The load advances through the event loop, so the loop is turned here in slices of up to
        // 20 ms. After 10 s the constructor goes on whether or not the picture came.
        while (!loaded && wait.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        pugi::xml_document answer;
        answer.load_string("<MAP><ECHELLE><TEXT>100 m</TEXT><WIDTH>100</WIDTH><SCALEVALUE>3571</SCALEVALUE>"
                           "</ECHELLE><METADATA><COPYRIGHT>© Commune de Démo</COPYRIGHT></METADATA></MAP>");
        // The node passed here is a handle into answer, which stays alive until the constructor
        // ends.
        layer->setScaleData(answer.child("MAP").child("ECHELLE"));
        layer->setCopyrightData(answer.child("MAP").child("METADATA"));
        // One draw before any timing, so that work done just once at the first paint does not land
        // in the first measured frame.
        draw(scene);
    }

    // One drag there and back, kFrames steps.
    void pan()
    {
        for (int i = 0; i < kFrames; ++i) {
            // Frames 0 to 29 move right and 30 to 59 move left, a sum of zero, so repeated pans
            // all start from the same position.
            map->onPanned(QPointF(i < kFrames / 2 ? kStep : -kStep, 0));
            draw(scene);
        }
        // The end of the drag is part of the measured time and is spread over the 60 frames.
        map->onStopPanning();
    }

    // Order matters: images is built with a reference to server, and the scene, declared after
    // both, is destroyed before them.
    FakeServer server;
    FakeMapImages images{server};
    QGraphicsScene scene;
    MapContainer* map = nullptr;
    VYServerImageLayer* layer = nullptr;
    QImage picture;
};

struct BareFixture {
    explicit BareFixture(const QImage& picture)
    {
        scene.setItemIndexMethod(QGraphicsScene::NoIndex);
        item = scene.addPixmap(QPixmap::fromImage(picture));
        item->setTransformationMode(Qt::SmoothTransformation);
    }
    void pan()
    {
        for (int i = 0; i < kFrames; ++i) {
            item->moveBy(i < kFrames / 2 ? kStep : -kStep, 0);
            draw(scene);
        }
    }
    QGraphicsScene scene;
    QGraphicsPixmapItem* item = nullptr;
};

// Built at the first call and not at program start, because pixmaps and graphics items need the
// application object to exist.
MapFixture& mapFixture()
{
    static MapFixture f;
    return f;
}

BareFixture& bareFixture()
{
    // Asking for the picture builds the map fixture first if it does not exist yet.
    static BareFixture f(mapFixture().picture);
    return f;
}

void BM_ServerImageMap_Pan60(benchmark::State& state)
{
    // Fetched before the loop so that building the fixture is not timed.
    MapFixture& f = mapFixture();
    for (auto _ : state) {
        f.pan();
        benchmark::DoNotOptimize(target().constBits());
    }
}

void BM_BareQPixmap_Pan60(benchmark::State& state)
{
    BareFixture& f = bareFixture();
    for (auto _ : state) {
        f.pan();
        benchmark::DoNotOptimize(target().constBits());
    }
}

BENCHMARK(BM_ServerImageMap_Pan60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareQPixmap_Pan60)->Unit(benchmark::kMillisecond);

template <class F>
double medianMsPerFrame(F&& run)
{
    std::vector<double> times;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        // Nanoseconds to milliseconds, then per frame: a pan of 480 ms is stored as 8.
        times.push_back(timer.nsecsElapsed() / 1e6 / kFrames);
    }
    std::sort(times.begin(), times.end());
    // Index 3 of the seven sorted values, so a single slow run does not shift the figure.
    return times[times.size() / 2];
}

void summary()
{
    // Both fixtures are built before the first measurement, so neither figure contains setup.
    MapFixture& map = mapFixture();
    BareFixture& bare = bareFixture();
    const double ours = medianMsPerFrame([&map] { map.pan(); });
    const double alone = medianMsPerFrame([&bare] { bare.pan(); });
    std::printf("\npan of %d frames at %dx%d (ms per frame, median of 7): map with server picture, scale bar, "
                "copyrights and %d polygons %.2f, bare QPixmap item %.2f, ratio %.2f; target 16 ms: %s\n",
                kFrames, kWidth, kHeight, kPolygons, ours, alone, ours / alone, ours <= 16 ? "met" : "missed");
}

} // namespace

int main(int argc, char** argv)
{
    return QuietWidgetBench::run(argc, argv, summary);
}

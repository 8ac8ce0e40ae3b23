// What growing and emptying the vector model costs per item at 10^3, 10^4 and
// 10^5 items, beside the bare libraries doing the same work in the same run:
// one server object of that many shapes read (bare: pugixml walking the
// shapes), shapes added to one feature (bare: Qt child items appended to one
// parent), features removed from a layer on a map in bulk (an offline layer
// reloaded) and by one delete command each (a layer emptied by command) (bare:
// Qt items taken out of their parent and their scene, first added first, as a
// plain loop does). A cost per item that stays flat as the count grows is
// linear behaviour; one that grows with the count is quadratic.
#include "QuietWidgetBench.h"

#include "mapcore/vector/BasicVectorLayer.h"
#include "mapcore/commands/CommandManager.h"
#include "mapcore/vector/Feature.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/layers/MapTypeOptions.h"
#include "mapcore/vector/PointGeometry.h"
#include "mapcore/render/RendererConstants.h"
#include "mapcore/exchange/XmlParserVYGeometry.h"

#include <QElapsedTimer>
#include <QGraphicsRectItem>
#include <QGraphicsScene>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int kCounts[] = {1000, 10000, 100000};

// A map in a scene as the map view holds it, with one hidden basic layer
// (hidden: the figures are of the model, not of painting).
struct Map {
    QGraphicsScene scene;
    MapContainer* map = nullptr;
    BasicVectorLayer* layer = nullptr;

    Map()
    {
        scene.setItemIndexMethod(QGraphicsScene::NoIndex);
        map = new MapContainer(400, 300);
        scene.addItem(map);
        map->setExtent(MapExtent(300, 0, 400, 0));
        MapTypeOptions options;
        options.put(MapTypeOptions::RENDERER, RendererConstants::BASIC_RENDERER);
        layer = new BasicVectorLayer(map, options);
        layer->hide();
        map->addLayerAt(layer);
    }

    void fill(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto* feature = new Feature();
            new PointGeometry(feature, {Point::create(i % 400, i % 300)});
            layer->addFeature(feature);
        }
        // The scene settles the new items on the next turn of the event loop, as in the application.
        QCoreApplication::processEvents();
    }
};

double ms(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata;

// One object of `count` point shapes, as the server writes it.
const pugi::xml_document& object(int count)
{
    static std::map<int, std::unique_ptr<pugi::xml_document>> documents;
    std::unique_ptr<pugi::xml_document>& slot = documents[count];
    if (!slot) {
        QByteArray text = "<o id=\"1\" c=\"0,0\">";
        for (int i = 0; i < count; ++i)
            text += "<s type=\"0\" orig=\"" + QByteArray::number(i % 400) + ",7\" coord=\"\"/>";
        text += "</o>";
        slot = std::make_unique<pugi::xml_document>();
        slot->load_buffer(text.constData(), size_t(text.size()), kParseOptions);
    }
    return *slot;
}

double readObject(int count)
{
    const pugi::xml_node o = object(count).first_child();
    GeometryStyle style;
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<Feature> feature(XmlParserVYGeometry::parseFeatureXML(o, 0, 0, style));
    const double elapsed = ms(timer);
    benchmark::DoNotOptimize(feature->getGeometriesNumber());
    return elapsed;
}

double bareReadObject(int count)
{
    const pugi::xml_node o = object(count).first_child();
    QElapsedTimer timer;
    timer.start();
    double sum = 0;
    for (const pugi::xml_node& shape : o.children("s"))
        sum += shape.attribute("type").as_double() + QByteArray(shape.attribute("orig").value()).size();
    benchmark::DoNotOptimize(sum);
    return ms(timer);
}

double addShapes(int count)
{
    Feature feature;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i)
        new PointGeometry(&feature, {Point::create(i, i)});
    return ms(timer);
}

// The node work of adding shapes: child items appended to one parent item.
double bareAddShapes(int count)
{
    QGraphicsRectItem parent;
    QList<QGraphicsItem*> children;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        auto* child = new QGraphicsRectItem;
        children.append(child);
        child->setParentItem(&parent);
    }
    return ms(timer);
}

double removeInBulk(int count)
{
    Map m;
    m.fill(count);
    QElapsedTimer timer;
    timer.start();
    m.layer->removeAllFeaturesBulk();
    return ms(timer);
}

double removeByCommand(int count)
{
    Map m;
    m.fill(count);
    CommandManager commands(m.map);
    QElapsedTimer timer;
    timer.start();
    m.layer->removeAllFeatures(&commands);
    return ms(timer);
}

constexpr int kOneByOne = 40000;

// Features removed one call each, last added first (as an undo of a long
// drawing session unwinds), with the events of each removal.
double removeOneByOne(int count)
{
    Map m;
    m.fill(count);
    const QList<Feature*> features = m.layer->getFeatures();
    QElapsedTimer timer;
    timer.start();
    for (qsizetype i = features.size() - 1; i >= 0; --i)
        m.layer->removeFeature(features[i]);
    const double elapsed = ms(timer);
    qDeleteAll(features);
    return elapsed;
}

// The list work of it: a QList emptied one element at a time, last first.
double bareListRemove(int count)
{
    QList<Feature*> list;
    for (int i = 0; i < count; ++i)
        list.append(reinterpret_cast<Feature*>(quintptr(i + 1) * 16));
    const QList<Feature*> order = list;
    QElapsedTimer timer;
    timer.start();
    for (qsizetype i = order.size() - 1; i >= 0; --i)
        list.removeAt(list.lastIndexOf(order[i]));
    const double elapsed = ms(timer);
    benchmark::DoNotOptimize(list.size());
    return elapsed;
}

// The node work of removing features: items with one child each taken out of a
// parent item and out of the scene, first added first.
double bareRemove(int count)
{
    QGraphicsScene scene;
    scene.setItemIndexMethod(QGraphicsScene::NoIndex);
    auto* parent = new QGraphicsRectItem;
    scene.addItem(parent);
    QList<QGraphicsItem*> children;
    for (int i = 0; i < count; ++i) {
        auto* child = new QGraphicsRectItem(parent);
        new QGraphicsRectItem(child);
        children.append(child);
    }
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    for (QGraphicsItem* child : children) {
        child->setParentItem(nullptr);
        scene.removeItem(child);
    }
    const double elapsed = ms(timer);
    qDeleteAll(children);
    return elapsed;
}

// Each run times only the work itself, once per count.
void BM_Items(benchmark::State& state, double (*run)(int))
{
    for (auto _ : state)
        state.SetIterationTime(run(int(state.range(0))) / 1e3);
}

#define ITEMS_BENCHMARK(name, run) \
    BENCHMARK_CAPTURE(BM_Items, name, run)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond)
ITEMS_BENCHMARK(ReadObjectOfManyShapes, readObject);
ITEMS_BENCHMARK(AddShapesToOneFeature, addShapes);
ITEMS_BENCHMARK(RemoveFeaturesInBulk, removeInBulk);
ITEMS_BENCHMARK(RemoveFeaturesByCommand, removeByCommand);
BENCHMARK_CAPTURE(BM_Items, RemoveFeaturesOneByOne, removeOneByOne)->Arg(kOneByOne / 4)->Arg(kOneByOne)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Items, BareQListRemoveOneByOne, bareListRemove)->Arg(kOneByOne / 4)->Arg(kOneByOne)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Microseconds per item, ours beside bare Qt, measured again in this run.
void summary()
{
    std::printf("\nmicroseconds per item\n%-8s %10s %10s %10s %10s %10s %10s %10s\n", "items", "read", "bare read",
                "add", "bare add", "bulk", "command", "bare rm");
    for (int count : kCounts) {
        const double n = count;
        std::printf("%-8d %10.3f %10.3f %10.3f %10.3f %10.3f %10.3f %10.3f\n", count, readObject(count) * 1e3 / n,
                    bareReadObject(count) * 1e3 / n, addShapes(count) * 1e3 / n, bareAddShapes(count) * 1e3 / n,
                    removeInBulk(count) * 1e3 / n, removeByCommand(count) * 1e3 / n, bareRemove(count) * 1e3 / n);
    }
    std::printf("\n%d removals one by one: %.1f ms, bare QList %.1f ms\n", kOneByOne, removeOneByOne(kOneByOne),
                bareListRemove(kOneByOne));
}

} // namespace

int main(int argc, char** argv)
{
    return QuietWidgetBench::run(argc, argv, summary);
}

// The two geometry formats of the server: reading a 10 MB geometry answer
// with the reader (and its vertices alone) beside a bare XML parse of the
// same bytes, and writing 1,000,000 vertices as geometry text.
#include "QuietWidgetBench.h"
#include "../tests/mapcore/GeometryAnswerSample.h"

#include "mapcore/vector/Feature.h"
#include "mapcore/render/GeometryStyle.h"
#include "mapcore/vector/LineStringGeometry.h"
#include "mapcore/exchange/OrvikGeometryFormatter.h"
#include "mapcore/vector/PolygonGeometry.h"
#include "mapcore/exchange/XmlParserVYGeometry.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr qsizetype kAnswerBytes = 10 * 1024 * 1024;
constexpr int kWrittenFeatures = 1000;
constexpr int kVerticesPerFeature = 1000;

// On top of the defaults, this keeps text nodes made only of whitespace, which pugixml otherwise
// drops. The bare parse and both readers use the same options, so their times compare equal
// parsing work.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata;

// Objects of a polygon (40 differences), often a hole and a line, sometimes a text.
const QByteArray& answer()
{
    // Made on the first call and kept until exit, so the reference stays valid. The callers fetch
    // it before their timed loops, which keeps the making of the 10,485,760 byte sample out of the
    // figures.
    static const QByteArray bytes = geometryAnswerSample(0, kAnswerBytes, false);
    return bytes;
}

// The parsed layers carry their features as raw pointers inside an option value, and nothing else
// here frees them. Without this call each iteration would leave a whole answer's features in
// memory. The layers' feature lists must not be used afterwards.
void deleteFeatures(const QList<MapTypeOptions>& layers)
{
    for (const MapTypeOptions& o : layers)
        for (Feature* f : o.getValue(MapTypeOptions::INITIAL_FEATURES).value<QList<Feature*>>())
            delete f;
}

double bareParseSeconds()
{
    // Takes the best of three parses as the reference, which leaves out passes slowed by other
    // work on the machine. The starting value of 1e9 seconds is replaced by the first pass.
    const QByteArray& bytes = answer();
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        pugi::xml_document doc;
        // load_buffer parses a private copy, so the shared sample stays intact for the next pass.
        doc.load_buffer(bytes.constData(), size_t(bytes.size()), kParseOptions);
        // The clock is read while the document still exists, so freeing its tree is not counted.
        // The two readers below stop their own clocks at the same point.
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void BM_ReadAnswer_BarePugixml(benchmark::State& state)
{
    const QByteArray& bytes = answer();
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(bytes.constData(), size_t(bytes.size()), kParseOptions));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_ReadAnswer_XmlParserVYGeometry(benchmark::State& state)
{
    const QByteArray& bytes = answer();
    // The reference is measured in the same call, just before the loop, so both sides of the ratio
    // come from the same machine state.
    const double bare = bareParseSeconds();
    double timed = 0;
    qsizetype vertices = 0;
    for (auto _ : state) {
        // A separate clock runs beside the library's, because the ratio needs the seconds of
        // parsing and reading alone, without the counting and deletion that follow.
        const auto start = std::chrono::steady_clock::now();
        pugi::xml_document doc;
        doc.load_buffer(bytes.constData(), size_t(bytes.size()), kParseOptions);
        const std::optional<QList<MapTypeOptions>> layers = XmlParserVYGeometry::parse(doc);
        timed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Counting vertices and deleting features are housekeeping for the bench, so the library's
        // clock is stopped until both are done.
        state.PauseTiming();
        // Set back to zero so that it holds the vertices of one answer. The item count after the
        // loop multiplies it by the iterations, and a running sum would be counted twice over.
        vertices = 0;
        for (const MapTypeOptions& o : *layers)
            for (Feature* f : o.getValue(MapTypeOptions::INITIAL_FEATURES).value<QList<Feature*>>())
                for (Geometry* g : f->geometries())
                    vertices += g->pointsSys().size();
        deleteFeatures(*layers);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.SetItemsProcessed(state.iterations() * vertices);
    // Our speed as a share of the bare parse's (1 would be the bare parse itself).
    state.counters["bare_ms"] = bare * 1e3;
    // With a bare parse of 20 ms and a reader mean of 50 ms, speed_vs_bare is 20 / 50 = 0.4. The
    // reader's time includes its own XML parse, so it is not the extra cost alone.
    state.counters["reader_ms"] = timed / double(state.iterations()) * 1e3;
    state.counters["speed_vs_bare"] = bare / (timed / double(state.iterations()));
}

// The same answer read as plain data only: every shape's vertices, no feature
// or geometry made. How near the bare parse a reader gets without the model's
// display objects.
void BM_ReadAnswer_VerticesOnly(benchmark::State& state)
{
    const QByteArray& bytes = answer();
    const double bare = bareParseSeconds();
    double timed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pugi::xml_document doc;
        doc.load_buffer(bytes.constData(), size_t(bytes.size()), kParseOptions);
        qsizetype vertices = 0;
        // Walks root, "couche", "o" and "s" elements directly and asks the parser class only for
        // each shape's vertices. A shape without a type attribute is read as type 0, pugixml's
        // default for as_int.
        for (const pugi::xml_node& couche : doc.first_child().children("couche"))
            for (const pugi::xml_node& o : couche.children("o"))
                for (const pugi::xml_node& s : o.children("s"))
                    vertices += XmlParserVYGeometry::readVertices(s, s.attribute("type").as_int(), 650000, 6860000)
                                    .points.size();
        // The vertex total depends on each list read, so handing it over keeps the compiler from
        // dropping the work.
        benchmark::DoNotOptimize(vertices);
        timed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["bare_ms"] = bare * 1e3;
    state.counters["reader_ms"] = timed / double(state.iterations()) * 1e3;
    state.counters["speed_vs_bare"] = bare / (timed / double(state.iterations()));
}

// A thousand polygons of a thousand vertices each, with their colours.
const std::vector<std::unique_ptr<Feature>>& writtenFeatures()
{
    // The features are built once and owned by this static vector; callers borrow plain pointers
    // from it. The fixed seed gives the same coordinates on each run of the same build.
    static const std::vector<std::unique_ptr<Feature>> features = [] {
        std::vector<std::unique_ptr<Feature>> out;
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> coordinate(600000, 700000);
        const GeometryStyle style(0x5984D1, 0.5, 0x000000, 1);
        for (int i = 0; i < kWrittenFeatures; ++i) {
            auto f = std::make_unique<Feature>();
            // Odd indexes keep their number and even ones get -1: 0 gives -1, 1 gives 1, 2 gives
            // -1. Half the features are therefore written with an id of -1.
            f->setId(i % 2 ? i : -1);
            PointList points;
            for (int v = 0; v < kVerticesPerFeature; ++v)
                points.append(Point::create(coordinate(rng), coordinate(rng)));
            // The polygon is tied to its feature through the constructor alone; bareWriteSeconds
            // later finds it in f->geometries().
            auto* polygon = new PolygonGeometry(f.get(), points);
            polygon->setGeometryStyle(&style);
            // Moving the unique_ptr does not move the Feature, so the address given to the polygon
            // stays right when the vector grows.
            out.push_back(std::move(f));
        }
        return out;
    }();
    return features;
}

// The same coordinates as bare shortest round-trip digits, "x,y " into one buffer.
double bareWriteSeconds(const std::vector<std::unique_ptr<Feature>>& features)
{
    // The coordinates are first copied into one flat list, so the timed passes below measure digit
    // conversion and not the walk through features, geometries and shared points.
    std::vector<double> numbers;
    for (const auto& f : features)
        for (Geometry* g : f->geometries())
            for (const PointPtr& p : g->pointsSys()) {
                numbers.push_back(p->x);
                numbers.push_back(p->y);
            }
    // Each number may take up to 32 characters and is followed by one separator, which makes 33. A
    // million vertices are 2,000,000 numbers, so the buffer holds 66,000,000 characters and no
    // pass has to allocate.
    std::vector<char> buffer(numbers.size() * 33);
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        char* out = buffer.data();
        // x and y were pushed in pairs, so the list has an even length and v + 1 is always a valid
        // index.
        for (size_t v = 0; v < numbers.size(); v += 2) {
            // to_chars adds no terminating zero; its ptr is the place just after the last digit,
            // where the separator goes.
            out = std::to_chars(out, out + 32, numbers[v]).ptr;
            *out++ = ',';
            out = std::to_chars(out, out + 32, numbers[v + 1]).ptr;
            *out++ = ' ';
        }
        benchmark::DoNotOptimize(out);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void BM_WriteVertices_OrvikGeometryFormatter(benchmark::State& state)
{
    QList<Feature*> list;
    for (const auto& f : writtenFeatures())
        list.append(f.get());
    constexpr double vertices = double(kWrittenFeatures) * kVerticesPerFeature;
    // 1,000,000 vertices divided by the best bare time. The ratio after the loop compares the
    // formatter with this rate for the very same coordinates.
    const double bareRate = vertices / bareWriteSeconds(writtenFeatures());
    double timed = 0;
    qsizetype written = 0;
    for (auto _ : state) {
        // The text lives in an inner block that closes before the clock is read, so freeing the
        // string counts as part of the formatter's time.
        const auto start = std::chrono::steady_clock::now();
        {
            const QString text = OrvikGeometryFormatter::formatFeatures(list);
            benchmark::DoNotOptimize(text.constData());
            written = text.size();
        }
        timed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Ten iterations of 1,000,000 vertices in 2 seconds give 5,000,000 vertices per second.
    const double rate = vertices * double(state.iterations()) / timed;
    state.SetItemsProcessed(state.iterations() * kWrittenFeatures * kVerticesPerFeature);
    state.SetBytesProcessed(state.iterations() * written);
    state.counters["vertices_per_s"] = rate;
    state.counters["bare_to_chars_vertices_per_s"] = bareRate;
    state.counters["ratio_to_bare"] = rate / bareRate;
}

// Layers as drawn in the field: polygons of 20 vertices sharing one style,
// 1,000 to 100,000 of them, written whole with their colours.
constexpr int kRealisticVertices = 20;

const std::vector<std::unique_ptr<Feature>>& realisticLayer(int count)
{
    // One layer is kept for each requested size. Adding an entry to a std::map leaves references
    // to the others valid, so a layer returned earlier can still be used after a larger one is
    // built.
    static std::map<int, std::vector<std::unique_ptr<Feature>>> layers;
    std::vector<std::unique_ptr<Feature>>& out = layers[count];
    if (out.empty()) {
        static const GeometryStyle style(0x5984D1, 0.5, 0x000000, 1);
        // The generator is seeded anew for each size, so the 1,000 polygons of the small layer
        // have the same coordinates as the first 1,000 of the larger ones.
        std::mt19937 rng(13);
        std::uniform_real_distribution<double> coordinate(600000, 700000);
        for (int i = 0; i < count; ++i) {
            auto f = std::make_unique<Feature>();
            f->setId(i % 2 ? i : -1);
            PointList points;
            for (int v = 0; v < kRealisticVertices; ++v)
                points.append(Point::create(std::round(coordinate(rng) * 100) / 100, std::round(coordinate(rng) * 100) / 100));
            auto* polygon = new PolygonGeometry(f.get(), points);
            polygon->setGeometryStyle(&style);
            out.push_back(std::move(f));
        }
    }
    return out;
}

void BM_WriteRealisticLayer_OrvikGeometryFormatter(benchmark::State& state)
{
    // The argument is the number of polygons, so the three registered sizes write 20,000, 200,000
    // and 2,000,000 vertices. The layer is built or found before the timed loop.
    const std::vector<std::unique_ptr<Feature>>& layer = realisticLayer(int(state.range(0)));
    QList<Feature*> list;
    for (const auto& f : layer)
        list.append(f.get());
    const double vertices = double(list.size()) * kRealisticVertices;
    const double bareRate = vertices / bareWriteSeconds(layer);
    double timed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            const QString text = OrvikGeometryFormatter::formatFeatures(list);
            benchmark::DoNotOptimize(text.constData());
        }
        timed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double rate = vertices * double(state.iterations()) / timed;
    state.SetItemsProcessed(state.iterations() * qint64(vertices));
    state.counters["vertices_per_s"] = rate;
    state.counters["bare_to_chars_vertices_per_s"] = bareRate;
    state.counters["ratio_to_bare"] = rate / bareRate;
}

BENCHMARK(BM_ReadAnswer_BarePugixml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAnswer_XmlParserVYGeometry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAnswer_VerticesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteVertices_OrvikGeometryFormatter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRealisticLayer_OrvikGeometryFormatter)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return QuietWidgetBench::run(argc, argv);
}

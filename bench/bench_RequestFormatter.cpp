// Serialising a typical map-image command body: our encoder against
// QUrl::toPercentEncoding told the same unreserved set.
#include "protocol/net/RequestFormatter.h"

#include <QUrl>

#include <benchmark/benchmark.h>

namespace {

// One fixed list of 15 fields, mixing text, numbers, accents and reserved characters, feeds each
// benchmark. The formatter is timed twice, once with filling it and once for serialising alone,
// and the QUrl route is timed only after its output has proved identical. The list is built on
// first use and shared by reference.
const RequestFormatter::Record& typicalPairs()
{
    static const RequestFormatter::Record pairs = {
        {"USER", QStringLiteral("jean.dupont!8f3a9c2e61b74d05")},
        {"ACTION", QStringLiteral("BuildMap!EMPRISE=652000.5@6862500.25@653200.75@6863400!OUTPUTSIZE=1080@1920"
                                  "!MINIMAP=0!SHOWSCALE=0!LEGEND=1!COPYRIGHT=1!PARAMXML=<PARAMS><INSEE>999"
                                  "</INSEE></PARAMS>")},
        {"XSL", QStringLiteral("null")},
        {"FORMAT", 4},
        {"NAME", QStringLiteral("Réseau d'eau potable")},
        {"SEARCH", QStringLiteral("rue de l'Église, 12 & 14")},
        {"LAYERS", QStringLiteral("parcelles,bâti,voirie,hydrographie")},
        {"OPACITY", 0.75},
        {"SCALE", 2500},
        {"CENTER", QStringLiteral("652600.625 6862950.125")},
        {"PROJECTION", QStringLiteral("EPSG:2154")},
        {"LOCATION", QStringLiteral("http://carto.example.org/orvik/apps/eau/")},
        {"PORT", 1200},
        {"RESPONSE_TYPE", QStringLiteral("xml")},
        {"dummy", qint64(1717171717171)},
    };
    return pairs;
}

QString viaQUrl(const RequestFormatter::Record& pairs)
{
    QByteArray body;
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        if (i > 0)
            body += '&';
        // The extra characters are left as they are, besides the letters, digits and "-._~" that
        // Qt never encodes. So "l'Église, 12" becomes "l'%C3%89glise%2C%2012".
        body += QUrl::toPercentEncoding(pairs[i].first, "!*'()");
        body += '=';
        body += QUrl::toPercentEncoding(RequestFormatter::toText(pairs[i].second), "!*'()");
    }
    // Percent-encoded text is pure ASCII, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(body);
}

void BM_RequestFormatter_BuildAndSerialize(benchmark::State& state)
{
    for (auto _ : state) {
        // A new formatter per iteration, so construction and filling are part of this figure.
        RequestFormatter f;
        f.pushObject(typicalPairs());
        benchmark::DoNotOptimize(f.serialize());
    }
    state.SetItemsProcessed(state.iterations() * typicalPairs().size());
}
BENCHMARK(BM_RequestFormatter_BuildAndSerialize);

void BM_RequestFormatter_Serialize(benchmark::State& state)
{
    RequestFormatter f;
    // Filled once before the loop, so only the serialising is timed.
    f.pushObject(typicalPairs());
    for (auto _ : state)
        benchmark::DoNotOptimize(f.serialize());
    state.SetItemsProcessed(state.iterations() * typicalPairs().size());
}
BENCHMARK(BM_RequestFormatter_Serialize);

void BM_QUrl_ToPercentEncoding(benchmark::State& state)
{
    RequestFormatter f;
    f.pushObject(typicalPairs());
    // A faster encoder with different output would prove nothing, so a mismatch ends the benchmark
    // with an error before anything is timed.
    if (viaQUrl(typicalPairs()) != f.serialize()) {
        state.SkipWithError("the two encoders disagree");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(viaQUrl(typicalPairs()));
    // Items are fields, not bodies: 1000 iterations count as 15000.
    state.SetItemsProcessed(state.iterations() * typicalPairs().size());
}
BENCHMARK(BM_QUrl_ToPercentEncoding);

} // namespace

BENCHMARK_MAIN();

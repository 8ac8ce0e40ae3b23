// Building and encoding map-image command bodies, as the image layer does on
// every pan: 10,000 "BuildMap" bodies per iteration.
#include "protocol/net/FormatterFactory43.h"
#include "protocol/util/NumberUtils.h"
#include "protocol/model/ServerConfig.h"
#include "protocol/model/User.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kBodies = 10000;

// Gives the builder the user and server settings it needs before a command is asked of it. It is
// called ahead of the timed loop, so building the user, the XML text and the configuration costs
// the measurement nothing.
std::unique_ptr<FormatterFactory43> makeFactory()
{
    auto f = std::make_unique<FormatterFactory43>();
    auto user = std::make_shared<User>(QStringLiteral("jean.dupont"), QStringLiteral("secret"));
    user->setId(QStringLiteral("8f3a9c2e61b74d05"));
    user->setParamsXML(QStringLiteral(
        "<clientParams><copyright>&copy; Cadastre</copyright><outputDir>http://carto.example.org/orvik/"
        "images/</outputDir><inseeCode>75056</inseeCode><userGroups>terrain,eau</userGroups>"
        "<userName>jean.dupont</userName></clientParams>"));
    auto config = std::make_shared<ServerConfig>();
    config->setServerAddress(QStringLiteral("http://carto.example.org"));
    config->setFolder(QStringLiteral("/orvik/apps/eau/"));
    config->setServerPort(QStringLiteral("1200"));
    f->setUser(user);
    f->setServerConfig(config);
    return f;
}

void BM_FormatterFactory_BuildMap(benchmark::State& state)
{
    // The pointer keeps the factory alive for the whole run, while the bodies are requested
    // through the interface type.
    auto f = makeFactory();
    IFormatterFactory& builder = *f;
    const QString size = QStringLiteral("1080@1920");
    qint64 bytes = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBodies; ++i) {
            // The west edge moves by one for each body, from 652000.5 to 661999.5, so no two
            // bodies of an iteration share an extent. Turning the numbers into text is timed with
            // the rest.
            const double west = 652000.5 + i;
            const QString extent = NumberUtils::toText(west) + QLatin1Char('@') + NumberUtils::toText(6862500.25)
                + QStringLiteral("@1200.25@2133.75!TOOLTIPS=0");
            const QString body = builder.createCartoCommand(extent, size, QStringLiteral("null"), false, false);
            bytes += body.size();
            benchmark::DoNotOptimize(body.constData());
        }
    }
    state.SetItemsProcessed(state.iterations() * kBodies);
    // The sum covers all iterations, so it is divided by iterations times 10,000. QString::size
    // counts UTF-16 units, hence characters rather than bytes.
    state.counters["chars/body"] = benchmark::Counter(double(bytes) / double(state.iterations() * kBodies));
}
BENCHMARK(BM_FormatterFactory_BuildMap)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// From "loginFinished" to the first server picture shown on the map, against
// the fake server on 127.0.0.1 in the same process: the first extent, the
// functionality tree, the plugins, the services, the map build and the first
// picture. Each run is a new client on new databases. Reported per run: the
// whole time, the server's own share (building its answers) and the client's
// (the rest). Beside it, a bare QNetworkAccessManager sending the same
// requests one after the other. Median of 20.
#include "../tests/app/TempStorage.h"
#include "../tests/map/MapClientRun.h"

#include "FakeCommandAnswers.h"
#include "FakeMapImages.h"
#include "FakeServer.h"
#include "FakeTileService.h"

#include "app/login/LoginManagerBase.h"
#include "app/shell/UrlMonitor.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/RequestManager.h"
#include "protocol/model/ServerConfig.h"
#include "protocol/log/TraceLogger.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <benchmark/benchmark.h>

#include <list>
#include <memory>

namespace {

constexpr int RUNS = 20;
FakeServer* g_server = nullptr;
// What the client asked between the login and its first picture, in order.
QList<FakeRequest> g_requests;

void freshRun()
{
    RequestManager::resetInstance();
    FormatterFactory::reset();
    TempStorage::closeDatabases();
    ServerConfig::resetRunState();
}

void BM_LoginToFirstImage(benchmark::State& state)
{
    const QString url = g_server->applicationUrl().toString();
    for (auto _ : state) {
        auto storage = std::make_unique<TempStorage>();
        auto run = std::make_unique<MapClientRun>();
        if (!run->openApplication(url)) {
            state.SkipWithError("the login choice never came");
            return;
        }
        QElapsedTimer clock;
        qsizetype firstRequest = 0;
        run->app->loginManager->addEventListener(LoginManagerBase::LOGIN_FINISHED, [&](Event&) {
            g_server->resetHandlingTime();
            firstRequest = g_server->requestCount();
            clock.start();
        }, 100);
        run->logIn(QStringLiteral("demo"), QStringLiteral("demo"));
        if (!MapClientRun::waitFor([&] { return clock.isValid() && run->imageShown(); }, 20000)) {
            state.SkipWithError("no picture was shown");
            return;
        }
        const double total = double(clock.nsecsElapsed()) / 1e9;
        const double server = double(g_server->handlingNanoseconds()) / 1e9;
        state.SetIterationTime(total);
        state.counters["server_ms"] = server * 1000;
        state.counters["client_ms"] = (total - server) * 1000;
        g_requests = g_server->requests().mid(firstRequest);
        run.reset();
        freshRun();
        storage.reset();
        if (g_server->requestCount() > 1000)
            g_server->clearRequests();
    }
}

// The same requests with nothing but the network library around them.
void BM_BareSameRequests(benchmark::State& state)
{
    QNetworkAccessManager network;
    for (auto _ : state) {
        for (const FakeRequest& request : std::as_const(g_requests)) {
            QNetworkRequest out(g_server->url(request.path + (request.query.isEmpty() ? QString()
                                                                                      : u'?' + request.query)));
            QNetworkReply* reply = nullptr;
            if (request.method == QLatin1String("POST")) {
                out.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
                reply = network.post(out, request.body);
            } else {
                reply = network.get(out);
            }
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
            benchmark::DoNotOptimize(reply->readAll());
            reply->deleteLater();
        }
    }
    state.counters["requests"] = double(g_requests.size());
}

} // namespace

BENCHMARK(BM_LoginToFirstImage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(RUNS)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareSameRequests)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(RUNS)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UrlMonitor::setPollInterval(50);
    FakeServer server(FakeServer::sampleRoot());
    FakeCommandAnswers::install(server);
    FakeMapImages images(server);
    images.install();
    if (!server.listen())
        return 1;
    std::list<FakeTileService> tiles;
    for (const QString& name : {QStringLiteral("plan"), QStringLiteral("ortho")})
        tiles.emplace_back(server, 4, name, u'/' + FakeServer::SAMPLE_APPLICATION);
    g_server = &server;
    TraceLogger::setSink([](const QString&) {});

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    freshRun();
    return 0;
}

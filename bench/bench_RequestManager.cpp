// Commands per second through the request queue to the fake server on
// 127.0.0.1, beside a bare QNetworkAccessManager loop that posts the same
// bodies one after the other (the queue also has one exchange at a time).
#include "FakeServer.h"

#include "protocol/net/FormatterFactory.h"
#include "protocol/net/RequestManager.h"
#include "protocol/model/ServerConfig.h"
#include "protocol/log/TraceLogger.h"
#include "protocol/model/User.h"
#include "protocol/net/XmlAnswer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int COMMANDS = 1000;

FakeServer* g_server = nullptr;

const QStringList& bodies()
{
    static const QStringList list = [] {
        QStringList out;
        for (int i = 0; i < COMMANDS; ++i)
            out.append(QStringLiteral("USER=demo!S3SS10N&ACTION=GetServices!N%3D%1&PORT=8100&RESPONSE_TYPE=xml&dummy=%2")
                           .arg(i)
                           .arg(1717171717171 + i));
        return out;
    }();
    return list;
}

// One batch of COMMANDS through the queue.
void sendThroughQueue()
{
    RequestManager* queue = RequestManager::getInstance();
    int answered = 0;
    QEventLoop loop;
    for (const QString& body : bodies()) {
        queue->sendRequest(body, [&](const XmlAnswer&) {
            if (++answered == COMMANDS)
                loop.quit();
        });
    }
    loop.exec();
    benchmark::DoNotOptimize(answered);
}

// The same batch posted bare, one after the other.
void postBare(QNetworkAccessManager& network)
{
    QNetworkRequest request(g_server->commandUrl());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QEventLoop loop;
    int next = 0;
    std::function<void()> postNext = [&] {
        if (next == COMMANDS) {
            loop.quit();
            return;
        }
        QNetworkReply* reply = network.post(request, bodies().at(next++).toUtf8());
        QObject::connect(reply, &QNetworkReply::finished, [&, reply] {
            benchmark::DoNotOptimize(reply->readAll());
            reply->deleteLater();
            postNext();
        });
    };
    postNext();
    loop.exec();
}

void BM_RequestManager(benchmark::State& state)
{
    for (auto _ : state)
        sendThroughQueue();
    state.SetItemsProcessed(state.iterations() * COMMANDS);
    state.counters["commands_per_s"] =
        benchmark::Counter(double(state.iterations() * COMMANDS), benchmark::Counter::kIsRate);
}

void BM_BareNetworkAccessManager(benchmark::State& state)
{
    QNetworkAccessManager network;
    for (auto _ : state)
        postBare(network);
    state.SetItemsProcessed(state.iterations() * COMMANDS);
    state.counters["commands_per_s"] =
        benchmark::Counter(double(state.iterations() * COMMANDS), benchmark::Counter::kIsRate);
}

// Rounds alternate the queue and the bare posts, so that a change of load on
// a shared machine weighs on both alike; medians of 9 rounds.
void summary()
{
    constexpr int ROUNDS = 9;
    QNetworkAccessManager network;
    std::vector<double> ours;
    std::vector<double> bare;
    for (int round = 0; round < ROUNDS; ++round) {
        QElapsedTimer timer;
        timer.start();
        sendThroughQueue();
        ours.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        postBare(network);
        bare.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ours.begin(), ours.end());
    std::sort(bare.begin(), bare.end());
    const double queue = ours[ROUNDS / 2];
    const double alone = bare[ROUNDS / 2];
    std::printf("\n%d commands (ms, median of %d alternating rounds): request queue %.1f, bare posts %.1f, "
                "ratio %.3f; target 1.05: %s\n",
                COMMANDS, ROUNDS, queue, alone, queue / alone, queue / alone <= 1.05 ? "met" : "missed");
}

BENCHMARK(BM_RequestManager)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareNetworkAccessManager)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    FakeServer server;
    if (!server.listen())
        return 1;
    g_server = &server;
    // The server keeps a record of every request; a bench run only needs the answers.
    QObject::connect(&server, &FakeServer::requestReceived, [&server] {
        if (server.requestCount() > 4 * COMMANDS)
            server.clearRequests();
    });

    auto config = std::make_shared<ServerConfig>();
    config->setServerAddress(server.baseUrl().toString().chopped(1));
    config->setFolder(QStringLiteral("/demo/"));
    FormatterFactory::getInstance()->setServerConfig(config);
    FormatterFactory::getInstance()->setUser(std::make_shared<User>(QStringLiteral("demo")));
    RequestManager::IS_ONLINE = true;
    // Lines still reach the log cache; the console would only measure the terminal.
    TraceLogger::setConsoleEnabled(false);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    summary();
    benchmark::Shutdown();
    RequestManager::resetInstance();
    return 0;
}

// Pending attribute edits sent per second by the sender to the fake server on
// 127.0.0.1 (each row's request, then the removal of its row), beside the bare
// request queue posting the same bodies one after the other.
#include "FakeCommandAnswers.h"
#include "FakeServer.h"

#include "app/shell/OrvikMobileGP.h"
#include "offline/OfflineInstaller.h"
#include "offline/OfflineSyncManager.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/RequestManager.h"
#include "protocol/model/ServerConfig.h"
#include "protocol/log/TraceLogger.h"
#include "protocol/model/User.h"
#include "protocol/net/XmlAnswer.h"
#include "storage/stores/ModifGeomEditionPersistor.h"
#include "storage/stores/ModifGeomPersistorManager.h"
#include "storage/stores/QueuedPersistor.h"
#include "storage/stores/StorageEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Both benchmarks need the full application in place: main starts the fake server, points the
// shared formatter at it, builds the app with its stores and publishes it through g_app before the
// benchmarks run. The sender benchmark writes its edits to the store, loads them back and hands
// them to the sync manager. The bare one formats its bodies ahead and posts each from the answer
// to the one before. Both time themselves by hand, so this preparation stays out of the figures.
constexpr int EDITS = 500;

OrvikMobileGP* g_app = nullptr;

ModifGeomEditionPersistor* store()
{
    // Valid only while g_app and its modifGeomPersistorManager are set, which main does before its
    // first wait.
    return g_app->modifGeomPersistorManager->getModifGeomEditionPersistor();
}

QString fieldsOf(int i)
{
    // For i = 7 this gives "NOM=Parcelle 7__@@__ETAT=2", the same two values that the bare
    // benchmark passes as a map.
    return QStringLiteral("NOM=Parcelle %1__@@__ETAT=2").arg(i);
}

// Runs the event loop until `done` holds.
void waitFor(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer poll;
    // The condition is tested on timer ticks only, so a wait lasts at least about 1 ms even if it
    // already holds. There is no timeout: a condition that never comes true blocks the run.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(1);
    loop.exec();
}

QList<ModifGeomEditionPtr> storedEdits()
{
    QList<ModifGeomEditionPtr> edits;
    for (int i = 0; i < EDITS; ++i) {
        auto e = std::make_shared<ModifGeomEdition>();
        e->setInfoName(QStringLiteral("Parcelles"));
        e->setAlphaJ(QString::number(1000 + i));
        e->setUpdateFields(fieldsOf(i));
        e->setDate(QDateTime::currentDateTime());
        edits << e;
    }
    store()->addMGE(edits);
    // The load below must come after the writes have reached the database, or it could miss edits
    // still in the queue.
    waitFor([] { return !store()->hasUnwrittenObjects(); });
    QList<ModifGeomEditionPtr> loaded;
    bool answered = false;
    store()->loadMGEs([&](const QList<ModifGeomEditionPtr>& all) {
        loaded = all;
        answered = true;
    });
    // The callback writes to locals of this function, so it must have run before the return. A
    // separate flag is used because an empty list is also an answer.
    waitFor([&] { return answered; });
    return loaded;
}

void BM_Sender(benchmark::State& state)
{
    for (auto _ : state) {
        // Storing and loading happen before the clock starts, so only the sync is timed.
        const QList<ModifGeomEditionPtr> edits = storedEdits();
        bool completed = false;
        QElapsedTimer clock;
        clock.start();
        g_app->offlineSyncManager->sync(edits, [&] { completed = true; });
        waitFor([&] { return completed; });
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        // The rate below assumes 500 edits per iteration, so any other count would falsify it and
        // is reported as an error.
        if (edits.size() != EDITS)
            state.SkipWithError("the edits were not stored");
    }
    // kIsRate divides by the manual time: 3 iterations send 1500 edits, and 0.75 s in total would
    // give 2000 per second.
    state.counters["edits_per_s"]
        = benchmark::Counter(double(state.iterations() * EDITS), benchmark::Counter::kIsRate);
}

void BM_BareRequestQueue(benchmark::State& state)
{
    QStringList bodies;
    for (int i = 0; i < EDITS; ++i)
        bodies << FormatterFactory::getInstance()->createInfoSheetUpdateCommand(
            QStringLiteral("Parcelles"), QString::number(1000 + i), IFormatterFactory::DEFAULT_STATE,
            {{"NOM", QStringLiteral("Parcelle %1").arg(i)}, {"ETAT", "2"}});
    RequestManager* queue = RequestManager::getInstance();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        int next = 0;
        bool completed = false;
        // The function refers to itself and to next by reference, so it must outlive the last
        // answer; the wait below keeps this scope alive. After the answer to body 499, next is 500
        // and the chain ends.
        std::function<void()> postNext = [&] {
            if (next == EDITS) {
                completed = true;
                return;
            }
            queue->sendRequest(bodies.at(next++), [&](const XmlAnswer&) { postNext(); });
        };
        postNext();
        waitFor([&] { return completed; });
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["edits_per_s"]
        = benchmark::Counter(double(state.iterations() * EDITS), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Sender)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_BareRequestQueue)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // Must be set before QApplication is constructed, since that is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir dir;
    StorageEnvironment::setDocumentsRoot(dir.path());
    QueuedPersistor::setIntervals(20, 50, 20);
    FakeServer server;
    if (!server.listen())
        return 1;
    FakeCommandAnswers::install(server);
    // Recorded requests are dropped once they pass 2000, so the record does not grow for the whole
    // run.
    QObject::connect(&server, &FakeServer::requestReceived, [&server] {
        if (server.requestCount() > 4 * EDITS)
            server.clearRequests();
    });
    auto config = std::make_shared<ServerConfig>();
    // The last character is cut off because the folder set next brings its own leading slash.
    config->setServerAddress(server.baseUrl().toString().chopped(1));
    config->setFolder(QStringLiteral("/demo/"));
    config->setServerPort(QStringLiteral("8100"));
    FormatterFactory::getInstance()->setServerConfig(config);
    FormatterFactory::getInstance()->setUser(std::make_shared<User>(QStringLiteral("demo")));
    RequestManager::IS_ONLINE = true;
    TraceLogger::setSink([](const QString&) {});

    int result = 0;
    {
        // This scope ends before the request queue and the storage environment are reset, so the
        // stores, the app and the window are destroyed first.
        QWidget window;
        window.resize(400, 760);
        OrvikMobileGP app(&window);
        OfflineInstaller::install(app);
        ModifGeomPersistorManager stores;
        app.modifGeomPersistorManager = &stores;
        g_app = &app;
        waitFor([] { return store()->isInit(); });
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        // stores is declared after app and so is destroyed before it; clearing the pointer keeps
        // app from holding a dangling one.
        app.modifGeomPersistorManager = nullptr;
        g_app = nullptr;
    }
    RequestManager::resetInstance();
    StorageEnvironment::reset();
    return result;
}

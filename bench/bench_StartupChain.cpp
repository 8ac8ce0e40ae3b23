// The application's start against the fake server on 127.0.0.1: from the
// application object's creation to the application list shown, and from
// "open an application" to the login choice; beside a bare
// QNetworkAccessManager fetching and parsing the same two files. Median of 20.
#include "FakeServer.h"

#include "app/shell/ActionEvent.h"
#include "app/screens/ApplicationPickerView.h"
#include "app/screens/EditApplicationPopUp.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "app/shell/OrvikMobileGP.h"
#include "app/shell/ViewNavigator.h"
#include "protocol/net/RequestManager.h"
#include "protocol/model/ServerConfig.h"
#include "protocol/log/TraceLogger.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/PersistorBase.h"
#include "storage/sql/PersistorManager.h"
#include "storage/stores/QueuedPersistor.h"
#include "storage/sql/StatementPool.h"
#include "storage/stores/StorageEnvironment.h"

#include <QApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <functional>
#include <memory>

namespace {

// Borrowed pointer to the server that lives in main. It is set before the benchmarks run, since a
// benchmark function receives nothing but its state.
FakeServer* g_server = nullptr;
constexpr int RUNS = 20;

// Turns the event loop and checks the condition about every millisecond, which is also the
// resolution of the times measured with it. The check before exec() avoids entering the loop when
// the condition already holds.
void waitUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    tick.start(1);
    if (!done())
        loop.exec();
}

// A new process starts without open databases or a request queue.
void freshRun()
{
    // Call this once the client is gone: it resets shared objects that a living application would
    // still be using.
    RequestManager::resetInstance();
    ConnectionPool::getInstance()->reset();
    StatementPool::getInstance()->reset();
    PersistorManager::reset();
    PersistorBase::resetSharedValues();
    ServerConfig::resetRunState();
}

// One running application in its window. The window is declared first and outlives app, which was
// given a pointer to it.
struct Client {
    QWidget window;
    std::unique_ptr<OrvikMobileGP> app;

    Client()
    {
        window.resize(400, 760);
        app = std::make_unique<OrvikMobileGP>(&window);
        app->initialize();
        app->applicationComplete();
        window.show();
    }
    ~Client() { app.reset(); }

    // Null while another view, or none, is active, so callers test the result before using it.
    ApplicationPickerView* picker() const
    {
        return qobject_cast<ApplicationPickerView*>(app->viewNavigator()->activeView());
    }
};

void BM_StartToApplicationList(benchmark::State& state)
{
    for (auto _ : state) {
        auto client = std::make_unique<Client>();
        waitUntil([&] { return client->picker() && client->picker()->listData().has_value(); });
        // Tearing down the client and resetting the shared state belong to no start, so the clock
        // stands still for them.
        state.PauseTiming();
        client.reset();
        freshRun();
        state.ResumeTiming();
    }
}

void BM_OpenToLoginChoice(benchmark::State& state)
{
    ApplicationModel model;
    model.setUrl(g_server->applicationUrl().toString());
    model.setName(QStringLiteral("Démo"));
    for (auto _ : state) {
        state.PauseTiming();
        auto client = std::make_unique<Client>();
        // Starting up is not timed here, but the open action is sent only once the application has
        // its persistor.
        waitUntil([&] { return client->app->applicationPersistor() != nullptr; });
        // Set by either listener below. Both use |= so that a later, unrelated event cannot clear
        // it again.
        bool chosen = false;
        client->app->navigator()->addEventListener(NavigationEvent::GO_TO_VIEW, [&](Event& e) {
            chosen |= static_cast<NavigationEvent&>(e).viewId() == MobileConstants::LOGIN_VIEW;
        });
        // The choice need not show as a login view: an anonymous or SSO connection being requested
        // ends the measurement as well. Both listeners are in place before the open action is
        // dispatched, so an immediate answer is not missed.
        client->app->navigator()->addEventListener(ActionEvent::EXECUTE_ACTION, [&](Event& e) {
            const QString& id = static_cast<ActionEvent&>(e).actionId();
            chosen |= id == MobileConstants::GET_ANONYMOUS_USER || id == MobileConstants::CONNECT_SSO;
        });
        state.ResumeTiming();
        ActionEvent open(ActionEvent::EXECUTE_ACTION, MobileConstants::CONNECT_TO_WEB, QVariant::fromValue(model));
        client->app->navigator()->dispatchEvent(open);
        waitUntil([&] { return chosen; });
        state.PauseTiming();
        client.reset();
        freshRun();
        state.ResumeTiming();
    }
}

void BM_BareConfigAndThemeFetch(benchmark::State& state)
{
    // The function is called anew for each repetition, so connections kept open by one manager do
    // not carry over to the next repetition.
    QNetworkAccessManager network;
    const QUrl base = g_server->applicationUrl();
    for (auto _ : state) {
        for (const char* path : {"xml/config.xml", "xml/theme.xml"}) {
            // The relative path is resolved against the base, whose last segment is replaced
            // unless it ends in a slash: /app/ gives /app/xml/config.xml, while /app gives
            // /xml/config.xml.
            QNetworkReply* reply = network.get(QNetworkRequest(base.resolved(QUrl(QString::fromLatin1(path)))));
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            // Waits for this reply before the next request is made, so the two files are fetched
            // one after the other.
            loop.exec();
            const QByteArray body = reply->readAll();
            pugi::xml_document document;
            benchmark::DoNotOptimize(document.load_buffer(body.constData(), size_t(body.size())));
            reply->deleteLater();
        }
    }
}

} // namespace

// Each of the 20 repetitions is a single start, and the report gives their aggregates, the median
// among them. Real time is used because much of the wait is spent idle in the event loop, which
// CPU time would not show.
BENCHMARK(BM_StartToApplicationList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(RUNS)->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenToLoginChoice)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(RUNS)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareConfigAndThemeFetch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(RUNS)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    // Must come before QApplication, whose constructor picks the platform plugin. A platform set
    // by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir documents;
    // The temporary root is set before a client can open a store, so the runs leave the user's own
    // documents alone.
    StorageEnvironment::setDocumentsRoot(documents.path());
    StorageEnvironment::setStoragePermissionGranted(true);
    // Only the second interval is changed; the other two arguments hand back the class's own
    // values.
    QueuedPersistor::setIntervals(QueuedPersistor::SELECT_TIMER_INTERVAL, 20,
                                  QueuedPersistor::BEGINNING_FLAG_DELAY);
    FakeServer server;
    if (!server.listen())
        return 1;
    g_server = &server;
    // Keeps the server's list of received requests from growing through all the repetitions.
    QObject::connect(&server, &FakeServer::requestReceived, [&server] {
        if (server.requestCount() > 1000)
            server.clearRequests();
    });
    // Trace lines are dropped, so writing them out does not count in the times.
    TraceLogger::setSink([](const QString&) {});

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Resets the stores while the temporary directory still exists; it is removed when main
    // returns.
    freshRun();
    return 0;
}

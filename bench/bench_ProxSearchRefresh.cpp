// 10,000 points of interest in the offline store of one proximity search, on
// a regular grid 100 map units apart. Each step pans the map by one view to
// ground not shown yet; the figure is the time from the pan to the new
// markers placed and their set refreshed (store read, markers made, set
// refreshed). Beside it, in the same run, the bare SQLite range query on the
// same table and file, bound values, rows read.
#include "QuietWidgetBench.h"

#include "app/menu/OrvikFunctionType.h"
#include "app/menu/ProxSearch.h"
#include "map/build/MapManagerBase.h"
#include "map/markers/MarkerManagerBase.h"
#include "map/markers/MarkerManagerFactory.h"
#include "map/markers/MobileMarkerManager.h"
#include "map/markers/MultiMarkerManager.h"
#include "map/view/OverlayCanvas.h"
#include "mapcore/view/MapContainer.h"
#include "protocol/model/SearchResultModel.h"
#include "search/search/ProxSearchManager.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/PersistorBase.h"
#include "storage/stores/POIPersistor.h"
#include "storage/stores/POIPersistorMaster.h"
#include "storage/stores/QueuedPersistor.h"
#include "storage/sql/StatementPool.h"
#include "storage/stores/StorageEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kSide = 100;          // points per row and per column
constexpr double kSpacing = 100;    // map units between points
constexpr double kView = 700;       // map units across the view: about 49 points
constexpr int kPixels = 400;
const QString kSearch = QStringLiteral("Ecoles");

void waitFor(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Fixture {
    Fixture()
    {
        ConnectionPool::getInstance()->reset();
        StatementPool::getInstance()->reset();
        PersistorBase::resetSharedValues();
        PersistorBase::PREFIX_APPNAME = QStringLiteral("bench");
        StorageEnvironment::setDocumentsRoot(dir.path());
        // Reads follow one another at once instead of waiting for the tick.
        QueuedPersistor::setIntervals(1, 1, 0);
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;

        map = new MapContainer(kPixels, kPixels);
        scene.addItem(map);
        canvas = new OverlayCanvas();
        canvas->setSize(kPixels, kPixels);
        scene.addItem(canvas);
        map->setExtent(viewAt(0));
        mapManager.setMapContainer(map);
        factory.setMapManager(&mapManager);
        factory.setMarkersContainer(canvas);
        factory.setBasicMarkerManager([] { return new MobileMarkerManager(); });
        markers.setMarkerManagerFactory(&factory);
        markers.setMapManager(&mapManager);
        markers.setMarkersContainer(canvas);

        fillStore();
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::OFFLINE;
        auto search = std::make_shared<ProxSearch>();
        search->setLabel(kSearch);
        search->setItemType(OrvikFunctionType::SEARCH);
        search->setToggled(true);
        manager.setMultiMarkerManager(&markers);
        manager.setPoiPersistorMaster(&pois);
        manager.setProxMenuItems({search});
        manager.setMapManager(&mapManager);
        markers.setProxSearchManager(&manager);
        MobileMarkerManager::setProxSearchManager(&manager);
    }
    ~Fixture()
    {
        MobileMarkerManager::setProxSearchManager(nullptr);
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
    }

    // The n-th view along the diagonal of the grid, each one new ground.
    static MapExtent viewAt(int n)
    {
        const int across = int(kSide * kSpacing / kView);
        const double west = (n % across) * kView;
        const double south = ((n / across) % across) * kView;
        return MapExtent(south + kView, south, west + kView, west);
    }

    void fillStore()
    {
        QList<SearchResultModelPtr> all;
        for (int row = 0; row < kSide; ++row) {
            for (int column = 0; column < kSide; ++column) {
                auto point = std::make_shared<SearchResultModel>();
                point->setChampGeo(QString::number(row * kSide + column));
                point->setName(QStringLiteral("École %1").arg(row * kSide + column));
                point->setDisplay1(point->name());
                point->setCenterX(column * kSpacing + kSpacing / 2);
                point->setCenterY(row * kSpacing + kSpacing / 2);
                point->setNameRech(kSearch);
                all << point;
            }
        }
        pois.putPOI(kSearch, all);
        const QString key = POIPersistor::formatSearchName(kSearch);
        waitFor([&] {
            POIPersistor* store = pois.getPOIList().value(key);
            return store && store->keysInDB().size() == kSide * kSide;
        });
        storeFile = pois.getPOIList().value(key)->sqlConnection()->filePath();
        table = key;
    }

    int shown() const
    {
        auto* set = dynamic_cast<MarkerManagerBase*>(markers.markerManager(kSearch));
        return set ? int(set->getMarkers().size()) : 0;
    }

    // Views before the walk comes back to the first one.
    static int viewsPerRound()
    {
        const int across = int(kSide * kSpacing / kView);
        return across * across;
    }

    // Pans to the next view and waits for its markers; the number added.
    int panAndRefresh()
    {
        // A whole round has shown every point: the next round starts on an
        // empty map, so that each pan still brings markers (repeated runs
        // would otherwise wait for ground already shown).
        if ((step + 1) % viewsPerRound() == 0)
            manager.reset(false);
        const int before = shown();
        map->setExtent(viewAt(++step));
        waitFor([&] { return shown() > before; });
        return shown() - before;
    }

    QTemporaryDir dir;
    QGraphicsScene scene;
    MapContainer* map = nullptr;
    OverlayCanvas* canvas = nullptr;
    MapManagerBase mapManager;
    MarkerManagerFactory factory;
    MultiMarkerManager markers;
    POIPersistorMaster pois;
    ProxSearchManager manager;
    QString storeFile;
    QString table;
    int step = 0;
};

// Made at the first use, dropped by the summary while the application still runs.
std::unique_ptr<Fixture>& fixtureSlot()
{
    static std::unique_ptr<Fixture> slot;
    return slot;
}

Fixture& fixture()
{
    if (!fixtureSlot())
        fixtureSlot() = std::make_unique<Fixture>();
    return *fixtureSlot();
}

// The same range on the same file, through a plain connection of its own.
int bareRangeQuery(const QString& file, const QString& table, const MapExtent& extent)
{
    int rows = 0;
    {
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("bare"), false);
        if (!db.isValid()) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
            db.setDatabaseName(file);
        }
        if (!db.isOpen())
            db.open();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT * FROM \"%1\" WHERE centerX <= ? AND centerX >= ? AND centerY <= ? AND "
                                 "centerY >= ?")
                      .arg(table));
        q.addBindValue(extent.east);
        q.addBindValue(extent.west);
        q.addBindValue(extent.north);
        q.addBindValue(extent.south);
        q.exec();
        while (q.next())
            ++rows;
    }
    return rows;
}

void BM_ProxSearchRefresh_AfterPan(benchmark::State& state)
{
    Fixture& f = fixture();
    int added = 0;
    for (auto _ : state)
        added += f.panAndRefresh();
    state.counters["markers_per_pan"] = double(added) / double(state.iterations());
}

void BM_BareSQLiteRangeQuery(benchmark::State& state)
{
    Fixture& f = fixture();
    int n = 0;
    int rows = 0;
    for (auto _ : state)
        rows += bareRangeQuery(f.storeFile, f.table, Fixture::viewAt(++n));
    state.counters["rows_per_query"] = double(rows) / double(state.iterations());
}

BENCHMARK(BM_ProxSearchRefresh_AfterPan)->Unit(benchmark::kMillisecond)->Iterations(150);
BENCHMARK(BM_BareSQLiteRangeQuery)->Unit(benchmark::kMillisecond)->Iterations(150);

void summary()
{
    Fixture& f = fixture();
    std::vector<double> ours, bare;
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer timer;
        timer.start();
        f.panAndRefresh();
        ours.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        bareRangeQuery(f.storeFile, f.table, Fixture::viewAt(f.step));
        bare.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ours.begin(), ours.end());
    std::sort(bare.begin(), bare.end());
    std::printf("\n%d points of interest stored; ms per pan (median of 21): proximity refresh (store read, markers, "
                "set refreshed) %.2f with %d markers shown in all; bare SQLite range query on the same table %.3f\n",
                kSide * kSide, ours[ours.size() / 2], f.shown(), bare[bare.size() / 2]);
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
    fixtureSlot().reset();
}

} // namespace

int main(int argc, char** argv)
{
    return QuietWidgetBench::run(argc, argv, summary);
}

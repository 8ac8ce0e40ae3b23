#include "StorageTestSupport.h"

#include "storage/stores/IPersistorMarkerManager.h"
#include "storage/stores/IPersistorProxSearchManager.h"
#include "storage/stores/InfoSheetPersistorManager.h"
#include "storage/stores/POIPersistorMaster.h"
#include "storage/stores/SelectionCompanionStores.h"
#include "storage/stores/SelectionLayerPersistorManager.h"
#include "storage/stores/SelectionPOIPersistor.h"

namespace {
const QString ID = QStringLiteral("selection_Ma_s_lection");
const QString SEARCH = ID + QStringLiteral("points");

// The proximity-search side as the selection manager drives it: every search
// asked for is answered from the points-of-interest stores, as offline.
struct LocalSearches : IPersistorProxSearchManager, IPersistorMarkerManager {
    // Not owned. It must be set again after each reset of the struct, since every answer goes
    // through it.
    POIPersistorMaster* master = nullptr;
    // Covers 0 to 1000 on both axes, so a point at (999, 1000) is expected in the answers and one
    // at (5000, 5) is not.
    MapExtent extent{1000, 0, 1000, 0};
    QStringList fakeSearches;
    int relaunches = 0;
    QHash<QString, QStringList> shown;

    void reset(bool) override {}
    void addFakeProxSearch(const QString& searchName) override { fakeSearches << searchName; }
    // Replays each search name registered so far. The counter lets a test tell these replays from
    // a search asked for directly, which leaves it unchanged.
    void launchToggledSelectionProxSearch() override
    {
        ++relaunches;
        for (const QString& name : std::as_const(fakeSearches))
            getProxSearchResultsForSearchName(name, false);
    }
    // The answer arrives through the callback, so tests wait on `shown` instead of reading it
    // straight after the call. A later answer for the same name replaces the earlier one.
    void getProxSearchResultsForSearchName(const QString& name, bool) override
    {
        master->getPOI(name, extent, {},
                       [this](const QString& searchName, const MapExtent&, const std::shared_ptr<SearchResults>& r) {
                           QStringList ids;
                           for (const SearchResultModelPtr& m : r->content())
                               ids << m->champGeo() + "@" + m->nameRech();
                           // Sorted so that the comparison does not depend on the order in which
                           // the store returns its rows.
                           ids.sort();
                           shown.insert(searchName, ids);
                       });
    }
    void addMarkerGroup(const QString&) override {}
    void setVisibility(const QString&, bool) override {}
};
}

class TestSelectionCompanionStores : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        f.setUp();
        PersistorBase::PREFIX_APPNAME = QStringLiteral("app1");
        master = std::make_unique<POIPersistorMaster>();
        sheets = std::make_unique<InfoSheetPersistorManager>();
        // Qt Test runs all test functions on one object, so counters and names from the previous
        // test are dropped here. This also clears `master`, hence the assignment after it.
        searches = LocalSearches();
        searches.master = master.get();
        manager = std::make_unique<SelectionLayerPersistorManager>();
        manager->setProxSearchManager(&searches);
        manager->setMarkerManager(&searches);
        manager->setPOIPersistorMaster(master.get());
        manager->setInfoSheetPersistorManager(sheets.get());
    }
    void cleanup()
    {
        // The manager goes first because it was handed plain pointers to the other two.
        manager.reset();
        master.reset();
        sheets.reset();
        POIPersistor::resetShared();
        f.tearDown();
    }

    void pointsAndSheetsOfASelectionAreReadFromItsFiles();
    void storesWaitForTheirManagers();

private:
    // Creates the folder as well, since SQLite creates a missing database file but not a missing
    // directory.
    QString path(const QString& dbName) const
    {
        const QString folder = f.docs + QStringLiteral("/app1/offline");
        QDir().mkpath(folder);
        return folder + QLatin1Char('/') + dbName + QStringLiteral(".sqlite");
    }
    void writeCompanions()
    {
        // Each arg() fills the lowest marker left: the key goes to %1, then the two coordinates to
        // %2 and %3.
        const QString poiRow = QStringLiteral("INSERT INTO points VALUES('%1','n','v','l1','l2','d1','d2',%2,%3,'Reseau')");
        QVERIFY(StorageFixture::exec(
            path("selectionpoi_Ma_s_lection"),
            {"CREATE TABLE points (champGeo TEXT PRIMARY KEY, name TEXT, value TEXT, labelField1 TEXT, "
             "labelField2 TEXT, display1 TEXT, display2 TEXT, centerX INTEGER, centerY INTEGER, infoName TEXT)",
             poiRow.arg("p1").arg(10).arg(20), poiRow.arg("p2").arg(999).arg(1000), poiRow.arg("far").arg(5000).arg(5)}));
        // Only p1 gets a sheet, so that p2 can stand for a point whose sheet is not found.
        QVERIFY(StorageFixture::exec(
            path("selectioninfosheet_Ma_s_lection"),
            {"CREATE TABLE Reseau (alphaj TEXT PRIMARY KEY, xml XML, date DATETIME)",
             "INSERT INTO Reseau VALUES('p1','<FICHE><COUCHE><NAME>Reseau</NAME></COUCHE><INFO><ALPHAJ>p1</ALPHAJ>"
             "</INFO></FICHE>','2024-01-01')"}));
    }

    StorageFixture f;
    std::unique_ptr<POIPersistorMaster> master;
    std::unique_ptr<InfoSheetPersistorManager> sheets;
    LocalSearches searches;
    std::unique_ptr<SelectionLayerPersistorManager> manager;
};

void TestSelectionCompanionStores::pointsAndSheetsOfASelectionAreReadFromItsFiles()
{
    writeCompanions();
    // Taken before any store opens the file, for the byte comparison that ends the test.
    const QByteArray poiBytes = [&] {
        QFile file(path("selectionpoi_Ma_s_lection"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    manager->loadSelectionPois(ID);

    // Registered by its search name; its database is the selection's own.
    auto* store = qobject_cast<SelectionPOIPersistor*>(master->getPOIList().value(SEARCH));
    // The cast gives null for an absent entry as well as for a store of another type, so this
    // check must come before the pointer is used.
    QVERIFY(store);
    QCOMPARE(store->selectionDbName(), QStringLiteral("selectionpoi_Ma_s_lection"));
    // As a QObject child, the store is deleted along with the master.
    QCOMPARE(store->parent(), master.get());
    // Asked for at once, then once more when the store is ready: answered from the file.
    QTRY_COMPARE(searches.shown.value(SEARCH), (QStringList{"p1@" + SEARCH, "p2@" + SEARCH}));
    QCOMPARE(searches.relaunches, 1);
    QCOMPARE(store->sqlConnection()->filePath(), path("selectionpoi_Ma_s_lection"));

    const XmlAnswer sheet = sheets->getSelectionInfoSheet("Reseau", "p1");
    QVERIFY(sheet.isXml());
    QCOMPARE(QString::fromUtf8(sheet.root().child("INFO").child("ALPHAJ").child_value()), QStringLiteral("p1"));
    QVERIFY(sheets->getSelectionInfoSheet("Reseau", "p2").isNull());

    // Every change of extent asks again: the same stores serve.
    manager->loadSelectionPois(ID);
    QCOMPARE(master->getPOIList().size(), 1);
    // The same pointer, not just the same count: a store replaced under the same name would also
    // leave one entry.
    QCOMPARE(master->getPOIList().value(SEARCH), store);

    // A switch of work mode: the store reopens the same file and asks for its searches again.
    searches.shown.clear();
    // The answers were cleared just before, so what is awaited below can only come from the
    // reopened store. Its relaunch raises the count from 1 to 2.
    ConnectionPool::getInstance()->switchAsyncConnectionsToMode(ConnectionPool::OFFLINE);
    QTRY_COMPARE(searches.relaunches, 2);
    QTRY_COMPARE(searches.shown.value(SEARCH).size(), 2);
    QCOMPARE(store->sqlConnection()->filePath(), path("selectionpoi_Ma_s_lection"));
    QCOMPARE(sheets->getSelectionInfoSheet("Reseau", "p1").isXml(), true);

    // The downloaded file is only read.
    QFile file(path("selectionpoi_Ma_s_lection"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), poiBytes);
}

// Registers through a registrar that knows neither the points master nor the sheet manager: each
// companion file gives one warning and nothing reaches the managers held by the test. There is no
// search manager either, so loading must also cope with that.
void TestSelectionCompanionStores::storesWaitForTheirManagers()
{
    writeCompanions();
    SelectionCompanionStores alone;
    manager->setCompanionStores(&alone);
    manager->setProxSearchManager(nullptr);
    manager->loadSelectionPois(ID);
    QCOMPARE(f.loggedCount("points non enregistrés : selectionpoi_Ma_s_lection", DebugMessage::WARN), 1);
    QCOMPARE(f.loggedCount("fiches non enregistrées : selectioninfosheet_Ma_s_lection", DebugMessage::WARN), 1);
    QVERIFY(master->getPOIList().isEmpty());
    QVERIFY(sheets->getSelectionInfoSheet("Reseau", "p1").isNull());
    // None gives the manager's own registrar back.
    manager->setCompanionStores(nullptr);
    // `alone` dies with this function while the manager lives until cleanup(), so the manager must
    // have let go of it by now.
    QVERIFY(manager->companionStores() != &alone);
}

QTEST_MAIN(TestSelectionCompanionStores)
#include "tst_SelectionCompanionStores.moc"

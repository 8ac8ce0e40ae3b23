/*
 * Checks what the selection manager reads from its files and which calls it makes outward, and in
 * what order. Map, markers, searches and store registration are replaced by fakes, and a single
 * recorder turns each call into one line of text. Tests write SQLite files into the application's
 * "offline" folder, call the manager, then compare the recorded lines and the logged warnings.
 * Because the recorder registers no real store, the creation handlers it receives run only when a
 * test calls them.
 */
#include "GeometryTestSupport.h"

#include "storage/stores/IPersistorMarkerManager.h"
#include "storage/stores/IPersistorProxSearchManager.h"
#include "storage/stores/ISelectionCompanionStores.h"
#include "storage/stores/SelectionLayerPersistor.h"
#include "storage/stores/SelectionLayerPersistorManager.h"

namespace {
// Every call the selection manager makes outward, in order.
struct Calls : IPersistorMarkerManager, IPersistorProxSearchManager, ISelectionCompanionStores {
    // One list for all three interfaces, so that the order of calls between them can be checked
    // too.
    QStringList log;
    // Kept and not run, so that a test decides when a points store counts as created.
    QList<std::function<void()>> poiInitHandlers;

    void addMarkerGroup(const QString& groupId) override { log << "group " + groupId; }
    void setVisibility(const QString& groupId, bool visible) override
    {
        log << (visible ? "show " : "hide ") + groupId;
    }
    void reset(bool refresh) override { log << (refresh ? "reset refresh" : "reset"); }
    void launchToggledSelectionProxSearch() override { log << "launch toggled"; }
    void addFakeProxSearch(const QString& searchName) override { log << "fake " + searchName; }
    // The suffix appears only for a cancelable search, so an expected line without it also asserts
    // that the flag was false.
    void getProxSearchResultsForSearchName(const QString& name, bool cancelable) override
    {
        log << "results " + name + (cancelable ? " cancelable" : "");
    }
    void addSelectionPoiPersistor(const QString& poiDbName, const QString& tableName, const QString& searchName,
                                  std::function<void()> initHandler) override
    {
        log << "poi store " + poiDbName + " " + tableName + " " + searchName;
        poiInitHandlers << initHandler;
    }
    void addSelectionInfoSheetPersistor(const QString& sheetDbName, const QString& tableName) override
    {
        log << "sheet store " + sheetDbName + " " + tableName;
    }
};

// Companion names keep the part after "selection_": this one leads to "selectionpoi_Ma_s_lection"
// for the points and "selectioninfosheet_Ma_s_lection" for the sheets.
const QString ID = QStringLiteral("selection_Ma_s_lection");
}

class TestSelectionLayerPersistor : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        f.setUp();
        PersistorBase::PREFIX_APPNAME = QStringLiteral("app1");
        manager = std::make_unique<SelectionLayerPersistorManager>();
        manager->setMapManager(&map);
        manager->setMarkerManager(&calls);
        manager->setProxSearchManager(&calls);
        manager->setCompanionStores(&calls);
        // Cleared after the wiring, so that nothing recorded during setup counts. The object is
        // assigned in place, and the pointers given to the manager stay valid.
        calls = Calls();
    }
    void cleanup()
    {
        manager.reset();
        f.tearDown();
    }

    void loadsTheExtentWithSelectionColours();
    void registersEachCompanionFileOnce();
    void withoutPointFileTheSheetsAreNotRegistered();
    void missingSheetFileIsReported();
    void companionsAreRegisteredByFullPath();
    void markerGroupFollowsUnloadAndReload();
    void tableNamesOfCompanionFilesAreEscaped();
    void unreadableCompanionIsTriedAgainOnlyOnceChanged();
    void nameOutsideTheFormatFindsNothing();

private:
    QString folder(const QString& app = QStringLiteral("app1")) const
    {
        return f.docs + QLatin1Char('/') + app + QStringLiteral("/offline");
    }
    QString path(const QString& dbName, const QString& app = QStringLiteral("app1")) const
    {
        QDir().mkpath(folder(app));
        return folder(app) + QLatin1Char('/') + dbName + QStringLiteral(".sqlite");
    }
    // The points file holds two tables. Tests expect "points", the one created first, although
    // "other" comes first by name. With `sheet` false, no info sheet file is written.
    void companions(const QString& app = QStringLiteral("app1"), bool sheet = true)
    {
        QVERIFY(StorageFixture::exec(path("selectionpoi_Ma_s_lection", app),
                                     {"CREATE TABLE points (id TEXT)", "CREATE TABLE other (id TEXT)"}));
        if (sheet)
            QVERIFY(StorageFixture::exec(path("selectioninfosheet_Ma_s_lection", app),
                                         {"CREATE TABLE fiches (alphaJ TEXT)"}));
    }

    StorageFixture f;
    FakeMapManager map;
    Calls calls;
    // Declared last and so destroyed first: it holds plain pointers to `map` and `calls`.
    std::unique_ptr<SelectionLayerPersistorManager> manager;
};

// Loads one file under two limits. Rows 1 to 999 lie at (50, 50) and one more at (500, 500), so
// 999 geometries are expected while the limit is 2000, and 400 once the default is back.
void TestSelectionLayerPersistor::loadsTheExtentWithSelectionColours()
{
    // A single transaction for the thousand inserts, which would otherwise each be committed on
    // their own.
    QStringList sql{layerTableSql("selection"), "BEGIN"};
    // Bands are not looked at; the "|" of a colour text is not understood.
    sql << layerRowSql("selection", "1_0", 1, 50, 50, 99999, 99999, "255,0,0|1", "0,0,255|3");
    for (int i = 2; i < 1000; ++i)
        sql << layerRowSql("selection", QString::number(i) + "_0", i, 50, 50);
    sql << layerRowSql("selection", "outside_0", 5000, 500, 500);
    sql << "COMMIT";
    QVERIFY(StorageFixture::exec(path(ID), sql));
    // The file is read from the "offline" folder whatever the work mode.
    QCOMPARE(ConnectionPool::CONNECTION_POOL_TYPE, ConnectionPool::ONLINE);

    // The limit is shared by the whole process, so it is put back to the default further down.
    StorageEnvironment::setMaxOfflineGeometries(2000);
    LoadAnswer answer;
    manager->loadFeatures(ID, answer.handler());
    // The answer comes through the event loop, hence the wait before anything in it is read.
    QTRY_COMPARE(answer.calls, 1);
    QCOMPARE(answer.mapId, ID);
    QCOMPARE(answer.geometryCount(), 999);
    // Looked up by id, so the test does not rely on the order of the features.
    Feature* first = nullptr;
    for (Feature* feature : answer.features)
        if (feature->id() == 1)
            first = feature;
    QVERIFY(first);
    const GeometryStyle* style = first->getGeometryAt(0)->geometryStyle();
    // The last component, which carries the "|", counts as 0: "255,0,0|1" still gives red, while
    // "0,0,255|3" gives black. The 3 is not taken as a width either, as the stroke stays at 2.
    QCOMPARE(style->fill()->color(), 0xFF0000u);
    QCOMPARE(style->stroke()->color(), 0u);
    QCOMPARE(style->stroke()->width(), 2.0);
    QCOMPARE(style->stroke()->opacity(), 0.8);

    StorageEnvironment::setMaxOfflineGeometries(StorageEnvironment::DEFAULT_MAX_OFFLINE_GEOMETRIES);
    LoadAnswer limited;
    manager->loadFeatures(ID, limited.handler());
    QTRY_COMPARE(limited.calls, 1);
    QCOMPARE(limited.geometryCount(), 400);
    // A downloaded selection must not be written to, and its persistor is expected to say so.
    QVERIFY(manager->persistor(ID)->readOnly);
}

void TestSelectionLayerPersistor::registersEachCompanionFileOnce()
{
    companions();
    manager->loadSelectionPois(ID);
    const QString search = ID + "points";
    // The store is registered before the search that will need it, and the sheets come last. The
    // search name is the selection's name followed by the table's: "selection_Ma_s_lectionpoints".
    const QStringList expected{"poi store selectionpoi_Ma_s_lection points " + search,
                               "reset",
                               "group " + search,
                               "show " + search,
                               "fake " + search,
                               "results " + search,
                               "sheet store selectioninfosheet_Ma_s_lection fiches"};
    QCOMPARE(calls.log, expected);
    // Each change of extent asks again: nothing more is registered.
    manager->loadSelectionPois(ID);
    manager->loadSelectionPois(ID);
    QCOMPARE(calls.log, expected);
    QCOMPARE(manager->poiTableName(ID), QStringLiteral("points"));
    // The points store's creation handler asks for the local searches.
    QCOMPARE(calls.poiInitHandlers.size(), 1);
    // Plays the moment when the real store would be ready.
    calls.poiInitHandlers.first()();
    QCOMPARE(calls.log.last(), QStringLiteral("launch toggled"));
}

// The points file decides for both: without it the sheet file is left alone, even though it
// exists, and no message mentions it.
void TestSelectionLayerPersistor::withoutPointFileTheSheetsAreNotRegistered()
{
    QVERIFY(StorageFixture::exec(path("selectioninfosheet_Ma_s_lection"), {"CREATE TABLE fiches (alphaJ TEXT)"}));
    manager->loadSelectionPois(ID);
    QVERIFY(calls.log.isEmpty());
    const QString expected = SelectionLayerPersistorManager::NO_POI_FILE + ID + " à "
                             + path("selectionpoi_Ma_s_lection");
    // Comparing with a list of one element also checks that the warning was logged only once.
    QCOMPARE(StorageFixture::logged(expected, DebugMessage::WARN), QStringList{expected});
    QCOMPARE(StorageFixture::loggedCount("base infosheet"), 0);
}

void TestSelectionLayerPersistor::missingSheetFileIsReported()
{
    companions("app1", false);
    manager->loadSelectionPois(ID);
    // The seven calls of a full registration, less the one for the sheet store.
    QCOMPARE(calls.log.size(), 6);
    const QString expected = SelectionLayerPersistorManager::NO_INFOSHEET_FILE + ID + " à "
                             + path("selectioninfosheet_Ma_s_lection");
    QCOMPARE(StorageFixture::loggedCount(expected, DebugMessage::WARN), 1);
}

// Both applications have companions with the same database names in different folders. If
// registrations were remembered by name alone, the second load would add nothing and the log would
// stay at 7 lines instead of 14.
void TestSelectionLayerPersistor::companionsAreRegisteredByFullPath()
{
    companions("app1");
    companions("app2");
    manager->loadSelectionPois(ID);
    QCOMPARE(calls.log.size(), 7);
    // Another application of the same run, with files of the same names.
    PersistorBase::PREFIX_APPNAME = QStringLiteral("app2");
    manager->loadSelectionPois(ID);
    QCOMPARE(calls.log.size(), 14);
    // The recorded text is the same because a registration passes the database name and not its
    // folder.
    QCOMPARE(calls.log.at(7), calls.log.at(0));
    QCOMPARE(calls.log.last(), QStringLiteral("sheet store selectioninfosheet_Ma_s_lection fiches"));
}

// Before any load there is no marker group, so unloading and reloading make no call. Afterwards
// they only hide and show the group, without registering anything again.
void TestSelectionLayerPersistor::markerGroupFollowsUnloadAndReload()
{
    manager->unloadSelectionPois(ID);
    manager->reloadSelectionPois(ID);
    QVERIFY(calls.log.isEmpty());
    companions();
    manager->loadSelectionPois(ID);
    calls.log.clear();
    manager->unloadSelectionPois(ID);
    manager->reloadSelectionPois(ID);
    QCOMPARE(calls.log, (QStringList{"hide " + ID + "points", "show " + ID + "points"}));
}

void TestSelectionLayerPersistor::tableNamesOfCompanionFilesAreEscaped()
{
    const QString poi = path("selectionpoi_Ma_s_lection");
    // Within a quoted identifier a doubled quote stands for one quote, so the table is really
    // named pts"; DROP TABLE keep; -- with that quote in it.
    QVERIFY(StorageFixture::exec(poi, {"CREATE TABLE \"pts\"\"; DROP TABLE keep; --\" (id TEXT)",
                                       "CREATE TABLE keep (id TEXT)"}));
    manager->loadSelectionPois(ID);
    // Each character other than a letter becomes one underscore here: three for the quote,
    // semicolon and space after "pts", four for the semicolon, space and two dashes at the end.
    const QString escaped = QStringLiteral("pts___DROP_TABLE_keep____");
    QCOMPARE(calls.log.first(), "poi store selectionpoi_Ma_s_lection " + escaped + " " + ID + escaped);
    // Both tables are still in the file, so the text inside the name was never run as a statement.
    QCOMPARE(StorageFixture::query(poi, "SELECT count(*) FROM sqlite_master").first().first().toInt(), 2);
}

// A file that failed to open is remembered, so a second load logs no second error. Once the file
// has changed, the next load tries it again.
void TestSelectionLayerPersistor::unreadableCompanionIsTriedAgainOnlyOnceChanged()
{
    const QString poi = path("selectionpoi_Ma_s_lection");
    {
        // The inner block closes the file, so its bytes are written out before the manager opens
        // it. They do not start with the SQLite header, and so it cannot be read as a database.
        QFile file(poi);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'z'));
    }
    QVERIFY(StorageFixture::exec(path("selectioninfosheet_Ma_s_lection"), {"CREATE TABLE fiches (alphaJ TEXT)"}));
    manager->loadSelectionPois(ID);
    manager->loadSelectionPois(ID);
    QCOMPARE(StorageFixture::loggedCount("Points de la sélection non chargés", DebugMessage::ERROR), 1);
    QVERIFY(StorageFixture::loggedCount("Error message: ", DebugMessage::ERROR) >= 1);
    // The sheets are still registered.
    QCOMPARE(calls.log, QStringList{"sheet store selectioninfosheet_Ma_s_lection fiches"});

    // A new download replaces the file.
    QVERIFY(QFile::remove(poi));
    QVERIFY(StorageFixture::exec(poi, {"CREATE TABLE points (id TEXT)"}));
    QFile touched(poi);
    QVERIFY(touched.open(QIODevice::ReadWrite));
    // Moved five seconds ahead so that the modification time surely differs from that of the
    // failed file, even where file times are coarse or the test runs within one second.
    QVERIFY(touched.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    touched.close();
    manager->loadSelectionPois(ID);
    // One line for the sheets from the first load, then the six for the points. The sheets are not
    // registered a second time.
    QCOMPARE(calls.log.size(), 7);
    QCOMPARE(calls.log.at(1), "poi store selectionpoi_Ma_s_lection points " + ID + "points");
}

void TestSelectionLayerPersistor::nameOutsideTheFormatFindsNothing()
{
    const QString raw = QStringLiteral("selection_Réseau");
    // The files do exist under the raw name and the row lies at (50, 50), where the first test
    // finds its features, so an empty answer can only come from the name.
    QVERIFY(StorageFixture::exec(path(raw), {layerTableSql("selection"), layerRowSql("selection", "1_0", 1, 50, 50)}));
    QVERIFY(StorageFixture::exec(path("selectionpoi_Réseau"), {"CREATE TABLE points (id TEXT)"}));
    LoadAnswer answer;
    manager->loadFeatures(raw, answer.handler());
    // The handler is still called, once and with the name as given, so a caller waiting for the
    // answer is not left hanging.
    QTRY_COMPARE(answer.calls, 1);
    QCOMPARE(answer.mapId, raw);
    QVERIFY(answer.features.isEmpty());
    manager->loadSelectionPois(raw);
    QVERIFY(calls.log.isEmpty());
    QCOMPARE(StorageFixture::loggedCount(SelectionLayerPersistorManager::NO_POI_FILE + raw), 1);
    // Setting no map manager keeps the one set.
    manager->setMapManager(nullptr);
    QCOMPARE(manager->mapManager(), &map);
}

QTEST_MAIN(TestSelectionLayerPersistor)
#include "tst_SelectionLayerPersistor.moc"

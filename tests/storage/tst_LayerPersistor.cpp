/*
 * Checks the offline layer store and its manager against SQLite files that the tests write
 * themselves. Rows go in through the fixture, a fake map supplies the extent and pixel size, and
 * loads answer later through a LoadAnswer, so a test waits on its call count before reading the
 * features. What a load returns depends on the extent, on a band value derived from the map's
 * width, and on a global limit. Mode, prefix and layer list are static, so init() must set them
 * before a store is made.
 */
#include "GeometryTestSupport.h"

#include "storage/stores/LayerPersistor.h"
#include "storage/stores/LayerPersistorManager.h"

class TestLayerPersistor : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        f.setUp();
        LayerPersistorManager::resetAvailableOfflineLayers();
        // folder() spells out the same "app1", so the prefix and that path must change together or
        // the store looks where no file was written.
        PersistorBase::PREFIX_APPNAME = QStringLiteral("app1");
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::OFFLINE;
        QDir().mkpath(folder());
    }
    void cleanup()
    {
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
        LayerPersistorManager::resetAvailableOfflineLayers();
        f.tearDown();
    }

    void colourTexts_data();
    void colourTexts();
    void bandValueIsWidthTimesCentimetres();
    void loadsTheExtentAndBandWithTheRowsColours();
    void limitCoversTheMainFileAndItsParts();
    void missingLayerAnswersEmptyWithoutMessage();
    void managerLoadsByFormattedNameAndListsLayersOnce();

private:
    QString folder() const { return f.docs + QStringLiteral("/app1/offline"); }
    // The suffix names a part beside the main file: file("_a") ends in app_layer_a.sqlite, and the
    // store then lists that part as "a".
    QString file(const QString& suffix = QString()) const
    {
        return folder() + QStringLiteral("/app_layer") + suffix + QStringLiteral(".sqlite");
    }
    // Numeric ids restart at 0 in each call, so idPrefix is what keeps the text keys of the main
    // file and its parts apart. One transaction spares a commit per row. A failing QVERIFY leaves
    // only this helper: the test is marked failed, but its caller runs on.
    void fillLayer(const QString& path, const QString& table, int count, const QString& idPrefix)
    {
        QStringList sql{layerTableSql(table), "BEGIN"};
        for (int i = 0; i < count; ++i)
            sql << layerRowSql(table, idPrefix + QString::number(i), i, 50, 50);
        sql << "COMMIT";
        QVERIFY(StorageFixture::exec(path, sql));
    }

    StorageFixture f;
};

void TestLayerPersistor::colourTexts_data()
{
    QTest::addColumn<QString>("fill");
    QTest::addColumn<QString>("stroke");
    QTest::addColumn<bool>("widths");
    QTest::addColumn<uint>("fillColor");
    QTest::addColumn<uint>("strokeColor");
    QTest::addColumn<double>("width");
    QTest::newRow("plain texts") << "255,0,0" << "0,0,255" << true << 0xFF0000u << 0x0000FFu << 2.0;
    QTest::newRow("stroke width") << "255,0,0" << "0,0,255|3" << true << 0xFF0000u << 0x0000FFu << 3.0;
    // The fill's width is added to the stroke's: 1 plus the default 2 gives 3, and in the next row
    // 2 + 4 gives 6.
    QTest::newRow("fill width adds") << "255,0,0|1" << "0,0,255" << true << 0xFF0000u << 0x0000FFu << 3.0;
    QTest::newRow("both widths") << "0,128,0|2" << "1,2,3|4" << true << 0x008000u << 0x010203u << 6.0;
    // A component that is no number counts as 0 and the others keep their place, so "abc,1,2"
    // becomes 0x000102.
    QTest::newRow("not a number") << "abc,1,2" << "7,x,9" << true << 0x000102u << 0x070009u << 2.0;
    // Components are not cut to eight bits: green 256 is 256 x 256 = 0x010000, which lands in the
    // red byte.
    QTest::newRow("not masked") << "0,256,0" << "0,0,0" << true << 0x010000u << 0u << 2.0;
    QTest::newRow("missing") << "" << "0,0,0" << true << uint(GeometryStyle::DEFAULT_COLOR) << 0u << 2.0;
    // With widths off the "|3" is not taken as a width, which stays 2. Blue comes out as 0, as
    // "255|3" would when read as a component that is no number.
    QTest::newRow("selection ignores width") << "255,0,0" << "0,0,255|3" << false << 0xFF0000u << 0u << 2.0;
}

void TestLayerPersistor::colourTexts()
{
    QFETCH(QString, fill);
    QFETCH(QString, stroke);
    QFETCH(bool, widths);
    QFETCH(uint, fillColor);
    QFETCH(uint, strokeColor);
    QFETCH(double, width);
    // The invalid QVariant stands for a row without stroke opacity, which must give 1.0, while
    // 0.25 passes through unchanged.
    const QVariantMap row{{LayerPersistor::FIELD_FILL_COLOR, fill},
                          {LayerPersistor::FIELD_FILL_OPACITY, 0.25},
                          {LayerPersistor::FIELD_STROKE_COLOR, stroke},
                          {LayerPersistor::FIELD_STROKE_OPACITY, QVariant()}};
    const GeometryStyle style = LayerPersistor::styleOfRow(row, widths);
    QCOMPARE(style.fill()->color(), fillColor);
    QCOMPARE(style.stroke()->color(), strokeColor);
    QCOMPARE(style.stroke()->width(), width);
    QCOMPARE(style.fill()->opacity(), 0.25);
    QCOMPARE(style.stroke()->opacity(), 1.0);
}

void TestLayerPersistor::bandValueIsWidthTimesCentimetres()
{
    // The expected 508 is 100 x 480 / 240 x 2.54, so the width here is 150 - 50, the last two
    // arguments. Taking 150 - 10 would give 711.2.
    const MapExtent extent(10, 0, 150, 50);
    QCOMPARE(LayerPersistor::bandValue(extent, 480, 240), 508.0);
    QCOMPARE(LayerPersistor::bandValue(extent, 960, 240), 1016.0);
    // A resolution of 0 gives a band of 0 instead of a division by zero.
    QCOMPARE(LayerPersistor::bandValue(extent, 480, 0), 0.0);
}

void TestLayerPersistor::loadsTheExtentAndBandWithTheRowsColours()
{
    // Band of the map below: 100 map units x 480 px / 240 dpi x 2.54 = 508.
    QVERIFY(StorageFixture::exec(file(), {layerTableSql("Parcelles"),
                                          layerRowSql("Parcelles", "1_0", 1, 50, 50, 508, 600, "255,0,0", "0,0,255|3"),
                                          layerRowSql("Parcelles", "2_0", 2, 50, 50, 0, 508),
                                          layerRowSql("Parcelles", "3_0", 3, 50, 50, 509, 600),
                                          layerRowSql("Parcelles", "4_0", 4, 50, 50, 0, 507),
                                          layerRowSql("Parcelles", "5_0", 5, 101, 50, 0, 600),
                                          layerRowSql("Parcelles", "6_0", 6, 200, 50, 0, 600)}));
    // Against a band of 508, row 1 starts and row 2 ends exactly on it, while row 3 starts at 509
    // and row 4 ends at 507, each one unit outside. Row 6 has a matching band but lies beyond the
    // extent.
    FakeMapManager map;
    LayerPersistor store("Parcelles");
    store.setMapManager(&map);
    QVERIFY(StorageFixture::waitReady(store));
    LoadAnswer answer;
    store.loadFeatures("Parcelles", map.extent, answer.handler());
    QTRY_COMPARE(answer.calls, 1);
    QList<int> ids = answer.featureIds();
    // Sorted first, so the check does not depend on the order in which rows are returned.
    std::sort(ids.begin(), ids.end());
    // Bounds of the band included; the box of 5 touches the extent's east edge.
    QCOMPARE(ids, (QList<int>{1, 2, 5}));
    Feature* first = nullptr;
    for (Feature* feature : answer.features)
        if (feature->id() == 1)
            first = feature;
    const GeometryStyle* style = first->getGeometryAt(0)->geometryStyle();
    QCOMPARE(style->fill()->color(), 0xFF0000u);
    QCOMPARE(style->fill()->opacity(), 0.5);
    QCOMPARE(style->stroke()->color(), 0x0000FFu);
    QCOMPARE(style->stroke()->width(), 3.0);
    QCOMPARE(style->stroke()->opacity(), 0.8);

    // Twice the pixels at the same extent: band 1016, outside every row's band.
    map.width = 960;
    // Without this reset the wait below would pass at once on the first answer and check stale
    // features.
    answer.calls = 0;
    store.loadFeatures("Parcelles", map.extent, answer.handler());
    QTRY_COMPARE(answer.calls, 1);
    QVERIFY(answer.features.isEmpty());
    // Read-only: no table made, no keys listed.
    QCOMPARE(StorageFixture::query(file(), "SELECT count(*) FROM sqlite_master").first().first().toInt(), 2);
    QVERIFY(store.keysInDB().isEmpty());
}

void TestLayerPersistor::limitCoversTheMainFileAndItsParts()
{
    // 1200 rows over three files, so the result shows whether the limit is applied to their total.
    fillLayer(file(), "big", 600, "m");
    fillLayer(file("_a"), "big", 300, "a");
    fillLayer(file("_b"), "big", 300, "b");
    FakeMapManager map;
    LayerPersistor store("big");
    store.setMapManager(&map);
    QVERIFY(StorageFixture::waitReady(store));
    QCOMPARE(PersistorBase::attachedDBs().value(store.sqlConnection()->id()), (QStringList{"a", "b"}));
    LoadAnswer answer;
    store.loadFeatures("big", map.extent, answer.handler());
    QTRY_COMPARE(answer.calls, 1);
    QCOMPARE(answer.geometryCount(), StorageEnvironment::DEFAULT_MAX_OFFLINE_GEOMETRIES);

    // The store stays open, so the limit must be read at each load. Applied per file it would give
    // 3 x 50 = 150 geometries.
    StorageEnvironment::setMaxOfflineGeometries(50);
    answer.calls = 0;
    store.loadFeatures("big", map.extent, answer.handler());
    QTRY_COMPARE(answer.calls, 1);
    QCOMPARE(answer.geometryCount(), 50);
}

void TestLayerPersistor::missingLayerAnswersEmptyWithoutMessage()
{
    // The file exists and opens but holds another table, so what is tested is a missing layer and
    // not a missing file.
    fillLayer(file(), "other", 3, "o");
    FakeMapManager map;
    LayerPersistor store("absent");
    store.setMapManager(&map);
    QVERIFY(StorageFixture::waitReady(store));
    LoadAnswer answer;
    store.loadFeatures("absent", map.extent, answer.handler());
    QTRY_COMPARE(answer.calls, 1);
    QVERIFY(answer.features.isEmpty());
    QCOMPARE(f.alerts.size(), 0);
    QCOMPARE(StorageFixture::loggedCount("toast not shown"), 0);
}

void TestLayerPersistor::managerLoadsByFormattedNameAndListsLayersOnce()
{
    fillLayer(file(), "R_seau_d_eau", 2, "r");
    fillLayer(file(), "Voirie", 1, "v");
    // AUTOINCREMENT makes SQLite create its own sqlite_sequence table. The listing expected below
    // has "seq" but not that internal table.
    QVERIFY(StorageFixture::exec(file(), {"CREATE TABLE seq (id INTEGER PRIMARY KEY AUTOINCREMENT)",
                                          "INSERT INTO seq DEFAULT VALUES"}));
    // A part holds rows of the same layer, and a table the listing must not show.
    fillLayer(file("_a"), "R_seau_d_eau", 1, "part");
    fillLayer(file("_a"), "OnlyInPart", 1, "p");
    FakeMapManager map;
    LayerPersistorManager manager;
    manager.setMapManager(&map);
    LoadAnswer answer;
    // Asked before the store is open: answered once it is.
    manager.loadFeatures("Réseau d'eau", answer.handler());
    QTRY_COMPARE(answer.calls, 1);
    // The answer carries the name as it was asked for, although the table and the store go by the
    // formatted one, where é, the space and the apostrophe each became "_".
    QCOMPARE(answer.mapId, QStringLiteral("Réseau d'eau"));
    QCOMPARE(answer.name, QStringLiteral("Réseau d'eau"));
    // Two rows from the main file plus one from part "_a".
    QCOMPARE(answer.geometryCount(), 3);
    QVERIFY(manager.persistor("R_seau_d_eau"));
    QCOMPARE(manager.referencePersistor(), manager.persistor("R_seau_d_eau"));
    QTRY_VERIFY(LayerPersistorManager::availableOfflineLayers().has_value());
    QCOMPARE(*LayerPersistorManager::availableOfflineLayers(), (QStringList{"R_seau_d_eau", "Voirie", "seq"}));

    // Not listed again after a switch of work mode.
    LayerPersistorManager::availableOfflineLayers() = QStringList{"kept"};
    // Counted from here on, so 1 means the store has reopened after the switch and not that it was
    // ready before.
    int ready = 0;
    manager.persistor("R_seau_d_eau")->addEventListener(PersistorEvent::PERSISTOR_READY, [&](Event&) { ++ready; });
    ConnectionPool::getInstance()->switchAsyncConnectionsToMode(ConnectionPool::ONLINE);
    QTRY_COMPARE(ready, 1);
    // Nothing signals that a listing did not happen, so a short wait gives an unwanted one time to
    // overwrite "kept" or a repeated load time to raise the call count.
    QTest::qWait(30);
    QCOMPARE(*LayerPersistorManager::availableOfflineLayers(), QStringList{"kept"});
    QCOMPARE(answer.calls, 1);
}

// QTEST_MAIN supplies main(), and the class with Q_OBJECT is declared in a .cpp, so the moc output
// has to be included after it.
QTEST_MAIN(TestLayerPersistor)
#include "tst_LayerPersistor.moc"

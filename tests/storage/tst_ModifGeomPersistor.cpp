/*
 * Checks how features' geometries are written to and loaded from SQLite tables, one table per
 * layer. A test either hands features to a store and looks at the rows with plain SQL, or fills a
 * table first and looks at the features a store loads from it. Stores open, write and answer
 * asynchronously, so tests wait for readiness, then for idleness before reading the file, and poll
 * for each answer. Bounding boxes depend on a process-wide option that is set before the store is
 * made. The last tests go through the manager, which makes the stores by layer name and holds
 * operations until they can run.
 */
#include "GeometryTestSupport.h"

#include "storage/stores/GeometryRow.h"
#include "storage/stores/ModifGeomPersistor.h"
#include "storage/stores/ModifGeomPersistorManager.h"

// Qt Test calls init and cleanup around every data row, not once per function, so each row starts
// from a fresh setUp. Slots ending in _data only supply rows to the slot of the same name.
class TestModifGeomPersistor : public QObject {
    Q_OBJECT
private slots:
    void init() { f.setUp(); }
    void cleanup()
    {
        // The option is static and outlives the test that sets it. Left on, it would add the four
        // box columns to tables of later tests, and rowFormatAndTypeCodes counts exactly 8
        // columns.
        StorageEnvironment::setUseGeometryExtent(false);
        f.tearDown();
    }

    void formatNamesTables_data();
    void formatNamesTables();
    void rowFormatAndTypeCodes();
    void knownKeyRewritesEveryWrittenColumn();
    void valuesAreTakenWhenTheRowIsWritten_data();
    void valuesAreTakenWhenTheRowIsWritten();
    void readBackBuildsFeaturesInRowOrder();
    void moreThan150RowsLoadNothing_data();
    void moreThan150RowsLoadNothing();
    void firstPointDecidesWithoutTheExtentOption();
    void extentOptionWritesAndMovesTheBox();
    void olderTableGainsTheBoxColumns();
    void boxTestIncludesEdgesAndCorners();
    void removeAndUpdateRunAtOnce();
    void loadBeforeTheTableIsOpenGivesNoAnswer();
    void managerRunsEachOperationOnceTheStoreIsOpen();
    void layersWhoseNamesEscapeAlikeKeepTheirGeometries_data();
    void layersWhoseNamesEscapeAlikeKeepTheirGeometries();

private:
    QString dbPath() const { return f.docs + QStringLiteral("/app_modifgeom.sqlite"); }
    // Needs only the path and the SQL, so the checks see what is in the file rather than what a
    // store holds in memory.
    QList<QVariantList> rows(const QString& sql) { return StorageFixture::query(dbPath(), sql); }
    // Call it before the store is constructed, so that the store finds the table already there.
    // The inserts give values by position: 8 of them, or 12 with withBox, the last four in the
    // order minX, maxX, minY, maxY.
    void fill(const QString& table, const QStringList& inserts, bool withBox)
    {
        QStringList sql{QStringLiteral("CREATE TABLE \"%1\" (id TEXT PRIMARY KEY, centerX FLOAT, centerY FLOAT, "
                                       "type INTEGER, alphaj TEXT, coord TEXT, featureId INTEGER, geometryId INTEGER%2)")
                            .arg(table, withBox ? ", minX FLOAT, maxX FLOAT, minY FLOAT, maxY FLOAT" : "")};
        // All inserts share one transaction; otherwise SQLite would commit each of the 3000 rows
        // of the largest case by itself, which is slow.
        QVERIFY(StorageFixture::exec(dbPath(), sql + QStringList{"BEGIN"} + inserts + QStringList{"COMMIT"}));
    }

    StorageFixture f;
};

void TestModifGeomPersistor::formatNamesTables_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("table");
    QTest::newRow("accent and quote") << "Réseau d'eau" << "R_seau_d_eau";
    // Runs are not merged: two blanks give two underscores and the tab gives one, so the length of
    // the name is kept.
    QTest::newRow("blanks") << "a  b\tc" << "a__b_c";
    QTest::newRow("plain") << "Parcelles2024" << "Parcelles2024";
    // Quote, semicolon and blank become the three underscores after x, and the closing semicolon,
    // blank and two dashes become the last four. Nothing is left that could end a quoted table
    // name.
    QTest::newRow("injection") << "x\"; DROP TABLE y; --" << "x___DROP_TABLE_y____";
}

void TestModifGeomPersistor::formatNamesTables()
{
    QFETCH(QString, name);
    QFETCH(QString, table);
    QCOMPARE(ModifGeomPersistorManager::format(name), table);
}

void TestModifGeomPersistor::rowFormatAndTypeCodes()
{
    // The store escapes the name it is given, which is why the queries below read from R_seau.
    ModifGeomPersistor store("Réseau");
    QVERIFY(StorageFixture::waitReady(store));
    Feature feature;
    feature.setId(12);
    // Constructing a geometry on a feature is enough to attach it. The negative zero checks the
    // number format: the coordinate text must hold 0, not -0.
    auto* point = new PointGeometry(&feature, points({{0.1, -0.0}}));
    // Ids 0 to 6 give the geometries of feature 12 the separate keys 12_0 to 12_6, and the query's
    // order by geometryId makes the id the index into the rows checked below.
    point->setId(0);
    // A very small and a long number: the text must keep 1e-7 and all digits of 123456789.125,
    // where six significant digits would lose the end of the second.
    auto* line = new LineStringGeometry(&feature, points({{1e-7, 2}, {123456789.125, 3}}));
    line->setId(1);
    auto* polygon = new PolygonGeometry(&feature, points({{0, 0}, {10, 0}, {10, 10}}));
    polygon->pushInnerRing(LineString(points({{2, 2}, {3, 2}, {3, 3}})));
    polygon->setId(2);
    auto* ellipse = new EllipseGeometry(&feature, points({{5, 6}}));
    ellipse->setEllipseWidth(4);
    ellipse->setId(3);
    // TEXT and RICH_TEXT are both stored as type 5, so the row does not tell which of the two it
    // was.
    auto* text = new FakeTextGeometry(&feature, points({{7, 8}}), GeometryType::TEXT);
    text->setId(4);
    auto* rich = new FakeTextGeometry(&feature, points({{9, 9}}), GeometryType::RICH_TEXT);
    rich->setId(5);
    // A geometry of the base class is stored with type 0, the same code as a point.
    auto* base = new Geometry(&feature, points({{1, 1}}));
    base->setId(6);
    // The null entry must be skipped without stopping the batch; seven rows are expected from the
    // one real feature.
    store.insertFeatures({&feature, nullptr});
    QVERIFY(StorageFixture::waitIdle(store));

    // No box columns while the extent option is off.
    QCOMPARE(rows("PRAGMA table_info(R_seau)").size(), 8);
    const auto stored = rows("SELECT id, centerX, centerY, type, alphaj IS NULL, coord, featureId, geometryId "
                             "FROM R_seau ORDER BY geometryId");
    QCOMPARE(stored.size(), 7);
    // The key is the feature id, an underscore and the geometry id. The fifth value is the result
    // of the IS NULL test, so 1 means that alphaj was left null.
    QCOMPARE(stored.at(0), (QVariantList{"12_0", 0.1, 0.0, 0, 1, "0.1,0", 12, 0}));
    QCOMPARE(stored.at(1).at(5).toString(), QStringLiteral("1e-7,2,123456789.125,3"));
    QCOMPARE(stored.at(1).at(3).toInt(), 1);
    // The hole's points follow the outer ring's, with no mark between them.
    QCOMPARE(stored.at(2).at(5).toString(), QStringLiteral("0,0,10,0,10,10,2,2,3,2,3,3"));
    QCOMPARE(stored.at(2).at(3).toInt(), 2);
    QCOMPARE(stored.at(3).at(3).toInt(), 3);
    // The ellipse's width of 4 appears nowhere in the row: only its centre goes into the
    // coordinate text.
    QCOMPARE(stored.at(3).at(5).toString(), QStringLiteral("5,6"));
    QCOMPARE(stored.at(4).at(3).toInt(), 5);
    QCOMPARE(stored.at(5).at(3).toInt(), 5);
    QCOMPARE(stored.at(6).at(3).toInt(), 0);
    QCOMPARE(stored.at(6).at(0).toString(), QStringLiteral("12_6"));
    // The store's own list of keys has to agree with the seven rows of the file.
    QCOMPARE(store.keysInDB().size(), 7);
}

void TestModifGeomPersistor::knownKeyRewritesEveryWrittenColumn()
{
    ModifGeomPersistor store("layer");
    QVERIFY(StorageFixture::waitReady(store));
    auto feature = std::make_unique<Feature>();
    feature->setId(3);
    // No geometry id is set, so it stays 0 and the key becomes 3_0. The second feature below
    // arrives at the same key in the same way.
    new LineStringGeometry(feature.get(), points({{1, 1}, {2, 2}}));
    store.insertFeatures({feature.get()});
    QVERIFY(StorageFixture::waitIdle(store));

    // The same key read again from the server, now a polygon elsewhere.
    auto again = std::make_unique<Feature>();
    again->setId(3);
    new PolygonGeometry(again.get(), points({{50, 60}, {51, 60}, {51, 61}}));
    store.insertFeatures({again.get()});
    QVERIFY(StorageFixture::waitIdle(store));
    // Still one row, with the type changed from 1 to 2 and the centre on the polygon's first
    // point, 50,60. A column left out of the update would still show the line's value here.
    QCOMPARE(rows("SELECT id, centerX, centerY, type, coord, featureId, geometryId FROM layer"),
             (QList<QVariantList>{{"3_0", 50.0, 60.0, 2, "50,60,51,60,51,61", 3, 0}}));
}

void TestModifGeomPersistor::valuesAreTakenWhenTheRowIsWritten_data()
{
    QTest::addColumn<bool>("throughTheManager");
    QTest::newRow("store") << false;
    // The map builder's copy, from an edit that ends before the store is open.
    QTest::newRow("manager, edit ended before the store opens") << true;
}

// Both ways of inserting must behave alike when a feature changes, or is destroyed, between the
// call and the write: the first is written with its latest coordinates, the second with the last
// ones it had.
void TestModifGeomPersistor::valuesAreTakenWhenTheRowIsWritten()
{
    QFETCH(bool, throughTheManager);
    ModifGeomPersistorManager manager;
    // Holds the store only in the direct case; in the other case the manager keeps it and store
    // just points to it.
    std::unique_ptr<ModifGeomPersistor> own;
    auto moved = std::make_unique<Feature>();
    moved->setId(1);
    auto* geometry = new PointGeometry(moved.get(), points({{1, 1}}));
    auto gone = std::make_unique<Feature>();
    gone->setId(2);
    new PointGeometry(gone.get(), points({{7, 7}}));
    ModifGeomPersistor* store = nullptr;
    if (throughTheManager) {
        manager.insertFeatures("layer", {moved.get(), gone.get()});
        // The manager has the store as soon as insertFeatures returns, even though its table is
        // not open yet.
        store = manager.persistor("layer");
        QVERIFY(store);
    } else {
        own = std::make_unique<ModifGeomPersistor>("layer");
        store = own.get();
        // Before the table is open: both wait in the start-up list.
        store->insertFeatures({moved.get(), gone.get()});
        QCOMPARE(store->startupCount(), 2);
    }
    // The point moves from 1,1 to 5,1 after the insert was asked for. The row must show 5,1, so
    // the values cannot be fixed at the time of the call.
    geometry->getPointSysAt(0)->x = 5;
    // The second feature no longer exists when its row is written, yet 2_0 must still come out
    // with 7,7. A pending insert may therefore not depend on the feature staying alive.
    gone.reset();
    // The wait comes after both changes on purpose: waiting earlier would let the rows be written
    // first and the test would prove nothing.
    QVERIFY(StorageFixture::waitReady(*store));
    QVERIFY(StorageFixture::waitIdle(*store));
    QCOMPARE(rows("SELECT id, coord FROM layer ORDER BY id"),
             (QList<QVariantList>{{"1_0", "5,1"}, {"2_0", "7,7"}}));
}

void TestModifGeomPersistor::readBackBuildsFeaturesInRowOrder()
{
    // Each row after the plain ones carries a special case: type 5 for text, a null geometryId in
    // 3_0, five numbers instead of an even count in 4_0, and the unknown type 9 in 5_0.
    fill("roads", {"INSERT INTO roads VALUES('1_0', 0, 0, 2, NULL, '0,0,10,0,10,10,2,2,3,2,3,3', 1, 0)",
                   "INSERT INTO roads VALUES('1_1', 5, 5, 5, NULL, '5,5', 1, 1)",
                   "INSERT INTO roads VALUES('1_2', 1, 1, 2, NULL, '1,1,2,1,2,2', 1, 2)",
                   "INSERT INTO roads VALUES('2_0', 4, 4, 5, NULL, '4,4', 2, 0)",
                   "INSERT INTO roads VALUES('3_0', 6, 6, 3, NULL, '6,6', 3, NULL)",
                   "INSERT INTO roads VALUES('4_0', 7, 7, 1, NULL, '7,7,8,8,9', 4, 0)",
                   "INSERT INTO roads VALUES('5_0', 8, 8, 9, NULL, '8,8', 5, 0)"},
         false);
    // The same key in a split part counts once.
    QVERIFY(StorageFixture::exec(f.docs + "/app_modifgeom_a.sqlite",
                                 {"CREATE TABLE roads (id TEXT PRIMARY KEY, centerX FLOAT, centerY FLOAT, type INTEGER, "
                                  "alphaj TEXT, coord TEXT, featureId INTEGER, geometryId INTEGER)",
                                  "INSERT INTO roads VALUES('1_0', 0, 0, 0, NULL, '9,9', 1, 0)"}));
    // The second file is read as another part of the same store. Its row has type 0 at 9,9, so the
    // polygon expected below also shows that the main file's row wins over it.
    ModifGeomPersistor store("roads");
    QVERIFY(StorageFixture::waitReady(store));
    LoadAnswer answer;
    // The extent is given as north, south, east, west. The layer name is only a label here: it
    // comes back unchanged in the answer, while the rows come from the store's own table, roads.
    store.loadFeatures("Roads (réseau)", MapExtent(100, -100, 100, -100), answer.handler());
    QTRY_COMPARE(answer.calls, 1);
    QCOMPARE(answer.name, QStringLiteral("Roads (réseau)"));
    QCOMPARE(answer.mapId, QStringLiteral("Roads (réseau)"));
    QCOMPARE(answer.featureIds(), (QList<int>{1, 2, 3, 4, 5}));

    Feature* first = answer.features.at(0);
    // Row 1_1 is text and drops out, so two of the three geometries remain and the one at index 1
    // has id 2. Index and id must not be mixed up.
    QCOMPARE(first->getGeometriesNumber(), 2);
    auto* ring = qobject_cast<PolygonGeometry*>(first->getGeometryAt(0));
    QVERIFY(ring);
    QCOMPARE(first->getGeometryAt(1)->id(), 2);
    // One outer ring holds the points of both rings.
    QCOMPARE(ring->getOuterRing().getLength(), 6);
    QVERIFY(ring->getInnerRings().isEmpty());
    // The inserted rows name no colour, width or opacity, so these values are given to the
    // geometry while it is being loaded.
    const GeometryStyle* style = ring->geometryStyle();
    QVERIFY(style);
    QCOMPARE(style->fill()->color(), quint32(0x0066CC));
    QCOMPARE(style->fill()->opacity(), 0.4);
    QCOMPARE(style->stroke()->color(), quint32(0x0066CC));
    QCOMPARE(style->stroke()->width(), 3.0);
    QCOMPARE(style->stroke()->opacity(), 1.0);
    // Text rows are skipped; a feature of text rows only is there without geometry.
    QCOMPARE(answer.features.at(1)->getGeometriesNumber(), 0);
    auto* ellipse = qobject_cast<EllipseGeometry*>(answer.features.at(2)->getGeometryAt(0));
    QVERIFY(ellipse);
    // The null geometryId is read as 0.
    QCOMPARE(ellipse->id(), 0);
    // The table has no columns for width and height, so a loaded ellipse has neither and both stay
    // 0.
    QCOMPARE(ellipse->ellipseWidth(), 0.0);
    QCOMPARE(ellipse->ellipseHeight(), 0.0);
    // An odd trailing number is left out.
    QCOMPARE(answer.features.at(3)->getGeometryAt(0)->pointsSys().size(), 2);
    // An unknown type drops the geometry but keeps the feature, as with text.
    QCOMPARE(answer.features.at(4)->getGeometriesNumber(), 0);
}

// The limit is inclusive: 150 rows load in full, and one more loads nothing rather than the first
// 150. An empty result has a message of its own.
void TestModifGeomPersistor::moreThan150RowsLoadNothing_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("loaded");
    QTest::addColumn<QString>("toast");
    QTest::newRow("150") << 150 << 150 << QString();
    QTest::newRow("151") << 151 << 0 << ModifGeomPersistor::TOO_MANY_FEATURES_MESSAGE;
    QTest::newRow("3000") << 3000 << 0 << ModifGeomPersistor::TOO_MANY_FEATURES_MESSAGE;
    QTest::newRow("none") << 0 << 0 << ModifGeomPersistor::NO_FEATURE_MESSAGE;
}

void TestModifGeomPersistor::moreThan150RowsLoadNothing()
{
    QFETCH(int, count);
    QFETCH(int, loaded);
    QFETCH(QString, toast);
    QStringList inserts;
    // One argument fills every %1, so row 7 has key 7_0, feature 7 and its centre at 7,1.
    for (int i = 0; i < count; ++i)
        inserts << QStringLiteral("INSERT INTO big VALUES('%1_0', %1, 1, 0, NULL, '%1,1', %1, 0)").arg(i);
    fill("big", inserts, false);
    ModifGeomPersistor store("big");
    QVERIFY(StorageFixture::waitReady(store));
    // East is 5000 so that even the last of the 3000 rows, at x 2999, lies inside; the count alone
    // decides.
    const MapExtent extent(10, 0, 5000, 0);
    LoadAnswer answer;
    store.loadFeatures("big", extent, answer.handler());
    QTRY_COMPARE(answer.calls, 1);
    QCOMPARE(answer.geometryCount(), loaded);
    // Each message must be logged once in its own case and not at all in the others, so 150 rows
    // leave both counts at 0.
    QCOMPARE(StorageFixture::loggedCount("toast not shown: " + ModifGeomPersistor::TOO_MANY_FEATURES_MESSAGE),
             toast == ModifGeomPersistor::TOO_MANY_FEATURES_MESSAGE ? 1 : 0);
    QCOMPARE(StorageFixture::loggedCount("toast not shown: " + ModifGeomPersistor::NO_FEATURE_MESSAGE),
             toast == ModifGeomPersistor::NO_FEATURE_MESSAGE ? 1 : 0);
    // Counting stops one row past the limit: the statement run asks for 151 rows.
    PredicatePrinter predicate = store.loadPredicate(extent);
    const PersistorBase::Statement statement = store.selectStatement({}, predicate);
    QVERIFY(statement.sql.endsWith(QStringLiteral(" LIMIT 151")));
    QVERIFY(!StatementPool::getInstance()->statementsFor(store.sqlConnection().get(), statement.sql).isEmpty());
}

void TestModifGeomPersistor::firstPointDecidesWithoutTheExtentOption()
{
    // A line from outside to inside, and a point on the extent's corner.
    fill("lines", {"INSERT INTO lines VALUES('1_0', -50, 5, 1, NULL, '-50,5,50,5', 1, 0)",
                   "INSERT INTO lines VALUES('2_0', 10, 10, 0, NULL, '10,10', 2, 0)"},
         false);
    // The line crosses the whole extent but starts at x -50, and without boxes only the centre
    // columns, which hold the first point, are compared. Only feature 2, at 10,10 on the
    // north-east corner, is found.
    ModifGeomPersistor store("lines");
    QVERIFY(StorageFixture::waitReady(store));
    QVERIFY(!store.hasBoxColumns());
    LoadAnswer answer;
    store.loadFeatures("lines", MapExtent(10, 0, 10, 0), answer.handler());
    QTRY_COMPARE(answer.calls, 1);
    QCOMPARE(answer.featureIds(), QList<int>{2});
}

void TestModifGeomPersistor::extentOptionWritesAndMovesTheBox()
{
    // Set before the store is made, since the box columns are added while the table is being
    // opened.
    StorageEnvironment::setUseGeometryExtent(true);
    ModifGeomPersistor store("edits");
    QVERIFY(StorageFixture::waitReady(store));
    QVERIFY(store.hasBoxColumns());
    auto feature = std::make_unique<Feature>();
    feature->setId(8);
    auto* line = new LineStringGeometry(feature.get(), points({{-50, 5}, {50, 7}}));
    // Its box comes from the size, not from its single point: 200 plus and minus half of 10 gives
    // 195 to 205, and half of 4 gives 198 to 202.
    auto* ellipse = new EllipseGeometry(feature.get(), points({{200, 200}}));
    ellipse->setId(1);
    ellipse->setEllipseWidth(10);
    ellipse->setEllipseHeight(4);
    store.insertFeatures({feature.get()});
    QVERIFY(StorageFixture::waitIdle(store));
    // Every row written carries its box, so the extent test finds it.
    QCOMPARE(rows("SELECT id, minX, maxX, minY, maxY FROM edits ORDER BY id"),
             (QList<QVariantList>{{"8_0", -50.0, 50.0, 5.0, 7.0}, {"8_1", 195.0, 205.0, 198.0, 202.0}}));
    LoadAnswer answer;
    // Both ends of the line lie outside, at x -50 and 50, but its box spans the extent, so it is
    // found. The ellipse near 200,200 is not.
    store.loadFeatures("edits", MapExtent(10, 0, 10, 0), answer.handler());
    QTRY_COMPARE(answer.calls, 1);
    QCOMPARE(answer.geometryCount(), 1);

    // Moved offline: found where it now is, no longer where it was.
    line->replacePointSysAt(0, Point::create(1000, 1000));
    line->replacePointSysAt(1, Point::create(1010, 1004));
    // The change of the line alone writes nothing; this call renews the coordinate text, the
    // centre and the four box columns together. If the box were left behind, the two loads below
    // would still answer from the old place.
    store.updateCoordinates(line);
    QTRY_COMPARE(rows("SELECT minX, maxX, minY, maxY, centerX, coord FROM edits WHERE id='8_0'"),
                 (QList<QVariantList>{{1000.0, 1010.0, 1000.0, 1004.0, 1000.0, "1000,1000,1010,1004"}}));
    // Set back to 0 so that the poll below waits for the new answer and does not pass on the
    // earlier one.
    answer.calls = 0;
    store.loadFeatures("edits", MapExtent(10, 0, 10, 0), answer.handler());
    QTRY_COMPARE(answer.calls, 1);
    QCOMPARE(answer.geometryCount(), 0);
    answer.calls = 0;
    // Covers y 1001 to 1002 and x 999 to 1003, so neither end of the line, at 1000,1000 and
    // 1010,1004, is inside. Only the overlap with its box can find it.
    store.loadFeatures("edits", MapExtent(1002, 1001, 1003, 999), answer.handler());
    QTRY_COMPARE(answer.calls, 1);
    QCOMPARE(answer.featureIds(), QList<int>{8});
}

void TestModifGeomPersistor::olderTableGainsTheBoxColumns()
{
    fill("old", {"INSERT INTO old VALUES('1_0', 1, 1, 0, NULL, '1,1', 1, 0)"}, false);
    StorageEnvironment::setUseGeometryExtent(true);
    ModifGeomPersistor store("old");
    QVERIFY(StorageFixture::waitReady(store));
    // The 8 columns of the table plus the four of the box, added to the existing table while its
    // row is kept.
    QCOMPARE(rows("PRAGMA table_info(old)").size(), 12);
    auto feature = std::make_unique<Feature>();
    feature->setId(2);
    new PointGeometry(feature.get(), points({{3, 4}}));
    store.insertFeatures({feature.get()});
    QVERIFY(StorageFixture::waitIdle(store));
    // The row written before the option has no box and is not found by it.
    QCOMPARE(rows("SELECT id, minX IS NULL FROM old ORDER BY id"), (QList<QVariantList>{{"1_0", 1}, {"2_0", 0}}));
    LoadAnswer answer;
    store.loadFeatures("old", MapExtent(10, 0, 10, 0), answer.handler());
    QTRY_COMPARE(answer.calls, 1);
    // Feature 1 lies at 1,1, well inside the extent, but a comparison with a null box is not true
    // in SQL, so its row drops out until it is written again.
    QCOMPARE(answer.featureIds(), QList<int>{2});
}

void TestModifGeomPersistor::boxTestIncludesEdgesAndCorners()
{
    // Extent: west 0, east 10, south 0, north 10. Feature ids 1.. pass, 100.. do not.
    struct Box {
        int id;
        double minX, maxX, minY, maxY;
    };
    // Boxes 2 and 3 touch a corner, 5 and 12 touch an edge, 4 encloses the extent, and 6 and 7
    // cross it with no corner of either inside the other. Box 100 starts at x 11, 101 at y 10.5,
    // 102 ends at x -0.1 and 103 at y -1, so each fails on one side only.
    const QList<Box> boxes{
        {1, 2, 3, 2, 3},      {2, 10, 20, 10, 20},  {3, -5, 0, -5, 0},    {4, -5, 15, -5, 15},
        {5, -5, 0, 2, 3},     {6, 4, 6, -20, 20},   {7, -20, 20, 4, 6},   {8, -5, 5, -20, 20},
        {9, 5, 15, -20, 20},  {10, -20, 20, 5, 15}, {11, -20, 20, -5, 5}, {12, 10, 30, 3, 4},
        {100, 11, 20, 0, 10}, {101, 0, 10, 10.5, 12}, {102, -5, -0.1, -5, 15}, {103, -20, 20, -9, -1}};
    QStringList inserts;
    // Centre and coordinate text are left empty so that the box alone can decide. The check
    // therefore compares feature ids and does not count geometries.
    for (const Box& b : boxes)
        inserts << QStringLiteral("INSERT INTO boxes VALUES('%1_0', NULL, NULL, 0, NULL, '', %1, 0, %2, %3, %4, %5)")
                       .arg(b.id)
                       .arg(b.minX)
                       .arg(b.maxX)
                       .arg(b.minY)
                       .arg(b.maxY);
    fill("boxes", inserts, true);
    StorageEnvironment::setUseGeometryExtent(true);
    ModifGeomPersistor store("boxes");
    QVERIFY(StorageFixture::waitReady(store));
    LoadAnswer answer;
    store.loadFeatures("boxes", MapExtent(10, 0, 10, 0), answer.handler());
    QTRY_COMPARE(answer.calls, 1);
    QList<int> ids = answer.featureIds();
    // Sorted because this test is about which boxes match, not about the order of the rows.
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

void TestModifGeomPersistor::removeAndUpdateRunAtOnce()
{
    ModifGeomPersistor store("layer");
    QVERIFY(StorageFixture::waitReady(store));
    auto feature = std::make_unique<Feature>();
    feature->setId(4);
    auto* a = new PointGeometry(feature.get(), points({{1, 1}}));
    auto* b = new PointGeometry(feature.get(), points({{2, 2}}));
    b->setId(1);
    store.insertFeatures({feature.get()});
    QVERIFY(StorageFixture::waitIdle(store));
    QVERIFY(store.hasKey("4_1"));

    // Takes the key as stored, feature id and geometry id together, not a geometry.
    store.removeGeometry("4_1");
    a->getPointSysAt(0)->x = 9;
    store.updateCoordinates(a);
    // An empty key must delete nothing and log one error, which is counted at the end.
    store.removeGeometry(QString());
    // Polled and not read once, since the delete and the update reach the file a little later. The
    // row keeps its type 0 while its coordinates change.
    QTRY_COMPARE(rows("SELECT id, coord, type FROM layer"), (QList<QVariantList>{{"4_0", "9,1", 0}}));
    // The list of keys must follow the delete; a key left there would make the store take a
    // missing row for a known one.
    QTRY_VERIFY(!store.hasKey("4_1"));
    QVERIFY(store.hasKey("4_0"));
    QCOMPARE(StorageFixture::loggedCount("identifiant vide", DebugMessage::ERROR), 1);
    Q_UNUSED(b);
}

void TestModifGeomPersistor::loadBeforeTheTableIsOpenGivesNoAnswer()
{
    ModifGeomPersistor store("layer");
    LoadAnswer answer;
    // A load on a store that is still opening is dropped, unlike an insert, which waits in the
    // start-up list. Callers who need an answer wait for readiness or go through the manager.
    store.loadFeatures("layer", MapExtent(1, 0, 1, 0), answer.handler());
    QVERIFY(StorageFixture::waitReady(store));
    // Nothing signals that no answer will come, so a late one is given 50 ms to show itself.
    QTest::qWait(50);
    QCOMPARE(answer.calls, 0);
}

// The manager queues what is asked before a store is open and runs it once. The test changes the
// map's extent in between and later makes the store ready a second time, to catch a late read of
// the extent and a repeated run.
void TestModifGeomPersistor::managerRunsEachOperationOnceTheStoreIsOpen()
{
    fill("Voirie", {"INSERT INTO Voirie VALUES('1_0', 5, 5, 0, NULL, '5,5', 1, 0)"}, false);
    FakeMapManager map;
    map.extent = MapExtent(10, 0, 10, 0);
    ModifGeomPersistorManager manager;
    manager.setMapManager(&map);
    auto feature = std::make_unique<Feature>();
    feature->setId(2);
    new PointGeometry(feature.get(), points({{6, 6}}));
    // The first call makes the store; the load asked next waits for it as well.
    manager.insertFeatures("Voirie", {feature.get()});
    LoadAnswer answer;
    manager.loadFeatures("Voirie", answer.handler());
    // The new extent ends at 1 and no longer holds the point at 5,5. If the load read the extent
    // only when the store opened, feature 1 would be missing from the answer.
    map.extent = MapExtent(1, 0, 1, 0);
    ModifGeomPersistor* store = manager.persistor(ModifGeomPersistorManager::storeKey("Voirie"));
    QVERIFY(store);
    QVERIFY(StorageFixture::waitReady(*store));
    QTRY_COMPARE(answer.calls, 1);
    // The extent taken at the call; the insert may or may not have been written yet.
    QVERIFY(answer.featureIds().contains(1));

    // Names that differ only in punctuation are different layers: a store each.
    manager.removeGeometry("Voirie!", "9_9");
    manager.removeGeometry("Voirie?", "9_9");
    QVERIFY(manager.persistor(ModifGeomPersistorManager::storeKey("Voirie!")));
    QVERIFY(manager.persistor(ModifGeomPersistorManager::storeKey("Voirie?")));
    QVERIFY(manager.persistor(ModifGeomPersistorManager::storeKey("Voirie!"))
            != manager.persistor(ModifGeomPersistorManager::storeKey("Voirie?")));
    // Back to an extent that holds both 5,5 and 6,6; after the wait the inserted feature is surely
    // written, so exactly two are expected.
    map.extent = MapExtent(10, 0, 10, 0);
    QVERIFY(StorageFixture::waitIdle(*store));
    LoadAnswer third;
    manager.loadFeatures("Voirie", third.handler());
    QTRY_COMPARE(third.calls, 1);
    QCOMPARE(third.featureIds().size(), 2);

    // A switch of work mode initialises the store again without repeating the first operations.
    int ready = 0;
    // Added after the first opening, so it counts only the readiness that follows the switch.
    store->addEventListener(PersistorEvent::PERSISTOR_READY, [&](Event&) { ++ready; });
    ConnectionPool::getInstance()->switchAsyncConnectionsToMode(ConnectionPool::OFFLINE);
    QTRY_COMPARE(ready, 1);
    QTest::qWait(50);
    // Still one answer each: the operations queued for the first opening must be forgotten once
    // run, or each switch would load the layer again.
    QCOMPARE(answer.calls, 1);
    QCOMPARE(third.calls, 1);
}

void TestModifGeomPersistor::layersWhoseNamesEscapeAlikeKeepTheirGeometries_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // The first layer's table made by a release that named it by the escape alone.
    QTest::addColumn<bool>("fileWrittenBefore");
    // Both accented capitals become an underscore, so each name escapes to _coles, and the two
    // layers would share one table if the escape alone named it.
    QTest::newRow("accents") << "Écoles" << "Ècoles" << false;
    QTest::newRow("blank and underscore") << "Parcelles 2024" << "Parcelles_2024" << false;
    QTest::newRow("accents, file written before") << "Écoles" << "Ècoles" << true;
    QTest::newRow("blank, file written before") << "Parcelles 2024" << "Parcelles_2024" << true;
}

void TestModifGeomPersistor::layersWhoseNamesEscapeAlikeKeepTheirGeometries()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, fileWrittenBefore);
    // Builds the table under the bare escape, with feature 1 in it, before any manager exists.
    if (fileWrittenBefore)
        fill(ModifGeomPersistorManager::format(first), {"INSERT INTO \"" + ModifGeomPersistorManager::format(first)
                                                          + "\" VALUES('1_0', 5, 5, 0, NULL, '5,5', 1, 0)"},
             false);
    FakeMapManager map;
    map.extent = MapExtent(10, 0, 10, 0);
    const QList<int> firstIds = fileWrittenBefore ? QList<int>{1} : QList<int>{};
    {
        // The block ends the first run: the manager and its stores are gone before the connections
        // are reset and the second run begins.
        ModifGeomPersistorManager manager;
        manager.setMapManager(&map);
        // The first layer shown takes the table a file written before holds.
        LoadAnswer firstAnswer;
        manager.loadFeatures(first, firstAnswer.handler());
        QTRY_COMPARE(firstAnswer.calls, 1);
        QCOMPARE(firstAnswer.featureIds(), firstIds);

        auto feature = std::make_unique<Feature>();
        feature->setId(2);
        new PointGeometry(feature.get(), points({{6, 6}}));
        manager.insertFeatures(second, {feature.get()});
        ModifGeomPersistor* written = nullptr;
        // The pointer is fetched again at each try, and the keys must be loaded before the wait
        // for idleness can tell anything about the insert.
        QTRY_VERIFY((written = manager.persistor(ModifGeomPersistorManager::storeKey(second))) && written->keysLoaded());
        QVERIFY(StorageFixture::waitIdle(*written));
        QVERIFY(written != manager.persistor(ModifGeomPersistorManager::storeKey(first)));
    }
    // Each keeps its own in the next run too, whichever comes first.
    ConnectionPool::getInstance()->reset();
    ModifGeomPersistorManager next;
    next.setMapManager(&map);
    LoadAnswer secondAnswer;
    // The order is turned round: the second layer is asked first. If the older table simply went
    // to whoever came first, it would get feature 1 here instead of its own feature 2.
    next.loadFeatures(second, secondAnswer.handler());
    QTRY_COMPARE(secondAnswer.calls, 1);
    QCOMPARE(secondAnswer.featureIds(), QList<int>{2});
    LoadAnswer firstAnswer;
    next.loadFeatures(first, firstAnswer.handler());
    QTRY_COMPARE(firstAnswer.calls, 1);
    QCOMPARE(firstAnswer.featureIds(), firstIds);
}

// Supplies main. The moc output has to be included after it because the Q_OBJECT class is declared
// in a .cpp and not in a header.
QTEST_MAIN(TestModifGeomPersistor)
#include "tst_ModifGeomPersistor.moc"


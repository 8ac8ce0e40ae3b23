/*
 * Checks the stores that keep the points found by a search, one SQLite table per search, first on
 * their own and then through the master that makes them by search name. Points are put in, flushed
 * and waited for before the file or a read is checked. Reads answer through callbacks, which are
 * counted so that a missing answer and a repeated one both show. Value filters and the grouping of
 * searches are static, so cleanup resets them. The last tests show that names which escape alike
 * keep separate points, also in a second run.
 */
#include "StorageTestSupport.h"

#include "mapcore/vector/Feature.h"
#include "mapcore/vector/Geometry.h"
#include "protocol/util/StringUtils.h"

#include "storage/stores/POIPersistor.h"
#include "storage/stores/POIPersistorMaster.h"
#include "storage/stores/SelectionPOIPersistor.h"

namespace {
// Gives each text field a value, so a test varies only the id, the position and the two display
// texts. The search name, nameRech, is left unset; the store has to fill it in on reading.
SearchResultModelPtr result(const QString& id, double x, double y, const QString& display1 = QString("d1"),
                            const QString& display2 = QString("d2"))
{
    auto model = std::make_shared<SearchResultModel>();
    model->setChampGeo(id);
    model->setName("nom " + id);
    model->setValue("valeur " + id);
    model->setLabelField1("l1");
    model->setLabelField2("l2");
    model->setDisplay1(display1);
    model->setDisplay2(display2);
    model->setCenterX(x);
    model->setCenterY(y);
    model->setInfoName("Écoles publiques");
    return model;
}

// A null result gives the same empty list as a result without points. Where that difference
// matters, test the pointer first. Sorting makes comparisons independent of the row order.
QStringList ids(const std::shared_ptr<SearchResults>& results)
{
    QStringList out;
    if (results)
        for (const SearchResultModelPtr& m : results->content())
            out << m->champGeo();
    out.sort();
    return out;
}

struct Read {
    int calls = 0;
    std::shared_ptr<SearchResults> results;
};

// The handler keeps a reference, so the Read must live until the answer has come.
IPOIPersistor::ResultsHandler recorder(Read& read)
{
    return [&read](const std::shared_ptr<SearchResults>& r) {
        ++read.calls;
        read.results = r;
    };
}

const QString SEARCH = QStringLiteral("Écoles publiques");
}

class TestPOIPersistor : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        f.setUp();
        // The prefix becomes the folder under the documents path in which the stores put their
        // files; the file helper below builds on the same name.
        PersistorBase::PREFIX_APPNAME = "abc";
    }
    void cleanup()
    {
        // Filters and the group resolver belong to the class and not to a store, so without this
        // call those of one test would act on the next.
        POIPersistor::resetShared();
        f.tearDown();
    }

    void tableOfASearch();
    void extentRead();
    void limitOfAHundred_data();
    void limitOfAHundred();
    void manyIdsAlreadyRequested();
    void valueFilters();
    void centresAndPositions();
    void storedAgainUpdatesButNotInSelections();
    void masterAnswersNewStoresOnceReady();
    void suggestionsAndDistinctValues();
    void aReadOfAStoreStillOpeningAfterAWriteIsAnswered();
    void deletes();
    void untrustedTableName();
    void searchesWhoseNamesEscapeAlikeKeepTheirPoints_data();
    void searchesWhoseNamesEscapeAlikeKeepTheirPoints();

private:
    // The folder is db at first and offline after a switch of work mode or for a selection.
    QString file(const QString& folder = "db", const QString& db = "app_poi") const
    {
        return f.docs + "/abc/" + folder + "/" + db + ".sqlite";
    }
    // Once it returns, the rows are in the file: flush sends the points handed over, and the wait
    // lasts until the store has written them. The store must be ready beforehand.
    static void fill(POIPersistor& store, const QList<SearchResultModelPtr>& results)
    {
        store.setPOIItems(results);
        store.flush();
        QVERIFY(StorageFixture::waitIdle(store));
    }
    // Turns the asynchronous read into a plain call. Null means that no answer came within three
    // seconds; a read that finds nothing gives a result with no elements.
    static std::shared_ptr<SearchResults> read(POIPersistor& store, const MapExtent& extent,
                                               const QStringList& already = {})
    {
        Read r;
        store.getPOIItems(extent, already, recorder(r));
        if (!QTest::qWaitFor([&] { return r.calls == 1; }, 3000))
            return nullptr;
        return r.results;
    }
    StorageFixture f;
};

void TestPOIPersistor::tableOfASearch()
{
    // The escape changed the name: a hash of the exact name follows it.
    const QString table = POIPersistor::formatSearchName(SEARCH);
    // Accent and blank turn into underscores, then eight hexadecimal digits follow. The pattern is
    // anchored, so nothing else may stand before or after.
    QVERIFY(QRegularExpression(QRegularExpression::anchoredPattern("_coles_publiques_[0-9a-f]{8}")).match(table).hasMatch());
    // A name that the escape leaves as it is gets no hash and serves as the table name directly.
    QCOMPARE(POIPersistor::formatSearchName("Ecoles"), QStringLiteral("Ecoles"));
    POIPersistor store(table, SEARCH);
    QVERIFY(StorageFixture::waitReady(store));
    QCOMPARE(store.sqlConnection()->filePath(), file());
    const auto sql = StorageFixture::query(file(), "SELECT sql FROM sqlite_master WHERE name = '" + table + "'");
    QCOMPARE(sql.size(), 1);
    // The primary key on champGeo is what makes a point stored twice one row.
    QVERIFY(sql.first().first().toString().contains("\"champGeo\" TEXT PRIMARY KEY"));
    // Stores register themselves under the database name, two bars and the table name.
    QCOMPARE(PersistorBase::allPersistorInstance().value("app_poi||" + table).data(), &store);
}

void TestPOIPersistor::extentRead()
{
    POIPersistor store("s", "s");
    QVERIFY(StorageFixture::waitReady(store));
    fill(store, {result("10", 100, 100), result("11", 200, 300), result("12", 150, 150), result("15", 110, 120),
                 result("20", 201, 100), result("21", 150, 99)});
    // Bounds included: 11 sits on the north-east corner; 20 and 21 are just outside.
    const MapExtent extent(300, 100, 200, 100);
    auto results = read(store, extent);
    QCOMPARE(ids(results), (QStringList{"10", "11", "12", "15"}));
    QCOMPARE(results->searchName(), QStringLiteral("s"));
    const SearchResultModelPtr first = results->content().first();
    // The search name is added by the store on reading, while infoName comes from the stored row;
    // the two differ here, so a mix-up would show.
    QCOMPARE(first->nameRech(), QStringLiteral("s"));
    QCOMPARE(first->infoName(), QStringLiteral("Écoles publiques"));
    QVERIFY(!first->labelField1().isEmpty());

    // Already requested objects are left out.
    QCOMPARE(ids(read(store, extent, {"12", "15"})), (QStringList{"10", "11"}));
}

// The limit is inclusive: 100 points come back in full, and one more gives an empty result and not
// the first hundred.
void TestPOIPersistor::limitOfAHundred_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("returned");
    QTest::newRow("100 points") << 100 << 100;
    QTest::newRow("101 points") << 101 << 0;
    QTest::newRow("2000 points") << 2000 << 0;
}

void TestPOIPersistor::limitOfAHundred()
{
    QFETCH(int, count);
    QFETCH(int, returned);
    POIPersistor store("many", "many");
    QVERIFY(StorageFixture::waitReady(store));
    QList<SearchResultModelPtr> results;
    // Lays the points out in rows of 50, so 2000 of them reach x 49 and y 39 and all lie within
    // the extent read below.
    for (int i = 0; i < count; ++i)
        results << result(QString::number(i), i % 50, i / 50);
    fill(store, results);
    // The class name is needed because the local variable read hides the function of that name in
    // its own initialiser.
    auto read = TestPOIPersistor::read(store, MapExtent(1000, 0, 1000, 0));
    // Tells an answer without points from no answer at all, which the count alone would not.
    QVERIFY(read);
    QCOMPARE(read->numElements(), returned);
    // Without a pop-up host the toast is logged instead of shown.
    QCOMPARE(f.loggedCount(POIPersistor::TOO_MANY_ITEMS, DebugMessage::WARN), returned ? 0 : 1);
    // One row more than the limit is read, never every row of the extent.
    PredicatePrinter condition = store.extentCondition(MapExtent(1000, 0, 1000, 0), {});
    const PersistorBase::Statement statement = store.selectStatement({}, condition);
    QVERIFY(statement.sql.endsWith(" LIMIT 101"));
    QCOMPARE(StatementPool::getInstance()->statementsFor(store.sqlConnection().get(), statement.sql).size(), 1);
}

void TestPOIPersistor::manyIdsAlreadyRequested()
{
    POIPersistor store("ids", "ids");
    QVERIFY(StorageFixture::waitReady(store));
    fill(store, {result("a", 1, 1), result("b", 2, 2), result("c", 3, 3)});
    QStringList already;
    // More ids than can be bound to one statement. All but the last match nothing, and b is added
    // at the very end, so a list cut at the bound number would let b through.
    for (int i = 0; i < POIPersistor::MAX_BOUND_IDS + 10; ++i)
        already << "x" + QString::number(i);
    already << "b";
    QCOMPARE(ids(read(store, MapExtent(10, 0, 10, 0), already)), (QStringList{"a", "c"}));
}

void TestPOIPersistor::valueFilters()
{
    // Reading main or setting its filter concerns main and grouped; any other name stands for
    // itself alone.
    POIPersistor::setDistinctGroupResolver([](const QString& name) {
        return name == "main" ? QStringList{"main", "grouped"} : QStringList{name};
    });
    POIPersistor main("main", "main");
    POIPersistor grouped("grouped", "grouped");
    POIPersistor alone("alone", "alone");
    // Point 4 has the value A B, which must not match a filter on A or on B: values are compared
    // whole.
    const QList<SearchResultModelPtr> points{result("1", 1, 1, "x", "A"), result("2", 2, 2, "x", "B"),
                                             result("3", 3, 3, "x", "C"), result("4", 4, 4, "x", "A B")};
    for (POIPersistor* store : {&main, &grouped, &alone}) {
        QVERIFY(StorageFixture::waitReady(*store));
        fill(*store, points);
    }
    const MapExtent extent(10, 0, 10, 0);
    // Set on main alone and after the rows were stored. It acts at once on main and grouped, while
    // alone still returns all four points.
    POIPersistor::setAdditionnalFilters("main", POIValueFilter{"display2", {"A", "B"}});
    QCOMPARE(ids(read(main, extent)), (QStringList{"1", "2"}));
    QCOMPARE(ids(read(grouped, extent)), (QStringList{"1", "2"}));
    QCOMPARE(ids(read(alone, extent)), (QStringList{"1", "2", "3", "4"}));
    // Filter and already requested ids together.
    QCOMPARE(ids(read(main, extent, {"1"})), (QStringList{"2"}));
    // No value ticked: no filter.
    POIPersistor::setAdditionnalFilters("main", POIValueFilter{"display2", {}});
    QCOMPARE(ids(read(grouped, extent)), (QStringList{"1", "2", "3", "4"}));
}

void TestPOIPersistor::centresAndPositions()
{
    // Fractions are cut towards zero: -345.9 gives -345, where rounding down would give -346. A
    // value that is not a number becomes 0, and 1e12 stops at the largest int, 2147483647.
    QCOMPARE(POIPersistor::storedCoordinate(345.9), 345);
    QCOMPARE(POIPersistor::storedCoordinate(-345.9), -345);
    QCOMPARE(POIPersistor::storedCoordinate(std::nan("")), 0);
    QCOMPARE(POIPersistor::storedCoordinate(1e12), std::numeric_limits<int>::max());

    POIPersistor store("pos", "pos");
    QVERIFY(StorageFixture::waitReady(store));
    fill(store, {result("7", 345.9, 12.2)});
    auto rows = StorageFixture::query(file(), "SELECT centerX, centerY FROM pos");
    QCOMPARE(rows.first(), (QVariantList{345, 12}));
    // Unlike the first storing, which cut 345.9 to 345, a move keeps the fraction. SQLite stores
    // 400.25 unchanged even in a column declared INTEGER.
    store.updatePOIPosition("7", 400.25, 13.5);
    QTRY_COMPARE(StorageFixture::query(file(), "SELECT centerX FROM pos").first().first().toDouble(), 400.25);
    // A narrow extent, y 13 to 14 and x 400 to 401, that holds the new position and not the old
    // one at 345,12.
    auto moved = read(store, MapExtent(14, 13, 401, 400));
    QCOMPARE(ids(moved), QStringList{"7"});
    QCOMPARE(moved->content().first()->centerX(), 400.25);

    // From an edited geometry: its feature's id and its first vertex.
    Feature feature;
    // The number 7 has to match the stored id "7", since the feature's id is what finds the row.
    feature.setId(7);
    // Only the first vertex counts: 512.5,20 is stored and 600,30 is ignored.
    Geometry geometry(&feature, {Point::create(512.5, 20), Point::create(600, 30)});
    store.updatePOIPosition(geometry);
    QTRY_COMPARE(StorageFixture::query(file(), "SELECT centerX, centerY FROM pos").first(), (QVariantList{512.5, 20}));
    // A geometry without a feature has no id to look for, and one without points has no position.
    // Both calls must leave the row as it is.
    Geometry orphan(nullptr, {Point::create(1, 1)});
    store.updatePOIPosition(orphan);
    Geometry empty(&feature, {});
    store.updatePOIPosition(empty);
    // No event tells that nothing was done, so a wrong write is given a moment to reach the file
    // before the check.
    QTest::qWait(30);
    QCOMPARE(StorageFixture::query(file(), "SELECT centerX FROM pos").first().first().toDouble(), 512.5);
}

void TestPOIPersistor::storedAgainUpdatesButNotInSelections()
{
    POIPersistor store("again", "again");
    QVERIFY(StorageFixture::waitReady(store));
    fill(store, {result("1", 1, 1, "avant")});
    fill(store, {result("1", 1, 1, "après")});
    QCOMPARE(StorageFixture::query(file(), "SELECT display1 FROM again").first().first().toString(),
             QStringLiteral("après"));

    // A selection's points lie in its own database in the "offline" folder.
    SelectionPOIPersistor selection("points", "sel points", {}, "selectionpoi_sel");
    QVERIFY(StorageFixture::waitReady(selection));
    QCOMPARE(selection.sqlConnection()->filePath(), file("offline", "selectionpoi_sel"));
    QCOMPARE(selection.dbName(), QStringLiteral("app_poi"));
    fill(selection, {result("1", 1, 1, "avant")});
    fill(selection, {result("1", 1, 1, "après")});
    // The same two writes as above end differently: in a selection the point stored first stays,
    // and the second write of id 1 changes nothing.
    QCOMPARE(StorageFixture::query(file("offline", "selectionpoi_sel"), "SELECT display1 FROM points").first().first()
                 .toString(),
             QStringLiteral("avant"));
}

void TestPOIPersistor::masterAnswersNewStoresOnceReady()
{
    POIPersistorMaster master;
    const MapExtent extent(10, 0, 10, 0);
    QStringList answers;
    auto handler = [&](const QString& name, const MapExtent& e, const std::shared_ptr<SearchResults>& r) {
        // Name, east bound and number of points in one text; -1 stands for a null result, so it
        // cannot be taken for an empty one.
        answers << name + ":" + QString::number(e.east) + ":" + QString::number(r ? r->numElements() : -1);
    };
    // The first call makes the store and is answered when the store is ready, here with 0 points
    // since the table is new.
    master.getPOI(SEARCH, extent, {}, handler);
    // A second read before the store is initialised is dropped.
    master.getPOI(SEARCH, extent, {}, handler);
    // One entry although two reads were asked: the list is checked again for its size after each
    // later step, so an extra answer would show up there.
    QTRY_COMPARE(answers.size(), 1);
    QCOMPARE(answers.first(), SEARCH + ":10:0");
    // The list of stores is keyed by the table name and not by the search name, so lookups go
    // through formatSearchName.
    QCOMPARE(master.getPOIList().keys(), QStringList{POIPersistor::formatSearchName(SEARCH)});

    master.putPOI(SEARCH, {result("1", 5, 5)});
    POIPersistor* store = master.getPOIList().value(POIPersistor::formatSearchName(SEARCH));
    store->flush();
    QVERIFY(StorageFixture::waitIdle(*store));
    master.getPOI(SEARCH, extent, {}, handler);
    QTRY_COMPARE(answers.size(), 2);
    QCOMPARE(answers.last(), SEARCH + ":10:1");

    // The ready event of a switch of work mode does not answer again.
    ConnectionPool::getInstance()->switchAsyncConnectionsToMode(ConnectionPool::OFFLINE);
    // This log line shows that the switch has got as far as the store's keys; only then does the
    // wait for readiness concern the new connection.
    QTRY_COMPARE(f.loggedCount("Refresh des clés pour la base app_poi"), 1);
    QVERIFY(StorageFixture::waitReady(*store));
    QTest::qWait(50);
    QCOMPARE(answers.size(), 2);
    // After the switch the same store works on the file of the offline folder.
    QCOMPARE(store->sqlConnection()->filePath(), file("offline"));

    // putPOI makes its store with a logging init handler.
    master.putPOI("Autre", {result("9", 1, 1)});
    QTRY_COMPARE(f.loggedCount("Persistor créé", DebugMessage::INFO), 1);
}

void TestPOIPersistor::aReadOfAStoreStillOpeningAfterAWriteIsAnswered()
{
    POIPersistorMaster master;
    // The write makes the store; the reads come before it has opened its file.
    master.putPOI("sugg", {result("1", 1, 1, "Rue de la Paix", "A")});
    // Each handler adds 1 only for a result that holds a value, so a total of 2 needs both reads
    // to be answered with rows or an empty set, and not with a failure.
    int answers = 0;
    master.getSuggestions("sugg", "Paix", [&](const std::optional<SQLResult>& r) { answers += r ? 1 : 0; });
    master.getDistinct("display2", "sugg", [&](const std::optional<SQLResult>& r, const QVariantMap&) {
        answers += r ? 1 : 0;
    });
    QTRY_COMPARE(answers, 2);
}

void TestPOIPersistor::suggestionsAndDistinctValues()
{
    POIPersistorMaster master;
    std::optional<SQLResult> rows;
    int suggestions = 0;
    // Asked of a store that does not exist yet: answered once it is ready.
    master.getSuggestions("sugg", "rue", [&](const std::optional<SQLResult>& r) {
        ++suggestions;
        rows = r;
    });
    QTRY_COMPARE(suggestions, 1);
    // The result has a value but no rows: a search never stored before counts as an empty table
    // and not as an error.
    QVERIFY(rows && rows->data.isEmpty());

    POIPersistor* store = master.getPOIList().value("sugg");
    QVERIFY(store);
    // The word rue occurs in the first display text of point 1 and the second of point 2, in
    // different case. Points 3 and 4 hold it nowhere.
    fill(*store, {result("1", 1, 1, "Rue de la Paix", "A"), result("2", 1, 1, "Avenue", "rue basse"),
                  result("3", 1, 1, "Place", "B"), result("4", 1, 1, "Quai", "A")});
    auto suggest = [&](const QString& text) {
        QStringList found;
        bool done = false;
        master.getSuggestions("sugg", text, [&](const std::optional<SQLResult>& r) {
            done = true;
            if (r)
                for (const QVariantMap& row : r->data)
                    found << row.value("champGeo").toString();
        });
        // The marker keeps a timeout apart from a suggestion list that is rightly empty, as in the
        // last of the three checks.
        if (!QTest::qWaitFor([&] { return done; }, 3000))
            found << "<no answer>";
        found.sort();
        return found;
    };
    QCOMPARE(suggest("rue"), (QStringList{"1", "2"}));
    // A percent sign in the text typed works as a wildcard: R, anything, then e matches Rue and
    // rue.
    QCOMPARE(suggest("R%e"), (QStringList{"1", "2"}));
    // The quotes stay part of the text looked for. If they ended the string, the condition would
    // hold for each row and all four ids would come back.
    QCOMPARE(suggest("x' OR '1'='1"), QStringList{});

    QStringList values;
    QVariantMap context;
    // The last argument comes back to the handler with the store added under persistor, so a
    // caller can tell which request and which store an answer belongs to.
    master.getDistinct("display2", "sugg", [&](const std::optional<SQLResult>& r, const QVariantMap& c) {
        context = c;
        if (r)
            for (const QVariantMap& row : r->data)
                values << row.value("display2").toString();
    }, {{"mine", 1}});
    // All values are added in a single call of the handler, so the list is complete as soon as it
    // is not empty. Four points give three values because A occurs twice.
    QTRY_VERIFY(!values.isEmpty());
    values.sort();
    QCOMPARE(values, (QStringList{"A", "B", "rue basse"}));
    QCOMPARE(context.value("mine").toInt(), 1);
    QCOMPARE(context.value("persistor").value<QObject*>(), store);
}

void TestPOIPersistor::deletes()
{
    POIPersistorMaster master;
    master.putPOI("del", {result("1", 1, 1), result("2", 2, 2)});
    POIPersistor* store = master.getPOIList().value("del");
    // The points were handed over while the store was still opening, so readiness comes first,
    // then the flush, then the wait for the write.
    QVERIFY(StorageFixture::waitReady(*store));
    store->flush();
    QVERIFY(StorageFixture::waitIdle(*store));
    int updates = 0;
    store->addEventListener(PersistorEvent::ON_UPDATE, [&](Event&) { ++updates; });

    SearchResultModel target;
    target.setChampGeo("1");
    // The master finds the store by nameRech and the row by champGeo; both must be set on the
    // model.
    target.setNameRech("del");
    int handled = 0;
    master.deletePoi(target, [&] { ++handled; });
    QTRY_COMPARE(handled, 1);
    // By the time the caller's handler has run, the listeners have been told, and exactly once.
    QCOMPARE(updates, 1);
    QVERIFY(!store->hasKey("1"));

    // An id that is not stored still tells the listeners and the caller.
    store->deleteById("404", [&] { ++handled; });
    QTRY_COMPARE(handled, 2);
    QCOMPARE(updates, 2);

    // removePOI: at once, no event.
    store->removePOI("2");
    QTRY_VERIFY(!store->hasKey("2"));
    QCOMPARE(updates, 2);
    // Checked in the file too, since the list of keys alone would not show a row left behind.
    QCOMPARE(StorageFixture::query(file(), "SELECT count(*) FROM del").first().first().toInt(), 0);
}

void TestPOIPersistor::untrustedTableName()
{
    // A table name read from a downloaded file reaches the statements escaped and quoted.
    const QString hostile = QStringLiteral("pts\"; DROP TABLE keep; --");
    const QString db = file("offline", "selectionpoi_x");
    // SQLite creates a missing file but not a missing folder, and the file is written here before
    // any store has opened it.
    QDir().mkpath(QFileInfo(db).path());
    // Stands for other data in the same file; it has to be there still at the end.
    QVERIFY(StorageFixture::exec(db, {"CREATE TABLE keep (a)"}));
    SelectionPOIPersistor store(hostile, "x", {}, "selectionpoi_x");
    QVERIFY(StorageFixture::waitReady(store));
    fill(store, {result("1", 1, 1)});
    QCOMPARE(ids(read(store, MapExtent(10, 0, 10, 0))), QStringList{"1"});
    const auto tables = StorageFixture::query(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    // Three signs after pts and four after keep each became an underscore. No hash follows, since
    // the name is given to the store directly and does not pass through formatSearchName.
    QCOMPARE(tables, (QList<QVariantList>{{"keep"}, {"pts___DROP_TABLE_keep____"}}));
}

void TestPOIPersistor::searchesWhoseNamesEscapeAlikeKeepTheirPoints_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // The first search's table made by a release that named it by the escape alone.
    QTest::addColumn<bool>("fileWrittenBefore");
    QTest::newRow("accents") << "Écoles" << "Ècoles" << false;
    QTest::newRow("blank and underscore") << "Parcelles 2024" << "Parcelles_2024" << false;
    // The same pair the other way round, so the name that needs no escape comes first and must not
    // give its table to the other.
    QTest::newRow("underscore and blank") << "Parcelles_2024" << "Parcelles 2024" << false;
    QTest::newRow("accents, file written before") << "Écoles" << "Ècoles" << true;
    QTest::newRow("blank, file written before") << "Parcelles 2024" << "Parcelles_2024" << true;
}

void TestPOIPersistor::searchesWhoseNamesEscapeAlikeKeepTheirPoints()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, fileWrittenBefore);
    // Makes the table under the bare escape, with its ten columns and one point at 150,150, which
    // the extent read below contains.
    if (fileWrittenBefore) {
        QDir().mkpath(QFileInfo(file()).path());
        const QString table = StringUtils::escapeSQL(first);
        QVERIFY(StorageFixture::exec(
            file(), {"CREATE TABLE " + table + " (\"champGeo\" TEXT PRIMARY KEY,\"name\" TEXT ,\"value\" TEXT ,"
                     "\"labelField1\" TEXT ,\"labelField2\" TEXT ,\"display1\" TEXT ,\"display2\" TEXT ,"
                     "\"centerX\" INTEGER ,\"centerY\" INTEGER ,\"infoName\" TEXT )",
                     "INSERT INTO " + table + " VALUES('old', 'n', 'v', 'l1', 'l2', 'd1', 'd2', 150, 150, 'x')"}));
    }
    const MapExtent extent(300, 100, 300, 100);
    // Asks through the master and waits for exactly one answer. A timeout gives a text that no
    // list of ids equals, so it cannot pass for an empty search.
    auto points = [&](POIPersistorMaster& master, const QString& search) {
        std::shared_ptr<SearchResults> found;
        int answers = 0;
        master.getPOI(search, extent, {},
                      [&](const QString&, const MapExtent&, const std::shared_ptr<SearchResults>& results) {
                          ++answers;
                          found = results;
                      });
        return QTest::qWaitFor([&] { return answers == 1; }, 3000) ? ids(found) : QStringList{"no answer"};
    };
    const QStringList firstIds = fileWrittenBefore ? QStringList{"old"} : QStringList{};
    {
        POIPersistorMaster master;
        // The first search asked takes the table a file written before holds.
        QCOMPARE(points(master, first), firstIds);
        master.putPOI(second, {result("new", 200, 200)});
        // The write alone has made the store, and it is found under its table name, which differs
        // from that of the first search.
        POIPersistor* written = master.getPOIList().value(POIPersistor::formatSearchName(second));
        QVERIFY(written);
        QVERIFY(written != master.getPOIList().value(POIPersistor::formatSearchName(first)));
        // The keys of the new table must be loaded before the flush, so that the wait for idleness
        // covers the write of the new point.
        QTRY_VERIFY(written->keysLoaded());
        written->flush();
        QVERIFY(StorageFixture::waitIdle(*written));
        QCOMPARE(points(master, second), QStringList{"new"});
        // The first search is read again after the write to show that the point of the second has
        // not appeared in it.
        QCOMPARE(points(master, first), firstIds);
    }
    // Each keeps its own in the next run too, whichever comes first.
    ConnectionPool::getInstance()->reset();
    POIPersistorMaster next;
    // Asked in the opposite order from the first run: the older table must stay with the first
    // search even when the second is opened before it.
    QCOMPARE(points(next, second), QStringList{"new"});
    QCOMPARE(points(next, first), firstIds);
}

QTEST_MAIN(TestPOIPersistor)
#include "tst_POIPersistor.moc"

/*
 * Checks PersistorBase at two levels: the exact SQL text and parameters its statement builders
 * return, and what happens in SQLite files when its select, insert, update and delete calls run. A
 * small derived store supplies the table layout and records the row ids it is told about.
 * Synchronous stores are checked by return value; asynchronous ones need their connection first,
 * then answer through callbacks that the tests wait for in the event loop. One shared fixture is
 * set up and torn down around each test, and several tests write database files before opening a
 * store on them.
 */
#include "StorageTestSupport.h"

#include "storage/stores/GenericAsyncPersistor.h"

namespace {
// The key column is the only one given the extra flags, and its type follows the numbering mode:
// integer when the database assigns it, text otherwise.
TableStructure itemsStructure(bool autoIncrement = false)
{
    TableStructure s(QStringLiteral("items"));
    s.setAutoIncrementId(autoIncrement);
    s.addField(QStringLiteral("key"), autoIncrement ? TableStructure::FIELD_INTEGER : TableStructure::FIELD_TEXT,
               false, true);
    s.addField(QStringLiteral("label"), TableStructure::FIELD_TEXT);
    s.addField(QStringLiteral("count"), TableStructure::FIELD_INTEGER);
    return s;
}

// The value stays a literal node in the predicate. When printed it becomes a named parameter such
// as :key_clausewhere_0, so it never appears in the SQL text itself.
std::shared_ptr<ComparePredicate> cmp(const QString& field, const QString& op, const QVariant& value)
{
    auto c = std::make_shared<ComparePredicate>(op);
    c->setLeft(std::make_shared<FieldExpression>(field));
    c->setRight(std::make_shared<LiteralExpression>(value));
    return c;
}

// A store of the base alone, synchronous unless told otherwise.
class PlainStore : public PersistorBase {
public:
    // _isAsync is inherited, so it can't go in the initializer list and is assigned in the body.
    explicit PlainStore(bool async, bool autoIncrement = false) : m_autoIncrement(autoIncrement) { _isAsync = async; }
    QList<qint64> rowIds;
    // Shared log: the row id hook below writes to it and a test's own callback may too, which
    // makes their relative order checkable.
    QStringList events;
    using PersistorBase::setInsertReplacesExisting;

protected:
    // Hands over a new structure on each call. It reads m_autoIncrement, so it gives the right
    // layout only once the constructor has run.
    std::unique_ptr<TableStructure> createTableStruct() override
    {
        return std::make_unique<TableStructure>(itemsStructure(m_autoIncrement));
    }
    void addLastInsertedRowId(qint64 rowId) override
    {
        rowIds << rowId;
        events << QStringLiteral("rowid");
    }

private:
    bool m_autoIncrement;
};
}

// Qt Test runs each private slot as a test, calling init before and cleanup after it, and again
// for each data row. A slot ending in _data feeds the slot of the same name.
class TestPersistorBase : public QObject {
    Q_OBJECT
private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void statementTexts();
    void insertTextFollowsEveryChangeOfItsSources();
    void columnsOutsideTheTableAreRefused_data();
    void columnsOutsideTheTableAreRefused();
    void synchronousStore();
    void readsCoverAttachedParts();
    void readsSkipPartsWithoutTheTable();
    void autoIncrementInsert();
    void withoutConnection();
    void readOnlyCreatesNoTable();
    void existingTableLeftUnchanged();
    void genericStore();

private:
    StorageFixture f;
};

// Texts are compared character by character, so spacing and column order count as part of the
// contract.
void TestPersistorBase::statementTexts()
{
    PlainStore store(false);
    PredicatePrinter none;
    // An empty field list selects all columns, in the order the structure declares them.
    QCOMPARE(store.selectStatement({}, none).sql, QStringLiteral(R"(SELECT "key","label","count" FROM main."items")"));

    PredicatePrinter byKey(cmp("key", Operator::EQUALS_TO, "k1"));
    byKey.limit = 5;
    // The blank before DISTINCT is dropped and the keyword stays outside the quotes; only the
    // column name is quoted.
    auto select = store.selectStatement({QStringLiteral("label"), QStringLiteral(" DISTINCT count")}, byKey);
    QCOMPARE(select.sql,
             QStringLiteral(R"(SELECT "label",DISTINCT "count" FROM main."items" WHERE ("key" = :key_clausewhere_0) LIMIT 5)"));
    QCOMPARE(select.parameters, (QVariantMap{{"key_clausewhere_0", "k1"}}));

    // With parts attached: one member per schema, the limit once at the end.
    const ConnectionPtr sync = ConnectionPool::getInstance()->getConnection(QStringLiteral("app_texts"));
    // The list of attached parts belongs to a connection, so the store needs this one before its
    // reads can span them.
    store.setSqlConnection(sync);
    PersistorBase::attachDB(*sync, QStringLiteral("a"));
    PersistorBase::attachDB(*sync, QStringLiteral("b"));
    // Attaching "a" a second time must not add a second member: the text below names it once,
    // ahead of "b".
    PersistorBase::attachDB(*sync, QStringLiteral("a"));
    PredicatePrinter limited(cmp("count", Operator::GREATER_THAN, 2));
    limited.limit = 400;
    // All three members use the same parameter name, so one bound value serves them all. In SQLite
    // a LIMIT after the last member applies to the whole UNION.
    QCOMPARE(store.selectStatement({QStringLiteral("key")}, limited).sql,
             QStringLiteral(R"(SELECT "key" FROM main."items" WHERE ("count" > :count_clausewhere_0))"
                            R"( UNION SELECT "key" FROM "a"."items" WHERE ("count" > :count_clausewhere_0))"
                            R"( UNION SELECT "key" FROM "b"."items" WHERE ("count" > :count_clausewhere_0) LIMIT 400)"));

    PredicatePrinter upd(cmp("key", Operator::EQUALS_TO, "k1"));
    // QVariantMap sorts its keys, so count comes before label although label is given first. The
    // _clausewhere_0 suffix keeps filter parameters apart from the SET ones, even for the same
    // column.
    auto update = store.updateStatement({{"label", "L"}, {"count", 3}}, upd);
    QCOMPARE(update.sql, QStringLiteral(R"(UPDATE "items" SET "count"=:count,"label"=:label  WHERE ("key" = :key_clausewhere_0))"));
    QCOMPARE(update.parameters, (QVariantMap{{"count", 3}, {"label", "L"}, {"key_clausewhere_0", "k1"}}));
    PredicatePrinter all;
    QCOMPARE(store.updateStatement({{"count", 0}}, all).sql, QStringLiteral(R"(UPDATE "items" SET "count"=:count )"));

    // IN takes one numbered parameter per list element: "a" becomes :key_clausewhere_0 and "b"
    // :key_clausewhere_1.
    PredicatePrinter del(cmp("key", Operator::IN, QStringList{"a", "b"}));
    QCOMPARE(store.deleteStatement(del).sql,
             QStringLiteral(R"(DELETE FROM "items" WHERE ("key" IN (:key_clausewhere_0, :key_clausewhere_1)))"));
    PredicatePrinter everything;
    QCOMPARE(store.deleteStatement(everything).sql, QStringLiteral(R"(DELETE FROM "items")"));

    auto insert = store.insertStatement({{"key", "k"}, {"label", "l"}, {"count", 1}});
    QCOMPARE(insert.sql, QStringLiteral(R"(INSERT INTO "items"("count","key","label") VALUES(:count,:key,:label);)"));
    PlainStore numbered(false, true);
    // With an auto-increment id the given key 5 is left out, so the database picks the number.
    QCOMPARE(numbered.insertStatement({{"key", 5}, {"label", "l"}}).sql,
             QStringLiteral(R"(INSERT INTO "items"("label") VALUES(:label);)"));
}

// The insert text depends on the columns given, the replace mode, the table name, the numbering
// mode and the whole structure. Changing them one after another on a single store would expose
// text carried over from an earlier insert.
void TestPersistorBase::insertTextFollowsEveryChangeOfItsSources()
{
    // Inserts in a row on one store; each text is checked against what it must read.
    PlainStore store(false);
    const QVariantMap full{{"key", "k"}, {"label", "l"}, {"count", 1}};
    const QVariantMap two{{"key", "k"}, {"label", "l"}};
    const QString fullText = QStringLiteral(R"(INSERT INTO "items"("count","key","label") VALUES(:count,:key,:label);)");
    // The second pass repeats the same columns, and must give the same text and parameters as the
    // first.
    for (int i = 0; i < 2; ++i) {
        const auto insert = store.insertStatement(full);
        QCOMPARE(insert.sql, fullText);
        QCOMPARE(insert.parameters, full);
    }
    QCOMPARE(store.insertStatement(two).sql, QStringLiteral(R"(INSERT INTO "items"("key","label") VALUES(:key,:label);)"));
    // Returning to the full set after a narrower one must bring back all three columns.
    QCOMPARE(store.insertStatement(full).sql, fullText);
    store.setInsertReplacesExisting(true);
    QCOMPARE(store.insertStatement(full).sql,
             QStringLiteral(R"(INSERT OR REPLACE INTO "items"("count","key","label") VALUES(:count,:key,:label);)"));
    store.setInsertReplacesExisting(false);
    // Edits the store's own structure in place, so the next insert must notice it without a
    // setTableStruct call.
    store.tableStruct()->setTableName(QStringLiteral("other"));
    QCOMPARE(store.insertStatement(two).sql, QStringLiteral(R"(INSERT INTO "other"("key","label") VALUES(:key,:label);)"));
    store.tableStruct()->setAutoIncrementId(true);
    for (int i = 0; i < 2; ++i) {
        const auto insert = store.insertStatement(two);
        QCOMPARE(insert.sql, QStringLiteral(R"(INSERT INTO "other"("label") VALUES(:label);)"));
        // The key is dropped from the parameters as well as the text, so the two still match.
        QCOMPARE(insert.parameters, (QVariantMap{{"label", "l"}}));
    }
    // A column whose name is no parameter name: the value goes under the escaped name every time.
    TableStructure spaced(QStringLiteral("items"));
    spaced.addField(QStringLiteral("key"), TableStructure::FIELD_TEXT, false, true);
    spaced.addField(QStringLiteral("a b"), TableStructure::FIELD_TEXT);
    // Replacing the structure also ends the numbering mode set above, which is why key is back in
    // the text below.
    store.setTableStruct(spaced);
    for (int i = 0; i < 2; ++i) {
        const auto insert = store.insertStatement({{"key", "k"}, {"a b", "v"}});
        // The quoted column keeps its blank while the parameter turns it into an underscore: "a b"
        // is bound as :a_b, and the map is keyed a_b too.
        QCOMPARE(insert.sql, QStringLiteral(R"(INSERT INTO "items"("a b","key") VALUES(:a_b,:key);)"));
        QCOMPARE(insert.parameters, (QVariantMap{{"a_b", "v"}, {"key", "k"}}));
    }
    QVERIFY(!store.insertStatement({{"key", "k"}, {"nope", 1}}).ok());
}

void TestPersistorBase::columnsOutsideTheTableAreRefused_data()
{
    // The number picks the case in the test's switch: 0 selected fields, 1 a select filter, 2
    // insert, 3 update, 4 delete filter.
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("column");
    const QString hostile = QStringLiteral("key FROM items; DROP TABLE items; --");
    QTest::newRow("selected field") << 0 << hostile;
    QTest::newRow("distinct field") << 0 << QStringLiteral("DISTINCT nope");
    QTest::newRow("filter field") << 1 << hostile;
    QTest::newRow("insert column") << 2 << QStringLiteral("nope");
    QTest::newRow("update column") << 3 << QStringLiteral("label\" = 1; --");
    QTest::newRow("delete filter") << 4 << QStringLiteral("1=1 OR key");
}

void TestPersistorBase::columnsOutsideTheTableAreRefused()
{
    QFETCH(int, operation);
    QFETCH(QString, column);
    PlainStore store(true);
    store.initDB(QStringLiteral("app_guard"));
    // Calls made before the connection arrives are dropped without an answer, as withoutConnection
    // shows, so the test waits for it here.
    QTRY_VERIFY(store.sqlConnection());
    bool answered = false;
    // Starts true so that only a callback reporting failure can satisfy the check at the end.
    bool success = true;
    auto onRead = [&](const std::optional<SQLResult>& r) {
        answered = true;
        success = r.has_value();
    };
    auto onWrite = [&](bool ok) {
        answered = true;
        success = ok;
    };
    switch (operation) {
    case 0:
        store.doSelect({column}, PredicatePrinter(), onRead);
        break;
    case 1:
        store.doSelect({}, PredicatePrinter(cmp(column, Operator::EQUALS_TO, "x")), onRead);
        break;
    case 2:
        store.doInsert({{column, 1}}, onWrite);
        break;
    case 3:
        store.doUpdate({{column, 1}}, PredicatePrinter(), onWrite);
        break;
    case 4:
        store.doDelete(PredicatePrinter(cmp(column, Operator::EQUALS_TO, "x")), onWrite);
        break;
    }
    // Even a refusal found at once is reported later through the event loop, never from inside the
    // call.
    QVERIFY(!answered);
    QTRY_VERIFY(answered);
    QVERIFY(!success);
    QString bare = column;
    // The logged message names the column without the keyword, so "DISTINCT nope" is looked up as
    // "nope". Other rows are unaffected.
    bare.remove(QStringLiteral("DISTINCT "));
    QCOMPARE(f.loggedCount(QStringLiteral("Colonne inconnue de la table items : ") + bare, DebugMessage::ERROR), 1);
    // The table is still there and nothing ran.
    QVERIFY(store.doSelect({}, PredicatePrinter(), [&](const std::optional<SQLResult>& r) { success = r.has_value(); })
                == std::nullopt);
    // Cleared after the call on purpose: the answer comes only once the event loop runs, so a true
    // value seen below must come from this select.
    success = false;
    QTRY_VERIFY(success);
    // No SQL error in the log means the refused text never got as far as being run by SQLite.
    QCOMPARE(f.loggedCount(QStringLiteral("Erreur lors de la req SQL")), 0);
}

// Here results come back as return values, so no callback or waiting is needed.
void TestPersistorBase::synchronousStore()
{
    PlainStore store(false);
    store.initDB(QStringLiteral("app_sync"));
    const QString hostile = QStringLiteral("o'brien\"; DROP TABLE items; --");
    // The value travels as a bound parameter, so its quotes and semicolons are stored as plain
    // text and read back unchanged below.
    QVERIFY(store.doInsert({{"key", "k1"}, {"label", hostile}, {"count", 1}}));
    QVERIFY(store.doInsert({{"key", "k2"}, {"label", "b"}, {"count", 2}}));
    // A second k1 breaks the key's uniqueness. The store is not in replace mode, so the insert
    // fails and the first row stays.
    QVERIFY(!store.doInsert({{"key", "k1"}, {"label", "dup"}, {"count", 3}}));
    auto rows = store.doSelect({QStringLiteral("label")}, PredicatePrinter(cmp("key", Operator::EQUALS_TO, "k1")));
    QVERIFY(rows);
    QCOMPARE(rows->data.size(), 1);
    QCOMPARE(rows->data.first().value("label").toString(), hostile);
    // Without a condition every row changes.
    QVERIFY(store.doUpdate({{"count", 9}}));
    rows = store.doSelect({QStringLiteral("count")});
    QCOMPARE(rows->data.size(), 2);
    for (const QVariantMap& row : rows->data)
        QCOMPARE(row.value("count").toInt(), 9);
    // Without a predicate this empties the table, which is logged once as a truncate.
    store.doDelete();
    QCOMPARE(f.loggedCount(QStringLiteral("Truncate table done")), 1);
    QCOMPARE(store.doSelect()->data.size(), 0);
}

void TestPersistorBase::readsCoverAttachedParts()
{
    // This is static and shapes the path initDB uses, so it is set before the store opens; the
    // files are then found under P/db.
    PersistorBase::PREFIX_APPNAME = QStringLiteral("P");
    const QString base = f.docs + QStringLiteral("/P/db/app_layer");
    QDir().mkpath(f.docs + QStringLiteral("/P/db"));
    const QString create = QStringLiteral("CREATE TABLE items (key TEXT PRIMARY KEY, label TEXT, count INTEGER)");
    QVERIFY(StorageFixture::exec(base + ".sqlite", {create, "INSERT INTO items VALUES('k1','same',1)",
                                                    "INSERT INTO items VALUES('k2','main',2)"}));
    // This k1 row equals the one in the main file in every column, so UNION merges the two: six
    // stored rows give five results.
    QVERIFY(StorageFixture::exec(base + "_a.sqlite", {create, "INSERT INTO items VALUES('k1','same',1)",
                                                      "INSERT INTO items VALUES('k3','a',3)"}));
    QVERIFY(StorageFixture::exec(base + "_b.sqlite", {create, "INSERT INTO items VALUES('k4','b',4)",
                                                      "INSERT INTO items VALUES('k5','b',5)"}));
    PlainStore store(true);
    bool ready = false;
    store.initDB(QStringLiteral("app_layer"), [&] { ready = true; });
    QTRY_VERIFY(ready);

    std::optional<SQLResult> all;
    bool done = false;
    store.doSelect({}, PredicatePrinter(), [&](const std::optional<SQLResult>& r) {
        all = r;
        done = true;
    });
    QTRY_VERIFY(done);
    QVERIFY(all);
    QStringList keys;
    for (const QVariantMap& row : all->data)
        keys << row.value("key").toString();
    // UNION promises no row order, so the keys are sorted before comparing.
    keys.sort();
    QCOMPARE(keys, (QStringList{"k1", "k2", "k3", "k4", "k5"}));

    PredicatePrinter limited(cmp("count", Operator::GREATER_THAN_OR_EQUAL_TO, 0));
    // All rows pass the filter, so exactly two results show that the limit covers the combined
    // read rather than each file.
    limited.limit = 2;
    done = false;
    store.doSelect({}, limited, [&](const std::optional<SQLResult>& r) {
        all = r;
        done = true;
    });
    QTRY_VERIFY(done);
    QCOMPARE(all->data.size(), 2);

    // Writes address the main file only.
    done = false;
    // done takes the result itself, so the wait ends only if the delete succeeded.
    store.doDelete(PredicatePrinter(), [&](bool ok) { done = ok; });
    QTRY_VERIFY(done);
    QCOMPARE(StorageFixture::query(base + "_a.sqlite", "SELECT count(*) FROM items").first().first().toInt(), 2);
}

void TestPersistorBase::autoIncrementInsert()
{
    PlainStore store(true, true);
    bool ready = false;
    store.initDB(QStringLiteral("app_numbered"), [&] { ready = true; });
    QTRY_VERIFY(ready);
    // Both inserts are issued before the event loop runs. The expected log shows the row id hook
    // coming before the handler for each insert, with the two inserts not interleaved.
    for (int i = 0; i < 2; ++i)
        store.doInsert({{"key", 77}, {"label", QString::number(i)}}, [&](bool ok) {
            // On failure QVERIFY leaves only this lambda, so "handler" is not logged and the wait
            // for four events fails as well.
            QVERIFY(ok);
            store.events << QStringLiteral("handler");
        });
    QTRY_COMPARE(store.events.size(), 4);
    QCOMPARE(store.events, (QStringList{"rowid", "handler", "rowid", "handler"}));
    // The supplied key 77 is ignored; a new table numbers its rows 1 and 2.
    QCOMPARE(store.rowIds, (QList<qint64>{1, 2}));
}

void TestPersistorBase::readsSkipPartsWithoutTheTable()
{
    PersistorBase::PREFIX_APPNAME = QStringLiteral("P");
    const QString base = f.docs + QStringLiteral("/P/db/app_layer");
    QDir().mkpath(f.docs + QStringLiteral("/P/db"));
    QVERIFY(StorageFixture::exec(base + ".sqlite", {"CREATE TABLE items (key TEXT PRIMARY KEY, label TEXT, count INTEGER)",
                                                    "INSERT INTO items VALUES('k1','main',1)"}));
    // A part of another layer only, then one whose name differs in letter case.
    QVERIFY(StorageFixture::exec(base + "_a.sqlite", {"CREATE TABLE other (key TEXT)", "INSERT INTO other VALUES('o')"}));
    // SQLite matches table names without regard to case, so ITEMS here must count as holding
    // items.
    QVERIFY(StorageFixture::exec(base + "_b.sqlite", {"CREATE TABLE ITEMS (key TEXT PRIMARY KEY, label TEXT, count INTEGER)",
                                                      "INSERT INTO ITEMS VALUES('k2','b',2)"}));
    PlainStore store(true);
    bool ready = false;
    store.initDB(QStringLiteral("app_layer"), [&] { ready = true; });
    QTRY_VERIFY(ready);
    const int id = store.sqlConnection()->id();
    // Both parts stay attached; the choice of which to read is made per table name, as the next
    // two checks show.
    QCOMPARE(PersistorBase::attachedDBs().value(id), (QStringList{"a", "b"}));
    QCOMPARE(PersistorBase::attachedDBsHolding(id, QStringLiteral("items")), QStringList{"b"});
    QCOMPARE(PersistorBase::attachedDBsHolding(id, QStringLiteral("Other")), QStringList{"a"});

    // Runs one select, waits for its answer and returns the sorted keys, or an empty list if the
    // read failed.
    auto read = [&](PredicatePrinter predicate) {
        std::optional<SQLResult> rows;
        bool done = false;
        store.doSelect({}, predicate, [&](const std::optional<SQLResult>& r) {
            rows = r;
            done = true;
        });
        // QTRY_VERIFY contains a bare return, which would not compile in a lambda returning a
        // list, so it sits in a void one of its own.
        [&] { QTRY_VERIFY(done); }();
        QStringList keys;
        if (rows)
            for (const QVariantMap& row : rows->data)
                keys << row.value("key").toString();
        keys.sort();
        return keys;
    };
    QCOMPARE(read(PredicatePrinter()), (QStringList{"k1", "k2"}));
    // Only k2 has a count above 1 and it lives in part b, so the filter must reach attached parts
    // too.
    QCOMPARE(read(PredicatePrinter(cmp("count", Operator::GREATER_THAN, 1))), QStringList{"k2"});
    PredicatePrinter none;
    QVERIFY(!store.selectStatement({}, none).sql.contains(QStringLiteral("\"a\".")));
}

void TestPersistorBase::withoutConnection()
{
    PlainStore store(true);
    bool called = false;
    QVERIFY(!store.doSelect({}, PredicatePrinter(), [&](const std::optional<SQLResult>&) { called = true; }));
    QVERIFY(!store.doInsert({{"key", "k"}}, [&](bool) { called = true; }));
    // Leaves time for a late callback to show itself before checking that none came.
    QTest::qWait(20);
    QVERIFY(!called);
    // Two calls were turned down, yet the error is logged only once.
    QCOMPARE(f.loggedCount(QStringLiteral("Impossible de déterminer la SQLConnection associée"), DebugMessage::ERROR), 1);
}

void TestPersistorBase::readOnlyCreatesNoTable()
{
    PlainStore store(true);
    // Set before initDB, the step that would otherwise create the table.
    store.readOnly = true;
    bool ready = false;
    store.initDB(QStringLiteral("app_readonly"), [&] { ready = true; });
    QTRY_VERIFY(ready);
    QTest::qWait(20);
    // sqlite_master lists everything defined in the file, so an empty result means no table was
    // created at all.
    const auto tables = StorageFixture::query(f.docs + "/app_readonly.sqlite", "SELECT name FROM sqlite_master");
    QVERIFY(tables.isEmpty());
}

void TestPersistorBase::existingTableLeftUnchanged()
{
    // This older layout lacks the count column that the store's structure declares.
    QVERIFY(StorageFixture::exec(f.docs + "/app_old.sqlite", {"CREATE TABLE items (key TEXT PRIMARY KEY, label TEXT)"}));
    PlainStore store(true);
    bool ready = false;
    store.initDB(QStringLiteral("app_old"), [&] { ready = true; });
    QTRY_VERIFY(ready);
    bool done = false;
    bool success = true;
    // count passes the store's own column check because the structure knows it, so the refusal
    // comes from SQLite. That shows opening the store did not add the column.
    store.doInsert({{"key", "k"}, {"count", 1}}, [&](bool ok) {
        done = true;
        success = ok;
    });
    QTRY_VERIFY(done);
    QVERIFY(!success);
    QCOMPARE(f.loggedCount(QStringLiteral("table items has no column named count")), 1);
}

void TestPersistorBase::genericStore()
{
    QVERIFY(StorageFixture::exec(f.docs + "/app_other.sqlite",
                                 {"CREATE TABLE stray (id INTEGER PRIMARY KEY)", "INSERT INTO stray VALUES(1)"}));
    ConnectionPtr c;
    ConnectionPool::getInstance()->getAsyncConnection(QStringLiteral("app_other"), [&](const ConnectionPtr& got) { c = got; });
    QTRY_VERIFY(c);
    // This store is given both its structure and its connection from outside instead of going
    // through initDB.
    GenericAsyncPersistor generic;
    QVERIFY(generic.isAsync());
    TableStructure s(QStringLiteral("stray"), QStringLiteral("app_other"));
    s.addField(QStringLiteral("id"), TableStructure::FIELD_INTEGER, false, true);
    generic.setTableStruct(s);
    generic.setSqlConnection(c);
    bool done = false;
    generic.doDelete(PredicatePrinter(), [&](bool ok) { done = ok; });
    QTRY_VERIFY(done);
    // Reads the file separately from the store, so the delete must really have reached the
    // database.
    QCOMPARE(StorageFixture::query(f.docs + "/app_other.sqlite", "SELECT count(*) FROM stray").first().first().toInt(), 0);
}

// Provides main with an application object, whose event loop the waiting checks depend on. The moc
// output is included below because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestPersistorBase)
#include "tst_PersistorBase.moc"

/*
 * Runs PersistorManager's column comparison on real SQLite files and judges it by the logged lines
 * and by the table read back afterwards. Typically a test creates its file, describes the wanted
 * table in a TableStructure, and lets the event loop run until the callback sets a flag.
 * Structures are passed by address, so they stay on the test's stack until that callback has come.
 * The last test goes through a store instead.
 */
#include "StorageTestSupport.h"

class TestPersistorManager : public QObject {
    Q_OBJECT
private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void addsMissingColumnsLastFirst();
    void caseCountsAndFailureDoesNotStop();
    void missingTable();
    void comparisonsRunOneAtATime();
    void noStructure();
    void storeComparesBeforeStarting();

private:
    // The first name becomes the primary key and may not be null; the others are plain nullable
    // columns.
    static TableStructure structure(const QString& table, const QString& db, const QStringList& columns)
    {
        TableStructure s(table, db);
        for (const QString& c : columns)
            s.addField(c, TableStructure::FIELD_TEXT, c != columns.first(), c == columns.first());
        return s;
    }
    QStringList columnsOf(const QString& file, const QString& table)
    {
        QStringList names;
        for (const QVariantList& row : StorageFixture::query(file, "PRAGMA table_info(" + table + ")"))
            names << row.at(1).toString();
        return names;
    }
    StorageFixture f;
};

void TestPersistorManager::addsMissingColumnsLastFirst()
{
    const QString file = f.docs + "/app_cmp.sqlite";
    QVERIFY(StorageFixture::exec(file, {"CREATE TABLE t (a TEXT PRIMARY KEY, b TEXT)", "INSERT INTO t VALUES('1','2')"}));
    const TableStructure s = structure("t", "app_cmp", {"a", "b", "c", "d"});
    bool done = false;
    PersistorManager::asyncCompareClassWithDB(&s, [&] { done = true; });
    QVERIFY(!PersistorManager::isIdle());
    QTRY_VERIFY(done);
    QVERIFY(PersistorManager::isIdle());
    const QStringList added = f.logged("Ajout de la colonne ");
    QCOMPARE(added, (QStringList{"Ajout de la colonne d à la table t", "Ajout de la colonne c à la table t"}));
    QTest::qWait(10);
    // d is added before c, so {a, b} grows to a, b, d, c and does not take the order of the
    // structure.
    QCOMPARE(columnsOf(file, "t"), (QStringList{"a", "b", "d", "c"}));
    QCOMPARE(StorageFixture::query(file, "SELECT a, b FROM t").size(), 1);
}

void TestPersistorManager::caseCountsAndFailureDoesNotStop()
{
    const QString file = f.docs + "/app_case.sqlite";
    QVERIFY(StorageFixture::exec(file, {"CREATE TABLE t (id TEXT PRIMARY KEY, name TEXT)"}));
    // Name differs from the stored column only in case. The comparison takes it for missing, but
    // SQLite ignores case in column names and refuses to add it. That costs one logged error; the
    // callback still comes and extra is still added.
    const TableStructure s = structure("t", "app_case", {"id", "Name", "extra"});
    bool done = false;
    PersistorManager::asyncCompareClassWithDB(&s, [&] { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(f.loggedCount("Ajout de la colonne Name"), 1);
    QCOMPARE(f.loggedCount("duplicate column name: Name", DebugMessage::ERROR), 1);
    QTest::qWait(10);
    QCOMPARE(columnsOf(file, "t"), (QStringList{"id", "name", "extra"}));
}

void TestPersistorManager::missingTable()
{
    const TableStructure s = structure("absent", "app_none", {"id"});
    bool done = false;
    PersistorManager::asyncCompareClassWithDB(&s, [&] { done = true; });
    QTRY_VERIFY(done);
    // A schema that can't be loaded ends the comparison with no column added, yet the callback
    // must come and the manager must be idle again.
    QCOMPARE(f.loggedCount("Le schéma de la table n'a pas pu être chargé."), 1);
    QCOMPARE(f.loggedCount("Ajout de la colonne"), 0);
    QVERIFY(PersistorManager::isIdle());
}

void TestPersistorManager::comparisonsRunOneAtATime()
{
    QVERIFY(StorageFixture::exec(f.docs + "/app_one.sqlite", {"CREATE TABLE t (a TEXT PRIMARY KEY)"}));
    QVERIFY(StorageFixture::exec(f.docs + "/app_two.sqlite", {"CREATE TABLE u (a TEXT PRIMARY KEY)"}));
    const TableStructure first = structure("t", "app_one", {"a", "x"});
    const TableStructure second = structure("u", "app_two", {"a", "y"});
    QStringList order;
    PersistorManager::asyncCompareClassWithDB(&first, [&] { order << "first done"; });
    PersistorManager::asyncCompareClassWithDB(&second, [&] { order << "second done"; });
    QTRY_COMPARE(order.size(), 2);
    QCOMPARE(order, (QStringList{"first done", "second done"}));
    const QStringList lines = f.logged("Comparaison de la structure de la bdd ");
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.first().contains("app_one"));
}

void TestPersistorManager::noStructure()
{
    bool done = false;
    PersistorManager::asyncCompareClassWithDB(nullptr, [&] { done = true; });
    // With nothing to compare, the callback runs inside the call itself, so this check needs no
    // event loop.
    QVERIFY(done);
    QVERIFY(PersistorManager::isIdle());
    QCOMPARE(f.loggedCount("Attention, aucune TableStruct passée", DebugMessage::ERROR), 1);
}

namespace {
class CheckedStore : public ItemPersistor {
public:
    explicit CheckedStore(const QString& db) : ItemPersistor(db) { _needsPersistorStructureCheck = true; }
};
}

void TestPersistorManager::storeComparesBeforeStarting()
{
    const QString file = f.docs + "/app_checked.sqlite";
    // The table lacks the count column that saved items carry, so the SELECT count at the end can
    // find its row only once that column has been added.
    QVERIFY(StorageFixture::exec(file, {"CREATE TABLE items (key TEXT PRIMARY KEY, label TEXT)",
                                        "INSERT INTO items VALUES('old','x')"}));
    CheckedStore store("app_checked");
    QVERIFY(StorageFixture::waitReady(store));
    QVERIFY(store.hasKey("old"));
    store.save({"new", "y", 3});
    store.flush();
    QTRY_COMPARE(StorageFixture::query(file, "SELECT count FROM items WHERE key='new'").size(), 1);
}

QTEST_MAIN(TestPersistorManager)
#include "tst_PersistorManager.moc"

#include "StorageTestSupport.h"

#include "storage/sql/SQLConnectionEvent.h"

class TestConnectionPool : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init() and cleanup() around each data row as well as each plain test, and no
    // test here puts the mode or the prefix back itself.
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void placement_data();
    void placement();
    void removableLookup_data();
    void removableLookup();
    void splitPartsAttachedInLetterOrder();
    void attachBindsPathWithQuote();
    void partThatCannotBeAttachedIsSkipped();
    void sameDatabaseTwiceGivesOneConnection();
    void switchReopensInNewFolders();
    void switchWithOnlyApplicationList();
    void syncConnectionKeepsItsFile();
    void corruptFileGivesClearError();
    void refusedNamesAndPermission();
    void synchronousModePerData();
    void lateLoweringLeavesALaterBeginUp();

private:
    // Gives null, with a warning, when nothing is delivered within 3 seconds. A failed opening
    // looks the same from here, so a test about failures calls getAsyncConnection() itself with an
    // error handler.
    ConnectionPtr openAsync(const QString& name)
    {
        ConnectionPtr got;
        ConnectionPool::getInstance()->getAsyncConnection(name, [&](const ConnectionPtr& c) { got = c; });
        // A pooled connection arrives inside the call above; the condition then already holds when
        // the wait begins.
        if (!StorageFixture::waitUntil([&] { return got != nullptr; }, 3000))
            qWarning("connection not delivered");
        return got;
    }
    static QVariant pragma(const ConnectionPtr& c, const QString& sql)
    {
        QVariant value;
        bool done = false;
        StatementPool::getInstance()->processStatement(c, sql, {}, [&](const std::optional<SQLResult>& r) {
            if (r && !r->data.isEmpty())
                value = r->data.first().first();
            // Set outside the test on r, so that a failed statement ends the wait too instead of
            // using up the 3 seconds.
            done = true;
        });
        if (!StorageFixture::waitUntil([&] { return done; }, 3000))
            qWarning("statement not answered");
        return value;
    }
    // Leaves a valid database at the path. Creating a table matters: SQLite writes no header page
    // for a database that was merely opened. A failing QVERIFY returns from this helper only; the
    // calling test is marked failed but runs on.
    void touch(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).path());
        QVERIFY(StorageFixture::exec(path, {QStringLiteral("CREATE TABLE IF NOT EXISTS t (k TEXT PRIMARY KEY)")}));
    }

    StorageFixture f;
};

void TestConnectionPool::placement_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("async");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<QString>("expected");
    // Named after the folder the online mode leads to, "db".
    const QString db = ConnectionPool::ONLINE;
    const QString off = ConnectionPool::OFFLINE;
    // Without a prefix the file lies directly in the documents root, and the offline mode adds no
    // folder.
    QTest::newRow("no prefix sync") << "app_poi" << false << off << false << "app_poi.sqlite";
    QTest::newRow("no prefix async") << "app_poi" << true << off << false << "app_poi.sqlite";
    QTest::newRow("sync online") << "app_poi" << false << db << true << "P/db/app_poi.sqlite";
    QTest::newRow("async offline") << "app_poi" << true << off << true << "P/offline/app_poi.sqlite";
    // The asynchronous edits stay in "db" although the mode is offline, whereas the synchronous
    // form of the same name follows the mode. One name can therefore stand for two files.
    QTest::newRow("edits async offline") << "app_modifgeom_edition" << true << off << true
                                         << "P/db/app_modifgeom_edition.sqlite";
    QTest::newRow("edits sync offline") << "app_modifgeom_edition" << false << off << true
                                        << "P/offline/app_modifgeom_edition.sqlite";
    QTest::newRow("multimedia async offline") << "app_multimedia" << true << off << true
                                              << "P/db/app_multimedia.sqlite";
    // Here the name outweighs the mode: an asynchronous selection goes to "offline" while the mode
    // is online.
    QTest::newRow("selectionpoi async online") << "selectionpoi_x" << true << db << true
                                               << "P/offline/selectionpoi_x.sqlite";
    QTest::newRow("selection async online") << "selection_x" << true << db << true << "P/offline/selection_x.sqlite";
    QTest::newRow("selection sync online") << "selection_x" << false << db << true << "P/db/selection_x.sqlite";
    // This name starts with "selection" too, yet its synchronous form goes to "offline" where that
    // of selection_x goes to "db". Matching on "selection" without the underscore would mix up the
    // two.
    QTest::newRow("selectioninfosheet sync online") << "selectioninfosheet_x" << false << db << true
                                                    << "P/offline/selectioninfosheet_x.sqlite";
    QTest::newRow("selectioninfosheet async online") << "selectioninfosheet_x" << true << db << true
                                                     << "P/offline/selectioninfosheet_x.sqlite";
}

void TestConnectionPool::placement()
{
    QFETCH(QString, name);
    QFETCH(bool, async);
    QFETCH(QString, mode);
    QFETCH(bool, prefix);
    QFETCH(QString, expected);
    // Mode and prefix come before the opening, because a pooled connection keeps the file it was
    // opened on.
    ConnectionPool::CONNECTION_POOL_TYPE = mode;
    if (prefix)
        PersistorBase::PREFIX_APPNAME = QStringLiteral("P");
    const ConnectionPtr c = async ? openAsync(name) : ConnectionPool::getInstance()->getConnection(name);
    QVERIFY(c);
    QVERIFY(c->connected());
    QCOMPARE(c->isAsync(), async);
    // The "P" in the expected path is the real folder name set as prefix above, not a placeholder
    // like those of removableLookup().
    QCOMPARE(c->filePath(), f.docs + QLatin1Char('/') + expected);
    // This test writes no file beforehand, so the opening itself has to create the database and
    // the folders leading to it.
    QVERIFY(QFileInfo::exists(c->filePath()));
}

// Each row names databases to create, folders to leave empty and the file the lookup must choose.
// DOCS and RM stand for the documents and removable roots, whose paths are known only at run time.
void TestConnectionPool::removableLookup_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("dirs");
    QTest::addColumn<QString>("expected");
    // The fallback when the search finds nothing. It need not exist yet, since the opening creates
    // it.
    const QString def = QStringLiteral("DOCS/P/db/app_layer.sqlite");
    QTest::newRow("nothing anywhere") << QStringList() << QStringList() << def;
    QTest::newRow("documents root wins") << QStringList{"DOCS/app_layer.sqlite", "DOCS/external_sd/app_layer.sqlite"}
                                         << QStringList() << "DOCS/app_layer.sqlite";
    QTest::newRow("external_sd own file") << QStringList{"DOCS/external_sd/app_layer.sqlite"} << QStringList()
                                          << "DOCS/external_sd/app_layer.sqlite";
    QTest::newRow("external_sd application folder") << QStringList{"DOCS/external_sd/P/db/app_layer.sqlite"}
                                                    << QStringList() << "DOCS/external_sd/P/db/app_layer.sqlite";
    QTest::newRow("extSdCard") << QStringList{"RM/extSdCard/P/db/app_layer.sqlite"} << QStringList()
                               << "RM/extSdCard/P/db/app_layer.sqlite";
    // An extSdCard folder without the file does not stop the search, unlike a volume folder
    // without it in the row about the first volume.
    QTest::newRow("sdcard1 after empty extSdCard") << QStringList{"RM/sdcard1/app_layer.sqlite"}
                                                   << QStringList{"RM/extSdCard"} << "RM/sdcard1/app_layer.sqlite";
    QTest::newRow("extSdCard before sdcard1")
        << QStringList{"RM/extSdCard/app_layer.sqlite", "RM/sdcard1/app_layer.sqlite"} << QStringList()
        << "RM/extSdCard/app_layer.sqlite";
    QTest::newRow("volume beats external_sd")
        << QStringList{"DOCS/external_sd/app_layer.sqlite", "RM/7368-1703/Android/data/app_layer.sqlite"}
        << QStringList() << "RM/7368-1703/Android/data/app_layer.sqlite";
    QTest::newRow("volume application folder") << QStringList{"RM/7368-1703/Android/data/P/db/app_layer.sqlite"}
                                               << QStringList() << "RM/7368-1703/Android/data/P/db/app_layer.sqlite";
    // Volume 1111-1111 has its Android/data folder but no file in it. The search stops there, so
    // the file on 2222-2222 is not used and the default path is returned.
    QTest::newRow("first volume without file ends search")
        << QStringList{"RM/2222-2222/Android/data/app_layer.sqlite"} << QStringList{"RM/1111-1111/Android/data"}
        << def;
    // Volumes are named like 7368-1703: four characters, a hyphen, four more. "emulated" has no
    // hyphen, "abcdefghi" has the right length of nine but no hyphen, and "abc-defghi" has its
    // hyphen one place too early.
    QTest::newRow("names without volume shape skipped")
        << QStringList{"RM/emulated/Android/data/app_layer.sqlite", "RM/abcdefghi/Android/data/app_layer.sqlite",
                       "RM/abc-defghi/Android/data/app_layer.sqlite"}
        << QStringList() << def;
}

void TestConnectionPool::removableLookup()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, dirs);
    QFETCH(QString, expected);
    PersistorBase::PREFIX_APPNAME = QStringLiteral("P");
    // Only the letters are replaced and the slash after them is kept:
    // "RM/sdcard1/app_layer.sqlite" becomes the removable root followed by
    // "/sdcard1/app_layer.sqlite".
    auto expand = [this](QString p) {
        // Only the leading placeholder: a temporary folder's random name may hold "RM".
        if (p.startsWith(QStringLiteral("DOCS")))
            return f.docs + p.mid(4);
        if (p.startsWith(QStringLiteral("RM")))
            return f.removable + p.mid(2);
        return p;
    };
    for (const QString& d : dirs)
        QDir().mkpath(expand(d));
    for (const QString& file : files)
        touch(expand(file));
    ConnectionPool* pool = ConnectionPool::getInstance();
    // The lookup is asked before any opening. Once openAsync() has created the default file, the
    // row "nothing anywhere" would no longer test an empty search.
    QCOMPARE(pool->lookupAsyncFile(QStringLiteral("app_layer")).path, expand(expected));
    const ConnectionPtr c = openAsync(QStringLiteral("app_layer"));
    QCOMPARE(c->filePath(), expand(expected));
    // Removable storage serves only the asynchronous connection.
    QCOMPARE(pool->getConnection(QStringLiteral("app_layer"))->filePath(),
             f.docs + QStringLiteral("/P/db/app_layer.sqlite"));
}

void TestConnectionPool::splitPartsAttachedInLetterOrder()
{
    PersistorBase::PREFIX_APPNAME = QStringLiteral("P");
    const QString base = f.docs + QStringLiteral("/P/db/app_layer");
    // There is no "_c", so "_d" stands behind a gap in the letters.
    for (const QString& suffix : {QString(), QStringLiteral("_a"), QStringLiteral("_b"), QStringLiteral("_d")})
        touch(base + suffix + QStringLiteral(".sqlite"));
    // Counting stops at the gap: "_a" and "_b" are parts, "_d" is not, and the main file is not
    // counted.
    QCOMPARE(ConnectionPool::splitParts(base + QStringLiteral(".sqlite")).size(), 2);
    const ConnectionPtr c = openAsync(QStringLiteral("app_layer"));
    // Each part is attached under its bare letter, which is the schema name that queries use.
    QCOMPARE(PersistorBase::attachedDBs().value(c->id()), (QStringList{"a", "b"}));
    QCOMPARE(f.loggedCount(QStringLiteral("DB supplémentaire pour app_layer attachée sous le nom: a à la SQLConnection ")
                           + QString::number(c->id())),
             1);
    // The flag stays up for a while after the last attach, then drops.
    QVERIFY(ConnectionPool::getInstance()->isSQLConnectionAttaching(QStringLiteral("app_layer")));
    QTRY_VERIFY(!ConnectionPool::getInstance()->isSQLConnectionAttaching(QStringLiteral("app_layer")));
    // The list includes the main database: main, a and b make 3.
    QCOMPARE(pragma(c, QStringLiteral("SELECT count(*) FROM pragma_database_list")).toInt(), 3);
}

// The folder name holds both kinds of quote, so an ATTACH with the path pasted into its text would
// break whichever quote enclosed it. Reading a row back from part a proves that the right file was
// attached, not just that no error came.
void TestConnectionPool::attachBindsPathWithQuote()
{
    const QString docs = f.docs + QStringLiteral("/it's \"here\"");
    QDir().mkpath(docs);
    StorageEnvironment::setDocumentsRoot(docs);
    PersistorBase::PREFIX_APPNAME = QStringLiteral("P");
    // The files lie in the documents root in spite of the prefix. The lookup prefers that place,
    // and the part is then found beside the main file.
    touch(docs + QStringLiteral("/app_layer.sqlite"));
    QVERIFY(StorageFixture::exec(docs + QStringLiteral("/app_layer_a.sqlite"),
                                 {QStringLiteral("CREATE TABLE t (k TEXT PRIMARY KEY)"),
                                  QStringLiteral("INSERT INTO t VALUES('in part a')")}));
    const ConnectionPtr c = openAsync(QStringLiteral("app_layer"));
    QCOMPARE(PersistorBase::attachedDBs().value(c->id()), QStringList{"a"});
    QCOMPARE(pragma(c, QStringLiteral("SELECT k FROM \"a\".t")).toString(), QStringLiteral("in part a"));
}

void TestConnectionPool::partThatCannotBeAttachedIsSkipped()
{
    PersistorBase::PREFIX_APPNAME = QStringLiteral("P");
    const QString base = f.docs + QStringLiteral("/P/db/app_layer");
    touch(base + QStringLiteral(".sqlite"));
    QFile broken(base + QStringLiteral("_a.sqlite"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // These bytes lack the header of an SQLite file, so the engine refuses to attach the part
    // although the file exists.
    broken.write(QByteArray(4096, '\x13'));
    broken.close();
    touch(base + QStringLiteral("_b.sqlite"));
    const ConnectionPtr c = openAsync(QStringLiteral("app_layer"));
    QVERIFY(c);
    QCOMPARE(f.loggedCount(QStringLiteral("Impossible d'attacher la connection: ")), 1);
    QCOMPARE(f.loggedCount(QStringLiteral("Partie non attachée, ignorée : ")), 1);
    // A part that fails does not end the list as a missing letter does, and "b" keeps its own name
    // instead of moving up to "a".
    QCOMPARE(PersistorBase::attachedDBs().value(c->id()), QStringList{"b"});
    // An unqualified t is looked up in main first, where touch() left the table empty. The main
    // database thus still answers after the failed attach.
    QCOMPARE(pragma(c, QStringLiteral("SELECT count(*) FROM t")).toInt(), 0);
}

// The second request comes while the first opening is still under way. Both must receive the same
// connection, in the order of asking, rather than open the file twice.
void TestConnectionPool::sameDatabaseTwiceGivesOneConnection()
{
    QList<std::pair<int, ConnectionPtr>> got;
    // True while the two requests are being made; the first handler uses it to prove that it is
    // not run inside its own call.
    bool insideCall = true;
    ConnectionPool* pool = ConnectionPool::getInstance();
    pool->getAsyncConnection(QStringLiteral("app_poi"), [&](const ConnectionPtr& c) {
        QVERIFY(!insideCall);
        got.append({1, c});
    });
    pool->getAsyncConnection(QStringLiteral("app_poi"), [&](const ConnectionPtr& c) { got.append({2, c}); });
    insideCall = false;
    QTRY_COMPARE(got.size(), 2);
    QCOMPARE(got[0].first, 1);
    QCOMPARE(got[0].second, got[1].second);
    // Pooled now: handed over inside the call.
    ConnectionPtr third;
    // No waiting follows this call, so the comparison below holds only if the handler has already
    // run.
    pool->getAsyncConnection(QStringLiteral("app_poi"), [&](const ConnectionPtr& c) { third = c; });
    QCOMPARE(third, got[0].second);
}

void TestConnectionPool::switchReopensInNewFolders()
{
    ConnectionPool* pool = ConnectionPool::getInstance();
    // Opened before the prefix is set, so it lies in the documents root. The switch has to leave
    // this very connection in place.
    const ConnectionPtr app = openAsync(ConnectionPool::APPLICATION_DB);
    PersistorBase::PREFIX_APPNAME = QStringLiteral("P");
    const ConnectionPtr poi = openAsync(QStringLiteral("app_poi"));
    const ConnectionPtr edits = openAsync(ConnectionPool::MODIFGEOM_EDITION_DB);
    const ConnectionPtr syncSheet = pool->getConnection(QStringLiteral("app_infosheet"));
    QStringList notices;
    // The init-capture copies the name, because the loop's binding is gone by the time a handler
    // runs.
    for (const auto& [name, c] : {std::pair{QStringLiteral("app_poi"), poi}, std::pair{QStringLiteral("edits"), edits}})
        c->addEventListener(SQLConnectionEvent::RENEW_KEYS, [&notices, name = name](Event&) { notices << name; });

    pool->switchAsyncConnectionsToMode(ConnectionPool::OFFLINE);
    QCOMPARE(ConnectionPool::CONNECTION_POOL_TYPE, ConnectionPool::OFFLINE);
    // When the call returns, the old connections are closed and the busy sign is on; reopening and
    // the notices wait for the event loop.
    QCOMPARE(f.busy, QStringList{"on"});
    QVERIFY(poi->isClosed());
    QVERIFY(notices.isEmpty());
    QTRY_COMPARE(f.busy, (QStringList{"on", "off"}));
    QCOMPARE(f.loggedCount(QStringLiteral("Re-ouverture des DB async terminé")), 1);

    // Notices go in the order of closing.
    QStringList closed;
    // The test does not fix the order of closing, so it is read from the log. A line that does not
    // end with app_poi must be about the edits, the only other asynchronous connection being
    // closed.
    for (const QString& line : f.logged(QStringLiteral("Fermeture de la BDD ASYNC : ")))
        closed << (line.endsWith(QStringLiteral("app_poi")) ? QStringLiteral("app_poi") : QStringLiteral("edits"));
    QCOMPARE(notices, closed);

    QCOMPARE(pool->sqlAsyncConnections().value(ConnectionPool::APPLICATION_DB), app);
    QCOMPARE(app->filePath(), f.docs + QStringLiteral("/app_application.sqlite"));
    const ConnectionPtr newPoi = pool->sqlAsyncConnections().value(QStringLiteral("app_poi"));
    // A larger id shows that a new connection was made. Whoever held the old one has to fetch the
    // new one from the pool, and the notice arrives on the old object.
    QVERIFY(newPoi && newPoi != poi && newPoi->id() > poi->id());
    QCOMPARE(newPoi->filePath(), f.docs + QStringLiteral("/P/offline/app_poi.sqlite"));
    // The edits are reopened too, but on the same file in "db", as in the placement() row for
    // offline edits.
    QCOMPARE(pool->sqlAsyncConnections().value(ConnectionPool::MODIFGEOM_EDITION_DB)->filePath(),
             f.docs + QStringLiteral("/P/db/app_modifgeom_edition.sqlite"));
    // Synchronous connections are replaced as well: the next request opens the file of the new
    // mode.
    const ConnectionPtr newSheet = pool->getConnection(QStringLiteral("app_infosheet"));
    QVERIFY(newSheet != syncSheet);
    QCOMPARE(newSheet->filePath(), f.docs + QStringLiteral("/P/offline/app_infosheet.sqlite"));
}

// With nothing to close or reopen, the switch finishes inside the call. Busy goes on and off
// without the event loop running, and the application list gets no notice.
void TestConnectionPool::switchWithOnlyApplicationList()
{
    const ConnectionPtr app = openAsync(ConnectionPool::APPLICATION_DB);
    int notices = 0;
    app->addEventListener(SQLConnectionEvent::RENEW_KEYS, [&](Event&) { ++notices; });
    ConnectionPool::getInstance()->switchAsyncConnectionsToMode(ConnectionPool::OFFLINE);
    QCOMPARE(f.busy, (QStringList{"on", "off"}));
    QCOMPARE(notices, 0);
    QVERIFY(!ConnectionPool::getInstance()->isSwitching());
}

// Assigning the mode directly is not a switch. The pooled synchronous connection is returned as it
// is, still on its offline file, unlike after switchAsyncConnectionsToMode().
void TestConnectionPool::syncConnectionKeepsItsFile()
{
    PersistorBase::PREFIX_APPNAME = QStringLiteral("P");
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::OFFLINE;
    const ConnectionPtr c = ConnectionPool::getInstance()->getConnection(QStringLiteral("app_infosheet"));
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
    QCOMPARE(ConnectionPool::getInstance()->getConnection(QStringLiteral("app_infosheet")), c);
    QCOMPARE(c->filePath(), f.docs + QStringLiteral("/P/offline/app_infosheet.sqlite"));
}

void TestConnectionPool::corruptFileGivesClearError()
{
    PersistorBase::PREFIX_APPNAME = QStringLiteral("P");
    const QString path = f.docs + QStringLiteral("/P/db/app_bad.sqlite");
    QDir().mkpath(QFileInfo(path).path());
    QByteArray garbage(8192, '\x5a');
    garbage.prepend("not a database at all");
    {
        // The inner scope closes the file, so all bytes are on disk before the pool opens it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    ConnectionPool* pool = ConnectionPool::getInstance();
    bool delivered = false;
    QString failure;
    pool->getAsyncConnection(
        QStringLiteral("app_bad"), [&](const ConnectionPtr&) { delivered = true; },
        [&](const SQLError& e) { failure = e.message; });
    QTRY_VERIFY(!failure.isEmpty());
    QVERIFY(!delivered);
    // A connection that failed must not stay in the pool, where later requests would be handed it.
    QVERIFY(!pool->sqlAsyncConnections().contains(QStringLiteral("app_bad")));
    QCOMPARE(f.loggedCount(QStringLiteral("Error message: file is not a database"), DebugMessage::ERROR), 1);

    // Every other database goes on working.
    const ConnectionPtr good = openAsync(QStringLiteral("app_poi"));
    QCOMPARE(pragma(good, QStringLiteral("SELECT 41 + 1")).toInt(), 42);

    // The synchronous form tells the user.
    const ConnectionPtr sync = pool->getConnection(QStringLiteral("app_bad"));
    QVERIFY(!StatementPool::getInstance()->processStatement(sync, QStringLiteral("SELECT * FROM t")));
    QCOMPARE(f.alerts, QStringList{StatementPool::CORRUPT_FILE_MESSAGE});
    QVERIFY(f.loggedCount(QStringLiteral("Details: "), DebugMessage::ERROR) >= 1);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The pool leaves the damaged file byte for byte as it was.
    QCOMPARE(file.readAll(), garbage);
}

void TestConnectionPool::refusedNamesAndPermission()
{
    ConnectionPool* pool = ConnectionPool::getInstance();
    bool failed = false;
    pool->getAsyncConnection(QStringLiteral("../evil"), [](const ConnectionPtr&) { QFAIL("opened"); },
                             [&](const SQLError&) { failed = true; });
    // The refusal comes inside the call, with no event loop in between.
    QVERIFY(failed);
    QVERIFY(!QFileInfo::exists(f.docs + QStringLiteral("/../evil.sqlite")));
    QCOMPARE(f.loggedCount(QStringLiteral("Nom de BDD invalide : ../evil")), 1);

    StorageEnvironment::setStoragePermissionGranted(false);
    const ConnectionPtr c = pool->getConnection(QStringLiteral("app_poi"));
    // Without the permission a connection object is still returned, so callers must look at
    // connected() rather than test for null.
    QVERIFY(!c->connected());
    QVERIFY(!StatementPool::getInstance()->processStatement(c, QStringLiteral("SELECT 1")));
    QCOMPARE(f.loggedCount(QStringLiteral("Error BDD non connectée")), 1);
    // The refused opening must not leave an empty database behind.
    QVERIFY(!QFileInfo::exists(f.docs + QStringLiteral("/app_poi.sqlite")));
}

void TestConnectionPool::synchronousModePerData()
{
    PersistorBase::PREFIX_APPNAME = QStringLiteral("P");
    const ConnectionPtr edits = openAsync(ConnectionPool::MODIFGEOM_EDITION_DB);
    const ConnectionPtr cache = openAsync(QStringLiteral("app_poi"));
    // In SQLite 2 means FULL and 1 means NORMAL. Full syncing is for data the user would lose; the
    // POI cache gets the faster setting.
    QCOMPARE(pragma(edits, QStringLiteral("PRAGMA synchronous")).toInt(), 2);
    QCOMPARE(pragma(cache, QStringLiteral("PRAGMA synchronous")).toInt(), 1);
    ConnectionPool::getInstance()->declareUserData(QStringLiteral("app_poi"));
    // The declaration reaches a connection that is already open, not just later openings.
    QCOMPARE(pragma(cache, QStringLiteral("PRAGMA synchronous")).toInt(), 2);
    QCOMPARE(ConnectionPool::getInstance()->getConnection(ConnectionPool::APPLICATION_DB)->synchronousFull(), true);
}


void TestConnectionPool::lateLoweringLeavesALaterBeginUp()
{
    // A begin's flag is lowered a while after it completed; a reset (a new
    // session of stores on the file) forgets the flag, not that lowering.
    ConnectionPool* pool = ConnectionPool::getInstance();
    const QString db = QStringLiteral("app_infosheet");
    // Raising returns a ticket, and lowering has an effect only with the ticket of the latest
    // raise. The numbering must go on across reset(): if both raises returned 1, lowering the
    // earlier one would clear the later one's flag.
    const quint64 earlier = pool->raiseSQLConnectionBeginning(db);
    pool->reset();
    const quint64 later = pool->raiseSQLConnectionBeginning(db);
    pool->lowerSQLConnectionBeginning(db, earlier);
    // Lowered now, it would let another store begin while this begin is still queued.
    QVERIFY(pool->isSQLConnectionBeginning(db));
    pool->lowerSQLConnectionBeginning(db, later);
    QVERIFY(!pool->isSQLConnectionBeginning(db));
    // Behind a newer begin of the same session too.
    const quint64 first = pool->raiseSQLConnectionBeginning(db);
    pool->lowerSQLConnectionBeginning(db, first);
    const quint64 second = pool->raiseSQLConnectionBeginning(db);
    // The first ticket is used a second time, now that it is out of date; the flag raised by the
    // second begin has to survive it.
    pool->lowerSQLConnectionBeginning(db, first);
    QVERIFY(pool->isSQLConnectionBeginning(db));
    pool->lowerSQLConnectionBeginning(db, second);
    QVERIFY(!pool->isSQLConnectionBeginning(db));
}

QTEST_MAIN(TestConnectionPool)
#include "tst_ConnectionPool.moc"

/*
 * Exercises the statement pool on real SQLite databases, both through connections that answer
 * later by a handler and through ones that return the result directly. For most tests the set-up
 * opens a connection and creates an empty table t, which the tests then fill and read through the
 * same pool. Handlers run when control is back in the event loop, so a test queues its work,
 * checks that nothing has happened yet where that matters, and then waits. An answer is an
 * optional: empty means failure, while a result without rows still counts as success.
 */
#include "StorageTestSupport.h"

class TestStatementPool : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { f.tearDown(); }

    void busyStatementsAreNotShared();
    void failedStatementIsReused();
    void runsInOrderOnLaterTurns();
    void valuesAreBoundNotWritten();
    void reusedStatementBindsOnlyThisRunsValues();
    void closedConnectionAnswersNull();
    void synchronousForm();
    void readStoppedByADamagedPageFails_data();
    void readStoppedByADamagedPageFails();

private:
    StorageFixture f;
    // The asynchronous connection that the current test works on, replaced in init.
    ConnectionPtr c;
    // The shared instance, which is not owned here and outlives a single test.
    StatementPool* pool = nullptr;
};

void TestStatementPool::init()
{
    f.setUp();
    pool = StatementPool::getInstance();
    // Lets go of the previous test's connection. If it stayed, the wait below would pass at once
    // on the old one.
    c.reset();
    ConnectionPool::getInstance()->getAsyncConnection(QStringLiteral("app_poi"),
                                                      [this](const ConnectionPtr& got) { c = got; });
    QTRY_VERIFY(c);
    bool done = false;
    // The primary key is what lets a later test provoke a failed insert by repeating a key.
    pool->processStatement(c, QStringLiteral("CREATE TABLE t (k TEXT PRIMARY KEY, v TEXT)"), {},
                           [&](const std::optional<SQLResult>& r) { done = r.has_value(); });
    QTRY_VERIFY(done);
}

// Queues the same SQL three times without returning to the event loop, then once more when those
// runs are over.
void TestStatementPool::busyStatementsAreNotShared()
{
    const QString sql = QStringLiteral("SELECT k FROM t WHERE k = :k");
    int answers = 0;
    // The table is empty, so these selects find no row. They still count, because a successful run
    // gives a result even when it holds nothing.
    for (int i = 0; i < 3; ++i)
        pool->processStatement(c, sql, {{QStringLiteral("k"), QString::number(i)}},
                               [&](const std::optional<SQLResult>& r) { answers += r ? 1 : 0; });
    QCOMPARE(answers, 0);
    const auto made = pool->statementsFor(c.get(), sql);
    // The first statement was still busy when the second request came, and likewise for the third,
    // so three were made for one SQL text.
    QCOMPARE(made.size(), 3);
    QTRY_COMPARE(answers, 3);
    pool->processStatement(c, sql, {{QStringLiteral("k"), QStringLiteral("x")}},
                           [&](const std::optional<SQLResult>&) { ++answers; });
    QTRY_COMPARE(answers, 4);
    // The fourth run took a free statement and added none. It took the first in the list, hence 2
    // executions there and still 1 for the last.
    QCOMPARE(pool->statementsFor(c.get(), sql), made);
    QCOMPARE(made.first()->executions(), 2);
    QCOMPARE(made.last()->executions(), 1);
}

// Runs one insert with keys a, a and b. The second breaks the primary key, and the third shows
// that the statement works again after that error.
void TestStatementPool::failedStatementIsReused()
{
    const QString sql = QStringLiteral("INSERT INTO t (k, v) VALUES (:k, :v)");
    QList<bool> results;
    auto record = [&](const std::optional<SQLResult>& r) { results << r.has_value(); };
    pool->processStatement(c, sql, {{QStringLiteral("k"), QStringLiteral("a")}, {QStringLiteral("v"), 1}}, record);
    // Waiting here frees the statement before the next request. Queued together, the three runs
    // would have needed separate statements.
    QTRY_COMPARE(results.size(), 1);
    pool->processStatement(c, sql, {{QStringLiteral("k"), QStringLiteral("a")}, {QStringLiteral("v"), 2}}, record);
    QTRY_COMPARE(results.size(), 2);
    pool->processStatement(c, sql, {{QStringLiteral("k"), QStringLiteral("b")}, {QStringLiteral("v"), 3}}, record);
    QTRY_COMPARE(results.size(), 3);
    QCOMPARE(results, (QList<bool>{true, false, true}));
    const auto made = pool->statementsFor(c.get(), sql);
    QCOMPARE(made.size(), 1);
    // The log line names the statement by its id and ends with the SQL as prepared, with :k and :v
    // in place of the values. "UNIQUE" comes from SQLite's own message.
    const QStringList lines = f.logged(QStringLiteral("Erreur lors de la req SQL [id::") + made.first()->id() + "] ");
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QStringLiteral("UNIQUE")) && lines.first().endsWith(sql), qPrintable(lines.first()));
}

void TestStatementPool::runsInOrderOnLaterTurns()
{
    QStringList order;
    // Stays true while requests are being queued. A handler called from inside processStatement
    // would see it and fail.
    bool inCall = true;
    pool->processStatement(c, QStringLiteral("INSERT INTO t (k, v) VALUES (:k, :v)"),
                           {{QStringLiteral("k"), QStringLiteral("1")}, {QStringLiteral("v"), QStringLiteral("one")}},
                           [&](const std::optional<SQLResult>& r) {
                               // A failure here leaves the handler early, so nothing is added to
                               // order and the final comparison cannot succeed either.
                               QVERIFY(!inCall);
                               order << (r ? QStringLiteral("insert") : QStringLiteral("failed"));
                           });
    pool->processStatement(c, QStringLiteral("SELECT v FROM t"), {}, [&](const std::optional<SQLResult>& r) {
        // Reading back "one" shows that the select ran after the insert, and not merely that the
        // two handlers were called in that order.
        order << (r && r->data.size() == 1 ? r->data.first().value(QStringLiteral("v")).toString() : QString("none"));
    });
    inCall = false;
    QVERIFY(order.isEmpty());
    QTRY_COMPARE(order, (QStringList{"insert", "one"}));
}

void TestStatementPool::valuesAreBoundNotWritten()
{
    // Pasted into the SQL text, this value would close the literal and drop the table. Bound as a
    // parameter, it has to come back character for character.
    const QString hostile = QStringLiteral("x'); DROP TABLE t; --");
    bool done = false;
    // The invalid QVariant given for v has to be stored as NULL, which the last check reads back.
    pool->processStatement(c, QStringLiteral("INSERT INTO t (k, v) VALUES (:k, :v)"),
                           {{QStringLiteral("k"), hostile}, {QStringLiteral("v"), QVariant()}},
                           [&](const std::optional<SQLResult>& r) { done = r.has_value(); });
    QTRY_VERIFY(done);
    QVariantMap row;
    pool->processStatement(c, QStringLiteral("SELECT k, v FROM t"), {}, [&](const std::optional<SQLResult>& r) {
        if (r && !r->data.isEmpty())
            row = r->data.first();
    });
    QTRY_VERIFY(!row.isEmpty());
    QCOMPARE(row.value(QStringLiteral("k")).toString(), hostile);
    QVERIFY(row.value(QStringLiteral("v")).isNull());
}

void TestStatementPool::reusedStatementBindsOnlyThisRunsValues()
{
    // One statement, run with both names, again with both, then with one: the
    // value left out of the last run must not be the one of the run before.
    const QString sql = QStringLiteral("INSERT INTO t (k, v) VALUES (:k, :v)");
    // The third run has no entry for v at all, unlike a run that passes a null value.
    const QList<QVariantMap> runs{{{QStringLiteral("k"), QStringLiteral("a")}, {QStringLiteral("v"), QStringLiteral("A")}},
                                  {{QStringLiteral("k"), QStringLiteral("b")}, {QStringLiteral("v"), QStringLiteral("B")}},
                                  {{QStringLiteral("k"), QStringLiteral("c")}}};
    int answered = 0;
    // One run at a time: the wait lets the next run take the same statement, which the count of 1
    // below confirms. Without it, a fresh statement with no old values could hide the problem
    // tested here.
    for (const QVariantMap& run : runs) {
        const int before = answered;
        pool->processStatement(c, sql, run, [&](const std::optional<SQLResult>& r) { answered += r ? 1 : 0; });
        QTRY_COMPARE(answered, before + 1);
    }
    QCOMPARE(pool->statementsFor(c.get(), sql).size(), 1);
    QVariantMap values;
    pool->processStatement(c, QStringLiteral("SELECT k, v FROM t"), {}, [&](const std::optional<SQLResult>& r) {
        for (const QVariantMap& row : r ? r->data : QList<QVariantMap>{})
            values.insert(row.value(QStringLiteral("k")).toString(), row.value(QStringLiteral("v")));
    });
    // The size matters for the last check: a key absent from the map would also read as null, so
    // row c must be known to be there.
    QTRY_COMPARE(values.size(), 3);
    QCOMPARE(values.value(QStringLiteral("a")).toString(), QStringLiteral("A"));
    QCOMPARE(values.value(QStringLiteral("b")).toString(), QStringLiteral("B"));
    QVERIFY(values.value(QStringLiteral("c")).isNull());
}

// Compares two kinds of unusable connection: a closed one still gets its handler called, a null
// one does not.
void TestStatementPool::closedConnectionAnswersNull()
{
    int calls = 0;
    bool gotNull = false;
    c->close();
    // The return value tells at once that the request failed, yet the handler is called later as
    // for a normal run. Callers can thus rely on it not running inside their own call.
    QVERIFY(!pool->processStatement(c, QStringLiteral("SELECT 1"), {}, [&](const std::optional<SQLResult>& r) {
        ++calls;
        gotNull = !r;
    }));
    QCOMPARE(calls, 0);
    QTRY_COMPARE(calls, 1);
    QVERIFY(gotNull);
    QVERIFY(!pool->processStatement(nullptr, QStringLiteral("SELECT 1"), {}, [&](const std::optional<SQLResult>&) {
        ++calls;
    }));
    // Gives the event loop 20 ms in which a late handler could show up; the count has to stay at
    // 1.
    QTest::qWait(20);
    QCOMPARE(calls, 1);
}

void TestStatementPool::synchronousForm()
{
    // On this connection results come back as return values, so no waiting is needed between the
    // steps.
    const ConnectionPtr sync = ConnectionPool::getInstance()->getConnection(QStringLiteral("app_sync"));
    QVERIFY(pool->processStatement(sync, QStringLiteral("CREATE TABLE s (k TEXT)")));
    QVERIFY(pool->processStatement(sync, QStringLiteral("INSERT INTO s VALUES (:k)"), {{QStringLiteral("k"), 7}}));
    const auto r = pool->processStatement(sync, QStringLiteral("SELECT k FROM s"));
    QVERIFY(r);
    QCOMPARE(r->data.size(), 1);
    QCOMPARE(r->data.first().value(QStringLiteral("k")).toString(), QStringLiteral("7"));
    // An unknown column fails when the statement is prepared. The caller gets an empty optional,
    // and the engine's text goes to the log once.
    QVERIFY(!pool->processStatement(sync, QStringLiteral("SELECT nope FROM s")));
    QCOMPARE(f.loggedCount(QStringLiteral("Error message: no such column: nope")), 1);
    // Only a damaged file warns the user.
    QVERIFY(f.alerts.isEmpty());
}

// Qt Test calls this function by its suffix and then runs the test once for each row, here once
// per connection kind.
void TestStatementPool::readStoppedByADamagedPageFails_data()
{
    QTest::addColumn<bool>("async");
    QTest::newRow("synchronous") << false;
    QTest::newRow("asynchronous") << true;
}

// Builds a valid file, spoils one page in its middle, then reads the whole table through either
// form.
void TestStatementPool::readStoppedByADamagedPageFails()
{
    QFETCH(bool, async);
    // Rows over many pages; the engine meets the damage half-way through them.
    const QString path = f.docs + "/app_rows.sqlite";
    QStringList fill{"CREATE TABLE r (k INTEGER PRIMARY KEY, v TEXT)", "BEGIN"};
    // A value is 309 characters long: 9 for the prefix, as in "ROW-0150-", and 300 for the filler.
    // 300 rows make about 92,700 characters, enough to spread over many pages.
    for (int i = 0; i < 300; ++i)
        fill << QStringLiteral("INSERT INTO r VALUES(%1, 'ROW-%2-%3')")
                    .arg(i)
                    .arg(i, 4, 10, QChar('0'))
                    .arg(QString(300, 'x'));
    fill << "COMMIT";
    QVERIFY(StorageFixture::exec(path, fill));
    // Padding the number to four digits makes "ROW-0150-" match a single row, so exactly one page
    // is spoiled and the rows before it stay readable.
    QCOMPARE(StorageFixture::damagePages(path, StorageFixture::pagesHolding("ROW-0150-")), 1);

    const QString sql = QStringLiteral("SELECT k, v FROM r");
    // Two levels are needed: the outer one tells whether an answer has arrived, the inner one
    // whether it succeeded. With a single optional, a failed read would look the same as one still
    // pending.
    std::optional<std::optional<SQLResult>> answer;
    if (async) {
        ConnectionPtr rows;
        ConnectionPool::getInstance()->getAsyncConnection("app_rows", [&](const ConnectionPtr& got) { rows = got; });
        QTRY_VERIFY(rows);
        pool->processStatement(rows, sql, {}, [&](const std::optional<SQLResult>& r) { answer = r; });
        QTRY_VERIFY(answer);
    } else {
        answer = pool->processStatement(ConnectionPool::getInstance()->getConnection("app_rows"), sql);
    }
    // Some rows were read before the damaged page: still no answer at all.
    QVERIFY2(!answer->has_value(), qPrintable(QString::number((*answer)->data.size()) + " rows"));
    QCOMPARE(f.loggedCount("database disk image is malformed", DebugMessage::ERROR), 1);
    // Only the synchronous form tells the user at once.
    QCOMPARE(f.alerts, async ? QStringList() : QStringList{StatementPool::CORRUPT_FILE_MESSAGE});
}

QTEST_MAIN(TestStatementPool)
#include "tst_StatementPool.moc"

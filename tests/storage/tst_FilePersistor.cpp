/*
 * Tests FilePersistor, a store of texts by key in one SQLite table, first alone and then behind an
 * XmlLoader. Writes are queued and lookups answer later through a handler, so the tests wait for
 * the store to be idle before they read the file, and for a call count before they read an answer.
 * The last tests switch RequestManager::IS_ONLINE, which decides whether the store is used in
 * place of the network.
 */
#include "StorageTestSupport.h"

#include "FakeServer.h"
#include "protocol/net/LoaderEvent.h"
#include "protocol/net/RequestManager.h"
#include "protocol/net/XmlLoader.h"
#include "storage/stores/FilePersistor.h"

namespace {
// Key and value are read together: a null key means that nothing was found, while a key with a
// null value means that nothing was stored under it.
struct Answer {
    int calls = 0;
    QString key;
    QString value;
};

FilePersistor::FileHandler recorder(Answer& answer)
{
    return [&answer](const QString& key, const QString& value) {
        ++answer.calls;
        answer.key = key;
        answer.value = value;
    };
}
}

class TestFilePersistor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { f.setUp(); }
    void cleanup()
    {
        // A static flag that two tests switch on, so it is set back here even when a test stops
        // early at a failed check.
        RequestManager::IS_ONLINE = false;
        f.tearDown();
    }

    void storesAndReplaces();
    void missingKeyAnswersLater();
    void newerLookupReplacesWaitingOne();
    void readAfterWriteInSameHandlerSeesNewValue();
    void valueStoredAsNothing();
    void useMeFollowsTheNetwork();
    void xmlLoaderKeepsAndReplaysCopies();

private:
    // The path follows the default database name, which storesAndReplaces checks.
    QString file() const { return f.docs + "/app_application.sqlite"; }
    StorageFixture f;
    std::unique_ptr<FakeServer> m_server;
};

// The server is started once for the whole run, while init gives each test its own storage setup.
void TestFilePersistor::initTestCase()
{
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
}

void TestFilePersistor::storesAndReplaces()
{
    FilePersistor store;
    QCOMPARE(store.dbName(), QStringLiteral("app_application"));
    QVERIFY(StorageFixture::waitReady(store));
    const QString key = "0cc175b9c0f1b6a831c399e269772661_jean_SERVICES";
    store.putFile(key, "<SERVICES><S n=\"é\"/></SERVICES>");
    QVERIFY(StorageFixture::waitIdle(store));
    QVERIFY(store.hasKey(key));
    store.putFile(key, "<SERVICES/>");
    QVERIFY(StorageFixture::waitIdle(store));
    // One row with the new text shows that the second put replaced the first instead of adding to
    // it.
    const auto rows = StorageFixture::query(file(), "SELECT key, bytes FROM file");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().at(1).toByteArray(), QByteArray("<SERVICES/>"));

    // A second instance on the same table reads what the first wrote.
    FilePersistor other;
    QVERIFY(StorageFixture::waitReady(other));
    QVERIFY(other.hasKey(key));
    Answer answer;
    other.getFile(key, recorder(answer));
    QTRY_COMPARE(answer.calls, 1);
    QCOMPARE(answer.key, key);
    QCOMPARE(answer.value, QStringLiteral("<SERVICES/>"));

    // The first instance's non-ASCII text round trip.
    store.putFile("u", "<A>é ü €</A>");
    QVERIFY(StorageFixture::waitIdle(store));
    store.getFile("u", recorder(answer));
    QTRY_COMPARE(answer.calls, 2);
    QCOMPARE(answer.value, QStringLiteral("<A>é ü €</A>"));
}

void TestFilePersistor::missingKeyAnswersLater()
{
    FilePersistor store;
    QVERIFY(StorageFixture::waitReady(store));
    Answer answer;
    QElapsedTimer timer;
    timer.start();
    store.getFile("never stored", recorder(answer));
    // The handler must not run inside getFile, even when the key is known to be missing. Callers
    // can rely on their own code finishing first.
    QCOMPARE(answer.calls, 0);
    QTRY_COMPARE(answer.calls, 1);
    // The answer waits for the select timer like that of a stored key. The 5 ms allow for a timer
    // that fires slightly early.
    QVERIFY(timer.elapsed() >= QueuedPersistor::selectTimerInterval() - 5);
    QVERIFY(answer.key.isNull());
    QVERIFY(answer.value.isNull());

    // A request for an empty key is answered the same way.
    store.getFile(QString(""), recorder(answer));
    QTRY_COMPARE(answer.calls, 2);
    QVERIFY(answer.key.isNull());
}

void TestFilePersistor::newerLookupReplacesWaitingOne()
{
    FilePersistor store;
    QVERIFY(StorageFixture::waitReady(store));
    store.putFile("k", "<K/>");
    QVERIFY(StorageFixture::waitIdle(store));
    Answer first;
    Answer second;
    store.getFile("k", recorder(first));
    // Nothing is processed between the two calls, so the first lookup is still waiting when the
    // second one for the same key takes its place.
    store.getFile("k", recorder(second));
    QTRY_COMPARE(second.calls, 1);
    // Two more intervals give a late first answer time to show up. The replaced handler is
    // dropped, not called with a null key.
    QTest::qWait(2 * QueuedPersistor::selectTimerInterval());
    QCOMPARE(first.calls, 0);
    QCOMPARE(second.value, QStringLiteral("<K/>"));
}

void TestFilePersistor::readAfterWriteInSameHandlerSeesNewValue()
{
    FilePersistor store;
    QVERIFY(StorageFixture::waitReady(store));
    Answer answer;
    store.putFile("fresh", "<NEW/>");
    // Asked for without any wait after the put, so the lookup must not overtake the queued write
    // and report the key as missing.
    store.getFile("fresh", recorder(answer));
    QTRY_COMPARE(answer.calls, 1);
    QCOMPARE(answer.key, QStringLiteral("fresh"));
    QCOMPARE(answer.value, QStringLiteral("<NEW/>"));
}

void TestFilePersistor::valueStoredAsNothing()
{
    FilePersistor store;
    // Given before the store is ready: it waits in the start-up list.
    store.putFile("nothing", QString());
    QVERIFY(StorageFixture::waitReady(store));
    QVERIFY(StorageFixture::waitIdle(store));
    Answer answer;
    store.getFile("nothing", recorder(answer));
    QTRY_COMPARE(answer.calls, 1);
    // The key tells this answer from that of a missing one, as the value is null in both.
    QCOMPARE(answer.key, QStringLiteral("nothing"));
    QVERIFY(answer.value.isNull());
    // Checks that the column holds SQL NULL and not an empty blob.
    const auto rows = StorageFixture::query(file(), "SELECT bytes IS NULL FROM file WHERE key = 'nothing'");
    QCOMPARE(rows.first().first().toInt(), 1);
}

void TestFilePersistor::useMeFollowsTheNetwork()
{
    FilePersistor store;
    RequestManager::IS_ONLINE = true;
    QVERIFY(!store.useMe());
    RequestManager::IS_ONLINE = false;
    QVERIFY(store.useMe());
}

void TestFilePersistor::xmlLoaderKeepsAndReplaysCopies()
{
    FilePersistor store;
    QVERIFY(StorageFixture::waitReady(store));
    XmlLoader loader(nullptr, true, &store);
    QStringList events;
    // Collects the messages of load errors, so that the test can tell a silent success from a
    // reported failure.
    loader.addEventListener(LoaderEvent::IO_ERROR_EVENT,
                            [&](Event& e) { events << static_cast<LoaderEvent&>(e).message(); });
    int calls = 0;
    XmlAnswer document;
    auto callback = [&](const XmlAnswer& doc, const std::any&) {
        ++calls;
        document = doc;
    };
    const QString url = m_server->url("/demo/xml/config.xml").toString();

    // Online: read from the server, the copy goes to the store.
    RequestManager::IS_ONLINE = true;
    loader.load(url, callback);
    QTRY_COMPARE(calls, 1);
    QCOMPARE(document.localName(), QStringLiteral("CONFIG"));
    // The copy is stored under the full address, and its commit may come after the callback, hence
    // the wait.
    QTRY_VERIFY(store.hasKey(url));
    const QString online = document.toString();

    // Offline: the copy, and no request reaches the server.
    RequestManager::IS_ONLINE = false;
    // Clears the request of the online load, so that the count below speaks of the offline ones
    // alone.
    m_server->clearRequests();
    loader.load(url, callback);
    // Replaying a copy is asynchronous too: the callback has not run when load returns.
    QCOMPARE(calls, 1);
    QTRY_COMPARE(calls, 2);
    QCOMPARE(document.toString(), online);
    QCOMPARE(m_server->requestCount(), 0);
    QVERIFY(events.isEmpty());

    // Offline without a copy: not found, and still no request.
    loader.load(m_server->url("/demo/xml/theme.xml").toString(), callback);
    // The failure comes as an error event and the callback is not run, so calls stays at 2.
    QTRY_COMPARE(events.size(), 1);
    QCOMPARE(events.first(), XmlLoader::NOT_IN_PERSISTOR);
    QCOMPARE(calls, 2);
    QCOMPARE(m_server->requestCount(), 0);
}

QTEST_MAIN(TestFilePersistor)
#include "tst_FilePersistor.moc"

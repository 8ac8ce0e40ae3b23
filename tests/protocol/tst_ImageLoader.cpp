/*
 * Loads images from a local FakeServer and checks which callbacks and error events the ImageLoader
 * delivers. One server with four files is shared by all tests, and its faults, request list and
 * chunk interval are put back before each one. Results arrive through the event loop, so the tests
 * poll with QTRY_COMPARE for what must happen and wait a fixed time for what must not.
 */
#include "FakeServer.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/net/ImageLoader.h"
#include "protocol/net/LoaderEvent.h"

#include <QtTest>

#include <QBuffer>
#include <QImage>

// Encodes a one-colour image in memory. The tests use different dimensions for each file, so the
// size of a received image tells which file it came from.
static QByteArray png(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

class TestImageLoader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void onlyTheLatestLoadArrives();
    void addressWithSpacesAndAccentsStillMatches();
    void failures_data();
    void failures();
    void killRequestStopsTheLoad();

private:
    std::unique_ptr<FakeServer> m_server;
};

// Runs once before the first test; a failed listen() here stops the whole test class, since the
// tests need the server.
void TestImageLoader::initTestCase()
{
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    m_server->setFile("/demo/map/a.png", png(4, 3, Qt::red));
    m_server->setFile("/demo/map/b.png", png(8, 6, Qt::blue));
    m_server->setFile("/demo/map/plan de l'église.png", png(5, 5, Qt::green));
    // Exists on the server and arrives without an HTTP error, so the failure can only come from
    // decoding.
    m_server->setFile("/demo/map/broken.png", "not an image", "image/png");
}

// Runs before every test function and every data row. It leaves the chunk size alone, so a test
// that changes it has to restore it.
void TestImageLoader::init()
{
    m_server->clearFaults();
    m_server->clearRequests();
    m_server->setChunkInterval(0);
}

void TestImageLoader::onlyTheLatestLoadArrives()
{
    ImageLoader loader;
    QList<QSize> sizes;
    QStringList which;
    // Even the smallest PNG is longer than 48 bytes, so pieces of 16 bytes split each image into
    // at least four.
    m_server->setChunkSize(16);
    m_server->setChunkInterval(5); // the first load is still running when the second starts
    loader.load(m_server->url("/demo/map/a.png").toString(), [&](const QImage& img) {
        which.append("a");
        sizes.append(img.size());
    });
    loader.load(m_server->url("/demo/map/b.png").toString(), [&](const QImage& img) {
        which.append("b");
        sizes.append(img.size());
    });
    QTRY_COMPARE(which.size(), 1);
    // The first callback alone proves little; the extra wait gives a late "a" time to show up
    // before the list is compared.
    QTest::qWait(50);
    QCOMPARE(which, QStringList{"b"});
    QCOMPARE(sizes.first(), QSize(8, 6));
    QCOMPARE(loader.latestUrl(), m_server->url("/demo/map/b.png").toString());
    m_server->setChunkSize(FakeServer::DEFAULT_CHUNK_SIZE);
}

void TestImageLoader::addressWithSpacesAndAccentsStillMatches()
{
    ImageLoader loader;
    QSize size;
    // The address is passed as raw text, not percent-encoded, so the loader must still recognise
    // the reply as its latest request after the URL has been encoded.
    loader.load(m_server->baseUrl().toString() + "demo/map/plan de l'église.png", [&](const QImage& img) {
        size = img.size();
    });
    QTRY_COMPARE(size, QSize(5, 5));
}

void TestImageLoader::failures_data()
{
    QTest::addColumn<QString>("path");
    // 0 means that no fault is injected and the server answers normally for that path.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("event");
    QTest::newRow("404") << "/demo/map/none.png" << 0 << LoaderEvent::IO_ERROR_EVENT;
    // The file exists, so the 403 comes from the injected fault alone; it must be reported as a
    // security error, not an I/O error.
    QTest::newRow("403") << "/demo/map/a.png" << 403 << LoaderEvent::SECURITY_ERROR_EVENT;
    QTest::newRow("broken image") << "/demo/map/broken.png" << 0 << LoaderEvent::IO_ERROR_EVENT;
}

void TestImageLoader::failures()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, event);
    if (status)
        m_server->failNext(FakeFault::status(status));
    // The log is reached through static calls and outlives a row, so it is reset before the load
    // whose message is checked below.
    DebugLogger::reset();
    ImageLoader loader;
    QStringList events;
    // Listens for both types, so an event of the wrong type is caught by the comparison instead of
    // going unnoticed.
    for (const QString& type : {LoaderEvent::IO_ERROR_EVENT, LoaderEvent::SECURITY_ERROR_EVENT})
        loader.addEventListener(type, [&events](Event& e) { events.append(e.type()); });
    int calls = 0;
    loader.load(m_server->url(path).toString(), [&](const QImage&) { ++calls; });
    QTRY_COMPARE(events.size(), 1);
    QCOMPARE(events.first(), event);
    QCOMPARE(calls, 0);
    const DebugMessage& last = DebugLogger::cacheLog().back();
    QCOMPARE(last.type(), DebugMessage::ERROR);
    QCOMPARE(last.className(), QStringLiteral("ImageLoader"));
}

void TestImageLoader::killRequestStopsTheLoad()
{
    ImageLoader loader;
    int calls = 0;
    // Holds the reply back for 30 ms, so the request is still open when it is killed.
    m_server->failNext(FakeFault::delay(30));
    loader.load(m_server->url("/demo/map/a.png").toString(), [&](const QImage&) { ++calls; });
    loader.killRequest();
    // Checked before the event loop runs again: killRequest() must drop the callback at once.
    QVERIFY(!loader.callback);
    // 80 ms is well past the 30 ms delay, so a load that survived would have called back by now.
    QTest::qWait(80);
    QCOMPARE(calls, 0);
}

QTEST_MAIN(TestImageLoader)
#include "tst_ImageLoader.moc"

/*
 * Plays a GPS relay on a loopback TCP server and checks how ExternalGPSSensorManager turns its
 * byte stream into positions. The first test cuts a buffer into objects without a network. The
 * others connect a reader to a Relay, send packets to it and count the positions that reach the
 * GeolocationFixture, together with the relay errors in the log. One reader is current at a time,
 * and the last test checks the handover from one to the next.
 */
#include "GeolocationFixture.h"

#include "search/position/ExternalGPSSensorManager.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

// The relay stands in a QTcpServer of the test on the loopback address.
class tst_ExternalGPSSensorManager : public QObject {
    Q_OBJECT

    struct Relay {
        // Port 0 lets the system pick a free one, which `port` then reports, so that runs side by
        // side do not collide.
        Relay() { QVERIFY(server.listen(QHostAddress::LocalHost, 0)); }
        // Waits for the next reader's connection.
        QTcpSocket* accept()
        {
            // A connection may have been queued already while the event loop ran, and waiting for
            // a new one would then pass it by. Null means that nobody connected within five
            // seconds.
            if (!server.hasPendingConnections() && !server.waitForNewConnection(5000))
                return nullptr;
            // The socket is a child of the server. Tests hold it in a unique_ptr declared after
            // the Relay, so it is deleted first and not a second time by its parent.
            return server.nextPendingConnection();
        }
        int port() const { return server.serverPort(); }
        QTcpServer server;
    };

    // Sends each packet on its own and waits until the reader has had it.
    static void send(QTcpSocket* relay, const QList<QByteArray>& packets)
    {
        for (const QByteArray& packet : packets) {
            relay->write(packet);
            // TCP keeps no packet boundaries. Flushing and pausing give the reader time to take in
            // the bytes before the next packet is written, which the split rows depend on.
            relay->flush();
            QTest::qWait(20);
        }
    }

private slots:
    void packetsAreCutIntoWholeObjects_data();
    void packetsAreCutIntoWholeObjects();
    void positionsOfTheRelayAreShownWhateverThePacketBoundaries_data();
    void positionsOfTheRelayAreShownWhateverThePacketBoundaries();
    void aRelayThatDoesNotListenIsToldOnce();
    void aNewReaderClosesTheEarlierConnection();
};

// `pending` is the buffer before the call and `rest` what must remain in it: the start of an
// unfinished object, or nothing.
void tst_ExternalGPSSensorManager::packetsAreCutIntoWholeObjects_data()
{
    QTest::addColumn<QByteArray>("pending");
    QTest::addColumn<QList<QByteArray>>("objects");
    QTest::addColumn<QByteArray>("rest");
    QTest::newRow("one") << QByteArray(R"({"lat": 47.2})") << QList<QByteArray>{R"({"lat": 47.2})"} << QByteArray();
    QTest::newRow("two joined") << QByteArray(R"({"a":1}{"b":2})") << QList<QByteArray>{R"({"a":1})", R"({"b":2})"}
                                << QByteArray();
    // The first object is taken out, the blank after it is dropped, and the started one stays for
    // the next packet to complete.
    QTest::newRow("one and a start") << QByteArray(R"({"a":1} {"lat": 4)") << QList<QByteArray>{R"({"a":1})"}
                                     << QByteArray(R"({"lat": 4)");
    // Counting braces without regard to strings would end the object at the first brace inside the
    // text. The escaped quote must not end the string either.
    QTest::newRow("braces in a text") << QByteArray(R"({"t":"}{\"}"})") << QList<QByteArray>{R"({"t":"}{\"}"})"}
                                      << QByteArray();
    // The depth goes 1, 2, 1, 0, and the object is complete at 0 rather than at the first closing
    // brace.
    QTest::newRow("nested") << QByteArray(R"({"p":{"lat":1}})") << QList<QByteArray>{R"({"p":{"lat":1}})"}
                            << QByteArray();
    QTest::newRow("text between objects") << QByteArray("noise\r\n{\"a\":1}\n") << QList<QByteArray>{R"({"a":1})"}
                                          << QByteArray();
    // Bytes that cannot begin an object are thrown away, so a relay sending other text does not
    // make the buffer grow.
    QTest::newRow("no object") << QByteArray("hello") << QList<QByteArray>{} << QByteArray();
}

void tst_ExternalGPSSensorManager::packetsAreCutIntoWholeObjects()
{
    QFETCH(QByteArray, pending);
    QFETCH(QList<QByteArray>, objects);
    QFETCH(QByteArray, rest);
    // The call removes what it returns from `pending`, which is why the remainder is compared
    // afterwards.
    QCOMPARE(ExternalGPSSensorManager::takeCompleteObjects(pending), objects);
    QCOMPARE(pending, rest);
}

void tst_ExternalGPSSensorManager::positionsOfTheRelayAreShownWhateverThePacketBoundaries_data()
{
    QTest::addColumn<QList<QByteArray>>("packets");
    QTest::addColumn<int>("positions");
    QTest::newRow("one per packet") << QList<QByteArray>{R"({"lat": 48.85, "lon": 2.35})",
                                                         R"({"lat": 48.86, "lon": 2.35})"}
                                    << 2;
    // The cuts fall inside the number 48.85 and inside the key "lon", so no packet can be read on
    // its own.
    QTest::newRow("split") << QList<QByteArray>{R"({"lat": 48.8)", R"(5, "lo)", R"(n": 2.35})"} << 1;
    QTest::newRow("joined") << QList<QByteArray>{R"({"lat": 48.85, "lon": 2.35}{"lat": 48.86, "lon": 2.35})"} << 2;
    QTest::newRow("joined and split")
        << QList<QByteArray>{R"({"lat": 48.85, "lon": 2.35}{"lat": 48.8)", R"(6, "lon": 2.35})"} << 2;
    QTest::newRow("texts that read as numbers") << QList<QByteArray>{R"({"lat": "48.85", "lon": "2.35"})"} << 1;
    // Joined, the bytes open two braces and close one, so the depth stops at 1 and plain counting
    // would wait for more. The whole object inside must still be found and give the one position.
    QTest::newRow("a broken start, then a whole object")
        << QList<QByteArray>{R"({"lat": 48.8)", R"({"lat": 48.86, "lon": 2.35})"} << 1;
    // A raw 0xE9 is no UTF-8: it reads only as ISO-8859-1.
    QTest::newRow("ISO-8859-1 text") << QList<QByteArray>{"{\"lat\": 48.85, \"lon\": 2.35, \"lieu\": \"Cr\xe9teil\"}"}
                                     << 1;
    // Negative longitudes are valid, whereas the rows below show that a latitude of 0 counts as no
    // position.
    QTest::newRow("west of Greenwich") << QList<QByteArray>{R"({"lat": 47.2, "lon": -1.6})"} << 1;
    // Dropped objects; the good one after each shows that the stream was read past it.
    const QByteArray good = R"({"lat": 48.85, "lon": 2.35})";
    // The last entry has balanced braces, so it is cut out as an object and rejected when parsed.
    // The array before it has no brace at all and is dropped while cutting.
    const QList<QPair<const char*, QByteArray>> dropped{
        {"direction only", R"({"direction": 90})"},
        {"latitude 0", R"({"lat": 0, "lon": 2.35, "direction": 90})"},
        {"no longitude", R"({"lat": 48.85})"},
        {"latitude beyond the pole", R"({"lat": 148.85, "lon": 2.35})"},
        {"not a number", R"({"lat": "nord", "lon": 2.35})"},
        {"not an object", R"([48.85, 2.35])"},
        {"broken", R"({"lat": 48.85, "lon": })"},
    };
    // The bad packet is followed by the good one and a single position is expected: 0 would mean
    // that the reader got stuck, 2 that it accepted the bad one.
    for (const auto& [name, packet] : dropped)
        QTest::newRow(name) << QList<QByteArray>{packet, good} << 1;
}

void tst_ExternalGPSSensorManager::positionsOfTheRelayAreShownWhateverThePacketBoundaries()
{
    QFETCH(QList<QByteArray>, packets);
    QFETCH(int, positions);
    GeolocationFixture f(QStringLiteral("EPSG:3857"), false);
    Relay relay;
    // The reader connects from its constructor. It is declared after the fixture, so it is gone
    // before the geolocation manager it reports to.
    ExternalGPSSensorManager reader(relay.port(), f.geolocation.get());
    std::unique_ptr<QTcpSocket> peer(relay.accept());
    QVERIFY(peer);
    QVERIFY(QTest::qWaitFor([&] { return reader.isConnected(); }));
    send(peer.get(), packets);
    // Waits for enough positions, then a little longer, so that the exact comparison also catches
    // one too many.
    QVERIFY(QTest::qWaitFor([&] { return f.located >= positions; }, 2000));
    QTest::qWait(20);
    QCOMPARE(f.located, positions);
    // Objects that are dropped are no failure of the relay and leave no relay error in the log.
    QCOMPARE(GeolocationFixture::logged(ExternalGPSSensorManager::RELAY_ERROR_MESSAGE), 0);
}

void tst_ExternalGPSSensorManager::aRelayThatDoesNotListenIsToldOnce()
{
    GeolocationFixture f(QStringLiteral("EPSG:3857"), false);
    int port = 0;
    {
        // The server is listened on and destroyed at the end of this block, which leaves a port
        // number that nothing answers on.
        Relay gone;
        port = gone.port();
    }
    ExternalGPSSensorManager reader(port, f.geolocation.get());
    QVERIFY(QTest::qWaitFor([] { return GeolocationFixture::logged(ExternalGPSSensorManager::RELAY_ERROR_MESSAGE) > 0; }));
    // Leaves time for a second message, which repeated attempts to connect would produce.
    QTest::qWait(50);
    QCOMPARE(GeolocationFixture::logged(ExternalGPSSensorManager::RELAY_ERROR_MESSAGE), 1);
}

void tst_ExternalGPSSensorManager::aNewReaderClosesTheEarlierConnection()
{
    GeolocationFixture f(QStringLiteral("EPSG:3857"), false);
    Relay relay;
    auto first = std::make_unique<ExternalGPSSensorManager>(relay.port(), f.geolocation.get());
    std::unique_ptr<QTcpSocket> firstPeer(relay.accept());
    QVERIFY(firstPeer);
    QVERIFY(QTest::qWaitFor([&] { return first->isConnected(); }));

    ExternalGPSSensorManager second(relay.port(), f.geolocation.get());
    // Checked without a turn of the event loop: constructing the second reader closes the first
    // one's connection at once. The relay learns of it later, hence the wait on its socket below.
    QVERIFY(!first->isConnected());
    QCOMPARE(ExternalGPSSensorManager::current(), &second);
    QVERIFY(QTest::qWaitFor([&] { return firstPeer->state() != QAbstractSocket::ConnectedState; }));
    std::unique_ptr<QTcpSocket> secondPeer(relay.accept());
    QVERIFY(secondPeer);
    // A single position shows that the second reader took over and that the first no longer
    // delivers.
    send(secondPeer.get(), {R"({"lat": 48.85, "lon": 2.35})"});
    QVERIFY(QTest::qWaitFor([&] { return f.located == 1; }, 2000));
    // Closing on purpose is no relay failure.
    first.reset();
    QCOMPARE(GeolocationFixture::logged(ExternalGPSSensorManager::RELAY_ERROR_MESSAGE), 0);
    // Destroying the earlier reader must not clear the current one, which has been the second
    // since its construction.
    QCOMPARE(ExternalGPSSensorManager::current(), &second);
}

// The fixture draws on a graphics scene, so a full GUI application is needed here.
QTEST_MAIN(tst_ExternalGPSSensorManager)
#include "tst_ExternalGPSSensorManager.moc"

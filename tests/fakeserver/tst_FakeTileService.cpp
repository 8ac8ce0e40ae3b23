#include "FakeServer.h"
#include "FakeTileService.h"

#include <QtTest>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QXmlStreamReader>

namespace {
struct Got {
    QByteArray body;
    qint64 announced = -1;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

Got get(QNetworkAccessManager& network, const QUrl& url)
{
    Got got;
    QNetworkReply* reply = network.get(QNetworkRequest(url));
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000))
        return got;
    got.body = reply->readAll();
    got.error = reply->error();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    got.announced = length.isValid() ? length.toLongLong() : -1;
    reply->deleteLater();
    return got;
}
}

class TestFakeTileService : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        server = std::make_unique<FakeServer>();
        QVERIFY(server->listen());
    }
    void cleanup() { server.reset(); }

    void descriptorListsEveryLevel();
    void tilesArePngsOfTheirOwnColour_data();
    void tilesArePngsOfTheirOwnColour();
    void corruptTileDoesNotDecode();
    void cutTileStopsShortOfItsAnnouncedLength();

private:
    std::unique_ptr<FakeServer> server;
    QNetworkAccessManager network;
};

void TestFakeTileService::descriptorListsEveryLevel()
{
    FakeTileService service(*server, 3);
    const Got got = get(network, service.descriptorUrl());
    QCOMPARE(got.error, QNetworkReply::NoError);
    QXmlStreamReader reader(got.body);
    QStringList hrefs;
    QStringList resolutions;
    QString box;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("TileSet")) {
            hrefs << reader.attributes().value("href").toString();
            resolutions << reader.attributes().value("units-per-pixel").toString();
        } else if (reader.name() == QLatin1String("BoundingBox")) {
            box = reader.attributes().value("maxx").toString();
        }
    }
    QVERIFY(!reader.hasError());
    QCOMPARE(resolutions, (QStringList{"4", "2", "1"}));
    QCOMPARE(box, QStringLiteral("1024"));
    QCOMPARE(hrefs.size(), 3);
    // The first href less its last character, then level/column/row.png, is a tile.
    const QString base = hrefs.first().chopped(1);
    QCOMPARE(QUrl(base + "2/3/0.png"), service.tileUrl(2, 3, 0));
    QCOMPARE(QUrl(hrefs.at(1)).path(), QStringLiteral("/tms/plan/1"));
    // Under a folder, as the sample services answer names them.
    FakeTileService ortho(*server, 2, QStringLiteral("ortho"), QStringLiteral("/demo"));
    QCOMPARE(ortho.descriptorPath(), QStringLiteral("/demo/tms/ortho/tilemapresource.xml"));
    QCOMPARE(get(network, ortho.tileUrl(1, 1, 0)).body, FakeTileService::tileBytes(1, 1, 0));
}

void TestFakeTileService::tilesArePngsOfTheirOwnColour_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::newRow("top level") << 0 << 0 << 0;
    QTest::newRow("finest corner") << 2 << 3 << 3;
    QTest::newRow("finest inside") << 2 << 1 << 2;
}

void TestFakeTileService::tilesArePngsOfTheirOwnColour()
{
    QFETCH(int, level);
    QFETCH(int, column);
    QFETCH(int, row);
    FakeTileService service(*server, 3);
    const Got got = get(network, service.tileUrl(level, column, row));
    QCOMPARE(got.error, QNetworkReply::NoError);
    QImage image;
    QVERIFY(image.loadFromData(got.body, "PNG"));
    QCOMPARE(image.size(), QSize(256, 256));
    QCOMPARE(image.pixelColor(128, 128), FakeTileService::colourOf(level, column, row));
    QVERIFY(FakeTileService::colourOf(level, column, row) != FakeTileService::colourOf(level, column, row + 1));
    QVERIFY(FakeTileService::colourOf(level, column, row) != FakeTileService::colourOf(level, column + 1, row));
    QCOMPARE(get(network, service.tileUrl(level, column + 4, row)).error, QNetworkReply::ContentNotFoundError);
}

void TestFakeTileService::corruptTileDoesNotDecode()
{
    FakeTileService service(*server, 2);
    service.corruptTile(1, 0, 1);
    const Got got = get(network, service.tileUrl(1, 0, 1));
    QCOMPARE(got.error, QNetworkReply::NoError);
    QVERIFY(got.body.startsWith("\x89PNG"));
    QImage image;
    QVERIFY(!image.loadFromData(got.body));
    QVERIFY(image.loadFromData(get(network, service.tileUrl(1, 1, 1)).body));
}

void TestFakeTileService::cutTileStopsShortOfItsAnnouncedLength()
{
    FakeTileService service(*server, 2);
    service.cutTile(1, 1, 0);
    const Got cut = get(network, service.tileUrl(1, 1, 0));
    QCOMPARE(cut.announced, FakeTileService::tileBytes(1, 1, 0).size());
    QVERIFY(cut.body.size() < cut.announced);
    // Only that tile, and only once.
    QCOMPARE(get(network, service.tileUrl(1, 1, 1)).body, FakeTileService::tileBytes(1, 1, 1));
    QCOMPARE(get(network, service.tileUrl(1, 1, 0)).body, FakeTileService::tileBytes(1, 1, 0));
}

QTEST_MAIN(TestFakeTileService)
#include "tst_FakeTileService.moc"

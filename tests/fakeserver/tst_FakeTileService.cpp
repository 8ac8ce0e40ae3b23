/*
 * Fetches tiles and map descriptors from a FakeTileService over HTTP and checks the XML or the
 * image that comes back. Two kinds of tile are tested: chequer tiles, whose bytes and colour come
 * from static functions of level, column and row, and tiles drawn from the server's ground, for
 * which a case first switches the chequer off. Requests go through get(), which turns a reply into
 * plain values. Damaged tiles and removed streets are state of one case, because init() builds a
 * new server each time.
 */
#include "FakeServer.h"
#include "FakeTileService.h"

#include <QtTest>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QXmlStreamReader>

#include <utility>

namespace {
struct Got {
    QByteArray body;
    // Kept apart from the body so that a transfer cut short can be told from a whole one; -1 means
    // the reply had no Content-Length.
    qint64 announced = -1;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

Got get(QNetworkAccessManager& network, const QUrl& url)
{
    Got got;
    QNetworkReply* reply = network.get(QNetworkRequest(url));
    // Runs the event loop while waiting, which the reply needs to make progress. After 5 s the
    // defaults come back, NoError and an empty body, so the error alone does not tell a timeout
    // from success.
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000))
        return got;
    got.body = reply->readAll();
    got.error = reply->error();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    got.announced = length.isValid() ? length.toLongLong() : -1;
    // The reply is the caller's to delete. deleteLater() leaves that to the event loop, and got
    // already holds its own values.
    reply->deleteLater();
    return got;
}
}

class TestFakeTileService : public QObject {
    Q_OBJECT
private slots:
    // The placement pyramid of the chequer, unless a case says otherwise.
    void init()
    {
        // QtTest runs this before each data row as well as each plain case. The services are
        // locals of a case built on *server, so they are gone by the time cleanup() destroys it.
        server = std::make_unique<FakeServer>();
        server->setChequer(true);
        QVERIFY(server->listen());
    }
    void cleanup() { server.reset(); }

    void descriptorListsEveryLevel();
    void tilesArePngsOfTheirOwnColour_data();
    void tilesArePngsOfTheirOwnColour();
    void corruptTileDoesNotDecode();
    void cutTileStopsShortOfItsAnnouncedLength();
    void sampleGridCoversTheSampleExtentAtEveryLevel();
    void sampleTilesAreDrawnFromTheGround_data();
    void sampleTilesAreDrawnFromTheGround();
    void planTileDrawsAStreetWhereTheGroundHasIt();
    void tilesFollowTheGround();

private:
    std::unique_ptr<FakeServer> server;
    QNetworkAccessManager network;
};

// Level 6: one unit per pixel. Rue du Parc runs north-south at x 651700.
static constexpr int STREET_LEVEL = 6;
// A new point must have a street under it at STREET_LEVEL, and more than 40 units of the same tile
// to its east, where planTileDrawsAStreetWhereTheGroundHasIt() takes its second probe.
static constexpr QPointF ON_THE_STREET(651700, 6860800);

// The column and row of the tile that holds a ground point.
static std::pair<int, int> tileOf(const FakeTileService& service, int level, const QPointF& ground)
{
    // The side of a tile in ground units. At level 6 it is 256, so a point 600 units east of the
    // bounds gives int(2.34) = column 2. The conversion cuts toward zero, so the point must not
    // lie west or south of the bounds.
    const double side = 256 * service.resolution(level);
    return {int((ground.x() - service.bounds().x()) / side), int((ground.y() - service.bounds().y()) / side)};
}

void TestFakeTileService::descriptorListsEveryLevel()
{
    FakeTileService service(*server, 3);
    const Got got = get(network, service.descriptorUrl());
    QCOMPARE(got.error, QNetworkReply::NoError);
    QXmlStreamReader reader(got.body);
    QStringList hrefs;
    QStringList resolutions;
    QString box;
    // atEnd() also turns true on malformed XML, so the loop ends either way and hasError() tells
    // the two apart.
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
    // Compared as text and in document order: coarsest level first, and written "4", not "4.0".
    QCOMPARE(resolutions, (QStringList{"4", "2", "1"}));
    // Level 0 has 4 units per pixel, so its single tile of 256 pixels covers 256 * 4 = 1024 units.
    QCOMPARE(box, QStringLiteral("1024"));
    QCOMPARE(hrefs.size(), 3);
    // The first href less its last character, then level/column/row.png, is a tile.
    const QString base = hrefs.first().chopped(1);
    // The level is the last path segment, so cutting one character leaves a base for the other
    // levels as long as the first level has one digit.
    QCOMPARE(QUrl(base + "2/3/0.png"), service.tileUrl(2, 3, 0));
    QCOMPARE(QUrl(hrefs.at(1)).path(), QStringLiteral("/tms/plan/1"));
    // Under a folder, as the sample services answer names them.
    FakeTileService ortho(*server, 2, QStringLiteral("ortho"), QStringLiteral("/demo"));
    QCOMPARE(ortho.descriptorPath(), QStringLiteral("/demo/tms/ortho/tilemapresource.xml"));
    // Chequer bytes depend on level, column and row, so the same static function gives the
    // expected tile for a service with another name, folder and number of levels.
    QCOMPARE(get(network, ortho.tileUrl(1, 1, 0)).body, FakeTileService::tileBytes(1, 1, 0));
}

void TestFakeTileService::tilesArePngsOfTheirOwnColour_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::newRow("top level") << 0 << 0 << 0;
    // The finest of three levels has 1024 / 256 = 4 tiles per side, so 3 is the last column and
    // row.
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
    // The colour function also accepts places beyond the grid: at the top level, row 1 has a
    // colour but no tile.
    QVERIFY(FakeTileService::colourOf(level, column, row) != FakeTileService::colourOf(level, column, row + 1));
    QVERIFY(FakeTileService::colourOf(level, column, row) != FakeTileService::colourOf(level, column + 1, row));
    // No level here has more than 4 tiles per side, so adding 4 leaves the grid in each row:
    // column 4 at level 0, column 7 or 5 at level 2.
    QCOMPARE(get(network, service.tileUrl(level, column + 4, row)).error, QNetworkReply::ContentNotFoundError);
}

void TestFakeTileService::corruptTileDoesNotDecode()
{
    FakeTileService service(*server, 2);
    service.corruptTile(1, 0, 1);
    const Got got = get(network, service.tileUrl(1, 0, 1));
    QCOMPARE(got.error, QNetworkReply::NoError);
    // The damage leaves the status and the PNG signature as they are, so only decoding reveals it.
    // The hex escape ends after two digits because P is not a hex digit.
    QVERIFY(got.body.startsWith("\x89PNG"));
    QImage image;
    QVERIFY(!image.loadFromData(got.body));
    // The neighbour decodes, which shows that the failure belongs to the one tile and not to the
    // PNG reader.
    QVERIFY(image.loadFromData(get(network, service.tileUrl(1, 1, 1)).body));
}

void TestFakeTileService::cutTileStopsShortOfItsAnnouncedLength()
{
    FakeTileService service(*server, 2);
    service.cutTile(1, 1, 0);
    const Got cut = get(network, service.tileUrl(1, 1, 0));
    // The header gives the size of the whole tile while the body ends early; comparing the two is
    // how a client can notice the cut.
    QCOMPARE(cut.announced, FakeTileService::tileBytes(1, 1, 0).size());
    QVERIFY(cut.body.size() < cut.announced);
    // Only that tile, and only once.
    QCOMPARE(get(network, service.tileUrl(1, 1, 1)).body, FakeTileService::tileBytes(1, 1, 1));
    QCOMPARE(get(network, service.tileUrl(1, 1, 0)).body, FakeTileService::tileBytes(1, 1, 0));
}

// The ground's base map: a square that holds the sample's extent, as the client reads it.
void TestFakeTileService::sampleGridCoversTheSampleExtentAtEveryLevel()
{
    server->setChequer(false);
    FakeTileService plan(*server, FakeTileService::SAMPLE_LEVELS, QStringLiteral("plan"), QStringLiteral("/demo"));
    const Got got = get(network, plan.descriptorUrl());
    QXmlStreamReader reader(got.body);
    QRectF box;
    QPointF origin;
    QList<double> resolutions;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = reader.attributes();
        if (reader.name() == QLatin1String("BoundingBox"))
            box = QRectF(QPointF(a.value("minx").toDouble(), a.value("miny").toDouble()),
                         QPointF(a.value("maxx").toDouble(), a.value("maxy").toDouble()));
        else if (reader.name() == QLatin1String("Origin"))
            origin = QPointF(a.value("x").toDouble(), a.value("y").toDouble());
        else if (reader.name() == QLatin1String("TileSet"))
            resolutions << a.value("units-per-pixel").toDouble();
    }
    QVERIFY(!reader.hasError());
    // The first extent on a tall screen, and the whole map.
    QVERIFY(box.contains(QRectF(650000, 6854950, 10000, 16100)));
    // QRectF calls its smallest y the top, so topLeft() is (minx, miny), the south-west corner.
    // Columns go east from there and rows go north.
    QCOMPARE(origin, box.topLeft());
    // Comes before first() and last(), which must not be called on an empty list.
    QCOMPARE(resolutions.size(), FakeTileService::SAMPLE_LEVELS);
    // From coarser than the whole map on a phone (25 units per pixel) to finer than the
    // sample's largest scale (1:1000, 0.28 units per pixel), each level twice as fine.
    QVERIFY(resolutions.first() > 25);
    QVERIFY(resolutions.last() < 0.6);
    for (qsizetype i = 1; i < resolutions.size(); ++i)
        QCOMPARE(resolutions[i] * 2, resolutions[i - 1]);
    // Every level has tiles over the whole square, and none beyond.
    for (int level = 0; level < resolutions.size(); ++level) {
        const double side = 256 * resolutions[level];
        // One number serves both directions because the map is a square.
        QVERIFY(plan.tilesPerSide(level) * side >= box.width());
        QCOMPARE(plan.tileExtent(level, 0, 0).topLeft(), origin);
    }
    // Columns count from 0, so the number of tiles per side is the first column outside. In the
    // same way SAMPLE_LEVELS is the first level that does not exist.
    const int last = plan.tilesPerSide(0);
    QCOMPARE(get(network, plan.tileUrl(0, last, 0)).error, QNetworkReply::ContentNotFoundError);
    QCOMPARE(get(network, plan.tileUrl(FakeTileService::SAMPLE_LEVELS, 0, 0)).error,
             QNetworkReply::ContentNotFoundError);
}

void TestFakeTileService::sampleTilesAreDrawnFromTheGround_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("level");
    // One row per map and level, so a failure names its tile set, for instance "ortho level 4".
    for (const auto& [name, format] : {std::pair{"plan", "PNG"}, std::pair{"ortho", "JPEG"}})
        for (int level = 0; level < FakeTileService::SAMPLE_LEVELS; ++level)
            QTest::addRow("%s level %d", name, level) << QString::fromLatin1(name) << QByteArray(format) << level;
}

// Not blank at any level the client uses, over the town centre.
void TestFakeTileService::sampleTilesAreDrawnFromTheGround()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(int, level);
    server->setChequer(false);
    FakeTileService service(*server, FakeTileService::SAMPLE_LEVELS, name, QStringLiteral("/demo"));
    // The tile under the centre's crossroads (Avenue de la Gare and Rue du Parc).
    const QPointF crossroads(651700, 6861800);
    const double side = 256 * service.resolution(level);
    const int column = int((crossroads.x() - service.bounds().x()) / side);
    const int row = int((crossroads.y() - service.bounds().y()) / side);
    // Checks the arithmetic above against the service's own tile bounds before the picture is
    // judged.
    QVERIFY(service.tileExtent(level, column, row).contains(crossroads));
    const Got got = get(network, service.tileUrl(level, column, row));
    QCOMPARE(got.error, QNetworkReply::NoError);
    QImage image;
    QVERIFY(image.loadFromData(got.body, format.constData()));
    QCOMPARE(image.size(), QSize(256, 256));
    QSet<QRgb> colours;
    // Every fourth pixel each way gives 64 * 64 = 4096 samples. More than three colours among them
    // rules out a blank tile.
    for (int y = 0; y < 256; y += 4)
        for (int x = 0; x < 256; x += 4)
            colours.insert(image.pixel(x, y));
    QVERIFY2(colours.size() > 3, qPrintable(QString::number(colours.size())));
    // The same tile asked again is the same tile.
    QCOMPARE(get(network, service.tileUrl(level, column, row)).body, got.body);
}

void TestFakeTileService::planTileDrawsAStreetWhereTheGroundHasIt()
{
    server->setChequer(false);
    FakeTileService plan(*server, FakeTileService::SAMPLE_LEVELS, QStringLiteral("plan"), QStringLiteral("/demo"));
    const int level = STREET_LEVEL;
    const QPointF onTheStreet = ON_THE_STREET;
    const auto [column, row] = tileOf(plan, level, onTheStreet);
    const QRectF extent = plan.tileExtent(level, column, row);
    QImage image;
    QVERIFY(image.loadFromData(get(network, plan.tileUrl(level, column, row)).body, "PNG"));
    const auto pixel = [&](const QPointF& ground) {
        // Image rows run down from the north while ground y grows northward, and bottom() is the
        // largest y, hence the subtraction. There is no division by the resolution, so this holds
        // only at one unit per pixel.
        return image.pixelColor(int(ground.x() - extent.x()), int(extent.bottom() - ground.y()));
    };
    QCOMPARE(pixel(onTheStreet), QColor(Qt::white));
    QVERIFY(pixel(onTheStreet + QPointF(40, 0)) != QColor(Qt::white));
}

void TestFakeTileService::tilesFollowTheGround()
{
    server->setChequer(false);
    FakeTileService plan(*server, FakeTileService::SAMPLE_LEVELS, QStringLiteral("plan"), QStringLiteral("/demo"));
    const int level = STREET_LEVEL;
    const QPointF onTheStreet = ON_THE_STREET;
    const auto [column, row] = tileOf(plan, level, onTheStreet);
    const QByteArray before = get(network, plan.tileUrl(level, column, row)).body;
    // bytes() draws the ground as it stands at the call, so it gives the expected tile both before
    // and after the change.
    QCOMPARE(before, plan.bytes(level, column, row));
    // The street removed must show on this tile, or the two pictures would be equal.
    QVERIFY(server->ground().remove(SampleGround::STREETS, QStringLiteral("3")));
    const QByteArray after = get(network, plan.tileUrl(level, column, row)).body;
    // An empty body from a failed request would also differ from the first tile, so it is ruled
    // out before the comparison.
    QVERIFY(!after.isEmpty());
    QVERIFY(after != before);
    QCOMPARE(after, plan.bytes(level, column, row));
}

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included after it, as
// below.
QTEST_MAIN(TestFakeTileService)
#include "tst_FakeTileService.moc"

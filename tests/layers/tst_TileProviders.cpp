/*
 * Checks the arithmetic and the addresses of the tile providers without fetching a tile: extents
 * and view sizes go in, and levels, tile coordinates and request addresses come out. Most expected
 * values follow from a small synthetic pyramid built by tmsOptions() or from the powers of two of
 * the Mercator scheme. Providers given a MapContainer also exchange settings with it, so in those
 * tests the order of construction matters. The level settings and the online flag are static and
 * shared by all providers, which is why cleanup() resets them after each run.
 */
#include "layers/providers/CustomTiledProviders.h"
#include "layers/providers/GoogleProvider.h"
#include "layers/providers/OpenStreetMapProvider.h"
#include "layers/providers/TileCacheProvider.h"
#include "layers/providers/WMSLayer.h"
#include "layers/providers/WMSServerProvider.h"
#include "layers/providers/YahooAerialMapProvider.h"
#include "layers/providers/YahooHybridMapProvider.h"
#include "layers/providers/YahooMercatorMapProvider.h"
#include "layers/providers/YahooRoadMapProvider.h"
#include "mapcore/view/MapContainer.h"
#include "protocol/events/EventBroker.h"
#include "protocol/net/RequestManager.h"
#include "protocol/events/SyncManagerEvent.h"

#include <QStandardPaths>
#include <QtTest>

#include <cmath>

namespace {
// The level choices under test, made public.
struct TmsProbe : TileCacheProvider {
    using TileCacheProvider::TileCacheProvider;
    using CustomTiledProviders::findClosestZoomLevel;
    using CustomTiledProviders::getNumTilesYAtLevel;
};
struct GoogleProbe : GoogleProvider {
    using GoogleProvider::GoogleProvider;
    using AbstractMapProvider::findClosestZoomLevelGoogle;
};

// A pyramid of `levels` levels over a square of 2048 units from (0, 0):
// level 0 at 8 units per pixel, each next level twice as fine.
MapTypeOptions tmsOptions(int levels = 4, const QString& profile = QString(), double height = 2048)
{
    // With the default of four levels the list is 8, 4, 2, 1. One tile of 256 pixels then spans
    // 2048 units at level 0, the whole width, and 256 units at level 3.
    QVariantList resolutions;
    for (int i = 0; i < levels; ++i)
        resolutions << 8.0 / std::pow(2.0, i);
    MapTypeOptions options;
    // MapExtent takes north, south, east, west in that order. The height argument moves the north
    // edge only; the origin stays in the south-west corner at (0, 0).
    options.merge({{MapTypeOptions::URL, QStringLiteral("tiles/")},
                   {MapTypeOptions::IMAGEFORMAT, QStringLiteral("png")},
                   {MapTypeOptions::ZOOMRESOLUTIONS, resolutions},
                   {MapTypeOptions::ZOOMMAX, levels - 1},
                   {MapTypeOptions::MAPORIGIN, QStringList{QStringLiteral("0"), QStringLiteral("0")}},
                   {MapTypeOptions::MAXEXTENT, QVariant::fromValue(MapExtent(height, 0, 2048, 0))},
                   {MapTypeOptions::MAPID, QStringLiteral("Plan")}});
    // Null means that the option is left out entirely, which is the case the rows without a
    // profile need.
    if (!profile.isNull())
        options.put(MapTypeOptions::TILECACHEPROFILE, profile);
    return options;
}
}

// Qt Test runs the private slots in the order declared here and feeds each test from the slot of
// the same name ending in _data. A test that changes further static state needs a matching reset
// in cleanup().
class TestTileProviders : public QObject {
    Q_OBJECT
private slots:
    // Sends the QStandardPaths locations to separate test folders, so a provider that looks there
    // does not meet the user's own data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Runs after every data row too. Without it the dropped levels of one row would shift the
    // level chosen in the next.
    void cleanup()
    {
        CustomTiledProviders::resetLevelSettings();
        RequestManager::IS_ONLINE = false;
    }

    void mercatorColumnsWrapAroundTheWorld_data();
    void mercatorColumnsWrapAroundTheWorld();
    void mercatorLevelOfCoincidentCornersIsTheMaximumZoom();
    void googleLevelDependsOnTheHorizontalSpanOnly();
    void halfwayResolutionChoosesTheCoarserLevel();
    void levelsToIgnore_data();
    void levelsToIgnore();
    void levelSettingsFollowTheConfigurationAndTheNetwork_data();
    void levelSettingsFollowTheConfigurationAndTheNetwork();
    void rowsOfTilesCoverTheMaximumExtent_data();
    void rowsOfTilesCoverTheMaximumExtent();
    void tmsTileUrls_data();
    void tmsTileUrls();
    void tmsConstraintsReachTheMap();
    void snappedExtentKeepsTheCentreAtTheLevelResolution_data();
    void snappedExtentKeepsTheCentreAtTheLevelResolution();
    void tmsColumnsCountFromTheOriginAsTheLevelChoiceDoes();
    void publicTileUrls_data();
    void publicTileUrls();
    void yahooZoomStrings_data();
    void yahooZoomStrings();
    void wmsTileUrls_data();
    void wmsTileUrls();
    void wmsWithoutExtentCoversTheWorld();
    void wmsFollowsTheMapPyramid();
    void wmsProjectionTests_data();
    void wmsProjectionTests();
    void googleProviderCarriesTheCacheAndNoTiles();
};

void TestTileProviders::mercatorColumnsWrapAroundTheWorld_data()
{
    // Level 2 has 2^2 = 4 columns, so the wrapped column is the remainder by 4, always from 0 to
    // 3. For -9 the remainder in C++ is -1, and adding 4 gives 3.
    QTest::addColumn<double>("column");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("wrapped");
    QTest::newRow("west of the world") << -1.0 << 2.0 << 3.0;
    QTest::newRow("east of the world") << 5.0 << 2.0 << 1.0;
    QTest::newRow("inside") << 2.0 << 2.0 << 2.0;
    QTest::newRow("two turns west") << -9.0 << 2.0 << 3.0;
}

void TestTileProviders::mercatorColumnsWrapAroundTheWorld()
{
    QFETCH(double, column);
    QFETCH(double, zoom);
    QFETCH(double, wrapped);
    OpenStreetMapProvider provider;
    // Only the column wraps. The row and the level must pass through unchanged, as the world does
    // not repeat to the north or south.
    const Coordinate c = provider.sourceCoordinate(Coordinate(1, column, zoom));
    QCOMPARE(c.column, wrapped);
    QCOMPARE(c.row, 1.0);
    QCOMPARE(c.zoom, zoom);
}

void TestTileProviders::mercatorLevelOfCoincidentCornersIsTheMaximumZoom()
{
    OpenStreetMapProvider osm;
    const Location point(45, 5);
    // Two equal corners span nothing, so no level can be worked out from their distance and the
    // provider answers with its finest one: 20 for OpenStreetMap, 19 for Google.
    std::optional<Coordinate> c = osm.locationsCoordinate({point, point}, 400, 300);
    QVERIFY(c);
    QCOMPARE(c->zoom, 20.0);
    GoogleProvider google(MapTypeOptions{});
    c = google.locationsCoordinate({point, point}, 400, 300);
    QVERIFY(c);
    QCOMPARE(c->zoom, 19.0);
    // Without a view size the level cannot be told.
    QVERIFY(!osm.locationsCoordinate({point, Location(44, 6)}));

    // Just under a quarter of the world on one tile: level 2, centred on the meridian.
    c = osm.locationsCoordinate({Location(1, -44), Location(-1, 44)}, 256, 256);
    // The corners are 88 degrees apart, or 88 / 360 * 256 = 62.6 pixels at level 0. Doubled twice
    // that is about 250, which still fits in 256, while a third doubling would not. Longitude 0
    // lies in the middle of the 4 columns, at 2.
    QVERIFY(c);
    QCOMPARE(c->zoom, 2.0);
    QVERIFY(std::abs(c->column - 2) < 1e-6);
}

void TestTileProviders::googleLevelDependsOnTheHorizontalSpanOnly()
{
    GoogleProvider google(MapTypeOptions{});
    // Both extents are 2 degrees wide but 1 and 10 degrees high. A choice that looked at the
    // height as well would give the tall one a coarser level.
    const auto wide = google.locationsCoordinate({Location(46, 4), Location(45, 6)}, 400, 300);
    const auto tall = google.locationsCoordinate({Location(50, 4), Location(40, 6)}, 400, 300);
    QVERIFY(wide && tall);
    QCOMPARE(wide->zoom, tall->zoom);
    // 2 degrees on 400 pixels: about 556 m per pixel, closest to level 8.
    QCOMPARE(wide->zoom, 8.0);
}

void TestTileProviders::halfwayResolutionChoosesTheCoarserLevel()
{
    const auto& g = AbstractMapProvider::_gMpasResolutions;
    // At the exact midpoint the two distances are equal and the lower level number, the coarser
    // one, has to win. Values beyond either end of the table give the first or the last level.
    QCOMPARE(GoogleProbe::findClosestZoomLevelGoogle((g[3] + g[4]) / 2), 3);
    QCOMPARE(GoogleProbe::findClosestZoomLevelGoogle(g[19]), 19);
    QCOMPARE(GoogleProbe::findClosestZoomLevelGoogle(1e9), 0);
    QCOMPARE(g[19], 0.29858225);

    // The provider accepts a null map, which suits tests that only need its arithmetic.
    TmsProbe tms(nullptr, tmsOptions(4));
    QCOMPARE(tms.findClosestZoomLevel(3), 1); // halfway between 4 and 2
    // Just past the midpoint: 2.9 is 0.9 away from 2 and 1.1 from 4, so level 2 is the nearer.
    QCOMPARE(tms.findClosestZoomLevel(2.9), 2);
    QCOMPARE(tms.findClosestZoomLevel(0.01), 3);
}

void TestTileProviders::levelsToIgnore_data()
{
    // The pyramid has 10 levels, 0 to 9. Dropping 2 leaves 7 as the finest. The count acts only
    // together with the flag, and however many are dropped level 0 remains, so 10 and 12 both end
    // at 0.
    QTest::addColumn<bool>("flag");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("finest");
    QTest::newRow("two dropped") << true << 2 << 7;
    QTest::newRow("flag without a count") << true << 0 << 9;
    QTest::newRow("count without the flag") << false << 2 << 9;
    QTest::newRow("every level dropped") << true << 10 << 0;
    QTest::newRow("more than every level") << true << 12 << 0;
}

void TestTileProviders::levelsToIgnore()
{
    QFETCH(bool, flag);
    QFETCH(int, count);
    QFETCH(int, finest);
    CustomTiledProviders::ignoreBottomTMSLevels = flag;
    CustomTiledProviders::tmsLevelsToIgnore = count;
    TmsProbe tms(nullptr, tmsOptions(10));
    // A resolution of 0 is finer than every level, so the answer is the finest level still
    // allowed.
    QCOMPARE(tms.findClosestZoomLevel(0), finest);
    // Corners that coincide give the finest level left.
    const auto c = tms.locationsCoordinate({Location(1000, 1000), Location(1000, 1000)}, 400, 300);
    // The choice from an extent has to respect the dropped levels in the same way as the direct
    // lookup above.
    QVERIFY(c);
    QCOMPARE(c->zoom, double(finest));
}

void TestTileProviders::levelSettingsFollowTheConfigurationAndTheNetwork_data()
{
    // The first string is a number of levels to drop while offline, the second a number to drop at
    // all times. When both are given the second wins: "3" and "2" yield a count of 2 with the flag
    // set in every state. A second value of "0" counts as not given.
    QTest::addColumn<bool>("onlineAtReading");
    QTest::addColumn<QString>("toIgnore");
    QTest::addColumn<QString>("skipLow");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("flagAtReading");
    QTest::addColumn<bool>("flagWhenLost");
    QTest::addColumn<bool>("flagWhenBack");
    QTest::newRow("offline drop read online") << true << "3" << QString() << 3 << false << true << false;
    // Read while offline, the flag is set at once and does not wait for a network event.
    QTest::newRow("offline drop read offline") << false << "3" << QString() << 3 << true << true << false;
    QTest::newRow("always dropped") << true << "3" << "2" << 2 << true << true << true;
    QTest::newRow("nothing configured") << true << QString() << QString() << 0 << false << false << false;
    QTest::newRow("skip of zero ignored") << true << QString() << "0" << 0 << false << false << false;
}

void TestTileProviders::levelSettingsFollowTheConfigurationAndTheNetwork()
{
    QFETCH(bool, onlineAtReading);
    QFETCH(QString, toIgnore);
    QFETCH(QString, skipLow);
    QFETCH(int, count);
    QFETCH(bool, flagAtReading);
    QFETCH(bool, flagWhenLost);
    QFETCH(bool, flagWhenBack);
    RequestManager::IS_ONLINE = onlineAtReading;
    // Constructed before the settings are applied, so the values read below come from this row's
    // strings and not from the constructor. It also stays alive during both broadcasts.
    TileCacheProvider tms(nullptr, tmsOptions());
    CustomTiledProviders::applyLevelSettings(toIgnore, skipLow);
    QCOMPARE(CustomTiledProviders::tmsLevelsToIgnore, count);
    QCOMPARE(CustomTiledProviders::ignoreBottomTMSLevels, flagAtReading);
    // The network is lost and then comes back. Only the flag follows; the count keeps its value,
    // so a later loss can drop the same levels without the configuration being read again.
    SyncManagerEvent lost(SyncManagerEvent::ON_NETWORK_CHANGE, false);
    EventBroker::broadcast(lost);
    QCOMPARE(CustomTiledProviders::ignoreBottomTMSLevels, flagWhenLost);
    SyncManagerEvent back(SyncManagerEvent::ON_NETWORK_CHANGE, true);
    EventBroker::broadcast(back);
    QCOMPARE(CustomTiledProviders::ignoreBottomTMSLevels, flagWhenBack);
    QCOMPARE(CustomTiledProviders::tmsLevelsToIgnore, count);
}

void TestTileProviders::rowsOfTilesCoverTheMaximumExtent_data()
{
    // Rows are the height divided by the units one tile covers, rounded up: 1000 / 256 = 3.9 gives
    // 4 rows, and 768 / 256 gives exactly 3.
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("rows");
    // Level 3 is at 1 unit per pixel.
    QTest::newRow("rounded up") << 1000.0 << 3 << 4;
    QTest::newRow("exact") << 768.0 << 3 << 3;
    // At 8 units per pixel a tile covers 2048 units, the full height.
    QTest::newRow("coarse level") << 2048.0 << 0 << 1;
    // The list ends at level 3, so a level outside it has no rows and is not read beyond the end
    // of the list.
    QTest::newRow("no such level") << 2048.0 << 9 << 0;
}

void TestTileProviders::rowsOfTilesCoverTheMaximumExtent()
{
    QFETCH(double, height);
    QFETCH(int, level);
    QFETCH(int, rows);
    TmsProbe tms(nullptr, tmsOptions(4, QString(), height));
    QCOMPARE(tms.getNumTilesYAtLevel(level), rows);
}

void TestTileProviders::tmsTileUrls_data()
{
    // Without a profile rows count from the bottom: with 8 rows, row 2 becomes 8 - 1 - 2 = 5. The
    // two global profiles keep the row as it is, and global-inverse also puts it before the
    // column.
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("levelUrl");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("url");
    // Tile at row 2, column 6, level 3, with 8 rows at level 3.
    QTest::newRow("no profile") << QString() << QString() << "png" << "tiles/3/6/5.png";
    QTest::newRow("global-mercator") << "global-mercator" << QString() << "png" << "tiles/3/6/2.png";
    QTest::newRow("global-inverse") << "global-inverse" << QString() << "png" << "tiles/3/2/6.png";
    QTest::newRow("local-inverse") << "local-inverse" << QString() << "png" << "tiles/3/6/5.png";
    // A template is taken as the complete address, so no extension is added. It has to contain
    // both x and y, while the level may be missing; otherwise the standard scheme applies.
    QTest::newRow("template") << QString() << "t/{z}/{x}/{y}" << "png" << "t/3/6/5";
    QTest::newRow("template without level") << QString() << "t/{x}/{y}" << "png" << "t/6/5";
    QTest::newRow("no template without y") << QString() << "t/{z}/{x}" << "png" << "tiles/3/6/5.png";
    // Each placeholder is replaced once, so a second {x} stays in the address as text.
    QTest::newRow("first x only") << QString() << "t/{x}/{y}/{x}" << "png" << "t/6/5/{x}";
    // An empty extension still leaves the dot before it.
    QTest::newRow("no extension") << QString() << QString() << "" << "tiles/3/6/5.";
}

void TestTileProviders::tmsTileUrls()
{
    QFETCH(QString, profile);
    QFETCH(QString, levelUrl);
    QFETCH(QString, extension);
    QFETCH(QString, url);
    MapTypeOptions options = tmsOptions(4, profile);
    options.put(MapTypeOptions::IMAGEFORMAT, extension);
    // The list is indexed by level, so the template must be the fourth entry to apply to level 3.
    // The other branch gives a list of two, which makes the provider fall back on its standard
    // scheme.
    if (!levelUrl.isNull())
        options.put(MapTypeOptions::ZOOMURLS, QStringList{"a", "b", "c", levelUrl});
    else
        options.put(MapTypeOptions::ZOOMURLS, QStringList{"a", "b"}); // level 3 beyond the list
    TileCacheProvider tms(nullptr, options);
    QCOMPARE(tms.getTileUrls(Coordinate(2, 6, 3)), std::optional<QStringList>(QStringList{url}));
    QCOMPARE(tms.toString(), QStringLiteral("Serveur TileCache"));
}

void TestTileProviders::tmsConstraintsReachTheMap()
{
    MapContainer map(400, 300);
    TileCacheProvider tms(&map, tmsOptions(4));
    // Nothing but the provider's constructor has touched the map, so the constraints read here
    // show that it hands over its levels, origin and extent by itself.
    const MapContainer::Constraints c = map.getConstraintResolutions();
    // Checked first because the next line dereferences it.
    QVERIFY(c.zoomResolutions);
    QCOMPARE(*c.zoomResolutions, (QList<double>{8, 4, 2, 1}));
    QCOMPARE(*c.origin, QPointF(0, 0));
    QCOMPARE(*c.maxExtent, MapExtent(2048, 0, 2048, 0));
    QCOMPARE(tms.getCacheServiceID(), QStringLiteral("Plan"));
    QVERIFY(tms.isLocalProjection);
    QVERIFY(tms.geometry().startsWith(QStringLiteral("Linear(20")));
}

void TestTileProviders::snappedExtentKeepsTheCentreAtTheLevelResolution_data()
{
    // The local extents are fitted on both sides. The wide one needs 800 / 400 = 2 across and 400
    // / 300 = 1.33 down, so 2 is taken. The tall one needs 1800 / 300 = 6 down, halfway between 8
    // and 4, and the coarser 8 wins.
    QTest::addColumn<QString>("profile");
    QTest::addColumn<MapExtent>("asked");
    QTest::addColumn<double>("resolution");
    QTest::newRow("local, wide") << QString() << MapExtent(1200, 800, 1500, 700) << 2.0;
    QTest::newRow("local, tall") << QString() << MapExtent(1900, 100, 1100, 900) << 8.0;
    QTest::newRow("global") << "global-mercator" << MapExtent(1200, 800, 1500, 700) << 2.0;
}

void TestTileProviders::snappedExtentKeepsTheCentreAtTheLevelResolution()
{
    QFETCH(QString, profile);
    QFETCH(MapExtent, asked);
    QFETCH(double, resolution);
    MapContainer map(400, 300);
    TileCacheProvider tms(&map, tmsOptions(4, profile));
    const std::optional<MapExtent> snapped = tms.getConstrainedExtentFromExtent(asked);
    QVERIFY(snapped);
    // The centre is kept and the size changes: at resolution 2 the answer measures 800 by 600
    // units around (1000, 1100), although only 400 units of height were asked for. Both sides then
    // have the proportions of the 400 by 300 map.
    QVERIFY(std::abs(snapped->center().lat - asked.center().lat) < 1e-6);
    QVERIFY(std::abs(snapped->center().lon - asked.center().lon) < 1e-6);
    QVERIFY(std::abs(snapped->width() - 400 * resolution) < 1e-6);
    QVERIFY(std::abs(snapped->height() - 300 * resolution) < 1e-6);
}

void TestTileProviders::tmsColumnsCountFromTheOriginAsTheLevelChoiceDoes()
{
    // An origin east of the bounding box's west edge: the two once disagreed.
    MapTypeOptions options = tmsOptions(4);
    // The extent still begins at 0, so a calculation that measured from the extent's edge instead
    // of the origin would be off by 512.
    options.put(MapTypeOptions::MAPORIGIN, QVariantList{512, 0});
    MapContainer map(400, 300);
    TileCacheProvider tms(&map, options);
    const MapExtent asked(1200, 800, 1500, 700);
    const auto centre = tms.locationsCoordinate({asked.northWest(), asked.southEast()}, 400, 300);
    QVERIFY(centre);
    // There and back: the extent is turned into a tile coordinate and that into a location. The
    // centre, 1100 east and 1000 north, only returns if both directions measure from the same
    // origin.
    const Location back = tms.coordinateLocation(*centre);
    QVERIFY(std::abs(back.lon - 1100) < 1e-6);
    QVERIFY(std::abs(back.lat - 1000) < 1e-6);
    // One column at level 3 is 256 units wide, so the left edge of column 1 lies 256 east of the
    // origin.
    QCOMPARE(tms.coordinateLocation(Coordinate(0, 1, 3)).lon, 512.0 + 256);
}

void TestTileProviders::publicTileUrls_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Coordinate>("tile");
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<QString>("label");
    // Level 2 is written as z = 18 - 2 = 16, and row 0 as y = 1. The road row asks for column -1,
    // which wraps to 3, so all the Yahoo rows share this text.
    const QString zoom = QStringLiteral("&x=3&y=1&z=16");
    QTest::newRow("osm wrapped") << "osm" << Coordinate(0, -1, 2)
                                 << QStringList{OpenStreetMapProvider::TILE_ENDPOINT + "2/3/0.png"} << "OpenStreetMap";
    QTest::newRow("road") << "road" << Coordinate(0, -1, 2)
                          << QStringList{YahooMapProvider::ROAD_ENDPOINT + "?v=3.52&t=m" + zoom} << "Yahoo! Road";
    QTest::newRow("aerial") << "aerial" << Coordinate(0, 3, 2)
                            << QStringList{YahooMapProvider::AERIAL_ENDPOINT + "?v=1.7&t=a" + zoom} << "Yahoo! Aerial";
    // Same address and label as the aerial row, although the class is a different one.
    QTest::newRow("mercator aerial") << "mercator" << Coordinate(0, 3, 2)
                                     << QStringList{YahooMapProvider::AERIAL_ENDPOINT + "?v=1.7&t=a" + zoom}
                                     << "Yahoo! Aerial";
    // The comparison includes the order, so the aerial picture has to come before the overlay.
    QTest::newRow("hybrid, aerial first")
        << "hybrid" << Coordinate(0, 3, 2)
        << QStringList{YahooMapProvider::AERIAL_ENDPOINT + "?v=1.7&t=a" + zoom,
                       YahooMapProvider::HYBRID_ENDPOINT + "?v=2.2&t=h" + zoom}
        << "Yahoo! Hybrid";
}

void TestTileProviders::publicTileUrls()
{
    QFETCH(QString, kind);
    QFETCH(Coordinate, tile);
    QFETCH(QStringList, urls);
    QFETCH(QString, label);
    std::unique_ptr<IMapProvider> provider;
    if (kind == "osm")
        provider = std::make_unique<OpenStreetMapProvider>();
    else if (kind == "road")
        provider = std::make_unique<YahooRoadMapProvider>();
    else if (kind == "aerial")
        provider = std::make_unique<YahooAerialMapProvider>();
    else if (kind == "mercator")
        provider = std::make_unique<YahooMercatorMapProvider>();
    else
        provider = std::make_unique<YahooHybridMapProvider>();
    // The optional must hold a list; a provider without tiles returns an empty optional, as the
    // Google test below shows.
    QCOMPARE(provider->getTileUrls(tile), std::optional<QStringList>(urls));
    QCOMPARE(provider->toString(), label);
    // Every public source fits extents, the Mercator aerial one included.
    QVERIFY(provider->locationsCoordinate({Location(46, 4), Location(45, 6)}, 400, 300));
}

void TestTileProviders::yahooZoomStrings_data()
{
    // Rows are counted from the equator upwards: y = 2^(level - 1) - 1 - row. At level 2 row 0
    // gives 2 - 1 - 0 = 1 and row 3 gives 2 - 1 - 3 = -2, below the equator.
    QTest::addColumn<Coordinate>("tile");
    QTest::addColumn<QString>("text");
    QTest::newRow("level 2 row 0") << Coordinate(0, 1, 2) << "&x=1&y=1&z=16";
    QTest::newRow("level 2 row 3") << Coordinate(3, 1, 2) << "&x=1&y=-2&z=16";
    QTest::newRow("level 1 row 0") << Coordinate(0, 0, 1) << "&x=0&y=0&z=17";
}

void TestTileProviders::yahooZoomStrings()
{
    QFETCH(Coordinate, tile);
    QFETCH(QString, text);
    QCOMPARE(YahooRoadMapProvider().getZoomString(tile), text);
}

void TestTileProviders::wmsTileUrls_data()
{
    // When the service address already has a query, the tile query is encoded and attached as part
    // of its last value.
    QTest::addColumn<QString>("serviceUrl");
    QTest::addColumn<bool>("nested");
    QTest::newRow("plain service url") << "http://wms.test/wms" << false;
    QTest::newRow("service url with a query") << "http://proxy.test/p?target=" << true;
}

void TestTileProviders::wmsTileUrls()
{
    QFETCH(QString, serviceUrl);
    QFETCH(bool, nested);
    // 168 characters, so the check on gppkey below also shows that a long key is neither shortened
    // nor changed on its way into the address.
    const QString key = QStringLiteral("K_") + QString(166, u'a');
    WMSServerProvider::setAccessKey(key);
    MapTypeOptions options;
    options.merge({{MapTypeOptions::URL, serviceUrl},
                   {MapTypeOptions::PROJECTION, QStringLiteral("EPSG:2154")},
                   {MapTypeOptions::LAYERS, QStringLiteral("routes,rivières")},
                   {MapTypeOptions::INITIALEXTENT, QVariant::fromValue(MapExtent(1000, 0, 2000, 0))}});
    MapContainer map(400, 300);
    WMSServerProvider wms(&map, options);
    QVERIFY(map.isLinearProjection());
    // The pyramid is a square built on the longer side of the extent, 2000 units, and a tile of
    // level 1 covers 1000. Column 1 runs from 1000 to 2000 in x. Row 0 is the upper of two rows,
    // so it runs from 1000 to 2000 in y, above the north edge of the extent.
    const std::optional<QStringList> urls = wms.getTileUrls(Coordinate(0, 1, 1));
    QVERIFY(urls && urls->size() == 1);
    const QString url = urls->first();
    const QString prefix = serviceUrl + u'?';
    QVERIFY(url.startsWith(prefix));
    QString query = url.mid(prefix.size());
    if (nested) {
        // A bare & would end the outer value early and hand the remaining tile parameters to the
        // outer service.
        QVERIFY(!query.contains(u'&'));
        query = QUrl::fromPercentEncoding(query.toLatin1());
    }
    QUrlQuery pairs(query);
    // FullyDecoded is needed for an exact comparison, since the default leaves some characters in
    // encoded form.
    QCOMPARE(pairs.queryItemValue("BBOX", QUrl::FullyDecoded),
             QStringLiteral("1000.00000,1000.00000,2000.00000,2000.00000"));
    QCOMPARE(pairs.queryItemValue("gppkey", QUrl::FullyDecoded), key);
    // The options name no version, so this is the default; the next test sets 1.3.0 and finds that
    // instead.
    QCOMPARE(pairs.queryItemValue("VERSION"), QStringLiteral("1.1.1"));
    QCOMPARE(pairs.queryItemValue("LAYERS", QUrl::FullyDecoded), QStringLiteral("routes,rivières"));
    QCOMPARE(pairs.queryItemValue("SRS", QUrl::FullyDecoded), QStringLiteral("EPSG:2154"));
    QCOMPARE(pairs.queryItemValue("FORMAT", QUrl::FullyDecoded), QStringLiteral("image/png"));
    QCOMPARE(pairs.queryItemValue("PORT"), QStringLiteral("1200"));
    QCOMPARE(pairs.queryItemValue("WIDTH"), QStringLiteral("256"));
    QCOMPARE(wms.toString(), QStringLiteral("Serveur WMS"));
    // QSettings outlives the provider, so the key is taken out again.
    QSettings().remove(WMSServerProvider::ACCESS_KEY_SETTING);
}

void TestTileProviders::wmsWithoutExtentCoversTheWorld()
{
    MapContainer map(400, 300);
    MapTypeOptions options;
    options.merge({{MapTypeOptions::URL, QStringLiteral("http://wms.test/wms")},
                   {MapTypeOptions::PROJECTION, QStringLiteral("EPSG:4326")},
                   {MapTypeOptions::VERSION, QStringLiteral("1.3.0")}});
    WMSServerProvider wms(&map, options);
    // The fallback in degrees. The origin is its south-west corner, written as x and then y,
    // longitude before latitude.
    QCOMPARE(*wms.getMapExtent(), MapExtent(85, -85, 180, -180));
    QCOMPARE(*wms.getMapOrigin(), QPointF(-180, -85));
    QCOMPARE(wms.getZoomResolutions()->size(), 20);
    // One tile of 256 pixels covers all 360 degrees at level 0. Each level doubles the number of
    // tiles, which gives 8 at level 3.
    QCOMPARE(wms.getZoomResolutions()->first(), 360.0 / 256);
    QCOMPARE(wms.getNbTilesConstrained(3), 8);
    QVERIFY(!wms.isLocalProjection);
    QVERIFY(!map.isLinearProjection());
    QVERIFY(wms.urlVars().contains({QStringLiteral("VERSION"), QStringLiteral("1.3.0")}));
    // With no access key configured, none is sent.
    QSettings().remove(WMSServerProvider::ACCESS_KEY_SETTING);
    const QUrlQuery sent(QUrl(wms.getTileUrls(Coordinate(0, 0, 1))->first()));
    // The parameter name is still present in the address; only its value is empty.
    QVERIFY(sent.hasQueryItem(QStringLiteral("gppkey")));
    QVERIFY(sent.queryItemValue(QStringLiteral("gppkey")).isEmpty());
}

void TestTileProviders::wmsFollowsTheMapPyramid()
{
    MapContainer map(400, 300);
    MapTypeOptions options;
    options.merge({{MapTypeOptions::URL, QStringLiteral("http://wms.test/wms")},
                   {MapTypeOptions::PROJECTION, QStringLiteral("EPSG:2154")}});
    // The same options are used twice, before and after a TMS provider joins the map. Only the
    // map's state differs, so the change in isConstrained must come from there. Building the three
    // in another order would test nothing.
    WMSServerProvider before(&map, options);
    QVERIFY(!before.isConstrained);
    TileCacheProvider tms(&map, tmsOptions(4));
    WMSServerProvider after(&map, options);
    QVERIFY(after.isConstrained);
    QCOMPARE(*after.getZoomResolutions(), (QList<double>{8, 4, 2, 1}));
    // 2048 units at 1 unit per pixel make 8 tiles of 256.
    QCOMPARE(after.getNbTilesConstrained(3), 8);
    // Its tiles then line up with the TMS tiles.
    const Location wmsCorner = after.coordinateLocation(Coordinate(2, 6, 3));
    const Location tmsCorner = tms.coordinateLocation(Coordinate(2, 6, 3));
    QCOMPARE(wmsCorner.lat, tmsCorner.lat);
    QCOMPARE(wmsCorner.lon, tmsCorner.lon);
}

void TestTileProviders::wmsProjectionTests_data()
{
    // Linear and local are separate questions: degrees are linear but worldwide, a national grid
    // is both, and spherical Mercator is neither.
    QTest::addColumn<QString>("srs");
    QTest::addColumn<bool>("linear");
    QTest::addColumn<bool>("local");
    QTest::newRow("degrees") << "EPSG:4326" << true << false;
    QTest::newRow("spherical mercator") << "EPSG:900913" << false << false;
    QTest::newRow("national grid") << "EPSG:2154" << true << true;
}

void TestTileProviders::wmsProjectionTests()
{
    QFETCH(QString, srs);
    QFETCH(bool, linear);
    QFETCH(bool, local);
    QCOMPARE(WMSLayer::isLinear(srs), linear);
    QCOMPARE(WMSLayer::isLocalProjection(srs), local);

    WMSLayer layer;
    layer.addSRS(srs);
    layer.addSRS(srs);
    layer.concatSRS({srs});
    // Of three additions of the same code two remain, so the list neither keeps every addition nor
    // reduces the code to a single entry.
    QCOMPARE(layer.getAvailableSrs(), (QStringList{srs, srs}));
    // Until a box has been set there is none, and the checks below may dereference the result only
    // after that.
    QVERIFY(!layer.getBoundingBox(srs));
    layer.setBoundingBox(MapExtent(10, 0, 10, 0));
    QCOMPARE(*layer.getBoundingBox(srs), MapExtent(10, 0, 10, 0));
    layer.setBoundingBoxLatLon(MapExtent(45, 44, 6, 5));
    // For a local projection the box in its own units stays in force. For the others the box in
    // degrees, set later, replaces it.
    QCOMPARE(*layer.getBoundingBox(srs), local ? MapExtent(10, 0, 10, 0) : MapExtent(45, 44, 6, 5));
}

void TestTileProviders::googleProviderCarriesTheCacheAndNoTiles()
{
    MapTypeOptions options;
    options.put(MapTypeOptions::MAPID, QStringLiteral("GoogleLayer"));
    GoogleProvider google(options);
    // Level 3 has a tile (1,1), so the empty answer comes from the provider and not from a
    // coordinate outside the world.
    QVERIFY(!google.getTileUrls(Coordinate(1, 1, 3)));
    QVERIFY(google.toString().isNull());
    // The cache name comes from the MAPID option, and it is set even though no cache manager
    // exists.
    QCOMPARE(google.getCacheServiceID(), QStringLiteral("GoogleLayer"));
    QVERIFY(!google.cacheManager());
    // The limits run from level 1 to level 20. The second one holds the row count of that level,
    // 2^20 = 1048576.
    const QList<Coordinate> limits = google.outerLimits();
    QCOMPARE(limits.at(0).zoom, 1.0);
    QCOMPARE(limits.at(1).zoom, 20.0);
    QCOMPARE(limits.at(1).row, std::pow(2.0, 20));
}

QTEST_MAIN(TestTileProviders)
#include "tst_TileProviders.moc"

/*
 * Feeds positions to the geolocation manager and checks what comes out: the position in map
 * coordinates, the marker, the accuracy circle, the map's centre and width, and the logged
 * messages. Positions arrive either as sensor readings through the fixture's source, which first
 * needs a request and a permission, or directly through setPositionExternal. Most tests build a
 * fresh GeolocationFixture and compare its counters and map with values worked out apart from the
 * manager, partly with PROJ formulas. Map code, theme colours, relay port and system name are
 * static settings, so a test sets them before the call that depends on them.
 */
#include "GeolocationFixture.h"

#include "map/markers/MarkerModel.h"
#include "search/position/GeolocationManagerEvent.h"
#include "map/view/MapView.h"
#include "mapcore/layers/LayerManager.h"
#include "mapcore/vector/Feature.h"
#include "mapcore/vector/Geometry.h"
#include "mapcore/vector/VectorLayer.h"

#include <QtTest>

#include <proj.h>

#include <cmath>

namespace {

// Paris, inside the fixture's first extent.
constexpr double PARIS_LAT = 48.8566;
// Both coordinates are far from zero, which matters because a position with a zero in either one
// is dropped.
constexpr double PARIS_LON = 2.3522;

// The projection formula alone, on angles in radians: no datum shift.
QPointF forwardFormula(const char* definition, double lat, double lon)
{
    // A bare "+proj" string gives PROJ a plain operation from longitude and latitude to metres,
    // with no source system to convert from. That is why the angles go in as radians and longitude
    // comes first.
    PJ* pj = proj_create(PJ_DEFAULT_CTX, definition);
    // A definition PROJ can't read yields NaN. Every comparison with NaN is false, so the caller's
    // tolerance check fails instead of passing by accident.
    if (!pj)
        return QPointF(qQNaN(), qQNaN());
    const PJ_COORD out = proj_trans(pj, PJ_FWD, proj_coord(proj_torad(lon), proj_torad(lat), 0, 0));
    proj_destroy(pj);
    return QPointF(out.xy.x, out.xy.y);
}

// Spherical Mercator written out by hand, so the expected value does not come from the library
// under the manager. For Paris x is 6378137 times 0.0410536 radians, about 261,846 metres.
QPointF webMercator(double lat, double lon)
{
    constexpr double R = 6378137;
    return QPointF(R * qDegreesToRadians(lon), R * std::log(std::tan(M_PI / 4 + qDegreesToRadians(lat) / 2)));
}

// The result is in the units of the map projection: metres for the Lambert and Mercator codes,
// degrees for EPSG:4326. Tolerances have to be chosen to match.
double distance(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

} // namespace

class tst_GeolocationManager : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, also after a failed one. The
    // override is static, so a system name set by one row would otherwise decide the position
    // source of the next.
    void cleanup() { MapView::operatingSystemOverride = QString(); }

    void readingsAreFollowedUntilTheUserMovesTheMap();
    void aRepeatedReadingIsIgnored();
    void aPositionOutsideTheFirstExtentMovesTheMarkerButNotTheMap();
    void theAccuracyCircleHasThirtySixPointsInTheThemeColours();
    void theAccuracyCircleIsMeasuredOnTheGround_data();
    void theAccuracyCircleIsMeasuredOnTheGround();
    void aPositionWithoutAccuracyCentresWithoutZoomAndDrawsNoCircle();
    void headingFollowsTheMoveFromThePreviousPosition_data();
    void headingFollowsTheMoveFromThePreviousPosition();
    void thePositionMarkerIsFoundAgainSoTheLayerHoldsOneMarker();
    void positionsAreConvertedIntoTheMapProjection_data();
    void positionsAreConvertedIntoTheMapProjection();
    void aNewMapCodeConvertsLaterPositions();
    void unusablePositionsAreDroppedWithTheirReason_data();
    void unusablePositionsAreDroppedWithTheirReason();
    void permissionIsAskedOnceAndARefusalBringsNoReadings();
    void aRequestThatNoPositionAnswersEndsWithTheUnknownPositionMessage_data();
    void aRequestThatNoPositionAnswersEndsWithTheUnknownPositionMessage();
    void aReadingEndsTheWaitOfARequest_data();
    void aReadingEndsTheWaitOfARequest();
    void theRelayIsThePositionSourceOnWindowsWithAPort_data();
    void theRelayIsThePositionSourceOnWindowsWithAPort();
    void withTheRelayAskingThePositionShowsTheLastOneAgain();
};

// Goes through the three states of following: the first reading centres and zooms, a pan stops the
// map but not the marker, and a new request takes up following again.
void tst_GeolocationManager::readingsAreFollowedUntilTheUserMovesTheMap()
{
    GeolocationFixture f;
    f.geolocation->getGeolocation();
    QVERIFY(f.source->isSubscribed());
    QVERIFY(GeolocationFixture::logged(GeolocationManager::SEARCHING_MESSAGE) == 1);

    f.read(PARIS_LAT, PARIS_LON, 20);
    // A copy is taken because the manager's latest position changes with the next reading, while
    // this one is still needed for the pan below.
    const QPointF first = *f.geolocation->latestPosition();
    QCOMPARE(f.located, 1);
    // The event class and the interface each name this event, and listeners may use either name,
    // so the two constants must stay equal.
    QCOMPARE(GeolocationManagerEvent::ON_GEOLOCATION, IGeolocationManager::ON_GEOLOCATION);
    QVERIFY(distance(f.mapCentre(), first) < 0.01);
    // The extent of the theme's minimum scale for a 400 pixel map.
    QVERIFY(qAbs(f.mapWidth() - 400.0 / 1280 * 0.8 * 17 * 2.54 / 100 * 4000) < 0.01);
    // Centring by the manager itself must not count as a move by the user, or following would stop
    // after the first reading.
    QVERIFY(!f.geolocation->mapMoved());
    // The marker is looked up once and the same object is checked again after the second reading,
    // so the manager has to move it in place rather than put a new one in the registry.
    IMarkerPtr marker = f.registry.getMarker(MultiMarkerManager::GEOLOCATION_MARKER_MANAGER_ID,
                                             f.geolocation->positionMarkerId());
    QVERIFY(marker);
    QCOMPARE(QPointF(marker->centerX(), marker->centerY()), first);

    // The user pans: the marker keeps moving, the map stays.
    f.mapManager.setCenter(first.x() + 1000, first.y());
    // A centre set from outside the manager stands for the user's pan. The flag it raises is what
    // keeps the next reading from centring the map.
    QVERIFY(f.geolocation->mapMoved());
    const QPointF panned = f.mapCentre();
    f.read(PARIS_LAT + 0.001, PARIS_LON, 20);
    const QPointF second = *f.geolocation->latestPosition();
    QCOMPARE(f.located, 2);
    QVERIFY(distance(f.mapCentre(), panned) < 0.01);
    QCOMPARE(QPointF(marker->centerX(), marker->centerY()), second);

    // The position button centres again at once on the latest reading.
    f.mapManager.jumpToScale(50000);
    // No new reading follows this call: the centre must come from the stored position, and the
    // flag of the user's move is cleared with it.
    f.geolocation->getGeolocation();
    QVERIFY(distance(f.mapCentre(), second) < 0.01);
    QVERIFY(qAbs(f.mapWidth() - 400.0 / 1280 * 0.8 * 17 * 2.54 / 100 * 4000) < 0.01);
    QVERIFY(!f.geolocation->mapMoved());
}

void tst_GeolocationManager::aRepeatedReadingIsIgnored()
{
    GeolocationFixture f;
    f.geolocation->getGeolocation();
    f.read(PARIS_LAT, PARIS_LON, 20);
    // Moves the map off the position, so a repeated reading that centred again would show in the
    // check below.
    f.mapManager.setCenter(651000, 6861000);
    f.read(PARIS_LAT, PARIS_LON, 20);
    QCOMPARE(f.located, 1);
    QVERIFY(distance(f.mapCentre(), QPointF(651000, 6861000)) < 0.01);
    // Another accuracy is another reading.
    f.read(PARIS_LAT, PARIS_LON, 30);
    QCOMPARE(f.located, 2);
}

// The counterpart of the repeated reading: here the same coordinates and accuracy count twice,
// because a position outside the extent is not remembered as the last reading.
void tst_GeolocationManager::aPositionOutsideTheFirstExtentMovesTheMarkerButNotTheMap()
{
    GeolocationFixture f;
    f.geolocation->getGeolocation();
    const QPointF before = f.mapCentre();
    // Lyon lies far outside the sample's area.
    f.read(45.76, 4.84, 20);
    QCOMPARE(f.located, 1);
    // Nobody panned in this test. The manager sets the flag itself when the position is out of
    // range, so later readings don't pull the map along either.
    QVERIFY(f.geolocation->mapMoved());
    QVERIFY(distance(f.mapCentre(), before) < 0.01);
    IMarkerPtr marker = f.registry.getMarker(MultiMarkerManager::GEOLOCATION_MARKER_MANAGER_ID,
                                             f.geolocation->positionMarkerId());
    QVERIFY(marker);
    QCOMPARE(QPointF(marker->centerX(), marker->centerY()), *f.geolocation->latestPosition());
    // The reading was forgotten: the same one again counts.
    f.read(45.76, 4.84, 20);
    QCOMPARE(f.located, 2);
}

void tst_GeolocationManager::theAccuracyCircleHasThirtySixPointsInTheThemeColours()
{
    GeolocationFixture f;
    // Set before the reading arrives, since the circle is drawn while the reading is handled and
    // takes its colour and opacity from these statics.
    CapabilitiesConfig::geolocationColorStatic = 0xFF0000;
    CapabilitiesConfig::geolocationOpacityStatic = 0.25;
    f.geolocation->getGeolocation();
    f.read(PARIS_LAT, PARIS_LON, 50);
    const QPointF centre = *f.geolocation->latestPosition();

    // The cast gives null both when no layer has this id and when the layer is of another type, so
    // one check covers both cases.
    auto* layer = dynamic_cast<VectorLayer*>(
        f.map->layerManager()->getLayerById(GeolocationManager::GEOLOC_DRAW_LAYER_ID));
    QVERIFY(layer);
    QCOMPARE(layer->getFeatures().size(), 1);
    Geometry* circle = layer->getFeatures().first()->getGeometryAt(0);
    QVERIFY(circle);
    const PointList points = circle->pointsSys();
    QCOMPARE(points.size(), GeolocationManager::CIRCLE_POINTS);
    // The radius is taken from the circle itself, because this test is about its shape. The length
    // in metres is the subject of theAccuracyCircleIsMeasuredOnTheGround.
    const double radius = distance(QPointF(points.last()->x, points.last()->y), centre);
    for (const PointPtr& p : points)
        QVERIFY(qAbs(distance(QPointF(p->x, p->y), centre) - radius) < 1e-6);
    // The k-th point at k x 10 degrees: the last one lies due east, the 9th due north.
    QVERIFY(distance(QPointF(points.last()->x, points.last()->y), centre + QPointF(radius, 0)) < 1e-6);
    // Index 8 holds the 9th point, at 90 degrees, since the points are numbered from 1 to 36 and
    // not from 0.
    QVERIFY(distance(QPointF(points.at(8)->x, points.at(8)->y), centre + QPointF(0, radius)) < 1e-6);
    GeometryStyle* style = circle->geometryStyle();
    QVERIFY(style);
    QCOMPARE(style->fill()->color(), quint32(0xFF0000));
    QCOMPARE(style->fill()->opacity(), 0.25);
    QCOMPARE(style->stroke()->color(), quint32(0xFF0000));
    QCOMPARE(style->stroke()->width(), 2.0);

    // The next circle replaces it.
    f.read(PARIS_LAT + 0.001, PARIS_LON, 10);
    int circles = 0;
    for (IMapLayer* l : f.map->layerManager()->getLayers())
        circles += l == f.map->layerManager()->getLayerById(GeolocationManager::GEOLOC_DRAW_LAYER_ID);
    QCOMPARE(circles, 1);
}

// Each row gives the length in map units that 50 metres on the ground should have at the latitude
// of Paris. The cosine there is about 0.658, so web Mercator needs about 76 units and EPSG:4326
// about 0.00068 degrees of longitude.
void tst_GeolocationManager::theAccuracyCircleIsMeasuredOnTheGround_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("tolerance");
    // Lambert 93 keeps ground lengths near Paris to a few parts in 100,000.
    QTest::newRow("EPSG:2154") << QStringLiteral("EPSG:2154") << 50.0 << 0.01;
    // Web Mercator stretches them by about 1 / cos(latitude).
    QTest::newRow("EPSG:3857") << QStringLiteral("EPSG:3857") << 50 / std::cos(qDegreesToRadians(PARIS_LAT)) << 0.2;
    // Degrees: 50 m is a few ten-thousandths of a degree.
    QTest::newRow("EPSG:4326") << QStringLiteral("EPSG:4326")
                               << qRadiansToDegrees(50 / (6378137 * std::cos(qDegreesToRadians(PARIS_LAT))))
                               << 2e-6;
}

void tst_GeolocationManager::theAccuracyCircleIsMeasuredOnTheGround()
{
    QFETCH(QString, code);
    QFETCH(double, radius);
    QFETCH(double, tolerance);
    GeolocationFixture f(code, false);
    f.geolocation->getGeolocation();
    f.read(PARIS_LAT, PARIS_LON, 50);
    auto* layer = dynamic_cast<VectorLayer*>(
        f.map->layerManager()->getLayerById(GeolocationManager::GEOLOC_DRAW_LAYER_ID));
    QVERIFY(layer);
    const PointList points = layer->getFeatures().first()->getGeometryAt(0)->pointsSys();
    // Only the eastern point is measured. In degrees an east-west length depends on the latitude,
    // so the expected value of the EPSG:4326 row holds for this direction and not for the northern
    // point.
    const QPointF east(points.last()->x, points.last()->y);
    // On failure the measured length is printed with six decimals, enough to read a radius in
    // degrees as well as one in metres.
    QVERIFY2(qAbs(distance(east, *f.geolocation->latestPosition()) - radius) < tolerance,
             qPrintable(QString::number(distance(east, *f.geolocation->latestPosition()), 'f', 6)));
}

void tst_GeolocationManager::aPositionWithoutAccuracyCentresWithoutZoomAndDrawsNoCircle()
{
    GeolocationFixture f;
    const double width = f.mapWidth();
    // This call carries no accuracy. Without one there is nothing to fit the zoom to and no radius
    // to draw, so the width stays as it was and the circle's layer is never created.
    f.geolocation->setPositionExternal(PARIS_LAT, PARIS_LON);
    QCOMPARE(f.located, 1);
    QVERIFY(distance(f.mapCentre(), *f.geolocation->latestPosition()) < 0.01);
    QVERIFY(qAbs(f.mapWidth() - width) < 0.01);
    QVERIFY(!f.map->layerManager()->getLayerById(GeolocationManager::GEOLOC_DRAW_LAYER_ID));
    QCOMPARE(f.markerCount(), 1);
}

// The heading is an angle in degrees counted anticlockwise from east, not a compass bearing: north
// gives 90, east 0 and south -90. A move of no length gives 0 too.
void tst_GeolocationManager::headingFollowsTheMoveFromThePreviousPosition_data()
{
    QTest::addColumn<double>("dLat");
    QTest::addColumn<double>("dLon");
    QTest::addColumn<QString>("heading");
    QTest::newRow("north") << 0.01 << 0.0 << QStringLiteral("90");
    QTest::newRow("east") << 0.0 << 0.01 << QStringLiteral("0");
    QTest::newRow("south") << -0.01 << 0.0 << QStringLiteral("-90");
    QTest::newRow("same place") << 0.0 << 0.0 << QStringLiteral("0");
}

void tst_GeolocationManager::headingFollowsTheMoveFromThePreviousPosition()
{
    QFETCH(double, dLat);
    QFETCH(double, dLon);
    QFETCH(QString, heading);
    // Web Mercator keeps north up everywhere.
    GeolocationFixture f(QStringLiteral("EPSG:3857"), false);
    f.geolocation->setPositionExternal(PARIS_LAT, PARIS_LON);
    // With no previous position there is no direction, and 9999 marks that. It lies outside the
    // range of real angles, so it can't be taken for one.
    QCOMPARE(f.geolocation->positionResult()->value(), QStringLiteral("9999"));
    f.geolocation->setPositionExternal(PARIS_LAT + dLat, PARIS_LON + dLon);
    // Compared as numbers, so the way the manager writes the angle, such as "90" or "90.0",
    // doesn't matter.
    QCOMPARE(f.geolocation->positionResult()->value().toDouble(), heading.toDouble());
    QCOMPARE(f.geolocation->positionResult()->champGeo(), GeolocationManager::FAKE_SRM);
    QCOMPARE(f.geolocation->positionResult()->name(), QStringLiteral("Ma position"));
}

void tst_GeolocationManager::thePositionMarkerIsFoundAgainSoTheLayerHoldsOneMarker()
{
    GeolocationFixture f;
    // Three different positions, each about 111 metres north of the one before, so each one really
    // moves the marker.
    for (int i = 0; i < 3; ++i)
        f.geolocation->setPositionExternal(PARIS_LAT + i * 0.001, PARIS_LON);
    QCOMPARE(f.markerCount(), 1);
    QVERIFY(f.registry.getMarker(MultiMarkerManager::GEOLOCATION_MARKER_MANAGER_ID,
                                 f.geolocation->positionMarkerId()));
}

// The expected points come from the projection formulas and not from the manager's conversion, so
// an error in axis order or units can't cancel itself out.
void tst_GeolocationManager::positionsAreConvertedIntoTheMapProjection_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QPointF>("expected");
    QTest::addColumn<double>("tolerance");
    // Lambert 93 and web Mercator: the formula alone, WGS84 and RGF93 being one datum.
    QTest::newRow("EPSG:2154") << QStringLiteral("EPSG:2154")
                               << forwardFormula("+proj=lcc +lat_1=49 +lat_2=44 +lat_0=46.5 +lon_0=3 +x_0=700000 "
                                                 "+y_0=6600000 +ellps=GRS80",
                                                 PARIS_LAT, PARIS_LON)
                               << 0.01;
    QTest::newRow("EPSG:3857") << QStringLiteral("EPSG:3857") << webMercator(PARIS_LAT, PARIS_LON) << 0.01;
    QTest::newRow("EPSG:3949") << QStringLiteral("EPSG:3949")
                               << forwardFormula("+proj=lcc +lat_1=48.25 +lat_2=49.75 +lat_0=49 +lon_0=3 "
                                                 "+x_0=1700000 +y_0=8200000 +ellps=GRS80",
                                                 PARIS_LAT, PARIS_LON)
                               << 0.01;
}

// A swap of latitude and longitude would put the point far beyond the one centimetre allowed.
void tst_GeolocationManager::positionsAreConvertedIntoTheMapProjection()
{
    QFETCH(QString, code);
    QFETCH(QPointF, expected);
    QFETCH(double, tolerance);
    GeolocationFixture f(code, false);
    f.geolocation->setPositionExternal(PARIS_LAT, PARIS_LON);
    QVERIFY(f.geolocation->latestPosition());
    QVERIFY2(distance(*f.geolocation->latestPosition(), expected) < tolerance,
             qPrintable(QStringLiteral("%1 %2").arg(f.geolocation->latestPosition()->x(), 0, 'f', 3)
                            .arg(f.geolocation->latestPosition()->y(), 0, 'f', 3)));
}

void tst_GeolocationManager::aNewMapCodeConvertsLaterPositions()
{
    GeolocationFixture f(QStringLiteral("EPSG:2154"), false);
    f.geolocation->setPositionExternal(PARIS_LAT, PARIS_LON);
    const QPointF lambert93 = *f.geolocation->latestPosition();
    // Another application's map in Lambert II étendu: NTF, whose datum
    // differs from WGS84 by about a hundred metres.
    MapContainer::EPSG_CODE = QStringLiteral("EPSG:27572");
    f.geolocation->setPositionExternal(PARIS_LAT, PARIS_LON);
    const QPointF lambert2 = *f.geolocation->latestPosition();
    // The false northings alone differ by 4,400,000 metres (6,600,000 against 2,200,000), so a
    // distance under a million would mean the old projection was still in use.
    QVERIFY(distance(lambert93, lambert2) > 1000000);
    const QPointF formula = forwardFormula("+proj=lcc +lat_1=46.8 +lat_0=46.8 +lon_0=0 +k_0=0.99987742 +x_0=600000 "
                                           "+y_0=2200000 +a=6378249.2 +b=6356515 +pm=paris",
                                           PARIS_LAT, PARIS_LON);
    // The formula uses the same angles without a datum shift, so what remains is the shift itself.
    // Close to 0 would mean it was left out. The wide limits of 20 and 500 metres leave room for
    // the way PROJ carries it out.
    const double shift = distance(lambert2, formula);
    QVERIFY2(shift > 20 && shift < 500, qPrintable(QString::number(shift)));
}

void tst_GeolocationManager::unusablePositionsAreDroppedWithTheirReason_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("withMapManager");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no map manager") << QStringLiteral("EPSG:2154") << false << PARIS_LAT << PARIS_LON
                                    << GeolocationManager::NO_MAP_MANAGER_LOG;
    QTest::newRow("map without code") << QString() << true << PARIS_LAT << PARIS_LON
                                      << GeolocationManager::NO_PROJECTION_LOG;
    // A zero in one coordinate is enough for the position to be refused, even when the other one
    // is valid. The two rows check each side by itself.
    QTest::newRow("latitude 0") << QStringLiteral("EPSG:2154") << true << 0.0 << PARIS_LON
                                << GeolocationManager::ZERO_COORDINATES_LOG;
    QTest::newRow("longitude 0") << QStringLiteral("EPSG:2154") << true << PARIS_LAT << 0.0
                                 << GeolocationManager::ZERO_COORDINATES_LOG;
    QTest::newRow("unknown code") << QStringLiteral("EPSG:999999") << true << PARIS_LAT << PARIS_LON
                                  << GeolocationManager::UNKNOWN_PROJECTION_LOG;
}

void tst_GeolocationManager::unusablePositionsAreDroppedWithTheirReason()
{
    QFETCH(QString, code);
    QFETCH(bool, withMapManager);
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(QString, reason);
    GeolocationFixture f(code);
    if (!withMapManager)
        f.geolocation->setMapManager(nullptr);
    f.geolocation->setPositionExternal(lat, lon);
    // A dropped position leaves no trace: no event, no stored position and no marker. Its reason
    // is logged once, which also tells the rows apart.
    QCOMPARE(f.located, 0);
    QVERIFY(!f.geolocation->latestPosition());
    QCOMPARE(f.markerCount(), 0);
    QCOMPARE(GeolocationFixture::logged(reason), 1);
    // Only a position read as zero is told to the user.
    QCOMPARE(GeolocationFixture::logged(GeolocationManager::UNKNOWN_POSITION_MESSAGE),
             reason == GeolocationManager::ZERO_COORDINATES_LOG ? 1 : 0);
}

void tst_GeolocationManager::permissionIsAskedOnceAndARefusalBringsNoReadings()
{
    GeolocationFixture f;
    f.source->setPermissionGranted(false);
    f.geolocation->getGeolocation();
    // The second request must not ask again after the refusal, so the count stays at 1.
    f.geolocation->getGeolocation();
    QCOMPARE(f.source->permissionRequests(), 1);
    QVERIFY(!f.source->isSubscribed());
    f.source->append({PARIS_LAT, PARIS_LON, 20});
    // A reading is waiting in the source, but without a subscription there is nobody to hand it
    // to, so replaying reports false.
    QVERIFY(!f.source->replayNext());
    QCOMPARE(f.located, 0);

    // The granted case gets its own fixture, since the manager above has already used up its one
    // question. Two requests share one permission and one subscription here, so a reading isn't
    // delivered twice.
    GeolocationFixture granted;
    granted.geolocation->getGeolocation();
    granted.geolocation->getGeolocation();
    QCOMPARE(granted.source->permissionRequests(), 1);
    QCOMPARE(granted.source->subscriptions(), 1);
}

void tst_GeolocationManager::aRequestThatNoPositionAnswersEndsWithTheUnknownPositionMessage_data()
{
    QTest::addColumn<bool>("granted");
    QTest::newRow("a sensor that never answers") << true;
    QTest::newRow("a refused permission") << false;
}

void tst_GeolocationManager::aRequestThatNoPositionAnswersEndsWithTheUnknownPositionMessage()
{
    QFETCH(bool, granted);
    GeolocationFixture f;
    f.source->setPermissionGranted(granted);
    // The shorter timeout has to be set before the request, which starts the wait.
    f.geolocation->setPositionTimeout(50);
    f.geolocation->getGeolocation();
    QCOMPARE(GeolocationFixture::logged(GeolocationManager::SEARCHING_MESSAGE), 1);
    QVERIFY(f.geolocation->isWaitingForPosition());
    // The message comes from a timer, so the check must keep the event loop running. QTRY_COMPARE
    // does that and repeats the comparison until it holds or its own time limit is over.
    QTRY_COMPARE(GeolocationFixture::logged(GeolocationManager::UNKNOWN_POSITION_MESSAGE), 1);
    QVERIFY(!f.geolocation->isWaitingForPosition());
    QCOMPARE(GeolocationFixture::logged(GeolocationManager::NO_READING_LOG), 1);
    QCOMPARE(f.located, 0);

    // Each later request that nothing answers is told again.
    f.geolocation->getGeolocation();
    QTRY_COMPARE(GeolocationFixture::logged(GeolocationManager::UNKNOWN_POSITION_MESSAGE), 2);
}

void tst_GeolocationManager::aReadingEndsTheWaitOfARequest_data()
{
    QTest::addColumn<bool>("replayed");
    QTest::newRow("a fresh reading") << false;
    QTest::newRow("the latest reading shown again") << true;
}

void tst_GeolocationManager::aReadingEndsTheWaitOfARequest()
{
    QFETCH(bool, replayed);
    GeolocationFixture f;
    f.geolocation->getGeolocation();
    f.read(PARIS_LAT, PARIS_LON, 20);
    QVERIFY(!f.geolocation->isWaitingForPosition());
    if (replayed) {
        f.geolocation->getGeolocation();
        // The count rises without another reading: the request is answered at once from the stored
        // position, so no wait is left open.
        QCOMPARE(f.located, 2);
    }
    QVERIFY(!f.geolocation->isWaitingForPosition());
    QCOMPARE(GeolocationFixture::logged(GeolocationManager::UNKNOWN_POSITION_MESSAGE), 0);
}

// The relay needs both conditions, a Windows system and a port. The other two rows take away one
// condition each, with -1 as the value for no port.
void tst_GeolocationManager::theRelayIsThePositionSourceOnWindowsWithAPort_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("system");
    QTest::addColumn<bool>("relay");
    QTest::newRow("windows with a port") << 5000 << QStringLiteral("Windows 10 Version 2009") << true;
    QTest::newRow("windows without port") << -1 << QStringLiteral("Windows 10 Version 2009") << false;
    QTest::newRow("linux with a port") << 5000 << QStringLiteral("Debian GNU/Linux 12") << false;
}

void tst_GeolocationManager::theRelayIsThePositionSourceOnWindowsWithAPort()
{
    QFETCH(int, port);
    QFETCH(QString, system);
    QFETCH(bool, relay);
    GeolocationFixture f;
    CapabilitiesConfig::gpsSensorSocketPortStatic = port;
    MapView::operatingSystemOverride = system;
    QCOMPARE(f.geolocation->isUsingGPSSocket(), relay);
    // This manager is built without a position source, so only the relay can make it supported.
    // The fixture's manager has a source and is supported in every row.
    GeolocationManager sensorless;
    QCOMPARE(sensorless.isSupported(), relay);
    QVERIFY(f.geolocation->isSupported());
}

void tst_GeolocationManager::withTheRelayAskingThePositionShowsTheLastOneAgain()
{
    GeolocationFixture f;
    CapabilitiesConfig::gpsSensorSocketPortStatic = 5000;
    MapView::operatingSystemOverride = QStringLiteral("Windows 11");
    f.geolocation->getGeolocation();
    // Nothing has come through the relay yet, so the first request has no position to show. The
    // external position then makes the count 1, and the second request makes it 2.
    QCOMPARE(f.located, 0);
    f.geolocation->setPositionExternal(PARIS_LAT, PARIS_LON);
    const QPointF position = *f.geolocation->latestPosition();
    // The map is moved away first, so that the second request has to bring it back to the
    // position.
    f.mapManager.setCenter(651000, 6861000);
    f.geolocation->getGeolocation();
    QCOMPARE(f.located, 2);
    QVERIFY(distance(f.mapCentre(), position) < 0.01);
    // The sensor is left alone and nothing is announced.
    QCOMPARE(f.source->permissionRequests(), 0);
    QCOMPARE(GeolocationFixture::logged(GeolocationManager::SEARCHING_MESSAGE), 0);
}

// Q_OBJECT is used in a .cpp file here, so the moc output has to be included after the class for
// its slots to be known to the test runner.
QTEST_MAIN(tst_GeolocationManager)
#include "tst_GeolocationManager.moc"

/*
 * Tests marker sets that paint their pins into one shared bitmap instead of giving each marker a
 * graphic item. Most tests follow one path: a set gets its container, map and id, then an icon
 * that is handed over directly, fetched from a local server or found in memory; markers are added,
 * and single pixels of overlayBitmap() tell what was painted where. Screen density, proximity
 * searches, online state and icon store are shared static state, so init() sets them before each
 * test. A pin stands with its bottom edge on its anchor, and the pixel sums below rest on that.
 */
#include "BitmapMarkerFixture.h"
#include "FakeServer.h"

#include "app/menu/ProxSearch.h"
#include "map/search/IMapProxSearchManager.h"
#include "map/markers/MarkerBitmapElement.h"
#include "map/markers/MarkerManagerEvent.h"
#include "map/markers/MobileMarkerManager.h"
#include "map/markers/NonGraphicMarker.h"
#include "map/markers/OfflineMarkerManager.h"
#include "map/markers/ProxSearchSRM.h"
#include "map/markers/ResultsMarkerManager.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/ui/OverlayPopUpHost.h"
#include "protocol/net/RequestManager.h"
#include "storage/stores/IIconLabelSource.h"
#include "storage/stores/ImageSyncManager.h"

#include <QBuffer>
#include <QtTest>

namespace {

// The proximity searches the sets look their icon up in.
class ProxSearchesDouble : public IMapProxSearchManager {
public:
    // Compares labels only and ignores the property name. The first match wins, and null stands
    // for a search nobody knows.
    std::shared_ptr<ProxSearch> getProxSearchByProperty(const QString& value, const QString&) override
    {
        for (const auto& search : searches) {
            if (search->label() == value)
                return search;
        }
        return nullptr;
    }
    void tryToggleProxSearch(const QString&, bool) override {}
    IProxSearchModel* model() const override { return nullptr; }
    void forceRefresh() override {}
    std::shared_ptr<MenuItem> getMenuItemInPSLFromSearchName(const QString&) override { return nullptr; }
    void applyParentRecursion(const QString&) override {}

    // The search is returned as well as stored, so a test can build proximity results on the very
    // object the set will find.
    std::shared_ptr<ProxSearch> add(const QString& label, const QString& iconPath)
    {
        auto search = std::make_shared<ProxSearch>();
        search->setLabel(label);
        search->setIconPath(iconPath);
        searches << search;
        return search;
    }
    QList<std::shared_ptr<ProxSearch>> searches;
};

// The icon store keeps an icon under the label of the search that shows it.
class IconLabelsDouble : public IIconLabelSource {
public:
    // A path that is not listed gives a null label.
    QString labelForIconPath(const QString& iconPath) const override { return labels.value(iconPath); }
    QHash<QString, QString> labels;
};

// Looks for the text anywhere within a message, among all entries since the last reset.
bool logged(const QString& text)
{
    const auto& log = DebugLogger::cacheLog();
    return std::any_of(log.begin(), log.end(), [&text](const DebugMessage& m) { return m.message().contains(text); });
}

// Encodes in memory, so the server can hand out an icon without a file on disk.
QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Gives null for a marker of another class; the tests use the result unchecked, so it is meant for
// markers made by these sets.
NonGraphicMarker* logical(const IMarkerPtr& marker)
{
    return dynamic_cast<NonGraphicMarker*>(marker.get());
}

}

class tst_MobileMarkerManager : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Window and host serve all tests; the host is built on the window and is therefore
        // removed before it.
        m_window = std::make_unique<QWidget>();
        m_host = std::make_unique<OverlayPopUpHost>(m_window.get());
    }
    void cleanupTestCase()
    {
        m_host.reset();
        m_window.reset();
    }
    void init()
    {
        DebugLogger::reset();
        ImageSyncManager::reset();
        // Icons come by URL while online.
        RequestManager::IS_ONLINE = true;
        // Has to be in place before a set receives its id, because that is when the set looks its
        // icon up.
        MobileMarkerManager::setProxSearchManager(&m_searches);
        // The host is shared, so a density chosen by an earlier test has to be undone here.
        m_host->setScreenDensity(160);
        IPopUpHost::setCurrent(m_host.get());
    }
    void cleanup()
    {
        // Both static pointers lead to members of this object and are cleared before the next test
        // sets them again.
        IPopUpHost::setCurrent(nullptr);
        MobileMarkerManager::setProxSearchManager(nullptr);
        m_searches.searches.clear();
    }

    void pinStandsOnItsAnchorScaledForTheScreen_data();
    void pinStandsOnItsAnchorScaledForTheScreen();
    void highlightedPinIsAFrameEightPixelsLarger();
    void clusterWithAHighlightedMemberShowsTheFrameUnderItsBadge();
    void tapsAreMeasuredToTheMiddleOfThePin_data();
    void tapsAreMeasuredToTheMiddleOfThePin();
    void iconArrivingLateRepaintsAndEarlyMarkersKeepTheBlankSize();
    void refreshFromAListenerOfARefreshStillPaintsThePins();
    void hidingClearsTheBitmapAndShowingRepaints();
    void resizedGroupGetsABitmapOfItsSizeWithThePinsRepainted();
    void refreshBeforeTheFirstExtentPaintsNothing();
    void proximityIconComesFromItsUrl();
    void iconKeptInMemoryIsDrawnAtItsOwnSize();
    void unloadableOrUnknownIconKeepsTheBlankPin();
    void resultsSetWithoutBlankPinRectangleKeepsTheModelForLater();
    void offlineSetPicksEditOrAddedPins();

private:
    // A proximity set whose pin is `icon`, as if its icon had just been loaded.
    std::unique_ptr<MobileMarkerManager> iconSet(BitmapMarkerFixture& f, const QImage& icon)
    {
        auto manager = std::make_unique<MobileMarkerManager>();
        manager->setMarkersContainer(f.canvas);
        manager->setMapContainer(f.map);
        // No search is registered in the tests that call this, so no icon competes with the one
        // handed over next.
        manager->setId(QStringLiteral("RECH"));
        manager->takeLoadedIcon(icon);
        return manager;
    }

    ProxSearchesDouble m_searches;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<OverlayPopUpHost> m_host;
};

void tst_MobileMarkerManager::pinStandsOnItsAnchorScaledForTheScreen_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("painted");
    // At 320 dpi the 20 by 30 icon grows by half to 30 by 45; at 240 and at 160 it keeps its size.
    QTest::newRow("320 dpi") << 320 << QSize(30, 45);
    QTest::newRow("240 dpi") << 240 << QSize(20, 30);
    QTest::newRow("160 dpi") << 160 << QSize(20, 30);
}

void tst_MobileMarkerManager::pinStandsOnItsAnchorScaledForTheScreen()
{
    QFETCH(int, dpi);
    QFETCH(QSize, painted);
    m_host->setScreenDensity(dpi);
    BitmapMarkerFixture f;
    auto manager = iconSet(f, BitmapMarkerFixture::icon(20, 30));
    QVERIFY(manager->addMarker(BitmapMarkerFixture::result("1", 200, 300), BitmapMarkerFixture::markerId("1")));

    const QImage& bitmap = manager->overlayBitmap();
    QCOMPARE(bitmap.size(), QSize(400, 400));
    // For 30 by 45 the corner is (200 - 15, 300 - 45) = (185, 255), for 20 by 30 it is (190, 270).
    const int left = 200 - painted.width() / 2;
    const int top = 300 - painted.height();
    QVERIFY(!BitmapMarkerFixture::transparentAt(bitmap, left, top));
    // The last painted column is left + width - 1 and the last row 299, one above the anchor; the
    // pixels just outside must stay empty.
    QVERIFY(!BitmapMarkerFixture::transparentAt(bitmap, left + painted.width() - 1, 299));
    QVERIFY(BitmapMarkerFixture::transparentAt(bitmap, left - 1, top));
    QVERIFY(BitmapMarkerFixture::transparentAt(bitmap, left + painted.width(), 299));
    QVERIFY(BitmapMarkerFixture::transparentAt(bitmap, left, top - 1));
    // The anchor itself lies just under the pin and is not painted.
    QVERIFY(BitmapMarkerFixture::transparentAt(bitmap, 200, 300));
    // The bitmap is what the markers group shows.
    QVERIFY(manager->bitmapElement());
    QCOMPARE(manager->bitmapElement()->parentItem(), f.canvas);
    // The addresses are compared: the element shows the manager's own image, so painting into it
    // needs no handing over.
    QCOMPARE(manager->bitmapElement()->image(), &bitmap);
}

void tst_MobileMarkerManager::highlightedPinIsAFrameEightPixelsLarger()
{
    BitmapMarkerFixture f;
    auto manager = iconSet(f, BitmapMarkerFixture::icon(20, 40));
    const IMarkerPtr marker =
        manager->addMarker(BitmapMarkerFixture::result("1", 200, 300), BitmapMarkerFixture::markerId("1"), true);
    // The highlight is set once the marker exists, and the refresh that follows is what brings the
    // frame into the bitmap.
    logical(marker)->setHighlighted(true);
    manager->refreshMarkersPosition();

    const QImage& bitmap = manager->overlayBitmap();
    const QRgb frame = QColor::fromRgba(MobileMarkerManager::HIGHLIGHT_COLOR).rgba();
    // The pin's corner is (190, 260); the frame runs from (188, 258) to (215, 305).
    QCOMPARE(bitmap.pixel(188, 258), frame);
    // 188 to 215 is 28 columns and 258 to 305 is 48 rows, which is 20 by 40 plus 8 each way. The
    // frame stands out 2 pixels on the left and top and 6 on the right and bottom.
    QCOMPARE(bitmap.pixel(215, 305), frame);
    // The frame lies behind the pin: the pin's picture still shows.
    QCOMPARE(bitmap.pixel(200, 280), QColor(0, 160, 0).rgba());
    // The pin ends at (209, 299), so this point shows the frame alone.
    QCOMPARE(bitmap.pixel(212, 302), frame);
    QVERIFY(BitmapMarkerFixture::transparentAt(bitmap, 187, 258));
    QVERIFY(BitmapMarkerFixture::transparentAt(bitmap, 216, 305));
    QVERIFY(BitmapMarkerFixture::transparentAt(bitmap, 200, 306));
}

void tst_MobileMarkerManager::clusterWithAHighlightedMemberShowsTheFrameUnderItsBadge()
{
    BitmapMarkerFixture f;
    auto manager = iconSet(f, BitmapMarkerFixture::icon(20, 40));
    // The two markers stand 20 pixels apart, close enough to be gathered; only the first is
    // highlighted, and that is enough for the whole cluster.
    logical(manager->addMarker(BitmapMarkerFixture::result("1", 190, 300), BitmapMarkerFixture::markerId("1"), true))
        ->setHighlighted(true);
    manager->addMarker(BitmapMarkerFixture::result("2", 210, 300), BitmapMarkerFixture::markerId("2"), true);
    manager->refreshMarkersPosition();

    IMarkerPtr cluster;
    // Hidden entries in the list are passed over; the one left visible is the cluster.
    for (const IMarkerPtr& shown : manager->displayedMarkers()) {
        if (shown->isVisible())
            cluster = shown;
    }
    QVERIFY(cluster);
    QVERIFY(logical(cluster)->clustered());
    // The cluster stands midway between its members: (190 + 210) / 2.
    QCOMPARE(cluster->startX(), 200.0);
    const QImage& bitmap = manager->overlayBitmap();
    const QRgb frame = QColor::fromRgba(MobileMarkerManager::HIGHLIGHT_COLOR).rgba();
    // Pin corner (190, 260): the badge is centred on (210, 260), over the frame.
    QCOMPARE(bitmap.pixel(188, 300), frame);
    // The badge's pixel (8, 8) falls on the top right corner of the pin, so the badge starts at
    // (202, 252).
    QCOMPARE(bitmap.pixel(210, 260), MobileMarkerManager::PLUS_CLUSTER_BITMAP_DATA.pixel(8, 8));
    QVERIFY(bitmap.pixel(210, 260) != frame);
}

void tst_MobileMarkerManager::tapsAreMeasuredToTheMiddleOfThePin_data()
{
    QTest::addColumn<double>("tapY");
    QTest::addColumn<bool>("hit");
    // A 20 by 40 pin standing on (200, 300): its middle is (200, 280).
    QTest::newRow("35 below the tip, 55 from the middle") << 335.0 << false;
    // 45 squared is 2025, below the limit of 2500, whereas 55 squared in the row above is 3025.
    QTest::newRow("65 above the tip, 45 from the middle") << 235.0 << true;
    // A distance of exactly 50 is a miss: the limit itself is excluded.
    QTest::newRow("exactly 50 from the middle") << 330.0 << false;
    // The tip is 20 from the middle, well within reach.
    QTest::newRow("on the tip") << 300.0 << true;
}

void tst_MobileMarkerManager::tapsAreMeasuredToTheMiddleOfThePin()
{
    QFETCH(double, tapY);
    QFETCH(bool, hit);
    BitmapMarkerFixture f;
    auto manager = iconSet(f, BitmapMarkerFixture::icon(20, 40));
    const IMarkerPtr marker =
        manager->addMarker(BitmapMarkerFixture::result("1", 200, 300), BitmapMarkerFixture::markerId("1"));
    // Both the limit and the distance returned are squared, so 50 pixels are passed as 2500. A
    // miss returns an infinite distance.
    const auto [found, distance] = manager->getMarkerAroundPoint(200, tapY, 50 * 50);
    QCOMPARE(found == marker, hit);
    if (hit)
        QCOMPARE(distance, (tapY - 280) * (tapY - 280));
    else
        QVERIFY(qIsInf(distance));
}

void tst_MobileMarkerManager::iconArrivingLateRepaintsAndEarlyMarkersKeepTheBlankSize()
{
    BitmapMarkerFixture f;
    MobileMarkerManager manager;
    manager.setMarkersContainer(f.canvas);
    manager.setMapContainer(f.map);
    manager.setId(QStringLiteral("RECH"));
    // No icon has arrived, so the marker is added with the blank pin and the log says so.
    const IMarkerPtr early =
        manager.addMarker(BitmapMarkerFixture::result("1", 100, 300), BitmapMarkerFixture::markerId("1"));
    QVERIFY(logged(MobileMarkerManager::NO_PIN_YET));
    const QSize blank = manager.blankBitmapData().size();
    QCOMPARE(QSizeF(early->width(), early->height()), QSizeF(blank));
    // The middle of the blank pin lies half its height above the anchor.
    QCOMPARE(manager.overlayBitmap().pixel(100, 300 - blank.height() / 2),
             manager.blankBitmapData().pixel(blank.width() / 2, blank.height() / 2));

    manager.takeLoadedIcon(BitmapMarkerFixture::icon(40, 60, Qt::blue));
    // The icon of 40 by 60 covers rows 240 to 299. It appears without a refresh from the test, as
    // taking the icon repaints by itself.
    QCOMPARE(manager.overlayBitmap().pixel(100, 250), QColor(Qt::blue).rgba());
    // A marker takes its size when it is added: the early one keeps the blank pin's, though the
    // new icon is painted for it.
    QCOMPARE(QSizeF(early->width(), early->height()), QSizeF(blank));
    const IMarkerPtr late =
        manager.addMarker(BitmapMarkerFixture::result("2", 300, 300), BitmapMarkerFixture::markerId("2"));
    QCOMPARE(QSizeF(late->width(), late->height()), QSizeF(40, 60));
}

void tst_MobileMarkerManager::refreshFromAListenerOfARefreshStillPaintsThePins()
{
    BitmapMarkerFixture f;
    auto manager = iconSet(f, BitmapMarkerFixture::icon(20, 30));
    manager->addMarker(BitmapMarkerFixture::result("1", 200, 300), BitmapMarkerFixture::markerId("1"), true);
    int nested = 0;
    manager->addEventListener(MarkerManagerEvent::ON_MARKERS_VISIBLE, [&](Event&) {
        // Only the first event starts another refresh; without this condition the two would call
        // each other without end.
        if (nested++ == 0)
            manager->refreshMarkersPosition();
    });
    manager->refreshMarkersPosition();
    // One event comes from the outer refresh and one from the nested one.
    QCOMPARE(nested, 2);
    // The pin covers rows 270 to 299, so row 285 runs through its middle. It must still be there
    // when both refreshes are over.
    QVERIFY(!BitmapMarkerFixture::transparentAt(manager->overlayBitmap(), 200, 285));
}

void tst_MobileMarkerManager::hidingClearsTheBitmapAndShowingRepaints()
{
    BitmapMarkerFixture f;
    auto manager = iconSet(f, BitmapMarkerFixture::icon(20, 30));
    const IMarkerPtr marker =
        manager->addMarker(BitmapMarkerFixture::result("1", 200, 300), BitmapMarkerFixture::markerId("1"));
    manager->setVisibility(false);
    QVERIFY(BitmapMarkerFixture::transparentAt(manager->overlayBitmap(), 200, 285));
    QVERIFY(!manager->bitmapElement()->isVisible());
    QVERIFY(!marker->isVisible());
    // A hidden set answers no taps, even right on the pin.
    QVERIFY(!manager->getMarkerAroundPoint(200, 285, 2500).first);

    // The marker was kept while hidden, so showing the set paints it again without a further call.
    manager->setVisibility(true);
    QVERIFY(!BitmapMarkerFixture::transparentAt(manager->overlayBitmap(), 200, 285));
    QVERIFY(manager->bitmapElement()->isVisible());
}

void tst_MobileMarkerManager::resizedGroupGetsABitmapOfItsSizeWithThePinsRepainted()
{
    BitmapMarkerFixture f;
    auto manager = iconSet(f, BitmapMarkerFixture::icon(20, 30));
    manager->addMarker(BitmapMarkerFixture::result("1", 200, 300), BitmapMarkerFixture::markerId("1"));
    // Resizing the group is all the test does; the set has to follow by itself with a new bitmap,
    // and as that starts out without pins they must be painted again.
    f.canvas->setSize(400, 600);
    QCOMPARE(manager->overlayBitmap().size(), QSize(400, 600));
    QVERIFY(!BitmapMarkerFixture::transparentAt(manager->overlayBitmap(), 200, 285));
}

void tst_MobileMarkerManager::refreshBeforeTheFirstExtentPaintsNothing()
{
    // The map starts without an extent, so no position can be turned into pixels yet.
    BitmapMarkerFixture f(false);
    f.canvas->setSize(0, 0);
    auto manager = iconSet(f, BitmapMarkerFixture::icon(20, 30));
    // An image needs a pixel each way, also before the group has a size.
    QCOMPARE(manager->overlayBitmap().size(), QSize(1, 1));
    const IMarkerPtr marker =
        manager->addMarker(BitmapMarkerFixture::result("1", 200, 300), BitmapMarkerFixture::markerId("1"));
    // The marker is accepted all the same and waits to be displayed.
    QVERIFY(marker);
    manager->refreshMarkersPosition();
    QVERIFY(manager->displayedMarkers().isEmpty());

    f.canvas->setSize(400, 400);
    // A size alone is not enough; the extent is needed too.
    QVERIFY(manager->displayedMarkers().isEmpty());
    // 400 units over 400 pixels make one unit a pixel.
    f.map->setExtent(MapExtent(400, 0, 400, 0));
    manager->refreshMarkersPosition();
    QVERIFY(!BitmapMarkerFixture::transparentAt(manager->overlayBitmap(), 200, 285));
}

void tst_MobileMarkerManager::proximityIconComesFromItsUrl()
{
    // The density must be set before the icon arrives, since scaling takes place on loading.
    m_host->setScreenDensity(320);
    FakeServer server;
    QVERIFY(server.listen());
    server.setFile("/icons/poi.png", png(BitmapMarkerFixture::icon(20, 30, Qt::red)), "image/png");
    const auto search = m_searches.add(QStringLiteral("Écoles"), server.url("/icons/poi.png").toString());

    BitmapMarkerFixture f;
    MobileMarkerManager manager;
    manager.setMarkersContainer(f.canvas);
    manager.setMapContainer(f.map);
    manager.setId(QStringLiteral("Écoles"));
    auto srm = BitmapMarkerFixture::result("7", 200, 300);
    manager.addMarker(std::make_shared<ProxSearchSRM>(search, srm), QStringLiteral("Écoles||7"));
    // The load runs through the event loop, hence the waiting. The size is read only once there is
    // a rectangle, and 30 by 45 shows that the icon was scaled by half.
    QTRY_VERIFY(manager.pinRectangle() && manager.pinRectangle()->size() == QSize(30, 45));
    QCOMPARE(manager.overlayBitmap().pixel(200, 280), QColor(Qt::red).rgba());
    // The pin covers columns 185 to 214, so 184 is the first one outside.
    QVERIFY(BitmapMarkerFixture::transparentAt(manager.overlayBitmap(), 184, 280));
}

void tst_MobileMarkerManager::iconKeptInMemoryIsDrawnAtItsOwnSize()
{
    // Kept icons were scaled for the screen when they were stored.
    m_host->setScreenDensity(320);
    IconLabelsDouble labels;
    // The way to the kept icon leads from the set's id to the search, from its icon path to this
    // label, and from the label to the picture in the store.
    labels.labels.insert("http://icons/poi.png", "Écoles");
    ImageSyncManager::setProxSearchSource(&labels);
    ImageSyncManager::putFileLocal("Écoles", BitmapMarkerFixture::icon(30, 45, Qt::red));
    m_searches.add(QStringLiteral("Écoles"), "http://icons/poi.png");

    BitmapMarkerFixture f;
    MobileMarkerManager manager;
    manager.setMarkersContainer(f.canvas);
    manager.setMapContainer(f.map);
    manager.setId(QStringLiteral("Écoles"));
    // Nothing is awaited: the kept icon is there as soon as the id is set. Scaled once more at 320
    // dpi it would be 45 wide, not 30.
    QCOMPARE(manager.pinRectangle(), std::optional<QRect>(QRect(0, 0, 30, 45)));
    // The store was given the address of a local, so it is reset before that local goes.
    ImageSyncManager::reset();
}

void tst_MobileMarkerManager::unloadableOrUnknownIconKeepsTheBlankPin()
{
    FakeServer server;
    QVERIFY(server.listen());
    // The server has no file under this path, so the load fails.
    m_searches.add(QStringLiteral("Parcs"), server.url("/icons/missing.png").toString());
    BitmapMarkerFixture f;
    MobileMarkerManager broken;
    broken.setMarkersContainer(f.canvas);
    broken.setMapContainer(f.map);
    broken.setId(QStringLiteral("Parcs"));
    QTRY_VERIFY(logged(MobileMarkerManager::ICON_LOAD_ERROR));

    MobileMarkerManager unknown;
    // The id alone starts the search, so neither container nor map is needed to see it fail.
    unknown.setId(QStringLiteral("Inconnue"));
    QVERIFY(logged(MobileMarkerManager::NO_PROX_SEARCH + QStringLiteral("Inconnue")));

    // Added after the failure was logged: the set stays usable and goes on with the blank pin.
    broken.addMarker(BitmapMarkerFixture::result("1", 200, 300), BitmapMarkerFixture::markerId("1"));
    QCOMPARE(broken.pinImage(), broken.blankBitmapData());
    QCOMPARE(*broken.pinRectangle(), *MobileMarkerManager::MARKER_RESULT_RECTANGLE);
}

void tst_MobileMarkerManager::resultsSetWithoutBlankPinRectangleKeepsTheModelForLater()
{
    BitmapMarkerFixture f;
    ResultsMarkerManager manager;
    manager.setMarkersContainer(f.canvas);
    manager.setMapContainer(f.map);
    const IMarkerPtr marker =
        manager.addMarker(BitmapMarkerFixture::result("1", 200, 300), BitmapMarkerFixture::markerId("1"));
    QCOMPARE(QSizeF(marker->width(), marker->height()), QSizeF(MobileMarkerManager::MARKER_RESULT_RECTANGLE->size()));
    QCOMPARE(manager.overlayBitmap().pixel(200, 300 - int(marker->height()) / 2),
             manager.blankBitmapData().pixel(int(marker->width()) / 2, int(marker->height()) / 2));

    // The rectangle is static and shared by the sets, so its value is kept and put back once the
    // set has been tried without it.
    const std::optional<QRect> kept = MobileMarkerManager::MARKER_RESULT_RECTANGLE;
    MobileMarkerManager::MARKER_RESULT_RECTANGLE.reset();
    // Without a rectangle there is no size to give the marker, so none is returned; the id is kept
    // in markersInError() instead.
    QVERIFY(!manager.addMarker(BitmapMarkerFixture::result("2", 100, 100), BitmapMarkerFixture::markerId("2")));
    MobileMarkerManager::MARKER_RESULT_RECTANGLE = kept;
    QVERIFY(logged(MobileMarkerManager::NO_PIN_YET));
    QVERIFY(manager.markersInError().contains(BitmapMarkerFixture::markerId("2")));
}

void tst_MobileMarkerManager::offlineSetPicksEditOrAddedPins()
{
    BitmapMarkerFixture f;
    OfflineMarkerManager manager;
    manager.setMarkersContainer(f.canvas);
    manager.setMapContainer(f.map);
    // The first word of the text picks the pin: "Edition" the edit one, "Ajout" the added one.
    manager.addMarker(BitmapMarkerFixture::result("1", 100, 300, QStringLiteral("Edition le 03/02/2026")), "1", true);
    manager.addMarker(BitmapMarkerFixture::result("2", 300, 300, QStringLiteral("Ajout le 03/02/2026")), "2", true);
    manager.addMarker(BitmapMarkerFixture::result("3", 100, 150, QStringLiteral("Edition le 03/02/2026")), "3", true);
    // Only 10 pixels from the third, so the two are gathered at x = 105.
    manager.addMarker(BitmapMarkerFixture::result("4", 110, 150, QStringLiteral("Edition le 03/02/2026")), "4", true);
    manager.refreshMarkersPosition();

    const QRect rectangle = *OfflineMarkerManager::ADDED_RECTANGLE;
    const QPoint middle(rectangle.width() / 2, rectangle.height() / 2);
    const QImage& bitmap = manager.overlayBitmap();
    // Goes up from the anchor by half a pin, which is the pin's middle row.
    auto pixelAt = [&](int anchorX, int anchorY) { return bitmap.pixel(anchorX, anchorY - middle.y()); };
    QCOMPARE(pixelAt(100, 300), OfflineMarkerManager::EDIT_BITMAP_DATA.pixel(middle));
    QCOMPARE(pixelAt(300, 300), OfflineMarkerManager::ADDED_BITMAP_DATA.pixel(middle));
    // Two edits gathered: the "added" pin, with the badge.
    QCOMPARE(pixelAt(105, 150), OfflineMarkerManager::ADDED_BITMAP_DATA.pixel(middle));
    // The badge is centred on the top right corner of the pin: half a width to the right of the
    // anchor and a full height above it.
    const int badgeX = 105 + rectangle.width() / 2;
    const int badgeY = 150 - rectangle.height();
    QCOMPARE(bitmap.pixel(badgeX, badgeY), MobileMarkerManager::PLUS_CLUSTER_BITMAP_DATA.pixel(8, 8));
}

QTEST_MAIN(tst_MobileMarkerManager)
#include "tst_MobileMarkerManager.moc"

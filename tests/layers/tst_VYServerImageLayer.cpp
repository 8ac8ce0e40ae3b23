/*
 * Exercises VYServerImageLayer from extent change to pixels on screen, against a fake server whose
 * drawn ground can be computed for each view pixel. An extent change makes the handler send
 * BuildMap; its answer sets the map's extent and the overlays, and the picture it names is then
 * loaded and put at rest. waitForAnswers stops after the first stage and waitForPicture after the
 * second, so a test can step in between. Locking the handler holds back new pictures while the
 * moves of the old one are measured. Pending requests must end before the fixture is destroyed.
 */
#include "MapImageFixture.h"

#include "layers/overlays/NotStaticCopyrights.h"
#include "layers/overlays/NotStaticScaleBase.h"
#include "layers/overlays/TextOutlines.h"
#include "layers/overlays/ToolTipLayer.h"
#include "layers/overlays/ToolTipObject.h"
#include "mapcore/view/MapEvent.h"

namespace {
// Smoothing and antialiasing leave a few levels of difference.
bool near(const QColor& a, const QColor& b, int tolerance = 12)
{
    // Each channel is compared by itself and alpha is ignored. With the default tolerance, 200
    // matches 212 but not 213.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor& c)
{
    return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Cell centres, away from the overlays at the bottom.
const QList<QPoint> kSamples{{12, 12}, {212, 137}, {387, 62}, {112, 212}};

// The view's extent zoomed in by 2 about its centre.
MapExtent halved(const MapExtent& e)
{
    // A quarter of the size on either side of the centre leaves half the size: 0 to 800 has its
    // centre at 400 and becomes 200 to 600.
    const double cx = (e.west + e.east) / 2;
    const double cy = (e.south + e.north) / 2;
    return MapExtent(cy + e.height() / 4, cy - e.height() / 4, cx + e.width() / 4, cx - e.width() / 4);
}

// Positive dx goes east and positive dy north. The size, and so the scale, stays the same.
MapExtent moved(const MapExtent& e, double dx, double dy)
{
    return MapExtent(e.north + dy, e.south + dy, e.east + dx, e.west + dx);
}
}

class TestVYServerImageLayer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void pictureIsPlacedAtTheAnsweredExtent();
    void maskRedChannelBecomesTransparency_data();
    void maskRedChannelBecomesTransparency();
    void plainPictureReplacesMaskedOneAndBack();
    void oldPictureStaysOverTheGroundUntilTheNextArrives();
    void extentChangeThatMovesNothing_data();
    void extentChangeThatMovesNothing();
    void dragMovesThePictureAndCancelsItsLoad();
    void dragStopsThePictureLoadOfAnAnswerAlreadyIn();
    void answerArrivingDuringADragIsStillApplied();
    void answerWithMissingBlocks_data();
    void answerWithMissingBlocks();
    void unreadablePictureGoesToTheHandler();
    void layerWithoutHandlerAsksNothing();
    void pictureArrivingWhileHiddenShowsTheLayerAgain();
    void hoverZonesComeWithThePictureAndAnswerThePointer();
    void extentPushedBackInsideTheConstraintMovesThePicture();
    void resizeMovesThePictureByTheSizeChange();
    void pictureScaleBarIsPlacedOnceItsPictureArrives();

private:
    std::unique_ptr<FakeServer> m_server;
    // Declared after the server the fixture is built on, so that it is destroyed first.
    std::unique_ptr<MapImageFixture> f;
};

void TestVYServerImageLayer::initTestCase()
{
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
}

void TestVYServerImageLayer::cleanup()
{
    // A picture still asked for is answered to the fixture's handler, or ends with the
    // process, its reply never freed.
    QVERIFY(QTest::qWaitFor([] { return !RequestManager::getInstance()->isProcessingRequest(); }, 10000));
    f.reset();
    // Subscriptions, cached log and FREEZE are shared by the whole process, so they are put back
    // here or one test's leftovers would reach the next.
    EventBroker::clearAllSubscriptions();
    DebugLogger::reset();
    VYServerImageLayer::FREEZE = false;
}

void TestVYServerImageLayer::pictureIsPlacedAtTheAnsweredExtent()
{
    f = std::make_unique<MapImageFixture>(*m_server);
    QVERIFY(f->layer);
    QCOMPARE(f->layer->getLabel(), QStringLiteral("VYServerImageLayer"));
    QVERIFY(f->waitForPicture());

    const QList<FakeRequest> asked = m_server->commands("BuildMap");
    // Setting up the layer and showing its first picture must cost a single request.
    QCOMPARE(asked.size(), 1);
    const QString action = asked.first().value("ACTION");
    QVERIFY2(action.contains("EMPRISE=" + MapImageFixture::START.toVYServString() + "!TOOLTIPS=0"), qPrintable(action));
    QVERIFY(action.contains("OUTPUTSIZE=400@300"));

    const QImage shown = f->grab();
    for (const QPoint& p : kSamples)
        QVERIFY2(near(shown.pixelColor(p), f->groundAt(p)),
                 qPrintable(QStringLiteral("%1,%2: %3 for %4").arg(p.x()).arg(p.y())
                                .arg(describe(shown.pixelColor(p)), describe(f->groundAt(p)))));
    QCOMPARE(f->layer->vyServerImage()->pos(), QPointF(0, 0));
    QCOMPARE(f->layer->vyServerImage()->scale(), 1.0);
    // 800 units over 400 pixels is 2 units per pixel, and 2 / 0.00028 = 7142.86, which rounds to
    // 7143.
    QCOMPARE(f->handler.currentScale, std::round(2 / 0.00028));

    // The overlays came with the answer.
    NotStaticScaleBase* bar = f->layer->scaleComponent();
    QVERIFY(bar);
    QCOMPARE(bar->getScaleText(), FakeMapImages::scaleText(800, 400));
    QCOMPARE(f->component->getStaticChildByName(VYServerImageLayer::SCALE_COMPONENT_NAME), bar);
    QCOMPARE(f->layer->getCopyrightComponent()->lines().size(), 2);

    const QString folder = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../../screenshots");
    // QImage::save does not create folders and would fail if this one were absent.
    QDir().mkpath(folder);
    QVERIFY(shown.save(folder + "/server_image_layer.png"));
}

void TestVYServerImageLayer::maskRedChannelBecomesTransparency_data()
{
    QTest::addColumn<QSize>("maskSize");
    // A default QSize is invalid, which the test takes to mean the picture's own 400 by 300.
    QTest::newRow("mask of the picture's size") << QSize();
    QTest::newRow("smaller mask") << QSize(200, 100);
}

void TestVYServerImageLayer::maskRedChannelBecomesTransparency()
{
    QFETCH(QSize, maskSize);
    FakeMapImages::Answer answer;
    answer.mask = true;
    answer.maskSize = maskSize;
    f = std::make_unique<MapImageFixture>(*m_server, answer);
    QVERIFY(f->waitForPicture());
    QCOMPARE(m_server->commands("BuildMap").size(), 1);

    const QImage pixels = f->layer->vyServerImage()->displayedImage();
    QCOMPARE(pixels.size(), QSize(400, 300));
    const QSize mask = maskSize.isValid() ? maskSize : QSize(400, 300);
    // Red 255 over the mask's top half, 0 below it, nothing outside it.
    QCOMPARE(pixels.pixelColor(5, 5).alpha(), 255);
    // Five pixels above the mask's bottom edge, so in its half without red: row 295 for the full
    // mask, row 95 for the smaller one.
    QCOMPARE(pixels.pixelColor(5, mask.height() - 5).alpha(), 0);
    if (maskSize.isValid()) {
        // The smaller mask is not stretched over the picture. At (205, 5) the point is just past
        // its 200 columns and must be transparent, although the row lies in the mask's red half.
        QCOMPARE(pixels.pixelColor(mask.width() + 5, 5).alpha(), 0);
        QCOMPARE(pixels.pixelColor(390, 290).alpha(), 0);
    }
    QVERIFY(near(pixels.pixelColor(12, 12), f->groundAt(QPoint(12, 12))));

    // Where the picture is transparent the map's white background shows.
    const QImage shown = f->grab();
    QVERIFY(near(shown.pixelColor(12, 12), f->groundAt(QPoint(12, 12))));
    QCOMPARE(shown.pixelColor(12, mask.height() - 12), QColor(Qt::white));
}

void TestVYServerImageLayer::plainPictureReplacesMaskedOneAndBack()
{
    FakeMapImages::Answer answer;
    answer.mask = true;
    f = std::make_unique<MapImageFixture>(*m_server, answer);
    QVERIFY(f->waitForPicture());
    // Row 290 is in the lower half of the mask, so alpha at this point tells a masked picture (0)
    // from a plain one (255).
    QCOMPARE(f->layer->vyServerImage()->displayedImage().pixelColor(5, 290).alpha(), 0);

    // The server's answer is changed before the extent, since the extent change is what asks for
    // the next picture.
    f->images.answer.mask = false;
    f->map->setExtent(moved(MapImageFixture::START, 100, 0));
    QVERIFY(f->waitForPicture());
    QCOMPARE(f->layer->vyServerImage()->displayedImage().pixelColor(5, 290).alpha(), 255);
    QVERIFY(near(f->grab().pixelColor(12, 287), f->groundAt(QPoint(12, 287))));

    f->images.answer.mask = true;
    f->map->setExtent(MapImageFixture::START);
    QVERIFY(f->waitForPicture());
    QCOMPARE(f->layer->vyServerImage()->displayedImage().pixelColor(5, 290).alpha(), 0);
    // After masked, plain and masked again, one child item must remain: pictures replace each
    // other and do not pile up.
    QCOMPARE(f->layer->vyServerImage()->childItems().size(), 1);
}

void TestVYServerImageLayer::oldPictureStaysOverTheGroundUntilTheNextArrives()
{
    f = std::make_unique<MapImageFixture>(*m_server);
    QVERIFY(f->waitForPicture());
    NotStaticImage* picture = f->layer->vyServerImage();

    // Two zoom-ins by 2 before any picture arrives compose.
    f->handler.lock();
    f->map->setExtent(halved(MapImageFixture::START));
    QCOMPARE(picture->scale(), 2.0);
    // Zooming about the view's centre (200, 150) puts the corner at 200 - 2 * 200 = -200 and 150 -
    // 2 * 150 = -150.
    QCOMPARE(picture->pos(), QPointF(-200, -150));
    f->map->setExtent(halved(halved(MapImageFixture::START)));
    QCOMPARE(picture->scale(), 4.0);
    // The second zoom builds on the first: the scale is 2 * 2 = 4 and the corner lies at 200 - 4 *
    // 200 = -600 and 150 - 4 * 150 = -450.
    QCOMPARE(picture->pos(), QPointF(-600, -450));
    // The stretched picture still shows the ground under each pixel (cells are 100 pixels now).
    const QImage stretched = f->grab();
    // Cell edges now fall at x = 100, 200, 300 and at y = 50, 150, 250, so these points are cell
    // centres, where blending with the neighbours is weakest. Stretching still blurs, hence the
    // wider tolerance.
    for (const QPoint& p : {QPoint(150, 100), QPoint(250, 200)})
        QVERIFY2(near(stretched.pixelColor(p), f->groundAt(p), 24),
                 qPrintable(describe(stretched.pixelColor(p)) + " for " + describe(f->groundAt(p))));
    QVERIFY(!f->component->isToolTipLayerVisible());

    // The picture of the final extent is shown at rest.
    f->handler.unlock();
    // The extent itself has not changed since the lock, so it is set again to bring its picture.
    f->map->resetExtent();
    QVERIFY(f->waitForPicture());
    QCOMPARE(picture->scale(), 1.0);
    QCOMPARE(picture->pos(), QPointF(0, 0));
    QVERIFY(f->component->isToolTipLayerVisible());
    QVERIFY(near(f->grab().pixelColor(12, 12), f->groundAt(QPoint(12, 12))));
}

void TestVYServerImageLayer::extentChangeThatMovesNothing_data()
{
    QTest::addColumn<bool>("sameText");
    QTest::newRow("same extent again") << true;
    QTest::newRow("change without transitions") << false;
}

void TestVYServerImageLayer::extentChangeThatMovesNothing()
{
    QFETCH(bool, sameText);
    f = std::make_unique<MapImageFixture>(*m_server);
    QVERIFY(f->waitForPicture());
    // Without the lock a new picture could arrive and go to (0, 0) at scale 1, hiding a move that
    // should not have happened.
    f->handler.lock();
    if (sameText)
        f->map->setExtent(MapExtent(MapImageFixture::START));
    else
        f->map->setExtent(halved(MapImageFixture::START), false);
    // The old picture must stay put in both cases, even though the second one really changes the
    // view.
    QCOMPARE(f->layer->vyServerImage()->pos(), QPointF(0, 0));
    QCOMPARE(f->layer->vyServerImage()->scale(), 1.0);
}

void TestVYServerImageLayer::dragMovesThePictureAndCancelsItsLoad()
{
    f = std::make_unique<MapImageFixture>(*m_server);
    QVERIFY(f->waitForPicture());
    // Taken as a baseline because setting up the fixture may already have cancelled requests. Each
    // of the two pans below must add one.
    const int kills = f->handler.kills;

    f->map->onPanned(QPointF(30, -10));
    f->map->onPanned(QPointF(5, 5));
    QVERIFY(f->layer->wasPannedDuringLoading());
    QVERIFY(!f->layer->isEnabled());
    QCOMPARE(f->handler.kills, kills + 2);
    // Pans are steps that add up: 30 + 5 = 35 and -10 + 5 = -5.
    QCOMPARE(f->layer->vyServerImage()->pos(), QPointF(35, -5));
    // The hover zones move with the picture.
    QCOMPARE(f->component->toolTipLayer()->pos(), QPointF(35, -5));

    // The drag's extent, then its end: one picture for the released drag.
    m_server->clearRequests();
    // The same drag in map units, at 2 per pixel: 35 pixels to the right show ground 70 units
    // further west, and 5 pixels up show ground 10 units further south.
    f->map->setExtent(moved(MapImageFixture::START, -70, -10));
    f->map->onStopPanning();
    QVERIFY(!f->layer->wasPannedDuringLoading());
    // The extent of the drag must not shift the picture a second time, as the pans have already
    // moved it.
    QCOMPARE(f->layer->vyServerImage()->pos(), QPointF(35, -5));
    QVERIFY(f->waitForPicture());
    QCOMPARE(m_server->commands("BuildMap").size(), 1);
    QCOMPARE(f->layer->vyServerImage()->pos(), QPointF(0, 0));
    QCOMPARE(f->component->toolTipLayer()->pos(), QPointF(0, 0));
    QVERIFY(f->layer->isEnabled());
}

void TestVYServerImageLayer::dragStopsThePictureLoadOfAnAnswerAlreadyIn()
{
    f = std::make_unique<MapImageFixture>(*m_server);
    // Stops between the two stages: the answer is in, but its picture is still loading when the
    // pan comes. Such a load is dropped, and the picture stays where the drag left it.
    QVERIFY(f->waitForAnswers(1));
    f->map->onPanned(QPointF(10, 0));
    QVERIFY(!f->waitForPicture(300));
    QCOMPARE(f->layer->vyServerImage()->pos(), QPointF(10, 0));
}

void TestVYServerImageLayer::answerArrivingDuringADragIsStillApplied()
{
    f = std::make_unique<MapImageFixture>(*m_server);
    QVERIFY(f->waitForPicture());
    // Set before the extent change so that it holds back that BuildMap, leaving its answer to
    // arrive after the pan.
    m_server->failCommand("BuildMap", FakeFault::delay(150), 1);
    f->map->setExtent(moved(MapImageFixture::START, 50, 0));
    // The drag starts while the server is still drawing: nothing of the request is cancelled.
    f->map->onPanned(QPointF(20, 0));
    QVERIFY(f->waitForPicture());
    QCOMPARE(f->handler.answers, 2);
    // At rest although the finger is still down; the zones wait for the next picture.
    QCOMPARE(f->layer->vyServerImage()->pos(), QPointF(0, 0));
    QCOMPARE(f->layer->vyServerImage()->scale(), 1.0);
    QCOMPARE(f->component->toolTipLayer()->pos(), QPointF(20, 0));
    QVERIFY(!f->component->isToolTipLayerVisible());
    f->map->onStopPanning();
}

void TestVYServerImageLayer::answerWithMissingBlocks_data()
{
    QTest::addColumn<QString>("missing");
    QTest::addColumn<bool>("pictureShown");
    QTest::addColumn<bool>("mapMoved");
    QTest::addColumn<int>("copyrightLines");

    QTest::newRow("whole answer") << QString() << true << true << 2;
    QTest::newRow("no scale block") << "ECHELLE" << true << true << 2;
    QTest::newRow("no extent") << "extent" << true << false << 2;
    QTest::newRow("no copyrights") << "METADATA" << true << true << 0;
    // Without a picture the rest of the answer must not move the map, so the asked extent stays,
    // and the scale bar keeps its earlier text.
    QTest::newRow("no picture") << "SRC" << false << false << 2;
}

void TestVYServerImageLayer::answerWithMissingBlocks()
{
    QFETCH(QString, missing);
    QFETCH(bool, pictureShown);
    QFETCH(bool, mapMoved);
    QFETCH(int, copyrightLines);

    // A first whole answer puts the overlays up.
    f = std::make_unique<MapImageFixture>(*m_server);
    QVERIFY(f->waitForPicture());
    const QString barText = f->layer->scaleComponent()->getScaleText();

    FakeMapImages::Answer& answer = f->images.answer;
    answer.scale = missing != "ECHELLE";
    answer.extent = missing != "extent";
    answer.copyrights = missing != "METADATA";
    answer.src = missing != "SRC";
    // The server draws 100 map units further north-east than asked, at another scale.
    answer.extentShift = 100;
    // 1000 by 750 units keeps the view's 4 to 3 shape but gives 2.5 units per pixel in place of 2,
    // so scale values left from the first answer can be told from new ones.
    const MapExtent asked(6860750, 6860000, 651000, 650000);
    f->map->setExtent(asked);
    QVERIFY(f->waitForAnswers(2));
    // When no picture is due, the wait has to run out, so it is kept short.
    QCOMPARE(f->waitForPicture(pictureShown ? 5000 : 300), pictureShown);

    const MapExtent expected = mapMoved ? moved(asked, 100, 100) : asked;
    QCOMPARE(f->map->getExtent().toString(), expected.toString());
    // The handler is told once about an answer that brings no picture.
    QCOMPARE(f->handler.noMapObjects, missing == "SRC" ? 1 : 0);
    if (missing == "SRC" || missing == "ECHELLE")
        QCOMPARE(f->layer->scaleComponent()->getScaleText(), barText);
    else
        QCOMPARE(f->layer->scaleComponent()->getScaleText(), FakeMapImages::scaleText(1000, 400));
    // 1000 / 400 / 0.00028 = 8928.57, which rounds to 8929. An answer without its scale block sets
    // -1 and does not keep the previous scale, whereas the bar above keeps its old text.
    if (missing != "SRC")
        QCOMPARE(f->handler.currentScale, missing == "ECHELLE" ? -1.0 : std::round(1000.0 / 400 / 0.00028));
    QCOMPARE(f->layer->getCopyrightComponent()->lines().size(), copyrightLines);
    // Without its extent the answer's picture lies elsewhere than the map says.
    if (pictureShown && missing != "extent") {
        const QImage shown = f->grab();
        for (const QPoint& p : kSamples)
            QVERIFY(near(shown.pixelColor(p), f->groundAt(p)));
    }
}

void TestVYServerImageLayer::unreadablePictureGoesToTheHandler()
{
    f = std::make_unique<MapImageFixture>(*m_server);
    QVERIFY(f->waitForPicture());
    // The download succeeds and the content type is right, so the failure comes from decoding the
    // bytes.
    m_server->setFile("/maps/broken.png", "not a picture", "image/png");
    pugi::xml_document answer;
    answer.load_string(("<MAP><SRC>" + m_server->url("/maps/broken.png").toString() + "</SRC></MAP>").toUtf8());
    // Gives the old picture an offset that can be recognised. If the broken picture were taken as
    // arrived, the position would go back to (0, 0).
    f->map->onPanned(QPointF(3, 3));
    f->map->onStopPanning();
    // The answer is passed straight to the callback, without a BuildMap request.
    f->handler.sendToMapCallback()(answer.document_element());
    QVERIFY(QTest::qWaitFor([this] { return !f->handler.errors.isEmpty(); }, 5000));
    // The old picture stays where it was, the zones hidden.
    QCOMPARE(f->layer->vyServerImage()->pos(), QPointF(3, 3));
    QVERIFY(!f->component->isToolTipLayerVisible());
}

void TestVYServerImageLayer::layerWithoutHandlerAsksNothing()
{
    f = std::make_unique<MapImageFixture>(*m_server);
    QVERIFY(f->waitForPicture());
    // From here on, a BuildMap request can come only from the layer without a handler.
    m_server->clearRequests();
    VYServerImageLayer orphan(f->map, MapTypeOptions(), MapImageFixture::START, nullptr);
    orphan.setExtent(MapImageFixture::START);
    QTest::qWait(50);
    QCOMPARE(m_server->commands("BuildMap").size(), 0);
    bool logged = false;
    // cleanup resets the logger after each test, so a match here was logged during this one.
    for (const DebugMessage& m : DebugLogger::cacheLog())
        logged = logged || m.message() == VYServerImageLayer::NO_HANDLER;
    QVERIFY(logged);
}

void TestVYServerImageLayer::pictureArrivingWhileHiddenShowsTheLayerAgain()
{
    f = std::make_unique<MapImageFixture>(*m_server);
    QVERIFY(f->waitForPicture());
    // The network is lost, then a late answer's picture arrives.
    f->layer->hide();
    QVERIFY(!f->layer->isVisible());
    // The hidden layer still follows the map's extent, and it is the arrival of the picture that
    // shows it again, along with its hover zones.
    f->map->setExtent(moved(MapImageFixture::START, 40, 0));
    QVERIFY(f->waitForPicture());
    QVERIFY(f->layer->isVisible());
    QVERIFY(f->layer->vyServerImage()->isVisible());
    QVERIFY(f->component->isToolTipLayerVisible());
}

void TestVYServerImageLayer::hoverZonesComeWithThePictureAndAnswerThePointer()
{
    FakeMapImages::Answer answer;
    answer.mapImage = true;
    f = std::make_unique<MapImageFixture>(*m_server, answer);
    QVERIFY(f->waitForPicture());
    ToolTipLayer* zones = f->component->toolTipLayer();
    QCOMPARE(zones->toolTipObjets().size(), 1);
    QVERIFY(f->component->isToolTipLayerVisible());

    // A circle of 10 pixels around (40, 40) of the picture: hit inside, missed outside.
    ToolTipObject* school = zones->toolTipObjets().first();
    // Starts outside the circle so that the highlight that follows is a real change. (42, 38) is
    // about 3 pixels from the centre and hits; (60, 60) is about 28 away and misses.
    QTest::mouseMove(f->view.viewport(), QPoint(120, 120));
    QTRY_VERIFY(!school->isHighlighted());
    QTest::mouseMove(f->view.viewport(), QPoint(42, 38));
    QTRY_VERIFY(school->isHighlighted());
    QTest::mouseMove(f->view.viewport(), QPoint(60, 60));
    QTRY_VERIFY(!school->isHighlighted());

    // Hidden while the next picture is awaited, gone with an answer that has none.
    f->images.answer.mapImage = false;
    f->map->setExtent(moved(MapImageFixture::START, 30, 30));
    // Read before the event loop runs again, so the zones must be hidden by the extent change
    // itself and not by the answer.
    QVERIFY(!f->component->isToolTipLayerVisible());
    QVERIFY(f->waitForPicture());
    QVERIFY(zones->toolTipObjets().isEmpty());
}

void TestVYServerImageLayer::extentPushedBackInsideTheConstraintMovesThePicture()
{
    f = std::make_unique<MapImageFixture>(*m_server);
    QVERIFY(f->waitForPicture());
    f->handler.lock();
    // The allowed area ends 100 map units (50 pixels) east of the view.
    f->map->setConstraintExtent(MapExtent(6860600, 6860000, 650900, 650000 - 2000));
    f->map->setExtent(moved(MapImageFixture::START, 1000, 0));
    // The view is put back with its west edge on the area's east edge; the
    // picture moves by the pixels it was pushed, then follows the extent change.
    QCOMPARE(f->map->getExtent().west, 650900.0);
    // The move of 1000 units is 500 pixels to the left, and the push back of 100 units returns 50
    // of them: -500 + 50 = -450.
    QCOMPARE(f->layer->vyServerImage()->pos(), QPointF(-450, 0));
    // The picture is 400 pixels wide and now spans -450 to -50, wholly outside the view, so the
    // background shows at its centre.
    QVERIFY(f->grab().pixelColor(200, 150) == QColor(Qt::white));
}

void TestVYServerImageLayer::resizeMovesThePictureByTheSizeChange()
{
    f = std::make_unique<MapImageFixture>(*m_server);
    QVERIFY(f->waitForPicture());
    f->handler.lock();
    QList<QPointF> seen;
    // The position is read inside the event and not after setSize returns. The list must hold one
    // entry, so the event is raised once, with the picture moved by 460 - 400 = 60 and 320 - 300 =
    // 20.
    f->map->addEventListener(MapEvent::RESIZED, [this, &seen](Event&) { seen << f->layer->vyServerImage()->pos(); },
                             -1);
    f->map->setSize(460, 320, false);
    QCOMPARE(seen, QList<QPointF>{QPointF(60, 20)});
}

void TestVYServerImageLayer::pictureScaleBarIsPlacedOnceItsPictureArrives()
{
    f = std::make_unique<MapImageFixture>(*m_server);
    QImage picture(100, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    m_server->setFile("/maps/bar.png", FakeMapImages::png(picture), "image/png");
    NotStaticScaleBase bar(f->map);
    bar.setPosition(PositionnedComponent::BOTTOMRIGHT, "0 0 0 0");
    bar.setImageURL(m_server->url("/maps/bar.png").toString());
    pugi::xml_document doc;
    doc.load_string("<ECHELLE><TEXT>1 km</TEXT><WIDTH>100</WIDTH></ECHELLE>");
    bar.setXMLData(doc.first_child());
    // The bar's place depends on the size of its picture, which is known once loaded, hence the
    // retry. In the bottom right corner that gives 400 - 100 = 300 and 300 - 20 = 280.
    QTRY_COMPARE(bar.pos(), QPointF(300, 280));
    QCOMPARE(bar.getNotStaticImage(QString())->displayedImage().size(), QSize(100, 20));
}

QTEST_MAIN(TestVYServerImageLayer)
#include "tst_VYServerImageLayer.moc"

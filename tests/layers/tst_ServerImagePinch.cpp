// Touch only: no mouse calls in this executable.
#include "MapImageFixture.h"

#include "mapcore/commands/CommandManager.h"
#include "mapcore/view/FrameTicker.h"
#include "mapcore/tools/PanAndPinchMappingTool.h"
#include "mapcore/tools/ToolManager.h"

#include <QGraphicsPixmapItem>

// Runs one pinch from press to release against a local FakeServer, telling the stretching of the
// picture on hand apart from the fetching of a new one.
class TestServerImagePinch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void pinchStretchesTheOldPictureAndAsksOnceAtTheEnd();

private:
    static QPointingDevice* device()
    {
        static QPointingDevice* touchScreen = QTest::createTouchDevice();
        return touchScreen;
    }
    static void frame() { FrameTicker::getInstance()->tick(); }

    std::unique_ptr<FakeServer> m_server;
    // Built on *m_server and declared after it, so it is destroyed first.
    std::unique_ptr<MapImageFixture> f;
};

void TestServerImagePinch::initTestCase()
{
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
}

void TestServerImagePinch::cleanup()
{
    // The fixture goes first; the subscriptions and FREEZE are shared state that outlives it and
    // would otherwise reach the next case.
    f.reset();
    EventBroker::clearAllSubscriptions();
    VYServerImageLayer::FREEZE = false;
}

void TestServerImagePinch::pinchStretchesTheOldPictureAndAsksOnceAtTheEnd()
{
    f = std::make_unique<MapImageFixture>(*m_server);
    QVERIFY(f->waitForPicture());
    CommandManager commands;
    commands.setMapContainer(f->map);
    ToolManager tools;
    tools.setCommandManager(&commands);
    tools.setMapContainer(f->map);
    PanAndPinchMappingTool tool(&tools);
    tool.activate();
    m_server->clearRequests();
    auto* bitmap = qgraphicsitem_cast<QGraphicsPixmapItem*>(f->layer->vyServerImage()->childItems().first());
    QVERIFY(bitmap);
    // A pixmap's cache key changes when its contents change, so an equal key later means the same
    // picture.
    const qint64 pixels = bitmap->pixmap().cacheKey();

    QWidget* viewport = f->view.viewport();
    // Each touch sequence is a temporary that sends its points as one event at the end of the
    // statement. The fingers start 98 pixels apart, then stand 100 apart after the first move.
    QTest::touchEvent(viewport, device()).press(0, QPoint(151, 150)).press(1, QPoint(249, 150));
    frame();
    QTest::touchEvent(viewport, device()).move(0, QPoint(150, 150)).move(1, QPoint(250, 150));
    int x = 250;
    for (int step = 0; step < 6; ++step) {
        frame();
        x += 15;
        // Finger 0 stays at 150 while x goes from 265 to 340, so the spread grows from 100 to 190
        // pixels.
        QTest::touchEvent(viewport, device()).stationary(0).move(1, QPoint(x, 150));
        QCoreApplication::processEvents();
    }
    // The steps only stretch the picture on hand.
    QVERIFY(f->layer->vyServerImage()->scale() > 1.2);
    QCOMPARE(bitmap->pixmap().cacheKey(), pixels);
    QTest::qWait(100);
    QCOMPARE(m_server->commands("BuildMap").size(), 0);

    // Read before the fingers lift, so the request is compared with the extent the pinch itself
    // reached.
    const MapExtent final = f->map->getExtent();
    QTest::touchEvent(viewport, device()).stationary(0).release(1, QPoint(x, 150));
    QTest::touchEvent(viewport, device()).release(0, QPoint(150, 150));
    QVERIFY(f->waitForPicture());
    const QList<FakeRequest> asked = m_server->commands("BuildMap");
    QCOMPARE(asked.size(), 1);
    // The closing "!" makes the match cover the whole extent, so a longer value with the same
    // start fails.
    QVERIFY(asked.first().value("ACTION").contains("EMPRISE=" + final.toVYServString() + "!"));
    QCOMPARE(f->layer->vyServerImage()->scale(), 1.0);
    QVERIFY(!VYServerImageLayer::FREEZE);
}

QTEST_MAIN(TestServerImagePinch)
#include "tst_ServerImagePinch.moc"

/*
 * Runs a map container inside a real, exposed widget and checks what reaches the map and its
 * layers. Journal records map events and the test layers record their calls, and both lists are
 * emptied after each step so that a comparison covers that step alone. Sizes, extents and order
 * are compared exactly, and each step starts from the extent the previous one left. The second
 * test sets the container after the widget is shown, where the first does it before.
 */
#include "TestLayers.h"

#include "mapcore/commands/CommandManager.h"
#include "mapcore/view/FxMapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/tools/MapNavigation.h"

#include <QGraphicsScene>
#include <QtTest>

namespace {
// The map events and layer calls of one scenario, in the order they happened.
class Journal {
public:
    explicit Journal(MapContainer* map)
    {
        for (const QString& type : {MapEvent::RESIZED, MapEvent::ON_EXTENT_CHANGED, MapEvent::ZOOMED,
                                    MapEvent::START_PANNING, MapEvent::STOP_PANNING})
            map->addEventListener(type, [this](Event& e) {
                // The cast relies on the five types registered above being sent as MapEvent. Size
                // and extent are appended only when set, so "zoomed" stands alone.
                auto& m = static_cast<MapEvent&>(e);
                QString entry = e.type();
                if (m.newSize)
                    entry += QStringLiteral(":%1x%2").arg(m.newSize->at(0)).arg(m.newSize->at(1));
                if (m.newExtent)
                    entry += u':' + m.newExtent->toVYServString();
                lines << entry;
            });
    }
    QStringList take()
    {
        QStringList out = lines;
        lines.clear();
        return out;
    }
    QStringList lines;
};
}

class TestFxMapContainer : public QObject {
    Q_OBJECT
private slots:
    void hostsResizesZoomsAndPans();
    void containerSetAfterShowIsInitialised();
};

void TestFxMapContainer::hostsResizesZoomsAndPans()
{
    FxMapContainer view;
    auto* map = new MapContainer();
    Journal journal(map);
    TestLayer* base = new TestLayer(map, QStringLiteral("base"));
    TestVectorLayer* vector = new TestVectorLayer(map, QStringLiteral("vector"));
    QStringList calls;
    // Both layers write to one list, which makes their relative order visible: the layer added
    // last is called first.
    base->log = &calls;
    vector->log = &calls;
    map->addLayerAt(base);
    map->addLayerAt(vector);
    map->setIsLinearProjection(true);
    view.setMapContainer(map);
    view.resize(640, 480);
    // The map joins the scene when the view is shown, not when it is set or resized.
    QVERIFY(!map->scene());

    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(map->scene(), view.scene());
    QCOMPARE(map->getSize(), (QList<double>{640, 480}));
    QVERIFY(view.viewport()->testAttribute(Qt::WA_AcceptTouchEvents));
    // The first size other than 320 by 240 applies the world extent until the map's own arrives.
    QCOMPARE(journal.take(), (QStringList{"resized:640x480", "onExtentChanged:-180@-85@360@170"}));
    QCOMPARE(calls, (QStringList{"vector:setExtent", "base:setExtent"}));
    calls.clear();

    map->setExtent(MapExtent(960, 0, 1280, 0)); // 2 units per pixel
    journal.take();
    calls.clear();

    view.resize(800, 600);
    QTRY_COMPARE(map->getSize(), (QList<double>{800, 600}));
    // At 2 units per pixel, 800 by 600 covers 1600 by 1200 units about the old centre (640, 480),
    // so north is 480 + 600 = 1080. The journal writes the same extent as west, south, width,
    // height.
    QCOMPARE(map->getExtent(), MapExtent(1080, -120, 1440, -160));
    QCOMPARE(journal.take(), (QStringList{"resized:800x600", "onExtentChanged:-160@-120@1600@1200"}));
    QCOMPARE(calls, (QStringList{"vector:setExtent", "base:setExtent"}));
    calls.clear();

    CommandManager commands(map);
    // One level in halves the extent to 800 by 600 units about the same centre.
    MapNavigation::zoomBy(map, &commands, 1);
    QCOMPARE(map->getExtent(), MapExtent(780, 180, 1040, 240));
    QCOMPARE(journal.take(), (QStringList{"zoomed", "onExtentChanged:240@180@800@600"}));
    QCOMPARE(calls, (QStringList{"vector:setExtent", "base:setExtent"}));
    calls.clear();

    // Dragging 100 px right moves the extent 100 units west, and 50 px up moves it 50 south.
    MapNavigation::panBy(map, &commands, 100, -50); // 1 unit per pixel now
    QCOMPARE(map->getExtent(), MapExtent(730, 130, 940, 140));
    QCOMPARE(journal.take(), (QStringList{"startPanning", "onExtentChanged:140@130@800@600", "stopPanning"}));
    QCOMPARE(calls, (QStringList{"vector:setExtent", "base:setExtent"}));
    // The zoom and the pan together leave one undo entry.
    QCOMPARE(commands.undoList().size(), 1);

    // The scene shows the widget: the background paints white at the view's corner.
    const QImage shot = view.grab().toImage();
    QCOMPARE(QColor(shot.pixel(1, 1)), QColor(Qt::white));
}

void TestFxMapContainer::containerSetAfterShowIsInitialised()
{
    FxMapContainer view;
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto* map = new MapContainer();
    // The initial extent gives one unit per pixel at 320 by 240, centred on (160, 120). At 400 by
    // 300 that makes west 160 - 200 = -40 and north 120 + 150 = 270.
    map->setInitialExtent(MapExtent(240, 0, 320, 0));
    view.setMapContainer(map);
    QCOMPARE(map->getSize(), (QList<double>{400, 300}));
    // Initial extent first, then the size keeps its centre and units per pixel.
    QCOMPARE(map->getExtent(), MapExtent(270, -30, 360, -40));
}

QTEST_MAIN(TestFxMapContainer)
#include "tst_FxMapContainer.moc"

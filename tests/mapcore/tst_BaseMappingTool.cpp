/*
 * Checks the pan and zoom operations of the mapping tools against the extent they leave on the
 * map. Most tests start from ToolFixture's view of 1280 by 960 units on 640 by 480 pixels, run an
 * operation and compare the extent, the journal of events or the undo list. The last one builds
 * its own view instead, because it needs a map that has no extent yet.
 */
#include "ToolTestFixture.h"

#include "mapcore/tools/BaseMappingTool.h"
#include "mapcore/tools/PanAndPinchMappingTool.h"

class TestBaseMappingTool : public QObject {
    Q_OBJECT
private slots:
    void stepPans_data();
    void stepPans();
    void panByIsOneCommandWithoutPanned();
    void tapListenerAndTolerance();
    void gesturesBeforeTheFirstExtentChangeNothing();
};

void TestBaseMappingTool::stepPans_data()
{
    QTest::addColumn<QString>("operation");
    // West, south, width and height, joined by @. For up, 0.333333333 x 480 x 2 gives 319.99999968
    // units north.
    QTest::addColumn<QString>("extent");
    // 0.333333333 of 640 by 480 pixels at 2 map units per pixel.
    QTest::newRow("up: north") << "panUp" << "0@319.99999968@1280@960";
    QTest::newRow("down") << "panDown" << "0@-319.99999968@1280@960";
    QTest::newRow("left: west") << "panLeft" << "-426.666666240@0@1280@960";
    QTest::newRow("right") << "panRight" << "426.666666240@0@1280@960";
    QTest::newRow("up left") << "panUpLeft" << "-426.666666240@319.99999968@1280@960";
    QTest::newRow("up right") << "panUpRight" << "426.666666240@319.99999968@1280@960";
    QTest::newRow("down left") << "panDownLeft" << "-426.666666240@-319.99999968@1280@960";
    QTest::newRow("down right") << "panDownRight" << "426.666666240@-319.99999968@1280@960";
}

void TestBaseMappingTool::stepPans()
{
    QFETCH(QString, operation);
    QFETCH(QString, extent);
    ToolFixture f;
    BaseMappingTool tool(&f.tools);
    QCOMPARE(tool.panFraction(), 0.333333333);
    QCOMPARE(tool.mapWidth(), 640.0);
    QCOMPARE(tool.mapHeight(), 480.0);
    // Maps the row's operation to a member function; a name missing here would give a null member
    // pointer, which cannot be called.
    const QHash<QString, void (BaseMappingTool::*)(Event*)> pans{
        {"panUp", &BaseMappingTool::panUp},         {"panDown", &BaseMappingTool::panDown},
        {"panLeft", &BaseMappingTool::panLeft},     {"panRight", &BaseMappingTool::panRight},
        {"panUpLeft", &BaseMappingTool::panUpLeft}, {"panUpRight", &BaseMappingTool::panUpRight},
        {"panDownLeft", &BaseMappingTool::panDownLeft}, {"panDownRight", &BaseMappingTool::panDownRight}};
    (tool.*pans.value(operation))(nullptr);
    const MapExtent e = f.map->getExtent();
    const QStringList expected = extent.split(u'@');
    // Compared as numbers within 1e-9, since the sums behind the extent are floating point. A pan
    // must leave width and height alone.
    QVERIFY(std::abs(e.west - expected[0].toDouble()) < 1e-9);
    QVERIFY(std::abs(e.south - expected[1].toDouble()) < 1e-9);
    QVERIFY(std::abs(e.width() - 1280) < 1e-9);
    QVERIFY(std::abs(e.height() - 960) < 1e-9);
}

void TestBaseMappingTool::panByIsOneCommandWithoutPanned()
{
    ToolFixture f;
    BaseMappingTool tool(&f.tools);
    // A move of 30 pixels to the right at 2 units per pixel brings the west edge from 0 to -60.
    tool.panBy(30, 0);
    QCOMPARE(f.journal->take(), (QStringList{"startPanning", "onExtentChanged:-60@0@1280@960", "stopPanning"}));
    QCOMPARE(f.commands.undoList().size(), 1);
    // One zoom level in halves the 1280 by 960 extent around its centre (580, 480): west is 580 -
    // 320 = 260, south 480 - 240 = 240.
    tool.zoomBy(1);
    QCOMPARE(f.extent(), QStringLiteral("260@240@640@480"));
}

void TestBaseMappingTool::tapListenerAndTolerance()
{
    ToolFixture f;
    BaseMappingTool tool(&f.tools);
    QVERIFY(tool.hasClickedNoPanListener());
    QCOMPARE(tool.tolerance(), 80.0);
    // Destroying the journal removes its listeners, among them the one for clicks without pan.
    f.journal.reset();
    QVERIFY(!tool.hasClickedNoPanListener());
}

void TestBaseMappingTool::gesturesBeforeTheFirstExtentChangeNothing()
{
    // A static, hence shared by the tools of the process, and set to 700 at the end. At 100 the
    // wait of 150 below outlasts it.
    PanAndPinchMappingTool::INFO_TAP_DELAY = 100;
    FxMapContainer view;
    auto* map = new MapContainer();
    map->setIsLinearProjection(true);
    view.setMapContainer(map);
    view.resize(320, 240); // no size change: the world extent is not applied
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    CommandManager commands(map);
    ToolManager tools(map, &commands);
    PanAndPinchMappingTool tool(&tools);
    tool.activate();
    auto touch = [&](auto build) {
        auto sequence = QTest::touchEvent(view.viewport(), ToolFixture::device());
        build(sequence);
    };
    touch([](auto& s) { s.press(0, QPoint(10, 10)); });
    FrameTicker::getInstance()->tick();
    touch([](auto& s) { s.move(0, QPoint(60, 10)); });
    FrameTicker::getInstance()->tick();
    QTest::qWait(150);
    touch([](auto& s) { s.release(0, QPoint(60, 10)); });
    touch([](auto& s) { s.press(1, QPoint(60, 10)); });
    touch([](auto& s) { s.release(1, QPoint(60, 10)); });
    QVERIFY(!map->hasExtent());
    QVERIFY(commands.undoList().isEmpty());
    PanAndPinchMappingTool::INFO_TAP_DELAY = 700;
}

QTEST_MAIN(TestBaseMappingTool)
#include "tst_BaseMappingTool.moc"

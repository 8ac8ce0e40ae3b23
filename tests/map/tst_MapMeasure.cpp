/*
 * Drives the measuring tool through a real map container, command manager and map manager, and
 * checks the text that its label shows. Qt Test calls init and cleanup around each test and each
 * data row, so every run starts from new objects. Taps go in as click events on the container;
 * what comes out is read from the measure layer, from the points of the tool's macro command and
 * from the label. The first shape appears only some time after start returns, so tests wait for
 * macroCommand before they tap. The number formatting is checked on its own, through the static
 * measureText.
 */
#include "../mapcore/LogCapture.h"

#include "app/config/CapabilitiesConfig.h"
#include "map/build/MapBuilderBase.h"
#include "map/build/MapManagerBase.h"
#include "map/view/MapMeasure.h"
#include "mapcore/commands/AddFeatureMacroCommand.h"
#include "mapcore/commands/CommandManager.h"
#include "mapcore/vector/DrawVectorLayer.h"
#include "mapcore/vector/Feature.h"
#include "mapcore/vector/Geometry.h"
#include "mapcore/layers/LayerManager.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "protocol/net/XmlAnswer.h"

#include <QLabel>
#include <QTest>

namespace {
// 512 pixels show 5120 m: ten metres a pixel, y down from the north edge.
const MapExtent EXTENT(5120, 0, 5120, 0);
}

class TestMapMeasure : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void labelTexts_data();
    void labelTexts();
    void tapsDrawALineAndTheLabelFollows();
    void choosingSurfaceReplacesTheLineByAnEmptyPolygon();
    void stoppingTakesTheLayerAndTheNextStartIsEmptyOfTheLastType();
    void tapsBeforeTheFirstShapeAndAnEarlyStopLeaveNoShape();
    void noMapToMeasureOnIsLoggedNotACrash();

private:
    void tap(double x, double y);
    DrawVectorLayer* layer() const;
    int vertices() const;

    // The objects know each other by the raw pointers handed over in init, so these members decide
    // the lifetimes and cleanup releases them in a fixed order.
    std::unique_ptr<MapContainer> map;
    std::unique_ptr<CommandManager> commands;
    std::unique_ptr<MapManagerBase> manager;
    std::unique_ptr<MapMeasure> measure;
    std::unique_ptr<QLabel> label;
};

void TestMapMeasure::init()
{
    // A static shared by all tests: shortened so that the first shape comes quickly, and put back
    // in cleanup.
    MapMeasure::startDelay = 1;
    CapabilitiesConfig::resetShared();
    map = std::make_unique<MapContainer>(512, 512);
    map->setExtent(EXTENT, false);
    commands = std::make_unique<CommandManager>(map.get());
    manager = std::make_unique<MapManagerBase>();
    manager->setCommandManager(commands.get());
    manager->setMapContainer(map.get());
    manager->setMapBuilder(std::make_unique<MapBuilderBase>(map.get(), EXTENT, XmlAnswer(), QStringList()));
    label = std::make_unique<QLabel>();
    measure = std::make_unique<MapMeasure>();
    measure->setMapManager(manager.get());
    measure->setResultLabel(label.get());
}

void TestMapMeasure::cleanup()
{
    // Users go before what they point to: the tool was given the manager and the label, the
    // manager the commands and the map, and the commands the map.
    measure.reset();
    manager.reset();
    commands.reset();
    map.reset();
    label.reset();
    MapMeasure::startDelay = MapMeasure::START_DELAY;
    CapabilitiesConfig::resetShared();
}

void TestMapMeasure::tap(double x, double y)
{
    // Coordinates are pixels of the 512 pixel map, so a step of 10 here is 100 m on the ground.
    MapEvent event(MapEvent::ON_CLICKED_NO_PAN, {QPointF(x, y), 5});
    map->dispatchEvent(event);
}

DrawVectorLayer* TestMapMeasure::layer() const
{
    // Null both when there is no such layer and when it is of another type; the tests read null as
    // "no measure layer".
    return dynamic_cast<DrawVectorLayer*>(map->layerManager()->getLayerById(MapMeasure::MEASURE_LAYER_NAME));
}

int TestMapMeasure::vertices() const
{
    // Tells "no shape yet" (-1) from "a shape without points" (0).
    const auto macro = measure->macroCommand();
    return macro && macro->geometry() ? int(macro->geometry()->pointsSys().size()) : -1;
}

void TestMapMeasure::labelTexts_data()
{
    // A value of -1 stands for "not measured" and is shown as a dash.
    QTest::addColumn<double>("perimeter");
    QTest::addColumn<double>("surface");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("text");

    // Lengths: a point whatever the locale; areas: the French formatter.
    const QString group = QLocale(QLocale::French, QLocale::France).groupSeparator();
    QTest::newRow("line in metres") << 523.4567 << -1.0 << "m" << "523.457 m / -";
    QTest::newRow("line of 1.5 km") << 1500.0 << -1.0 << "m" << "1.500 km / -";
    // The change to kilometres is strict: 1000 keeps metres, while 1000.0004 already becomes 1.000
    // km.
    QTest::newRow("exactly 1000 stays in metres") << 1000.0 << -1.0 << "m" << "1000.000 m / -";
    QTest::newRow("just above 1000 is km") << 1000.0004 << -1.0 << "m" << "1.000 km / -";
    QTest::newRow("half a thousandth rounds up") << 0.0005 << -1.0 << "m" << "0.001 m / -";
    QTest::newRow("square of 100 m, m mode") << 400.0 << 10000.0 << "m" << QString("400.000 m / 10" + group + "000,00 m²");
    QTest::newRow("large area in km2") << 8000.0 << 2500000.0 << "m" << "8.000 km / 2,500 km²";
    // The same 10000 m² as in the m mode row: 100 ares here, and from the next row 20000 m² are 2
    // hectares with four decimals.
    QTest::newRow("square of 100 m, ha mode: ares") << 400.0 << 10000.0 << "ha" << "400.000 m / 100,00 a";
    QTest::newRow("20000 m2 in ha") << 600.0 << 20000.0 << "ha" << "600.000 m / 2,0000 ha";
    QTest::newRow("small area in centiares") << 30.0 << 50.4 << "ha" << "30.000 m / 50 ca";
    QTest::newRow("nothing measured") << -1.0 << -1.0 << "m" << "- / -";
}

void TestMapMeasure::labelTexts()
{
    QFETCH(double, perimeter);
    QFETCH(double, surface);
    QFETCH(QString, unit);
    QFETCH(QString, text);
    CapabilitiesConfig::measureUnitStatic = unit;
    QCOMPARE(MapMeasure::measureText(ShapeInformations(surface, perimeter), unit, MapMeasure::frenchNumberFormatter()),
             text);
}

void TestMapMeasure::tapsDrawALineAndTheLabelFollows()
{
    int othersHeard = 0;
    // The count would stay at 0 if the tool stopped the event before it reached this listener.
    map->addEventListener(MapEvent::ON_CLICKED_NO_PAN, [&othersHeard](Event&) { ++othersHeard; }, -1);
    QVERIFY(measure->start());
    QCOMPARE(map->layerManager()->selectedLayer(), static_cast<IMapLayer*>(layer()));
    // start returns before the shape exists; a tap sent now would be lost.
    QTRY_VERIFY(measure->macroCommand());
    QCOMPARE(measure->currentMeasureType(), int(MapMeasure::DISTANCE));

    tap(100, 256);
    tap(250, 256);
    QCOMPARE(vertices(), 2);
    // 150 pixels at ten metres each are 1500 m, above the 1000 m limit, hence kilometres. The
    // surface of a line is a dash.
    QTRY_COMPARE(label->text(), QStringLiteral("1.500 km / -"));
    // Measuring does not keep the tap from the map's other listeners.
    QCOMPARE(othersHeard, 2);
}

void TestMapMeasure::choosingSurfaceReplacesTheLineByAnEmptyPolygon()
{
    QVERIFY(measure->start());
    QTRY_VERIFY(measure->macroCommand());
    tap(0, 0);
    tap(10, 0);
    tap(10, 10);
    QTRY_VERIFY(!label->text().isEmpty());
    // Kept as text, because the feature it names is replaced by the next call.
    const QString lineGuid = measure->macroCommand()->guid();

    measure->onMeasureTypeSurface();
    // Checked without waiting: the choice of a type empties the label at once.
    QCOMPARE(label->text(), QString());
    QCOMPARE(layer()->getFeatures().size(), 1);
    QVERIFY(layer()->getFeatures().first()->guid() != lineGuid);
    QCOMPARE(vertices(), 0);

    // A square of 100 m sides.
    tap(0, 0);
    tap(10, 0);
    tap(10, 10);
    tap(0, 10);
    // The first ten characters are the perimeter, 4 x 100 m. Of the area only the decimals and the
    // unit are compared.
    QTRY_COMPARE(label->text().left(10), QStringLiteral("400.000 m "));
    QVERIFY(label->text().endsWith(QStringLiteral(",00 m²")));
}

void TestMapMeasure::stoppingTakesTheLayerAndTheNextStartIsEmptyOfTheLastType()
{
    QVERIFY(measure->start());
    QTRY_VERIFY(measure->macroCommand());
    measure->onMeasureTypeSurface();
    tap(0, 0);
    tap(10, 0);
    measure->stop();
    QVERIFY(!layer());
    // A tap after the stop must leave no trace: the next measurement is expected to have 0 points.
    tap(20, 20);

    LogCapture log;
    QVERIFY(measure->start());
    // The -1 keeps the wait going while there is no layer, without calling through a null pointer.
    QTRY_COMPARE(layer() ? layer()->getFeatures().size() : -1, 1);
    QCOMPARE(measure->currentMeasureType(), int(MapMeasure::SURFACE));
    QCOMPARE(vertices(), 0);
    QCOMPARE(label->text(), QString());
    // The shape of the first measurement went with its layer, quietly.
    QVERIFY(!log.has(QStringLiteral("ERROR"), QString()));
}

void TestMapMeasure::tapsBeforeTheFirstShapeAndAnEarlyStopLeaveNoShape()
{
    // Long enough for the tap and the stop to come before the first shape is made.
    MapMeasure::startDelay = 50;
    QVERIFY(measure->start());
    tap(10, 10);
    QVERIFY(!measure->macroCommand());
    // The layer is there as soon as start returns; only its shape comes later.
    QCOMPARE(layer()->getFeatures().size(), 0);
    measure->stop();
    // Outlasts the delay of 50, so a shape still made after the stop would show up in the checks
    // below.
    QTest::qWait(80);
    QVERIFY(!measure->macroCommand());
    QVERIFY(!layer());
}

void TestMapMeasure::noMapToMeasureOnIsLoggedNotACrash()
{
    LogCapture log;
    // It gets neither a manager nor a label. After the refused start, the other calls must also
    // pass without either.
    MapMeasure alone;
    QVERIFY(!alone.start());
    alone.addMeasureSysPoint(QPointF(1, 1));
    alone.onMeasureTypeSurface();
    alone.stop();
    QVERIFY(log.has(QStringLiteral("WARN"), MapMeasure::NO_MAP_LOG));
}

QTEST_MAIN(TestMapMeasure)
#include "tst_MapMeasure.moc"

/*
 * Drives MapNavigation's zoom and pan on a real map and command manager, then checks the resulting
 * extent, the order of events and the undo entry. A navigation call changes the extent only if the
 * map is linear and already has an extent; a non-linear map merely announces the zoom, and a map
 * without an extent stays silent. Each test therefore sets up those two conditions first and
 * attaches its recorder after setExtent(), so that the log holds only what the navigation raised.
 */
#include "TestLayers.h"

#include "mapcore/commands/CommandManager.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/tools/MapNavigation.h"
#include "mapcore/commands/ModifyExtentCommand.h"

#include <QtTest>

#include <cmath>
#include <optional>

namespace {
// The listeners keep the log pointer, so the log must stay alive for as long as the map may raise
// one of these events.
QStringList recordTypes(MapContainer& map, QStringList* log)
{
    const QStringList types{MapEvent::START_PANNING, MapEvent::PANNED,    MapEvent::STOP_PANNING,
                            MapEvent::ZOOMED,        MapEvent::ZOOMED_BY, MapEvent::ON_EXTENT_CHANGED};
    for (const QString& type : types)
        map.addEventListener(type, [log](Event& e) { log->append(e.type()); });
    return types;
}

// Zooming divides by values such as 14/13 that have no exact binary form, so sides are compared
// within 1e-9.
bool near(const MapExtent& a, const MapExtent& b)
{
    return std::abs(a.north - b.north) < 1e-9 && std::abs(a.south - b.south) < 1e-9
           && std::abs(a.east - b.east) < 1e-9 && std::abs(a.west - b.west) < 1e-9;
}
}

class TestMapNavigation : public QObject {
    Q_OBJECT
private slots:
    void zoom_data();
    void zoom();
    void zoomOutRefusedAtTileLevelZero();
    void zoomByZeroChangesNothing();
    void nonLinearMapOnlyAnnouncesZoom();
    void pan();
    void nothingBeforeFirstExtent();
};

void TestMapNavigation::zoom_data()
{
    // A positive factor f divides the extent by 2f and a negative one multiplies it by 2|f|: 1
    // halves and -1 doubles. The pinch row's 0.5 + 10 / 260 = 0.53846 gives 1 / 1.07692 = 13/14.
    QTest::addColumn<double>("factor");
    // Widget pixel that stays over the same map position; when empty, the widget's centre is used.
    QTest::addColumn<std::optional<QPointF>>("point");
    QTest::addColumn<MapExtent>("expected");
    // Extent west 0, east 1000, south 0, north 500 in a widget of 500 by 250.
    QTest::newRow("in, centred") << 1.0 << std::optional<QPointF>() << MapExtent(375, 125, 750, 250);
    // Pixel (0, 0) lies on north 500 and west 0, so these sides stay and the halved size, 500 by
    // 250, extends east and south.
    QTest::newRow("in about the top-left corner")
        << 1.0 << std::optional<QPointF>(QPointF(0, 0)) << MapExtent(500, 250, 500, 0);
    // The size doubles to 2000 by 1000 around (500, 250), so sides may go below 0.
    QTest::newRow("out, centred") << -1.0 << std::optional<QPointF>() << MapExtent(750, -250, 1500, -500);
    // Fingers 200 pixels apart moving to 210: the extent scales by 13/14 about their midpoint.
    QTest::newRow("pinch step") << 0.5 + 10.0 / 260 << std::optional<QPointF>(QPointF(250, 125))
                                << MapExtent(250 + 250.0 * 13 / 14, 250 - 250.0 * 13 / 14, 500 + 500.0 * 13 / 14,
                                             500 - 500.0 * 13 / 14);
}

void TestMapNavigation::zoom()
{
    QFETCH(double, factor);
    QFETCH(std::optional<QPointF>, point);
    QFETCH(MapExtent, expected);
    MapContainer map(500, 250);
    map.setIsLinearProjection(true);
    map.setExtent(MapExtent(500, 0, 1000, 0));
    CommandManager manager(&map);
    QStringList events;
    recordTypes(map, &events);

    MapNavigation::zoomBy(&map, &manager, factor, point);

    QVERIFY2(near(map.getExtent(), expected), qPrintable(map.getExtent().toString()));
    // The zoom is announced before the extent changes. ZOOMED_BY is recorded as well and must not
    // appear on a linear map.
    QCOMPARE(events, (QStringList{"zoomed", "onExtentChanged"}));
    auto command = std::dynamic_pointer_cast<ModifyExtentCommand>(manager.getLastUndoCommand());
    QVERIFY(command);
    // The command keeps the extent from before the zoom, which is what undo has to return to.
    QCOMPARE(command->oldExtent(), MapExtent(500, 0, 1000, 0));
}

void TestMapNavigation::zoomOutRefusedAtTileLevelZero()
{
    MapContainer map(500, 250);
    map.setIsLinearProjection(true);
    map.setExtent(MapExtent(500, 0, 1000, 0));
    TestResolutionProvider source;
    // The source reports level 0, from which zooming out is refused before any event is raised.
    source.coordinate = Coordinate(0, 0, 0);
    map.addLayerAt(new TestTmsLayer(&map, QStringLiteral("tms"), &source));
    CommandManager manager(&map);
    QStringList events;
    recordTypes(map, &events);
    MapNavigation::zoomBy(&map, &manager, -1);
    QVERIFY(events.isEmpty());
    QCOMPARE(map.getExtent(), MapExtent(500, 0, 1000, 0));
    // Zooming in is still allowed there.
    MapNavigation::zoomBy(&map, &manager, 1);
    QCOMPARE(map.getExtent(), MapExtent(375, 125, 750, 250));
}

void TestMapNavigation::zoomByZeroChangesNothing()
{
    MapContainer map(500, 250);
    map.setIsLinearProjection(true);
    map.setExtent(MapExtent(500, 0, 1000, 0));
    CommandManager manager(&map);
    QStringList events;
    recordTypes(map, &events);
    MapNavigation::zoomBy(&map, &manager, 0);
    MapNavigation::zoomBy(&map, &manager, 0, QPointF(10, 10));
    // NaN is neither equal to 0 nor above or below it, so a check for 0 alone would let it through
    // and spoil the extent.
    MapNavigation::zoomBy(&map, &manager, std::nan(""));
    QVERIFY(events.isEmpty());
    QVERIFY(!manager.canUndo());
    QCOMPARE(map.getExtent(), MapExtent(500, 0, 1000, 0));
}

void TestMapNavigation::nonLinearMapOnlyAnnouncesZoom()
{
    MapContainer map(500, 250);
    map.setExtent(MapExtent(500, 0, 1000, 0));
    CommandManager manager(&map);
    QList<std::pair<double, QPointF>> zooms;
    map.addEventListener(MapEvent::ZOOMED_BY, [&zooms](Event& e) {
        auto& m = static_cast<MapEvent&>(e);
        // The point is dereferenced unchecked, so the event must carry one even if the caller gave
        // none; the second call expects the widget's centre, (250, 125).
        zooms.append({m.zoomDelta, *m.zoomPoint});
    });
    MapNavigation::zoomBy(&map, &manager, -1, QPointF(10, 20));
    MapNavigation::zoomBy(&map, &manager, 2);
    QCOMPARE(zooms.size(), 2);
    QCOMPARE(zooms[0].first, -1.0);
    QCOMPARE(zooms[0].second, QPointF(10, 20));
    QCOMPARE(zooms[1].second, QPointF(250, 125));
    // Panning leaves a non-linear map's extent alone too and records no command.
    MapNavigation::panBy(&map, &manager, 30, 0);
    QCOMPARE(map.getExtent(), MapExtent(500, 0, 1000, 0));
    QVERIFY(!manager.canUndo());
}

void TestMapNavigation::pan()
{
    MapContainer map(320, 240);
    map.setIsLinearProjection(true);
    map.setExtent(MapExtent(480, 0, 640, 0)); // 2 map units per pixel
    CommandManager manager(&map);
    QStringList events;
    recordTypes(map, &events);
    MapNavigation::panBy(&map, &manager, 30, 0);
    // 30 pixels at 2 units each are 60 units. The content moves right, so the extent moves west:
    // 640 - 60 = 580 and 0 - 60 = -60.
    QCOMPARE(map.getExtent(), MapExtent(480, 0, 580, -60));
    // One extent change sits between start and stop. PANNED is recorded too but does not occur for
    // a pan made by a call.
    QCOMPARE(events, (QStringList{"startPanning", "onExtentChanged", "stopPanning"}));
    MapNavigation::panBy(&map, &manager, 0, 10);
    QCOMPARE(map.getExtent(), MapExtent(500, 20, 580, -60)); // content down: what lies north comes into view
}

void TestMapNavigation::nothingBeforeFirstExtent()
{
    // Without setExtent() the map has no extent, so there is nothing to scale, shift or return to
    // on undo.
    MapContainer map(320, 240);
    map.setIsLinearProjection(true);
    CommandManager manager(&map);
    QStringList events;
    recordTypes(map, &events);
    MapNavigation::panBy(&map, &manager, 30, 0);
    MapNavigation::zoomBy(&map, &manager, 1);
    MapNavigation::zoomBy(&map, &manager, -1, QPointF(3, 4));
    // Even a complete new extent is ignored here: it neither becomes the map's first extent nor
    // enters the undo history.
    MapNavigation::addModifyExtentCommand(&map, &manager, MapExtent(1, 0, 1, 0));
    QVERIFY(events.isEmpty());
    QVERIFY(!map.hasExtent());
    QVERIFY(!manager.canUndo());
}

QTEST_MAIN(TestMapNavigation)
#include "tst_MapNavigation.moc"

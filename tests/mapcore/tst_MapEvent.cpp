/*
 * Checks how a MapEvent spreads its untyped list of QVariant arguments over named fields,
 * depending on the event type. Each test builds events and reads the fields directly; those the
 * arguments do not fill keep their defaults, such as NaN, an empty optional or "TOP". Reading goes
 * from left to right, and for several types an unusable argument stops the later ones from being
 * read. Cloning, the conversion of a pixel tolerance to map units and the simpler ToolTipEvent are
 * covered as well.
 */
#include "TestLayers.h"

#include "mapcore/view/Constants.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/layers/ToolTipEvent.h"

#include <QtTest>

#include <cmath>

class TestMapEvent : public QObject {
    Q_OBJECT
private slots:
    void defaults();
    void layerEvents();
    void extentChangedReadsLaterValuesOnlyAfterPreviousExtent();
    void payloadByType();
    void copyCarriesSamePayload();
    void toleranceInMapUnits();
    void toolTipEventIsPlain();
};

// Zoom and tolerance values default to NaN, which needs std::isnan because NaN compares unequal to
// itself; the scale uses -1 instead.
void TestMapEvent::defaults()
{
    const MapEvent e(MapEvent::SCALE_CHANGED);
    QVERIFY(e.bubbles());
    QVERIFY(e.cancelable());
    QCOMPARE(e.newScale, -1.0);
    QCOMPARE(e.index, QStringLiteral("TOP"));
    QVERIFY(e.useTransitions);
    QVERIFY(!e.fromMap);
    QVERIFY(std::isnan(e.zoomLevel) && std::isnan(e.zoomDelta) && std::isnan(e.tolerance));
    QVERIFY(!e.mapLayer && !e.newExtent && !e.clickCoord && e.mapId.isNull());
}

// Covers events that carry a layer and an index, and those that carry an id and a layer type.
void TestMapEvent::layerEvents()
{
    MapContainer map;
    TestLayer layer(&map, QStringLiteral("a"));
    // Held through the interface pointer so that the QVariant stores an IMapLayer* and not a
    // TestLayer*.
    IMapLayer* l = &layer;

    // An empty index string counts as no index and leaves "TOP" in place.
    const MapEvent emptyIndex(MapEvent::INITIALIZED, {QVariant::fromValue(l), QString("")});
    QCOMPARE(emptyIndex.mapLayer, l);
    QCOMPARE(emptyIndex.index, QStringLiteral("TOP"));

    const MapEvent bottom(MapEvent::INITIALIZED, {QVariant::fromValue(l), QStringLiteral("BOTTOM")});
    QCOMPARE(bottom.index, QStringLiteral("BOTTOM"));

    // The first argument is not a layer, so the second is not read either: "BOTTOM" is given, yet
    // the index stays "TOP".
    const MapEvent notALayer(MapEvent::LAYER_SELECTED, {QStringLiteral("x"), QStringLiteral("BOTTOM")});
    QVERIFY(!notALayer.mapLayer);
    QCOMPARE(notALayer.index, QStringLiteral("TOP"));

    // Numeric ids become text, 5 as "5" and 2.5 as "2.5". A missing layer type leaves a null
    // string.
    const MapEvent added(MapEvent::LAYER_ADDED, {5, QStringLiteral("dessin")});
    QCOMPARE(added.mapId, QStringLiteral("5"));
    QCOMPARE(added.layerType, QStringLiteral("dessin"));
    const MapEvent deleted(MapEvent::LAYER_DELETED, {2.5});
    QCOMPARE(deleted.mapId, QStringLiteral("2.5"));
    QVERIFY(deleted.layerType.isNull());
}

void TestMapEvent::extentChangedReadsLaterValuesOnlyAfterPreviousExtent()
{
    const MapExtent n(10, 0, 10, 0);
    const MapExtent p(20, 0, 20, 0);
    // The invalid second argument cuts off everything after it. The false in third place would
    // turn transitions off and the last value would set fromMap, but both keep their defaults.
    const MapEvent noPrevious(MapEvent::ON_EXTENT_CHANGED,
                              {QVariant::fromValue(n), QVariant(), false, QPointF(1, 2), true});
    QCOMPARE(*noPrevious.newExtent, n);
    QVERIFY(!noPrevious.previousExtent);
    QVERIFY(noPrevious.useTransitions);
    QVERIFY(!noPrevious.centerPoint);
    QVERIFY(!noPrevious.fromMap);

    const MapEvent three(MapEvent::ON_EXTENT_CHANGED, {QVariant::fromValue(n), QVariant::fromValue(p), false});
    QCOMPARE(*three.previousExtent, p);
    QVERIFY(!three.useTransitions);
    QVERIFY(!three.centerPoint);

    // The last argument is the integer 1, which is accepted as true for fromMap.
    const MapEvent full(MapEvent::EXTENT_CHANGED,
                        {QVariant::fromValue(n), QVariant::fromValue(p), true, QPointF(1, 2), 1});
    QCOMPARE(*full.centerPoint, QPointF(1, 2));
    QVERIFY(full.fromMap);
}

void TestMapEvent::payloadByType()
{
    const MapEvent panned(MapEvent::PANNED, {QPointF(3, -4)});
    QCOMPARE(*panned.panDelta, QPointF(3, -4));

    const MapEvent zoomedBy(MapEvent::ZOOMED_BY, {1.5, QPointF(10, 20)});
    QCOMPARE(zoomedBy.zoomDelta, 1.5);
    QCOMPARE(*zoomedBy.zoomPoint, QPointF(10, 20));
    // A string is not accepted as a number even when it reads "1": the delta stays NaN and the
    // valid point behind it is ignored.
    const MapEvent zoomedByNoNumber(MapEvent::ZOOMED_BY, {QStringLiteral("1"), QPointF(10, 20)});
    QVERIFY(std::isnan(zoomedByNoNumber.zoomDelta) && !zoomedByNoNumber.zoomPoint);

    const MapEvent start(MapEvent::START_ZOOMING, {3});
    QCOMPARE(start.zoomLevel, 3.0);

    // The new size may arrive as a QList<double> or as a QVariantList of integers; both end up as
    // a list of doubles.
    const MapEvent resized(MapEvent::RESIZED, {QVariant::fromValue(QList<double>{640, 480}), QPointF(320, 240)});
    QCOMPARE(*resized.newSize, (QList<double>{640, 480}));
    QCOMPARE(*resized.oldSize, QPointF(320, 240));
    // The inner list is wrapped in a QVariant so that the event receives one argument holding two
    // numbers, rather than two arguments.
    const MapEvent resizedList(MapEvent::RESIZED, QVariantList{QVariant(QVariantList{800, 600})});
    QVERIFY(resizedList.newSize);
    QCOMPARE(*resizedList.newSize, (QList<double>{800, 600}));
    QVERIFY(!resizedList.oldSize);

    QCOMPARE(MapEvent(MapEvent::COPYRIGHT_CHANGED, {QStringLiteral("© x")}).newCopyright, QStringLiteral("© x"));
    QCOMPARE(*MapEvent(MapEvent::BEGIN_EXTENT_CHANGE, {QVariant::fromValue(MapExtent(1, 0, 1, 0))}).oldExtent,
             MapExtent(1, 0, 1, 0));
    QCOMPARE(MapEvent(MapEvent::SCALE_CHANGED, {2500}).newScale, 2500.0);
    QCOMPARE(MapEvent(MapEvent::GET_VY_SERVER_IMAGE_READY, {QStringLiteral("u")}).urlNewImage, QStringLiteral("u"));

    TestProvider provider;
    IMapProvider* p = &provider;
    QCOMPARE(MapEvent(MapEvent::MAP_PROVIDER_CHANGED, {QVariant::fromValue(p)}).newMapProvider, p);

    const MapEvent click(MapEvent::ON_CLICK_MAP_INFO, {QPointF(5, 6), 100.0});
    QCOMPARE(*click.clickCoord, QPointF(5, 6));
    QCOMPARE(click.tolerance, 100.0);
    // A type the event does not know is read like a click, with a coordinate followed by a
    // tolerance; the integer 3 becomes 3.0.
    const MapEvent other(QStringLiteral("anythingElse"), {QPointF(1, 1), 3});
    QCOMPARE(other.tolerance, 3.0);
    QVERIFY(!MapEvent(MapEvent::ON_CLICKED_NO_PAN).clickCoord);
}

// The clone takes over the type, the payload and both flags, but not the prevented state: a copy
// of a cancelled event starts out uncancelled.
void TestMapEvent::copyCarriesSamePayload()
{
    MapEvent click(MapEvent::ON_CLICK_MAP_INFO, {QPointF(5, 6), 100.0});
    click.preventDefault();
    const std::unique_ptr<Event> copy = click.clone();
    auto* c = dynamic_cast<MapEvent*>(copy.get());
    QVERIFY(c);
    QCOMPARE(c->type(), MapEvent::ON_CLICK_MAP_INFO);
    QCOMPARE(*c->clickCoord, QPointF(5, 6));
    QCOMPARE(c->tolerance, 100.0);
    QVERIFY(!c->isDefaultPrevented());
    QVERIFY(c->bubbles() && c->cancelable());
}

// The extent is 800 wide on 320 pixels and 600 high on 240, so both axes give 2.5 units per pixel.
// A product of 100 then means a tolerance of 40 pixels.
void TestMapEvent::toleranceInMapUnits()
{
    // 2.5 map units per pixel.
    MapContainer map(320, 240);
    map.setExtent(MapExtent(600, 0, 800, 0));
    QCOMPARE(Constants::TOLERANCE * map.getZoom(), 100.0);
}

// Unlike a MapEvent, this event neither bubbles nor can be cancelled. Without a link argument the
// value is a null string, and a clone keeps the link.
void TestMapEvent::toolTipEventIsPlain()
{
    const ToolTipEvent e(ToolTipEvent::OPEN_HYPERLINK, QStringLiteral("http://x"));
    QVERIFY(!e.bubbles());
    QVERIFY(!e.cancelable());
    QCOMPARE(e.hyperlinkValue, QStringLiteral("http://x"));
    QVERIFY(ToolTipEvent(ToolTipEvent::HIDE_TOOLTIP_LAYER).hyperlinkValue.isNull());
    const auto copy = e.clone();
    QCOMPARE(static_cast<ToolTipEvent*>(copy.get())->hyperlinkValue, QStringLiteral("http://x"));
}

QTEST_MAIN(TestMapEvent)
#include "tst_MapEvent.moc"

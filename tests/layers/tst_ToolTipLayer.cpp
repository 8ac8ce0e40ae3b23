/*
 * Feeds a small XML answer to a tooltip layer in a shown 800 by 600 view, sends it mouse events
 * and compares what comes out. HoverMap carries the shared work: it builds view, map and layer,
 * parses the XML, turns map points into viewport pixels and collects events and links, while its
 * helpers read back the lit zones and the balloon. The balloon is one instance shared by the whole
 * program and the URL handlers are global too, so both are set before and cleared after every run.
 * Zones have to be loaded before the pointer moves, and the pointer has to enter a zone by a move
 * before a balloon can be expected.
 */
#include "../mapcore/LogCapture.h"

#include "layers/overlays/ComponentLayer.h"
#include "layers/overlays/OBO_ToolTip.h"
#include "layers/overlays/ToolTipConfiguration.h"
#include "layers/overlays/ToolTipLayer.h"
#include "layers/overlays/ToolTipObject.h"
#include "mapcore/view/FxMapContainer.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/view/MapInputEvent.h"
#include "mapcore/vector/TextField.h"
#include "mapcore/layers/ToolTipEvent.h"

#include <QDesktopServices>
#include <QDir>
#include <QPainter>
#include <QtTest>

#include <pugixml.hpp>

// The hover zones of the server picture, driven through a real view with the
// mouse: zones hit and missed, lit by object, the balloon, the look, the
// visibility switches and the links.
class TestToolTipLayer : public QObject {
    Q_OBJECT
public slots:
    // Stands in for the browser.
    void openInBrowser(const QUrl& url) { browsed.append(url.toString()); }

private slots:
    // Qt Test calls init and cleanup around every test, once per data row, and runs the other
    // private slots as tests. A slot ending in _data fills the table of its namesake, so the two
    // names must stay in step. As a public slot, openInBrowser is not run as a test.
    void init();
    void cleanup();

    void zonesAreReadFromTheAnswer();
    void zoneDataIsTakenAsItComes();
    void emptyAnswerRemovesEveryZoneAndTheBalloon();
    void hoverHitsAndMisses_data();
    void hoverHitsAndMisses();
    void leavingAZoneWithoutTextStillPutsEverythingOut();
    void zonesAreInvisibleAtRestAndDrawnWhenLit();
    void defaultLookUntilAConfigurationArrives();
    void laterConfigurationChangesZonesNotTheBalloon();
    void hiddenOrInputlessLayerIgnoresThePointer();
    void pressOnAZoneWhileTheLayerIsDisabledStillReachesTheMap();
    void zonesFollowTheDragInsideTheComponentLayer();
    void linksWaitForAClickWithoutPan_data();
    void linksWaitForAClickWithoutPan();
    void onlyWebLinksReachTheBrowser_data();
    void onlyWebLinksReachTheBrowser();

private:
    // URLs handed to the desktop services during the current run; init empties it, so its size
    // counts one run alone.
    QStringList browsed;
};

namespace {
// Ten MAPOBJ, of which two are holes. Id 7 appears twice in the first LAYER and once in the
// second, which tells lighting by object from lighting by bare id. Both holes name ident 12, but
// one sits in the other LAYER. The squares of 7 and 30 overlap from 150 to 200 for the stacking
// checks. In a raw string the \n of the first TOOLTIP stays two characters, backslash and n, while
// &lt; and &gt; become angle brackets when parsed.
const char* const ANSWER = R"(<?xml version="1.0" encoding="UTF-8"?>
<MAP>
 <MAPIMAGE>
  <LAYER>
   <NAME>Bâtiments</NAME>
   <MAPOBJ><ID>7</ID><TYPE>POLY</TYPE><COORD>100,100,200,100,200,200,100,200,100,100</COORD>
    <TOOLTIP>Mairie\nPlace du marché</TOOLTIP><ACTIONSCRIPT>http://example.org/fiche?id=7</ACTIONSCRIPT></MAPOBJ>
   <MAPOBJ><ID>7</ID><TYPE>POLY</TYPE><COORD>300,100,350,100,350,150,300,150,300,100</COORD>
    <TOOLTIP>Mairie annexe</TOOLTIP><ACTIONSCRIPT>javascript:alert(&lt;1&gt;)</ACTIONSCRIPT></MAPOBJ>
   <MAPOBJ><ID>12</ID><TYPE>POLY</TYPE><COORD>400,300,600,300,600,500,400,500,400,300</COORD>
    <TOOLTIP>Parc</TOOLTIP></MAPOBJ>
   <MAPOBJ ishole="true" ident="12"><ID>13</ID><COORD>450,350,550,350,550,450,450,450,450,350</COORD></MAPOBJ>
   <MAPOBJ><ID>20</ID><TYPE>LINE</TYPE><COORD>100,400,300,400,200,520</COORD><TOOLTIP>Rue</TOOLTIP></MAPOBJ>
   <MAPOBJ><ID>21</ID><TYPE>CIRCLE</TYPE><COORD>700,100</COORD><TOOLTIP>Borne</TOOLTIP></MAPOBJ>
   <MAPOBJ><ID>22</ID><TYPE>POLY</TYPE><COORD>650,300,750,300,750,400,650,400,650,300</COORD>
    <TOOLTIP></TOOLTIP><ACTIONSCRIPT></ACTIONSCRIPT></MAPOBJ>
  </LAYER>
  <LAYER>
   <NAME>Réseaux</NAME>
   <MAPOBJ><ID>7</ID><TYPE>POLY</TYPE><COORD>100,250,200,250,200,300,100,300,100,250</COORD>
    <TOOLTIP>Regard 7</TOOLTIP></MAPOBJ>
   <MAPOBJ><ID>30</ID><TYPE>POLY</TYPE><COORD>150,150,250,150,250,250,150,250,150,150</COORD>
    <TOOLTIP>Conduite</TOOLTIP></MAPOBJ>
   <MAPOBJ ishole="true" ident="12"><ID>14</ID><COORD>410,310,440,310,440,340,410,340,410,310</COORD></MAPOBJ>
  </LAYER>
 </MAPIMAGE>
</MAP>)";

// A shown map of 800 by 600 pixels holding a tooltip layer.
struct HoverMap {
    // Without a layer of its own the map's component layer holds the zones.
    explicit HoverMap(bool ownLayer = true) : map(new MapContainer())
    {
        view.setMapContainer(map);
        view.resize(800, 600);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            qWarning("map view not exposed");
        map->setExtent(MapExtent(600, 0, 800, 0));
        if (ownLayer) {
            // The layer stays at the map's origin, so a zone's coordinates are also map
            // coordinates in the tests.
            layer = new ToolTipLayer(map, nullptr);
            layer->setParentItem(map);
        } else {
            // The cast is unchecked: ComponentLayer must be registered before the map is asked for
            // its component layer, as the drag test does.
            layer = static_cast<ComponentLayer*>(map->componentLayer())->toolTipLayer();
        }
        // Rollover and rollout are listened to on the map, hyperlinks on the layer itself. The
        // names are kept in order of arrival, so tests can check both sequence and count. The
        // lambdas hold this, so a HoverMap must stay where it was built.
        for (const QString& type : {ToolTipEvent::ON_TOOLTIP_ROLLOVER, ToolTipEvent::ON_TOOLTIP_ROLLOUT})
            map->addEventListener(type, [this](Event& e) { events.append(e.type()); });
        layer->addEventListener(ToolTipEvent::OPEN_HYPERLINK, [this](Event& e) {
            links.append(static_cast<ToolTipEvent&>(e).hyperlinkValue);
        });
    }

    void load(const char* xml = ANSWER)
    {
        // parse_ws_pcdata keeps text made of blanks alone, which the default flags drop. Parsing
        // again replaces the tree, so nodes taken from an earlier load are void. A failed QVERIFY
        // leaves this helper but not the test that called it.
        QVERIFY(document.load_string(xml, pugi::parse_default | pugi::parse_ws_pcdata));
        layer->loadXMLData(document.child("MAP").child("MAPIMAGE"));
    }
    // Goes from map to scene to viewport, so tests can speak in map coordinates throughout. The
    // result is rounded to whole pixels, hence the tolerance of 1 where the balloon's position is
    // checked.
    QPoint at(const QPointF& p) const { return view.mapFromScene(map->mapToScene(p)); }
    void moveTo(const QPointF& p)
    {
        // Pending events are handled before returning, so the caller can read balloon, lit zones
        // and events at once.
        QTest::mouseMove(view.viewport(), at(p));
        QCoreApplication::processEvents();
    }
    // The lit zones as "layer:id".
    QStringList lit() const
    {
        // Follows the order of the layer's zone list and keeps duplicates: an object made of two
        // parts gives the same entry twice.
        QStringList out;
        for (ToolTipObject* zone : layer->toolTipObjets())
            if (zone->isHighlighted())
                out << zone->layerName() + u':' + QString::number(zone->id());
        return out;
    }
    // The text the balloon shows in this map, or a null text.
    QString balloon() const
    {
        // The instance may be missing, empty or sitting in another map; each case gives a null
        // text, so isNull() means that no balloon is shown here.
        OBO_ToolTip* tip = OBO_ToolTip::instance();
        if (!tip || !tip->hasTip() || !tip->tipText() || !map->isAncestorOf(tip))
            return QString();
        return tip->tipText()->toPlainText();
    }
    ToolTipObject* zone(const QString& layerName, int id) const
    {
        // The first match wins: id 7 of the first LAYER gives the square from 100 to 200, not the
        // annex further down the list. Callers use the result without a check, so the zone has to
        // exist.
        for (ToolTipObject* z : layer->toolTipObjets())
            if (z->layerName() == layerName && z->id() == id)
                return z;
        return nullptr;
    }
    QImage render()
    {
        // Draws the scene rather than the widget, with the map's rectangle mapped one to one:
        // pixel (x, y) of the image is map point (x, y). White shows wherever nothing was painted.
        QImage image(800, 600, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        view.scene()->render(&painter, QRectF(0, 0, 800, 600), map->mapRectToScene(QRectF(0, 0, 800, 600)));
        return image;
    }

    // The view is built before the map and destroyed after the other members. Map and layer are
    // plain pointers that this struct never deletes.
    FxMapContainer view;
    MapContainer* map;
    ToolTipLayer* layer;
    pugi::xml_document document;
    QStringList events;
    QStringList links;
};

// These two names must equal the NAME elements of ANSWER, accents included, since zones are looked
// up and compared by them.
QString bat()
{
    return QStringLiteral("Bâtiments");
}
QString res()
{
    return QStringLiteral("Réseaux");
}
} // namespace

void TestToolTipLayer::init()
{
    // The balloon keeps the look it was first given, so one left over from an earlier test would
    // upset the checks on colour and shape.
    OBO_ToolTip::resetInstance();
    browsed.clear();
    // Qt calls the handler by name, so openInBrowser must remain a slot taking a QUrl. Without the
    // handlers, an accepted link would start the real browser.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openInBrowser");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openInBrowser");
}

void TestToolTipLayer::cleanup()
{
    // The handlers point at this object and apply to the whole process, so they are taken out
    // again after each run.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    OBO_ToolTip::resetInstance();
}

void TestToolTipLayer::zonesAreReadFromTheAnswer()
{
    HoverMap m;
    m.load();
    const QList<ToolTipObject*>& zones = m.layer->toolTipObjets();
    // The last LAYER first, each in document order; holes are no zones of their own.
    QStringList made;
    for (ToolTipObject* zone : zones)
        made << zone->layerName() + u':' + QString::number(zone->id());
    QCOMPARE(made, QStringList({res() + ":7", res() + ":30", bat() + ":7", bat() + ":7", bat() + ":12",
                                bat() + ":20", bat() + ":21", bat() + ":22"}));
    // Later zones lie over earlier ones: the first LAYER's on top.
    QCOMPARE(m.layer->childItems().constLast(), zones.constLast());

    ToolTipObject* park = m.zone(bat(), 12);
    QCOMPARE(park->holesCoord().size(), 1); // the hole of the other LAYER is not its own
    // Hole 13 starts at 450 and hole 14 of the other LAYER at 410, so the first number tells which
    // one was attached.
    QCOMPARE(park->holesCoord().constFirst().constFirst(), QStringLiteral("450"));
    ToolTipObject* townHall = zones[2];
    QCOMPARE(townHall->zoneType(), ToolTipObject::POLYGON);
    // The zone keeps backslash and n as two characters; the line break appears only in the
    // balloon's text, as the hover tests expect.
    QCOMPARE(townHall->text(), QStringLiteral("Mairie\\nPlace du marché"));
    QCOMPARE(townHall->hyperlink(), QStringLiteral("http://example.org/fiche?id=7"));
    // Five points make ten numbers, the repeated closing point included.
    QCOMPARE(townHall->coordinates().size(), 10);
    QCOMPARE(townHall->getToolTipLayer(), m.layer);
    QVERIFY(townHall->takesPointerInput());
    for (ToolTipObject* zone : zones)
        QVERIFY(!zone->isHighlighted());
}

void TestToolTipLayer::zoneDataIsTakenAsItComes()
{
    HoverMap m;
    m.load(R"(<MAP><MAPIMAGE><LAYER>
      <MAPOBJ><ID>abc</ID><COORD>10,10,90,10,90,90,10,90,10</COORD><TOOLTIP>Sans couche</TOOLTIP></MAPOBJ>
      <MAPOBJ><ID>4</ID><TYPE>POLY</TYPE><COORD>110.9,10.2,190.7,10,190,90,110,90</COORD></MAPOBJ>
    </LAYER></MAPIMAGE></MAP>)");
    const QList<ToolTipObject*>& zones = m.layer->toolTipObjets();
    QCOMPARE(zones.size(), 2);
    // Not a number: id 0; no NAME: no layer name, so it never lights up.
    QCOMPARE(zones[0]->id(), 0);
    QVERIFY(zones[0]->layerName().isNull());
    // No TYPE: only the outline is drawn, open as given (the last odd number left out).
    QCOMPARE(zones[0]->zoneType(), QString(""));
    QVERIFY(!zones[0]->shape().contains(QPointF(50, 50)));
    QVERIFY(zones[0]->shape().contains(QPointF(50, 10)));
    // Nine numbers give four points. The side from (10, 90) back to (10, 10) would be the closing
    // one and is not drawn, so its middle is no hit, while the middle of the top side is.
    QVERIFY(!zones[0]->shape().contains(QPointF(10, 50)));
    // Coordinates are cut to whole pixels; no TOOLTIP: an empty text.
    QVERIFY(zones[1]->text().isEmpty());
    QVERIFY(zones[1]->shape().contains(QPointF(150, 50)));
    // 110.9 is cut to 110, where rounding would give 111. The extra 1 equals half the default
    // border thickness of 2.
    QCOMPARE(zones[1]->boundingRect().left(), 110 - 1.0);

    // One pixel below the outline at y = 10 still hits. The balloon shows without a layer name,
    // though lighting needs one.
    m.moveTo(QPointF(50, 11));
    QCOMPARE(m.balloon(), QStringLiteral("Sans couche"));
    QVERIFY(m.lit().isEmpty());
    // Going straight to a zone without text closes the balloon and sends a rollout, with no second
    // rollover.
    m.moveTo(QPointF(150, 50));
    QVERIFY(m.balloon().isNull());
    QCOMPARE(m.events, QStringList({ToolTipEvent::ON_TOOLTIP_ROLLOVER, ToolTipEvent::ON_TOOLTIP_ROLLOUT}));
}

void TestToolTipLayer::emptyAnswerRemovesEveryZoneAndTheBalloon()
{
    HoverMap m;
    m.load();
    m.moveTo(QPointF(150, 120));
    QCOMPARE(m.balloon(), QStringLiteral("Mairie\nPlace du marché"));
    // A default xml_node is pugixml's null node and has no children, so it stands for an answer
    // without zones. The pointer stays on the zone meanwhile: the balloon has to go without a
    // mouse move.
    m.layer->loadXMLData(pugi::xml_node());
    QVERIFY(m.layer->toolTipObjets().isEmpty());
    // Besides the zones, this also covers the balloon, which is a child of the layer while shown.
    QVERIFY(m.layer->childItems().isEmpty());
    QVERIFY(m.balloon().isNull());
    m.moveTo(QPointF(160, 130));
    QVERIFY(m.balloon().isNull());
    m.load();
    QCOMPARE(m.layer->toolTipObjets().size(), 8);
}

void TestToolTipLayer::hoverHitsAndMisses_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QString>("balloon");
    QTest::addColumn<QStringList>("lit");

    // Both parts of object 7 light up together, hence the same entry twice.
    const QStringList townHall{bat() + ":7", bat() + ":7"};
    QTest::newRow("every part of the object lights up, not its namesake elsewhere")
        << QPointF(120, 120) << QStringLiteral("Mairie\nPlace du marché") << townHall;
    QTest::newRow("the other part of the object") << QPointF(325, 125) << QStringLiteral("Mairie annexe") << townHall;
    QTest::newRow("same id in the other layer") << QPointF(120, 280) << QStringLiteral("Regard 7")
                                                << QStringList{res() + ":7"};
    // (180, 180) lies in the squares of both 7 and 30, while (230, 230) in the next row lies in 30
    // alone.
    QTest::newRow("the first layer lies on top") << QPointF(180, 180) << QStringLiteral("Mairie\nPlace du marché")
                                                 << townHall;
    QTest::newRow("an underlying zone where the upper one ends") << QPointF(230, 230) << QStringLiteral("Conduite")
                                                                 << QStringList{res() + ":30"};
    // Hole 13 covers 450 to 550 by 350 to 450, so this point is inside the outer square of 12 and
    // still misses.
    QTest::newRow("inside the hole") << QPointF(500, 400) << QString() << QStringList();
    QTest::newRow("a hole of another layer cuts nothing") << QPointF(425, 325) << QStringLiteral("Parc")
                                                          << QStringList{bat() + ":12"};
    QTest::newRow("on the line") << QPointF(200, 400) << QStringLiteral("Rue") << QStringList{bat() + ":20"};
    // The point is inside the triangle that the line's three points would form, but 30 pixels
    // below its first stretch: a line is hit along its course, not in its bend.
    QTest::newRow("inside the bend of the line") << QPointF(200, 430) << QString() << QStringList();
    // The centre is (700, 100): 7 pixels to the right hits, 16 in the later row misses.
    QTest::newRow("within the circle's 10 pixels") << QPointF(707, 100) << QStringLiteral("Borne")
                                                   << QStringList{bat() + ":21"};
    QTest::newRow("beyond the circle") << QPointF(716, 100) << QString() << QStringList();
    QTest::newRow("zone without text") << QPointF(700, 350) << QString() << QStringList();
    QTest::newRow("outside every zone") << QPointF(50, 50) << QString() << QStringList();
}

// Each row gets a fresh map. A null balloon text in the row stands for a complete miss: nothing
// shown, nothing lit and no event sent.
void TestToolTipLayer::hoverHitsAndMisses()
{
    QFETCH(QPointF, point);
    QFETCH(QString, balloon);
    QFETCH(QStringList, lit);
    HoverMap m;
    m.load();
    // Starting from an empty spot makes the next move a true entry, wherever the pointer was
    // before.
    m.moveTo(QPointF(20, 20));
    m.moveTo(point);
    QCOMPARE(m.balloon(), balloon);
    QCOMPARE(m.lit(), lit);
    QCOMPARE(m.events, balloon.isNull() ? QStringList() : QStringList{ToolTipEvent::ON_TOOLTIP_ROLLOVER});
    if (!balloon.isNull()) {
        // Shown at the pointer, and gone with everything lit once the pointer leaves.
        OBO_ToolTip* tip = OBO_ToolTip::instance();
        QCOMPARE(tip->parentItem(), m.layer);
        QVERIFY(qAbs(tip->pos().x() - point.x()) <= 1);
        m.moveTo(QPointF(20, 20));
        QVERIFY(m.balloon().isNull());
        QVERIFY(m.lit().isEmpty());
        QCOMPARE(m.events.constLast(), ToolTipEvent::ON_TOOLTIP_ROLLOUT);
    }
}

void TestToolTipLayer::leavingAZoneWithoutTextStillPutsEverythingOut()
{
    HoverMap m;
    m.load();
    m.moveTo(QPointF(700, 350));
    // Entering a zone without text sends no rollover, so the rollout checked at the end comes from
    // leaving it.
    QVERIFY(m.events.isEmpty());
    // Something lit and shown meanwhile (as by another zone).
    m.layer->highlightObjectsWithID(m.zone(bat(), 12));
    m.layer->getToolTipInstance()->addTip(QStringLiteral("Parc"), QPointF(700, 350));
    QCOMPARE(m.lit(), QStringList{bat() + ":12"});
    m.moveTo(QPointF(780, 580));
    QVERIFY(m.lit().isEmpty());
    QVERIFY(m.balloon().isNull());
    QCOMPARE(m.events, QStringList{ToolTipEvent::ON_TOOLTIP_ROLLOUT});
}

void TestToolTipLayer::zonesAreInvisibleAtRestAndDrawnWhenLit()
{
    HoverMap m;
    m.load();
    QImage blank(800, 600, QImage::Format_ARGB32);
    blank.fill(Qt::white);
    // Rendered before any pointer move and compared pixel by pixel, so even a faint fill on an
    // unlit zone fails here.
    QImage rest = m.render();
    QCOMPARE(rest, blank);

    m.moveTo(QPointF(20, 20));
    m.moveTo(QPointF(120, 120));
    QCOMPARE(m.balloon(), QStringLiteral("Mairie\nPlace du marché"));
    const QImage lit = m.render();
    // The outline of both parts in the configured colour, the fill barely tinted.
    for (const QPoint& border : {QPoint(100, 170), QPoint(350, 140)}) {
        // (100, 170) is on the left side of the town hall and (350, 140) on the right side of the
        // annex, which the pointer never touched. The margin of 40 per channel leaves room for
        // smoothed edges.
        const QColor c = lit.pixelColor(border);
        QVERIFY2(qAbs(c.red() - 0x1C) < 40 && qAbs(c.green() - 0x51) < 40 && qAbs(c.blue() - 0x87) < 40,
                 qPrintable(c.name()));
    }
    // With an alpha of 0.01 a fill can lower red from 255 by about 3 at most, so it stays above
    // 245; a value below 255 shows that something was painted. Zone 30 also covers this point but
    // is unlit and adds nothing.
    const QColor inside = lit.pixelColor(170, 180);
    QVERIFY2(inside.red() > 245 && inside.red() < 255, qPrintable(inside.name()));
    // The namesake of the other layer stays invisible; the balloon is drawn dark above the pointer.
    QCOMPARE(lit.pixelColor(100, 275), QColor(Qt::white));
    QVERIFY(lit.pixelColor(120, 100).lightness() < 120);

    // The picture goes two levels above the program's folder and replaces that of the last run.
    // The test fails if that place cannot be written.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../../screenshots");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(lit.save(folder + QStringLiteral("/tooltip_zones_lit.png")));
}

void TestToolTipLayer::defaultLookUntilAConfigurationArrives()
{
    // No configuration is set here, so every value below is a built-in default of the balloon or
    // the zones.
    HoverMap m;
    m.load();
    m.moveTo(QPointF(20, 20));
    m.moveTo(QPointF(120, 120));
    OBO_ToolTip* tip = OBO_ToolTip::instance();
    QVERIFY(tip);
    QCOMPARE(tip->tipShape(), OBO_ToolTip::SQUARE_TIP);
    QCOMPARE(tip->tipColor(), 0x000000u);
    QCOMPARE(tip->textColor(), 0xFFFFFFu);
    QCOMPARE(tip->textSize(), 12);
    // QCOMPARE compares doubles with a small tolerance, so 0.7 and 0.01 need no exact binary
    // match.
    QCOMPARE(tip->tipAlpha(), 0.7);
    QCOMPARE(tip->advancedAntiAliasing(), false);
    QCOMPARE(tip->parentWidth(), 800);
    ToolTipConfiguration* look = m.zone(bat(), 7)->configuration();
    QCOMPARE(look->toolTipPolygonBorderColor(), 0x1C5187u);
    QCOMPARE(look->toolTipPolygonBorderThickness(), 2u);
    QCOMPARE(look->toolTipPolygonAlpha(), 0.01);
}

// The balloon takes its look from the first configuration and keeps it. A later one reaches just
// the zones made by the next load, so zones already there stay with the first.
void TestToolTipLayer::laterConfigurationChangesZonesNotTheBalloon()
{
    HoverMap m;
    auto first = std::make_shared<ToolTipConfiguration>(true, 14, 0x00AA00, 0x000000, 0xFF0000);
    m.layer->setToolTipConfiguration(first);
    // Setting a configuration is enough to create the balloon; no zone has been loaded yet.
    OBO_ToolTip* tip = OBO_ToolTip::instance();
    QVERIFY(tip);
    QCOMPARE(tip->tipShape(), OBO_ToolTip::ROUND_TIP);
    QCOMPARE(tip->tipColor(), 0x00AA00u);
    QCOMPARE(tip->textSize(), 14);
    m.load();
    ToolTipObject* before = m.zone(bat(), 12);

    auto second = std::make_shared<ToolTipConfiguration>(false, 9, 0x0000FF, 0xFFFFFF, 0x00FF00, 0.5, 0x00FF00);
    m.layer->setToolTipConfiguration(second);
    QCOMPARE(OBO_ToolTip::instance(), tip);
    QCOMPARE(tip->tipShape(), OBO_ToolTip::ROUND_TIP);
    QCOMPARE(tip->tipColor(), 0x00AA00u);
    // Compared by address: the zone refers to the very object that was passed in, not to a copy.
    QCOMPARE(before->configuration(), first.get());
    // Loading replaces the zones, so the pointer before must not be used from here on.
    m.load();
    QCOMPARE(m.zone(bat(), 12)->configuration(), second.get());
    m.moveTo(QPointF(20, 20));
    m.moveTo(QPointF(420, 320));
    // (400, 400) is on the left side of zone 12, where the border should now be the green of the
    // second configuration.
    const QColor border = m.render().pixelColor(400, 400);
    QVERIFY2(border.green() > 200 && border.red() < 60, qPrintable(border.name()));
}

void TestToolTipLayer::hiddenOrInputlessLayerIgnoresThePointer()
{
    HoverMap m;
    m.load();
    m.moveTo(QPointF(20, 20));
    m.moveTo(QPointF(120, 120));
    QCOMPARE(m.balloon(), QStringLiteral("Mairie\nPlace du marché"));
    // The pointer is still on the zone, so hiding alone has to remove the balloon.
    m.layer->hide();
    QVERIFY(!m.layer->isVisible());
    QVERIFY(m.balloon().isNull());
    for (ToolTipObject* zone : m.layer->toolTipObjets())
        QVERIFY(!zone->isVisible() && !zone->takesPointerInput());
    m.moveTo(QPointF(20, 20));
    m.moveTo(QPointF(325, 125));
    QVERIFY(m.balloon().isNull());

    m.layer->show();
    QVERIFY(m.layer->isVisible());
    // The pointer already rests where the annex is. Moving out and back in gives the shown layer a
    // new entry to react to.
    m.moveTo(QPointF(20, 20));
    m.moveTo(QPointF(325, 125));
    QCOMPARE(m.balloon(), QStringLiteral("Mairie annexe"));

    m.moveTo(QPointF(20, 20));
    // This switch is separate from visibility: the layer stays visible and merely stops answering
    // the pointer.
    m.layer->setTakesPointerInput(false);
    m.moveTo(QPointF(325, 125));
    QVERIFY(m.balloon().isNull());
    // A new answer takes the pointer again.
    m.load();
    m.moveTo(QPointF(20, 20));
    m.moveTo(QPointF(325, 125));
    QCOMPARE(m.balloon(), QStringLiteral("Mairie annexe"));
}

void TestToolTipLayer::pressOnAZoneWhileTheLayerIsDisabledStillReachesTheMap()
{
    HoverMap m;
    m.load();
    int presses = 0;
    m.map->addEventListener(MapInputEvent::MOUSE_DOWN, [&presses](Event&) { ++presses; });
    // As the component layer does during a drag.
    m.layer->setEnabled(false);
    m.moveTo(QPointF(20, 20));
    m.moveTo(QPointF(120, 120));
    QVERIFY(m.balloon().isNull());
    QTest::mousePress(m.view.viewport(), Qt::LeftButton, {}, m.at(QPointF(120, 120)));
    QTest::mouseRelease(m.view.viewport(), Qt::LeftButton, {}, m.at(QPointF(120, 120)));
    // Exactly one: the press is neither swallowed by the disabled zone nor delivered twice.
    QCOMPARE(presses, 1);
    // The zone has a link, but a press made while the layer is disabled must not prepare it for
    // opening.
    QVERIFY(!m.zone(bat(), 7)->isLinkArmed());
    m.layer->setEnabled(true);
    m.moveTo(QPointF(20, 20));
    m.moveTo(QPointF(120, 120));
    QCOMPARE(m.balloon(), QStringLiteral("Mairie\nPlace du marché"));
}

void TestToolTipLayer::zonesFollowTheDragInsideTheComponentLayer()
{
    // Has to come before the HoverMap, whose constructor fetches the tooltip layer from the map's
    // component layer.
    ComponentLayer::registerKind();
    HoverMap m(false);
    // The creator is set by a static call and so shared by all maps; it is emptied once this map
    // has its layer, so as not to carry over into later tests.
    MapContainer::setComponentLayerCreator({});
    auto* component = qobject_cast<ComponentLayer*>(m.map->componentLayer());
    QVERIFY(component);
    QVERIFY(m.document.load_string(ANSWER, pugi::parse_default | pugi::parse_ws_pcdata));
    // The data goes in through the component layer instead of load(), and the zones are then
    // switched on separately.
    component->setToolTipData(m.document.child("MAP").child("MAPIMAGE"));
    component->setToolTipLayerVisibility(true);
    int presses = 0;
    m.map->addEventListener(MapInputEvent::MOUSE_DOWN, [&presses](Event&) { ++presses; });
    m.moveTo(QPointF(20, 20));
    m.moveTo(QPointF(120, 120));
    QCOMPARE(m.balloon(), QStringLiteral("Mairie\nPlace du marché"));
    m.moveTo(QPointF(20, 20));

    // A drag moves the zones with the map; meanwhile they take no pointer and presses reach the map.
    m.map->onPanned(QPointF(30, 10));
    QCOMPARE(m.layer->pos(), QPointF(30, 10));
    // (120, 120) shifted by (30, 10): the town hall now lies under the pointer and would show its
    // balloon if the layer still took input.
    m.moveTo(QPointF(150, 130));
    QVERIFY(m.balloon().isNull());
    QTest::mousePress(m.view.viewport(), Qt::LeftButton, {}, m.at(QPointF(150, 130)));
    QTest::mouseRelease(m.view.viewport(), Qt::LeftButton, {}, m.at(QPointF(150, 130)));
    QCOMPARE(presses, 1);

    // The next picture at rest puts them back and shows them.
    m.map->setExtent(MapExtent(610, 10, 830, 30));
    QVERIFY(!component->isToolTipLayerVisible());
    // Position first, then visibility. If the shift of (30, 10) remained, the annex would span 330
    // to 380 and the move to (325, 125) below would miss it.
    component->resetNotStaticElementsPosition();
    component->setToolTipLayerVisibility(true);
    m.moveTo(QPointF(20, 20));
    m.moveTo(QPointF(325, 125));
    QCOMPARE(m.balloon(), QStringLiteral("Mairie annexe"));
    component->resetToolTipData();
    QVERIFY(m.layer->toolTipObjets().isEmpty());
}

// The links column lists what the layer reports through its event, not what gets opened; an empty
// warning means the log is not checked.
void TestToolTipLayer::linksWaitForAClickWithoutPan_data()
{
    QTest::addColumn<QPointF>("press");
    QTest::addColumn<bool>("pans");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QString>("warning");

    QTest::newRow("click on a zone with a link")
        << QPointF(120, 120) << false << QStringList{QStringLiteral("http://example.org/fiche?id=7")} << QString();
    QTest::newRow("press that becomes a pan leaves no link for the next click")
        << QPointF(120, 120) << true << QStringList() << QString();
    QTest::newRow("link with angle brackets is refused")
        << QPointF(325, 125) << false << QStringList()
        << QStringLiteral("Impossible d'ouvrir le lien: javascript:alert(<1>), il contient des caractères incorrects");
    QTest::newRow("zone without a link") << QPointF(700, 350) << false << QStringList() << QString();
}

// A press on a zone arms its link and also goes on to the map. The link is reported when the map
// then hears onClickedNoPan, and a pan in between has to drop it.
void TestToolTipLayer::linksWaitForAClickWithoutPan()
{
    QFETCH(QPointF, press);
    QFETCH(bool, pans);
    QFETCH(QStringList, links);
    QFETCH(QString, warning);
    HoverMap m;
    m.load();
    LogCapture log;
    // As the pan tool: a release without a pan is a click.
    bool panning = pans;
    int presses = 0;
    m.map->addEventListener(MapInputEvent::MOUSE_DOWN, [&presses](Event&) { ++presses; });
    m.map->addEventListener(MapInputEvent::MOUSE_UP, [&](Event&) {
        if (!panning)
            m.map->onClickedNoPan();
    });

    m.moveTo(press);
    QTest::mousePress(m.view.viewport(), Qt::LeftButton, {}, m.at(press));
    // The press still reaches the map, which may pan.
    QCOMPARE(presses, 1);
    QTest::mouseRelease(m.view.viewport(), Qt::LeftButton, {}, m.at(press));
    // From here a release counts as a click. In the pan row this second click would report the
    // town hall's link if it were still armed.
    panning = false;
    // A later click elsewhere opens nothing of the zone.
    QTest::mousePress(m.view.viewport(), Qt::LeftButton, {}, m.at(QPointF(20, 580)));
    QTest::mouseRelease(m.view.viewport(), Qt::LeftButton, {}, m.at(QPointF(20, 580)));

    QCOMPARE(m.links, links);
    if (!warning.isEmpty())
        QVERIFY2(log.has(QStringLiteral("WARN"), warning), qPrintable(log.lines.join(u'\n')));
    // Whether the link was reported, refused or dropped by a pan, no zone may stay armed
    // afterwards.
    for (ToolTipObject* zone : m.layer->toolTipObjets())
        QVERIFY(!zone->isLinkArmed());
    // Never followed by itself.
    QVERIFY(browsed.isEmpty());
}

// To be opened, a link needs the scheme http or https, in any case, and a host. Relative links and
// other schemes are refused.
void TestToolTipLayer::onlyWebLinksReachTheBrowser_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opened");

    QTest::newRow("http") << QStringLiteral("http://example.org/fiche?id=7") << true;
    QTest::newRow("https, any case") << QStringLiteral("HTTPS://example.org/a%20b") << true;
    QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
    QTest::newRow("local file") << QStringLiteral("file:///etc/passwd") << false;
    QTest::newRow("mail") << QStringLiteral("mailto:a@example.org") << false;
    QTest::newRow("no scheme") << QStringLiteral("fiche.html?id=7") << false;
    QTest::newRow("http without host") << QStringLiteral("http:///fiche") << false;
    QTest::newRow("empty") << QString("") << false;
}

void TestToolTipLayer::onlyWebLinksReachTheBrowser()
{
    QFETCH(QString, link);
    QFETCH(bool, opened);
    // Created before the call, so that the warning of a refused link is captured.
    LogCapture log;
    QCOMPARE(ToolTipLayer::openHyperLink(link), opened);
    QCOMPARE(browsed.size(), opened ? 1 : 0);
    // The warning and the opening exclude each other: a refused link is logged with its text, an
    // opened one leaves no such line.
    QCOMPARE(log.has(QStringLiteral("WARN"), QStringLiteral("Lien refusé, seuls les liens http et https s'ouvrent: ") + link),
             !opened);
}

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestToolTipLayer)
#include "tst_ToolTipLayer.moc"

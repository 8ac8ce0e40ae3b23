#include "../mapcore/TestLayers.h"

#include "layers/overlays/ComponentLayer.h"
#include "layers/overlays/NotStaticCopyrights.h"
#include "layers/overlays/NotStaticScaleBase.h"
#include "layers/overlays/NotStaticScaleVector.h"
#include "layers/overlays/NotStaticScaleVectorGMaps.h"
#include "layers/overlays/NotStaticScaleVectorMapquest.h"
#include "layers/overlays/NotStaticScaleVectorYahoo.h"
#include "layers/overlays/ScaleTypes.h"
#include "layers/overlays/TextOutlines.h"
#include "layers/overlays/ToolTipLayer.h"
#include "layers/images/VYServerImageLayer.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/layers/ToolTipEvent.h"
#include "protocol/events/EventBroker.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QtTest>

namespace {
// Callers must keep the returned document in a local while they use first_child(), because a pugi
// node is only a handle into its document. The UTF-8 temporary may die at once, since
// load_string() copies its text.
pugi::xml_document parse(const QString& text)
{
    pugi::xml_document doc;
    doc.load_string(text.toUtf8().constData(), pugi::parse_default | pugi::parse_ws_pcdata);
    return doc;
}

// A null position leaves SCALEPOSITION out, while an empty but non-null one writes an empty
// element; the override test needs both cases. The scale value has a fraction on purpose, to show
// how getScaleValue() reads it.
QString echelle(const QString& text, const QString& width, const QString& position = QString())
{
    QString xml = "<ECHELLE><TEXT>" + text + "</TEXT><WIDTH>" + width + "</WIDTH><SCALEVALUE>7142.86</SCALEVALUE>";
    if (!position.isNull())
        xml += "<SCALEPOSITION>" + position + "</SCALEPOSITION>";
    return xml + "</ECHELLE>";
}

// Unites the item's own rectangle with that of its children, because labels are child items and
// can reach beyond the bar. Each side is cut to a whole number, so 57.8 counts as 57, and the
// expected positions build on that cut size.
QSize drawnSize(QGraphicsItem* item)
{
    const QRectF r = item->boundingRect() | item->childrenBoundingRect();
    return QSize(int(r.width()), int(r.height()));
}
}

class TestOverlays : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void marginsAreReadTopBottomLeftRight_data();
    void marginsAreReadTopBottomLeftRight();
    void cornerPlacement_data();
    void cornerPlacement();
    void scalePositionOfTheAnswerOverridesTheCorner_data();
    void scalePositionOfTheAnswerOverridesTheCorner();
    void scaleStyleIsChosenByExactName_data();
    void scaleStyleIsChosenByExactName();
    void gmapsBarSpansTheAnsweredWidthUnderItsLabel();
    void barOfNoWidthAndRepeatedAnswersKeepOneLabelSet();
    void barLongerThanTheMapIsCutToItsWidth();
    void everyStyleDrawsItsBarAndLabels_data();
    void everyStyleDrawsItsBarAndLabels();
    void copyrightLinesAreStackedAndCentred();
    void answerWithoutMetadataRemovesTheLines();
    void outlinedLabelIsBlackOnWhite();
    void secondServerLayerReusesTheScaleBar();
    void resizeReplacesTheFixedOverlays();
    void dragMovesTheZonesUntilTheNextExtent();
    void busShowsTheZonesWhateverTheRememberedChoice();

private:
    // Replaced for each test; overlays made on a test's stack are gone before cleanup() deletes
    // it.
    MapContainer* map = nullptr;
    // Belongs to the current map's set-up and is fetched again by each init(); nothing here
    // deletes it.
    ComponentLayer* component = nullptr;
};

// Runs once, ahead of the first init(), which needs the map's component layer to be a
// ComponentLayer.
void TestOverlays::initTestCase()
{
    ComponentLayer::registerKind();
}

void TestOverlays::init()
{
    map = new MapContainer(400, 300);
    map->setExtent(MapExtent(600, 0, 800, 0));
    component = qobject_cast<ComponentLayer*>(map->componentLayer());
    // A failed check in init() makes Qt Test skip the test function, so the tests can use the
    // pointer without checking it.
    QVERIFY(component);
}

void TestOverlays::cleanup()
{
    delete map;
    map = nullptr;
    // Subscriptions are held statically by the broker, not by the map, so they have to be cleared
    // separately or they would carry over into the next test.
    EventBroker::clearAllSubscriptions();
}

void TestOverlays::marginsAreReadTopBottomLeftRight_data()
{
    QTest::addColumn<QString>("margins");
    QTest::addColumn<QList<double>>("expected"); // top, bottom, left, right
    QTest::newRow("copyright margins") << "0 20 0 0" << QList<double>{0, 20, 0, 0};
    // Empty text as a whole sets all four margins to 15, replacing even the 3 preset by the test.
    // An empty part inside a longer text behaves differently, as the last row shows.
    QTest::newRow("empty text") << "" << QList<double>{15, 15, 15, 15};
    QTest::newRow("scale margins") << "15 15 15 10" << QList<double>{15, 15, 15, 10};
    // The two blanks enclose an empty part: "5", "", "7". Top becomes 5, bottom keeps its 3, left
    // becomes 7, and right, which has no part at all, keeps its 3.
    QTest::newRow("missing and empty parts keep the margin") << "5  7" << QList<double>{5, 3, 7, 3};
}

void TestOverlays::marginsAreReadTopBottomLeftRight()
{
    QFETCH(QString, margins);
    QFETCH(QList<double>, expected);
    NotStaticCopyrights lines(map);
    // Presets that differ from both 0 and the default 15, so a margin left alone can be told from
    // one that was reset.
    lines.paddingBottom = lines.paddingRight = 3;
    lines.setPosition(PositionnedComponent::TOPLEFT, margins);
    QCOMPARE((QList<double>{lines.paddingTop, lines.paddingBottom, lines.paddingLeft, lines.paddingRight}), expected);
}

void TestOverlays::cornerPlacement_data()
{
    QTest::addColumn<QString>("corner");
    QTest::addColumn<QString>("margins");
    QTest::addColumn<bool>("google");
    // Positions are written as formulas because w and h are known only once the bar has been
    // drawn. The test looks each text up in a table, so a new formula here needs an entry there
    // too.
    QTest::addColumn<QString>("x"); // in terms of W, w, H, h
    QTest::addColumn<QString>("y");
    QTest::newRow("bottomleft") << "bottomleft" << "15 15 15 10" << false << "15" << "H-15-h";
    // With a Google layer in the map the bottom margin of 15 counts as 45, which lifts the bar 30
    // pixels further.
    QTest::newRow("bottomleft over a Google map") << "bottomleft" << "15 15 15 10" << true << "15" << "H-45-h";
    QTest::newRow("bottomright") << "bottomright" << "1 2 3 4" << false << "W-4-w" << "H-2-h";
    QTest::newRow("topleft") << "topleft" << "7 8 9 10" << false << "9" << "7";
    QTest::newRow("topright") << "topright" << "7 8 9 10" << false << "W-10-w" << "7";
    // Centring is horizontal only: the bar still sits at the bottom, 20 pixels up.
    QTest::newRow("center") << "center" << "0 20 0 0" << false << "W/2-w/2" << "H-20-h";
    // A corner name that is not recognised leaves the bar at the 33, 44 it was given beforehand.
    QTest::newRow("unknown corner stays") << "middle" << "" << false << "33" << "44";
}

void TestOverlays::cornerPlacement()
{
    QFETCH(QString, corner);
    QFETCH(QString, margins);
    QFETCH(bool, google);
    QFETCH(QString, x);
    QFETCH(QString, y);
    if (google)
        map->addLayerAt(new TestGoogleLayer(map, QStringLiteral("GoogleLayer")));
    NotStaticScaleVectorGMaps bar(map);
    bar.setPos(33, 44);
    // The corner is set before there is anything to measure. The right and bottom rows therefore
    // pass only if setXMLData() places the bar again once its size is known.
    bar.setPosition(corner, margins);
    pugi::xml_document doc = parse(echelle("500 m", "100"));
    bar.setXMLData(doc.first_child());

    const QSize drawn = drawnSize(&bar);
    const double W = 400, H = 300, w = drawn.width(), h = drawn.height();
    const QHash<QString, double> values{{"15", 15},           {"H-15-h", H - 15 - h},   {"H-45-h", H - 45 - h},
                                        {"W-4-w", W - 4 - w}, {"H-2-h", H - 2 - h},     {"9", 9},
                                        {"7", 7},             {"W-10-w", W - 10 - w},   {"W/2-w/2", W / 2 - w / 2},
                                        {"H-20-h", H - 20 - h}, {"33", 33},             {"44", 44}};
    // QHash::value() gives 0 for a formula missing from the table, so a mistyped row shows up as a
    // wrong expected position, not as a lookup error.
    QCOMPARE(bar.pos(), QPointF(values.value(x), values.value(y)));
}

void TestOverlays::scalePositionOfTheAnswerOverridesTheCorner_data()
{
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("corner");
    // "1" selects bottom right and "0" bottom left; without a value the corner set earlier stays.
    // The test starts from top left, which neither value selects, so an override cannot be
    // mistaken for the starting corner.
    QTest::newRow("1") << "1" << "bottomright";
    QTest::newRow("0") << "0" << "bottomleft";
    QTest::newRow("empty") << "" << "topleft";
    QTest::newRow("absent") << QString() << "topleft";
}

void TestOverlays::scalePositionOfTheAnswerOverridesTheCorner()
{
    QFETCH(QString, position);
    QFETCH(QString, corner);
    NotStaticScaleVectorGMaps bar(map);
    bar.setPosition(PositionnedComponent::TOPLEFT, "15 15 15 10");
    pugi::xml_document doc = parse(echelle("1 km", "80", position));
    bar.setXMLData(doc.first_child());
    QCOMPARE(bar.corner, corner);
    // The margins stay.
    QCOMPARE(bar.paddingLeft, 15.0);
    QCOMPARE(bar.paddingRight, 10.0);
}

void TestOverlays::scaleStyleIsChosenByExactName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::newRow("image") << "Image Scale" << "NotStaticScaleBase";
    QTest::newRow("classic") << "Vector Classic" << "NotStaticScaleVector";
    QTest::newRow("gmaps") << "Vector Gmaps Style" << "NotStaticScaleVectorGMaps";
    QTest::newRow("yahoo") << "Vector Yahoo Maps Style" << "NotStaticScaleVectorYahoo";
    QTest::newRow("mapquest") << "Vector MapQuest Style" << "NotStaticScaleVectorMapquest";
    // A name that differs in case or by one trailing blank is not matched and falls back to the
    // same class as "Image Scale", as does a null name.
    QTest::newRow("other case") << "vector gmaps style" << "NotStaticScaleBase";
    QTest::newRow("trailing blank") << "Vector Classic " << "NotStaticScaleBase";
    QTest::newRow("none") << QString() << "NotStaticScaleBase";
}

void TestOverlays::scaleStyleIsChosenByExactName()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    // The caller owns what create() returns; the unique_ptr deletes it before cleanup() removes
    // the map it was built with.
    std::unique_ptr<NotStaticScaleBase> bar(ScaleTypes::create(name, map));
    QCOMPARE(QString::fromLatin1(bar->metaObject()->className()), className);
}

void TestOverlays::gmapsBarSpansTheAnsweredWidthUnderItsLabel()
{
    NotStaticScaleVectorGMaps bar(map);
    bar.setPosition(PositionnedComponent::BOTTOMLEFT, "15 15 15 10");
    pugi::xml_document doc = parse(echelle("500 m", "120"));
    bar.setXMLData(doc.first_child());
    QCOMPARE(bar.getScaleText(), QStringLiteral("500 m"));
    QCOMPARE(bar.getCompWidth(), 120);
    // The answer's 7142.86 is cut, not rounded, to 7142.
    QCOMPARE(bar.getScaleValue(), 7142u);
    // A bracket 120 pixels wide, ticks from y 10 to 20, its 4-pixel white edge included.
    const QRectF drawing = bar.surface().boundingRect();
    // Half of the 4-pixel edge falls on each side of the bracket: 0 - 2 = -2, 120 + 2 = 122, 10 -
    // 2 = 8 and 20 + 2 = 22.
    QCOMPARE(drawing.left(), -2.0);
    QCOMPARE(drawing.right(), 122.0);
    QCOMPARE(drawing.top(), 8.0);
    QCOMPARE(drawing.bottom(), 22.0);
    QCOMPARE(bar.labels().size(), 1);
    QCOMPARE(bar.labels().first()->text(), QStringLiteral("500 m"));
    QCOMPARE(bar.labels().first()->size(), 11);
    QCOMPARE(bar.labels().first()->pos(), QPointF(0, -5));
    QCOMPARE(bar.cacheMode(), QGraphicsItem::DeviceCoordinateCache);

    // Black over white where the bar's bottom runs.
    QImage out(400, 300, QImage::Format_ARGB32);
    // Starting from full transparency lets an alpha of 0 prove that nothing was painted at a
    // point.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    // Image point (70, 70) is (60, 20) in the bar's own coordinates, the middle of its bottom
    // line. Row 68 is y 18, inside the white edge, and row 60 is y 10, the empty space between the
    // two ticks.
    painter.translate(10, 50);
    bar.paint(&painter, nullptr, nullptr);
    painter.end();
    QCOMPARE(out.pixelColor(70, 70), QColor(Qt::black));
    QCOMPARE(out.pixelColor(70, 68).rgb(), QColor(Qt::white).rgb());
    QCOMPARE(out.pixelColor(70, 60).alpha(), 0);
}

void TestOverlays::barOfNoWidthAndRepeatedAnswersKeepOneLabelSet()
{
    NotStaticScaleVector bar(map);
    bar.setPosition(PositionnedComponent::BOTTOMLEFT, "");
    // The second and third widths are not numbers and both read as 0. Three answers on one bar
    // would leave six labels if redrawing did not first remove the old pair, from the label list
    // and from the child items alike.
    for (const QString& width : {QStringLiteral("80"), QStringLiteral("abc"), QString()}) {
        pugi::xml_document doc = parse(echelle("2 km", width));
        bar.setXMLData(doc.first_child());
    }
    QCOMPARE(bar.getCompWidth(), 0);
    QCOMPARE(bar.labels().size(), 2);
    QCOMPARE(bar.childItems().size(), 2);
    // Both ticks at x 10.
    QVERIFY(bar.surface().boundingRect().width() <= 1.5);
    // An answer without ECHELLE leaves the bar as it is.
    bar.setXMLData(pugi::xml_node());
    QCOMPARE(bar.getScaleText(), QStringLiteral("2 km"));
}

void TestOverlays::barLongerThanTheMapIsCutToItsWidth()
{
    NotStaticScaleVectorGMaps bar(map);
    // Two thousand million still fits a 32-bit int, so this exercises the cut to the map's 400
    // pixels and not a failed conversion. The drawing may reach 404 because the white edge adds 2
    // at each end.
    pugi::xml_document doc = parse(echelle("5000 km", "2000000000"));
    bar.setXMLData(doc.first_child());
    QCOMPARE(bar.getCompWidth(), 400);
    QVERIFY(bar.surface().boundingRect().width() <= 404);
}

void TestOverlays::everyStyleDrawsItsBarAndLabels_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QRectF>("bar"); // drawn bounds, line widths included
    QTest::addColumn<QList<QPointF>>("labels");
    // The bar runs from x 10 to 110 with a 1-pixel line, hence 9.5 and a width of 101. The -1 is
    // no position but a marker: the test works out that label's x from the label's width.
    QTest::newRow("classic") << ScaleTypes::VECTOR_CLASSIC << QRectF(9.5, 19.5, 101, 12)
                             << QList<QPointF>{{0, 0}, {-1, 0}};
    QTest::newRow("mapquest") << ScaleTypes::VECTOR_MAPQUEST << QRectF(19, -1, 102, 10)
                              << QList<QPointF>{{0, -10}, {120, -10}};
    // The 4-pixel edge gives 2 extra pixels at both ends of the 100, and the single label starts
    // at 105, to the right of the bar.
    QTest::newRow("yahoo") << ScaleTypes::VECTOR_YAHOO << QRectF(-2, -2, 104, 10) << QList<QPointF>{{105, -12}};
    QTest::newRow("image") << ScaleTypes::IMAGE << QRectF() << QList<QPointF>{};
}

void TestOverlays::everyStyleDrawsItsBarAndLabels()
{
    QFETCH(QString, style);
    QFETCH(QRectF, bar);
    QFETCH(QList<QPointF>, labels);
    std::unique_ptr<NotStaticScaleBase> scale(ScaleTypes::create(style, map));
    pugi::xml_document doc = parse(echelle("1 km", "100"));
    scale->setXMLData(doc.first_child());
    // A style that draws nothing is compared as a null rectangle, which is what the image row
    // expects.
    const QRectF drawn = scale->surface().isEmpty() ? QRectF() : scale->surface().boundingRect();
    QCOMPARE(drawn, bar);
    QCOMPARE(scale->labels().size(), labels.size());
    for (qsizetype i = 0; i < labels.size(); ++i) {
        // The sizes were compared just before, and a failed QCOMPARE returns, so indexing both
        // lists is in range. A classic end label 30 pixels wide would be expected at 110 - 15 =
        // 95.
        QPointF expected = labels[i];
        // The classic end label is centred on the bar's end.
        if (expected.x() < 0)
            expected.setX(110 - scale->labels()[i]->boundingRect().width() / 2);
        QCOMPARE(scale->labels()[i]->pos(), expected);
    }
}

void TestOverlays::copyrightLinesAreStackedAndCentred()
{
    NotStaticCopyrights lines(map);
    lines.setPosition(PositionnedComponent::CENTER, "0 20 0 0");
    pugi::xml_document doc = parse("<METADATA><COPYRIGHT>© Commune de Démo, tous droits réservés</COPYRIGHT>"
                                   "<COPYRIGHT>IGN</COPYRIGHT><COPYRIGHT>Cadastre 2026</COPYRIGHT></METADATA>");
    lines.setXMLData(doc.first_child());
    QCOMPARE(lines.lines().size(), 3);
    // The first text is by far the longest, so its width serves as the reference for centring the
    // other two.
    const double widest = lines.lines()[0]->boundingRect().width();
    for (int i = 0; i < 3; ++i) {
        TextOutlines* line = lines.lines()[i];
        QCOMPARE(line->y(), 10.0 * (i + 1));
        QCOMPARE(line->size(), 10);
        const double width = line->boundingRect().width();
        // Widths are cut to whole pixels before halving: with a widest line of 200.6 and a line of
        // 50, x is (200 - 50) * 0.5 = 75. The widest line itself is never below its own cut width
        // and so stays at 0.
        QCOMPARE(line->x(), double(width < int(widest) ? int((int(widest) - width) * 0.5) : 0));
    }
    QVERIFY(lines.lines()[1]->x() > 0);
    const QSize drawn = drawnSize(&lines);
    // The block is centred on x 200, half the map's width, and its lower edge stays 20 pixels
    // above the bottom.
    QCOMPARE(lines.pos(), QPointF(200 - drawn.width() / 2.0, 300 - 20 - drawn.height()));
}

void TestOverlays::answerWithoutMetadataRemovesTheLines()
{
    NotStaticCopyrights lines(map);
    pugi::xml_document doc = parse("<METADATA><COPYRIGHT>A</COPYRIGHT><COPYRIGHT>B</COPYRIGHT></METADATA>");
    lines.setXMLData(doc.first_child());
    QCOMPARE(lines.childItems().size(), 2);
    lines.setXMLData(pugi::xml_node());
    QVERIFY(lines.lines().isEmpty());
    QVERIFY(lines.childItems().isEmpty());
}

void TestOverlays::outlinedLabelIsBlackOnWhite()
{
    TextOutlines label(QStringLiteral("MMMM"), 20);
    // Siblings of equal z value are painted in insertion order, so the child order decides that
    // the white outline lies under the black text. Both share one offset, or the outline would not
    // surround the letters.
    QCOMPARE(label.childItems().size(), 2);
    // The outline first and cached, the label over it.
    QCOMPARE(label.childItems()[0]->cacheMode(), QGraphicsItem::DeviceCoordinateCache);
    QCOMPARE(label.childItems()[0]->pos(), QPointF(5, 5));
    QCOMPARE(label.childItems()[1]->pos(), QPointF(5, 5));

    QGraphicsScene scene;
    auto* shown = new TextOutlines(QStringLiteral("MMMM"), 20);
    // The scene takes ownership of the item, which is why this label is on the heap.
    scene.addItem(shown);
    QImage out(200, 60, QImage::Format_ARGB32);
    // This green counts neither as black nor as white in the tally below, since its green part of
    // 128 is outside both limits.
    out.fill(QColor(0, 128, 0));
    QPainter painter(&out);
    scene.render(&painter, QRectF(0, 0, 200, 60), QRectF(0, 0, 200, 60));
    painter.end();
    int black = 0, white = 0;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QColor c = out.pixelColor(x, y);
            // Each comparison adds 0 or 1. The limits leave room for antialiased edges, and the
            // low minimum of 20 pixels keeps the test independent of the exact font.
            black += c.red() < 40 && c.green() < 40 && c.blue() < 40;
            white += c.red() > 215 && c.green() > 215 && c.blue() > 215;
        }
    QVERIFY(black > 20);
    QVERIFY(white > 20);
}

void TestOverlays::secondServerLayerReusesTheScaleBar()
{
    const MapTypeOptions options(QVariantMap{{"ScaleType", "Vector Classic"}, {"ScalePositionCorner", "topright"}});
    auto* first = new VYServerImageLayer(map, options, std::nullopt, nullptr);
    auto* second = new VYServerImageLayer(map, MapTypeOptions(), std::nullopt, nullptr);
    map->addLayerAt(first);
    map->addLayerAt(second);
    pugi::xml_document doc = parse(echelle("1 km", "100"));
    // The order matters: the first layer's answer creates the bar with its own style and corner,
    // and the second layer, which has no options, then finds that bar and takes it over unchanged.
    first->setScaleData(doc.first_child());
    second->setScaleData(doc.first_child());
    QVERIFY(first->scaleComponent());
    QCOMPARE(second->scaleComponent(), first->scaleComponent());
    QCOMPARE(component->staticComponents().size(), 1);
    QCOMPARE(first->scaleComponent()->corner, QStringLiteral("topright"));
    QCOMPARE(QString::fromLatin1(first->scaleComponent()->metaObject()->className()),
             QStringLiteral("NotStaticScaleVector"));

    // Alone on a map and without "ScaleType", a layer makes the "Image Scale" style, which
    // draws nothing from server data.
    MapContainer other(400, 300);
    auto* plain = new VYServerImageLayer(&other, MapTypeOptions(), std::nullopt, nullptr);
    other.addLayerAt(plain);
    plain->setScaleData(doc.first_child());
    QCOMPARE(QString::fromLatin1(plain->scaleComponent()->metaObject()->className()),
             QStringLiteral("NotStaticScaleBase"));
    QVERIFY(plain->scaleComponent()->childItems().isEmpty());
    QCOMPARE(plain->scaleComponent()->getScaleText(), QStringLiteral("1 km"));
}

void TestOverlays::resizeReplacesTheFixedOverlays()
{
    auto* layer = new VYServerImageLayer(
        map, MapTypeOptions(QVariantMap{{"ScaleType", "Vector Gmaps Style"}, {"ScalePositionCorner", "bottomright"}}),
        std::nullopt, nullptr);
    map->addLayerAt(layer);
    pugi::xml_document doc = parse(echelle("1 km", "100"));
    layer->setScaleData(doc.first_child());
    NotStaticScaleBase* bar = layer->scaleComponent();
    // Measured once and used for both map sizes, since a resize moves the bar without changing
    // what it draws.
    const QSize drawn = drawnSize(bar);
    QCOMPARE(bar->pos(), QPointF(400 - 15 - drawn.width(), 300 - 15 - drawn.height()));
    // The same bar pointer is read after the resize, so the existing item has to be moved, not
    // recreated. Its right edge goes from 385 to 585 and its lower edge from 285 to 485.
    map->setSize(600, 500);
    QCOMPARE(bar->pos(), QPointF(600 - 15 - drawn.width(), 500 - 15 - drawn.height()));
    // Drags never move them.
    map->onPanned(QPointF(40, 40));
    QCOMPARE(bar->pos(), QPointF(600 - 15 - drawn.width(), 500 - 15 - drawn.height()));
}

void TestOverlays::dragMovesTheZonesUntilTheNextExtent()
{
    component->setToolTipLayerVisibility(true);
    map->onPanned(QPointF(12, -4));
    // Drag steps add up: 12 + 3 = 15 across and -4 + 4 = 0 down. The layer is disabled until a new
    // extent arrives.
    map->onPanned(QPointF(3, 4));
    QCOMPARE(component->toolTipLayer()->pos(), QPointF(15, 0));
    QVERIFY(!component->isEnabled());
    map->setExtent(MapExtent(600, 0, 770, -30));
    QVERIFY(component->isEnabled());
    QVERIFY(!component->isToolTipLayerVisible());
    // The new extent enables the layer again and hides the zones; their offset is checked only
    // after this explicit reset.
    component->resetNotStaticElementsPosition();
    QCOMPARE(component->toolTipLayer()->pos(), QPointF(0, 0));
}

void TestOverlays::busShowsTheZonesWhateverTheRememberedChoice()
{
    auto* layer = new VYServerImageLayer(map, MapTypeOptions(), std::nullopt, nullptr);
    map->addLayerAt(layer);
    // The second argument makes the choice a remembered one. The show event overrides it for the
    // moment but does not change it, which is why layer->show() further down leaves the zones
    // hidden.
    component->setToolTipLayerVisibility(false, true);
    QVERIFY(!component->isToolTipLayerUserVisible());
    ToolTipEvent show(ToolTipEvent::SHOW_TOOLTIP_LAYER);
    EventBroker::broadcast(show);
    QVERIFY(component->isToolTipLayerVisible());
    ToolTipEvent hide(ToolTipEvent::HIDE_TOOLTIP_LAYER);
    EventBroker::broadcast(hide);
    QVERIFY(!component->isToolTipLayerVisible());
    // The server image layer keeps to the remembered choice.
    layer->show();
    QVERIFY(!component->isToolTipLayerVisible());
    component->setToolTipLayerVisibility(true, true);
    // Without the second argument only the current state changes. The remembered choice is still
    // true, so layer->show() brings the zones back.
    component->setToolTipLayerVisibility(false);
    layer->show();
    QVERIFY(component->isToolTipLayerVisible());
    // show() of the component layer shows the zones only.
    component->hide();
    component->show();
    QVERIFY(!component->isVisible());
}

// The test class is declared in a source file, so its moc output has to be included at the end for
// the slots to be found.
QTEST_MAIN(TestOverlays)
#include "tst_Overlays.moc"

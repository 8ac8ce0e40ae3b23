// A server geometry answer read, made into an editable layer on the map,
// painted, edited and written back as geometry text.

#include "VectorFixture.h"

#include "mapcore/layers/MapType.h"
#include "mapcore/exchange/OrvikGeometryFormatter.h"
#include "mapcore/vector/RichTextGeometry.h"
#include "mapcore/vector/TextGeometry.h"
#include "mapcore/vector/VectorLayerFactory.h"
#include "mapcore/exchange/XmlParserVYGeometry.h"

#include <QTest>

namespace {
// Origin (1000, 2000); a view of 400 x 300 map units on 400 x 300 pixels.
const char* kAnswer =
    "<reponse><emprise x0=\"1000\" y0=\"2000\" w=\"400\" h=\"300\"/>"
    "<couche><nom>Voirie</nom><styleSvg>fill:rgb(255,0,0);fill-opacity:1;stroke:rgb(0,0,255)</styleSvg>"
    "<o id=\"12\" c=\"1010,2010\" nature=\"borne\"><s type=\"0\" orig=\"10,10\"/></o>"
    "<o id=\"13\" c=\"1100,2100\"><st c=\"#00FF00\" wo=\"3\"/>"
    "<s type=\"2\" orig=\"50,50\" coord=\"100,0,0,100,-100,0,0,-100\"/>"
    "<s type=\"2\" hole=\"true\" orig=\"70,70\" coord=\"20,0,0,20,-20,0\"/>"
    "<s type=\"1\" orig=\"200,50\" coord=\"50,25,50,-25,\"/></o>"
    "<o id=\"14\" c=\"0,0\"><s type=\"5\" orig=\"300,200\" t=\"Place: 1\" h=\"10\" angle=\"0\"/></o>"
    "</couche></reponse>";
}

class TestGeometryExchange : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs each private slot as a test. This one is a single chain: a failed check returns
    // at once, so later steps can rely on earlier ones.
    void answerBecomesAnEditableLayer();
};

void TestGeometryExchange::answerBecomesAnEditableLayer()
{
    OrvikGeometryFormatter::installOnMapContainer();
    VectorFixture v;
    // Top, bottom, right, left: x runs from 1000 to 1400 and y from 2000 to 2300, the same frame
    // as the answer's emprise. One map unit is one pixel, so an orig of 10,10 lands on 1010,2010.
    v.map->setExtent(MapExtent(2300, 2000, 1400, 1000));

    pugi::xml_document doc;
    QVERIFY(doc.load_string(kAnswer, pugi::parse_default | pugi::parse_ws_pcdata));
    const std::any parsed = XmlParserVYGeometry().parseXML(doc);
    QVERIFY(parsed.has_value());
    // The cast needs the exact type held in the std::any; any other type throws instead of giving
    // an empty list.
    QList<MapTypeOptions> layers = std::any_cast<QList<MapTypeOptions>>(parsed);
    QCOMPARE(layers.size(), 1);

    // What the map builder adds before it creates the layer.
    MapTypeOptions options = layers.first();
    // The layer is found again under this id, first in the layer manager and later when the edits
    // are asked for.
    options.put(MapTypeOptions::MAPID, QStringLiteral("edit"));
    options.put(MapTypeOptions::RENDERER, RendererConstants::BASIC_RENDERER);
    options.put(MapTypeOptions::MOD_GEOM_LAYER, true);
    auto factory = VectorLayerFactory::createFactory();
    // The factory's result is cast down because the label, features and edit flag are read from
    // the drawing layer; another layer type would give null and stop the test.
    auto* layer = dynamic_cast<DrawVectorLayer*>(factory->createNewMapLayer(v.map, MapType::DRAW_VECTOR, options));
    QVERIFY(layer);
    QVERIFY(v.map->layerManager()->getLayerById(QStringLiteral("edit")));
    QCOMPARE(layer->getLabel(), QStringLiteral("Voirie"));
    const QList<Feature*> features = layer->getFeatures();
    QCOMPARE(features.size(), 3);
    QCOMPARE(features[0]->getHashedValue(QStringLiteral("nature")).toString(), QStringLiteral("borne"));
    QVERIFY(layer->isModGeomLayer());

    // The answer gives the text one anchor point and a height, while the text checked below has
    // four points. They are read after painting.
    layer->paint();
    auto* text = qobject_cast<TextGeometry*>(features[2]->getGeometryAt(0));
    QVERIFY(text);
    QCOMPARE(text->pointsView().size(), 4);
    QVERIFY(text->isVisible());

    // Everything written back with its colours.
    const QString full = OrvikGeometryFormatter::formatFeatures(layer->getNonEditionFeatures(true));
    // Each coord pair is a step from the previous point: 50,50 then +100,0 gives 1050,2050 then
    // 1150,2050. The fourth step returns to the start, and that closing point is not written. The
    // hole shares the 13_0 of its outer ring, and the line, third shape of object 13, is 13_2.
    // Object 13 uses its own green and width 3; object 12 has no style of its own and gets the
    // layer's red and width 0.
    QVERIFY(full.startsWith(QStringLiteral(
        "RECTANGLES:ELLIPSES:POLYGONES:NOSHAPE@13_0@1050,2050 1150,2050 1150,2150 1050,2150 @color=00ff0099@thickness=3:"
        "NOSHAPE@13_0@ISHOLE@true@1070,2070 1090,2070 1090,2090 1070,2090 @color=00ff0099@thickness=3:"
        "POINTS:NOSHAPE@12_0@cx=1010@cy=2010@color=ff000099@thickness=0:"
        "LIGNES:NOSHAPE@13_2@1200,2050 1250,2075 1300,2050 @color=00ff0099@thickness=3:"
        "TEXT:cx=1300@cy=2200@a=0@h=")));
    // A colon separates entries in this format, so the one inside the text is written as
    // {twopoint}.
    QVERIFY(full.contains(QStringLiteral("@t=Place{twopoint} 1@color=ff000099@thickness=0:HTMLTEXT:")));

    // A vertex moved on the server's point: one edited item, nothing added or deleted.
    Geometry* point = features[0]->getGeometryAt(0);
    // The coordinate is in map units and is assigned directly on the point; the edit is then
    // declared on the geometry by the flag.
    point->getPointSysAt(0)->x = 1020;
    point->setIsEdited(true);
    const std::optional<QStringList> edit = v.map->getModGeomFeaturesWithOrvikFormat(QStringLiteral("edit"));
    QVERIFY(edit);
    QCOMPARE(edit->at(0), OrvikGeometryFormatter::EMPTY_TEXT);
    // Item 1 holds the edited shapes. The kinds without an edit keep their bare headings, and
    // colour and thickness are absent here, unlike in the full text above.
    QCOMPARE(edit->at(1), QStringLiteral("RECTANGLES:ELLIPSES:POLYGONES:POINTS:NOSHAPE@12_0@cx=1020@cy=2010:LIGNES:TEXT:HTMLTEXT:"));
    QCOMPARE(edit->at(2), QStringLiteral(""));
    QCOMPARE(v.map->getLatestModifGeomReport(), QStringLiteral("Element édité :\n - 1 point\n"));
}

QTEST_MAIN(TestGeometryExchange)
#include "tst_GeometryExchange.moc"

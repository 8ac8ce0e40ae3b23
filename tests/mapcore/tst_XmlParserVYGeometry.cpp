// The server's geometry answer: extent and origin, differential vertices,
// holes, texts, styles, layers; unreadable shapes and numbers; a fuzz loop
// over mutated answers.

#include "../protocol/AnswerFuzz.h"
#include "GeometryAnswerSample.h"
#include "LogCapture.h"

#include "mapcore/vector/EllipseGeometry.h"
#include "mapcore/vector/Feature.h"
#include "mapcore/render/GeometryStyle.h"
#include "mapcore/vector/LineString.h"
#include "mapcore/vector/LineStringGeometry.h"
#include "mapcore/geo/MapExtent.h"
#include "mapcore/vector/PointGeometry.h"
#include "mapcore/vector/PolygonGeometry.h"
#include "mapcore/vector/RichTextGeometry.h"
#include "mapcore/vector/TextField.h"
#include "mapcore/vector/TextGeometry.h"
#include "protocol/log/TraceLogger.h"
#include "mapcore/exchange/XmlParserVYGeometry.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QTest>

#include <bit>
#include <charconv>
#include <cctype>
#include <memory>
#include <random>

namespace {

// Owns the features of an answer for the time of a test.
struct Answer {
    std::optional<QList<MapTypeOptions>> layers;
    std::vector<std::unique_ptr<Feature>> owned;

    explicit Answer(const QByteArray& xml)
    {
        pugi::xml_document doc;
        doc.load_buffer(xml.constData(), size_t(xml.size()), pugi::parse_default | pugi::parse_ws_pcdata);
        layers = XmlParserVYGeometry::parse(doc);
        if (layers)
            for (const MapTypeOptions& o : *layers)
                for (Feature* f : o.getValue(MapTypeOptions::INITIAL_FEATURES).value<QList<Feature*>>())
                    owned.emplace_back(f);
    }
    QList<Feature*> features(int layer = 0) const
    {
        return layers->at(layer).getValue(MapTypeOptions::INITIAL_FEATURES).value<QList<Feature*>>();
    }
    Feature* feature(int index = 0, int layer = 0) const { return features(layer).value(index); }
};

QByteArray wrap(const QByteArray& objects, const QByteArray& style = {})
{
    return "<answer><emprise x0=\"100\" y0=\"200\" w=\"50\" h=\"40\"/><couche><nom>Voirie</nom>"
           "<styleSvg>" +
           style + "</styleSvg>" + objects + "</couche></answer>";
}

QByteArray oneShape(const QByteArray& shapeAttributes)
{
    return wrap("<o id=\"7\" c=\"1,2\"><s " + shapeAttributes + "/></o>");
}


// Everything a reader makes of a feature, bit for bit, hashed.
class Checksum {
public:
    void addBytes(QByteArrayView bytes)
    {
        for (const char c : bytes)
            m_value = (m_value ^ quint8(c)) * 0x100000001b3ULL;
        m_value = (m_value ^ 0xff) * 0x100000001b3ULL;
    }
    void add(const QString& text) { addBytes(text.toUtf8()); }
    void add(double value) { addBytes(QByteArray::number(std::bit_cast<quint64>(value), 16)); }
    void add(const PointList& points)
    {
        addBytes(QByteArray::number(points.size()));
        for (const PointPtr& p : points) {
            add(p->x);
            add(p->y);
        }
    }
    void add(const GeometryStyle* style)
    {
        if (!style)
            return addBytes("none");
        add(double(style->fill()->color()));
        add(style->fill()->opacity());
        add(double(style->stroke()->color()));
        add(style->stroke()->opacity());
        add(style->stroke()->width());
    }
    void add(Feature* f)
    {
        add(double(f->id()));
        if (f->center())
            add(PointList{f->center()});
        for (const QVariant& key : f->attributes().getKeys()) {
            add(key.toString());
            add(f->attributes().getValue(key).toString());
        }
        for (Geometry* g : f->geometries()) {
            addBytes(g->metaObject()->className());
            add(double(g->id()));
            add(g->pointsSys());
            add(g->finalGeometryStyle());
            if (auto* polygon = qobject_cast<PolygonGeometry*>(g))
                for (const LineString& ring : polygon->getInnerRings())
                    add(ring.getPoints());
            if (auto* text = qobject_cast<TextGeometry*>(g)) {
                add(text->text());
                add(text->textSysHeight());
                add(text->textAngle());
            }
        }
    }
    quint64 value() const { return m_value; }

private:
    quint64 m_value = 0xcbf29ce484222325ULL;
};

QList<QPointF> xy(const PointList& points)
{
    return Point::toPointFs(points);
}

} // namespace

class TestXmlParserVYGeometry : public QObject {
    Q_OBJECT
private slots:
    void init() { DebugLogger::reset(); }

    void differentialVertices_data();
    void differentialVertices();
    void objectIdCentreAndAttributes();
    void attributeValuesOfEachObjectAreItsOwn();
    void holesBelongToThePolygonBefore();
    void singleHoleIsAnOrdinaryShape();
    void texts();
    void richText();
    void styles_data();
    void styles();
    void layersShareTheExtent();
    void extentInsideALayer();
    void unreadableAnswers_data();
    void unreadableAnswers();
    void numbersReadAsTheGeneralReadingDoes_data();
    void numbersReadAsTheGeneralReadingDoes();
    void differencesReadAsEachItemAlone_data();
    void differencesReadAsEachItemAlone();
    void integerCutIsChecked_data();
    void integerCutIsChecked();
    void malformedShapeIsSkipped_data();
    void malformedShapeIsSkipped();
    void mutatedAnswersNeverCrash();
    void answersOfExtremeShape_data();
    void answersOfExtremeShape();
    void answerCutAtEveryByte();
    void generatedAnswerReadsToTheSameFeatures();
    void readingOnSeveralThreadsGivesTheOneThreadReading();
};

void TestXmlParserVYGeometry::differentialVertices_data()
{
    QTest::addColumn<QByteArray>("shape");
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<QPointF>>("vertices");

    QTest::newRow("polygon, zero first difference and explicit closing left out")
        << QByteArray("type=\"2\" orig=\"10,5\" coord=\"0,0,20,0,0,10,-20,-10\"") << 2
        << QList<QPointF>{{110, 205}, {130, 205}, {130, 215}};
    QTest::newRow("line with a trailing comma")
        << QByteArray("type=\"1\" orig=\"0,0\" coord=\"5,5,5,-5,\"") << 1
        << QList<QPointF>{{100, 200}, {105, 205}, {110, 200}};
    QTest::newRow("line back to its first vertex keeps it")
        << QByteArray("type=\"1\" orig=\"0,0\" coord=\"5,5,-5,-5\"") << 1
        << QList<QPointF>{{100, 200}, {105, 205}, {100, 200}};
    QTest::newRow("point with a zero difference") << QByteArray("type=\"0\" orig=\"3,4\" coord=\"0,0\"") << 0
                                                  << QList<QPointF>{{103, 204}};
    QTest::newRow("absent type is a point") << QByteArray("orig=\"1,1\"") << 0 << QList<QPointF>{{101, 201}};
    QTest::newRow("ellipse centre") << QByteArray("type=\"3\" orig=\"-10,2.5\"") << 3
                                    << QList<QPointF>{{90, 202.5}};
    QTest::newRow("empty items read 0") << QByteArray("type=\"1\" orig=\"0,0\" coord=\"5,,,3\"") << 1
                                        << QList<QPointF>{{100, 200}, {105, 200}, {105, 203}};
}

void TestXmlParserVYGeometry::differentialVertices()
{
    QFETCH(QByteArray, shape);
    QFETCH(int, type);
    QFETCH(QList<QPointF>, vertices);
    Answer a(oneShape(shape));
    QVERIFY(a.layers);
    Feature* f = a.feature();
    QVERIFY(f);
    QCOMPARE(f->getGeometriesNumber(), 1);
    Geometry* g = f->getGeometryAt(0);
    QCOMPARE(g->geometryType(), type);
    QCOMPARE(xy(g->pointsSys()), vertices);
    QCOMPARE(g->id(), 0);
    if (auto* e = qobject_cast<EllipseGeometry*>(g))
        QCOMPARE(e->ellipseWidth(), 0.0);
}

void TestXmlParserVYGeometry::objectIdCentreAndAttributes()
{
    Answer a(wrap("<o id=\"42\" c=\"12.5,7\" nature=\"Rue\" x=\"\"><s type=\"0\" orig=\"0,0\"/></o>"));
    Feature* f = a.feature();
    QCOMPARE(f->id(), 42);
    QVERIFY(f->center());
    QCOMPARE(f->center()->toPointF(), QPointF(12.5, 7)); // not moved by the origin
    QCOMPARE(f->getHashedValue(QStringLiteral("id")).toString(), QStringLiteral("42"));
    QCOMPARE(f->getHashedValue(QStringLiteral("c")).toString(), QStringLiteral("12.5,7"));
    QCOMPARE(f->getHashedValue(QStringLiteral("nature")).toString(), QStringLiteral("Rue"));
    QCOMPARE(f->getHashedValue(QStringLiteral("x")).toString(), QStringLiteral(""));
    QCOMPARE(f->getParentLayer(), nullptr);
}

// Objects repeat and change their values from one to the next, in any
// order, with names that come and go: each keeps exactly its own.
void TestXmlParserVYGeometry::attributeValuesOfEachObjectAreItsOwn()
{
    const QByteArray longValue(100, 'x');
    const QList<QStringList> objects{{"nature", "Rue", "etat", "neuf"},
                                     {"nature", "Rue", "etat", "neuf"},
                                     {"etat", "neuf", "nature", "Place"},
                                     {"nature", "Rue"},
                                     {"nature", "", "note", QString::fromLatin1(longValue)},
                                     {"note", QString::fromLatin1(longValue), "nature", "Rue"},
                                     {"note", QString::fromLatin1(longValue + "y"), "nature", "Rué"}};
    QByteArray xml;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        xml += "<o id=\"" + QByteArray::number(i + 1) + "\" c=\"0,0\"";
        for (qsizetype k = 0; k + 1 < objects[i].size(); k += 2)
            xml += ' ' + objects[i][k].toUtf8() + "=\"" + objects[i][k + 1].toUtf8() + '"';
        xml += "><s type=\"0\" orig=\"0,0\"/></o>";
    }
    Answer a(wrap(xml));
    QCOMPARE(a.features().size(), objects.size());
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const HashMap& read = a.feature(int(i))->attributes();
        QCOMPARE(read.size(), int(objects[i].size() / 2 + 2));
        QCOMPARE(read.getValue(QStringLiteral("id")).toString(), QString::number(i + 1));
        for (qsizetype k = 0; k + 1 < objects[i].size(); k += 2)
            QCOMPARE(read.getValue(objects[i][k]).toString(), objects[i][k + 1]);
    }
}

void TestXmlParserVYGeometry::holesBelongToThePolygonBefore()
{
    Answer a(wrap("<o id=\"1\" c=\"0,0\">"
                  "<s type=\"2\" orig=\"0,0\" coord=\"40,0,0,30,-40,0\"/>"
                  "<s type=\"2\" hole=\"true\" orig=\"5,5\" coord=\"5,0,0,5\"/>"
                  "<s type=\"2\" hole=\"true\" orig=\"20,5\" coord=\"5,0,0,5\"/>"
                  "<s type=\"2\" orig=\"0,0\" coord=\"1,0,0,1\"/>"
                  "</o>"));
    Feature* f = a.feature();
    QCOMPARE(f->getGeometriesNumber(), 2);
    auto* first = qobject_cast<PolygonGeometry*>(f->getGeometryAt(0));
    auto* second = qobject_cast<PolygonGeometry*>(f->getGeometryAt(1));
    QVERIFY(first && second);
    QCOMPARE(first->id(), 0);
    QCOMPARE(second->id(), 3);
    QCOMPARE(first->getInnerRings().size(), 2);
    QCOMPARE(xy(first->getInnerRings()[0].getPoints()), (QList<QPointF>{{105, 205}, {110, 205}, {110, 210}}));
    QCOMPARE(xy(first->getInnerRings()[1].getPoints()), (QList<QPointF>{{120, 205}, {125, 205}, {125, 210}}));
    QVERIFY(second->getInnerRings().isEmpty());

    // Holes after a line are consumed and dropped.
    Answer b(wrap("<o id=\"1\" c=\"0,0\"><s type=\"1\" orig=\"0,0\" coord=\"1,1\"/>"
                  "<s type=\"2\" hole=\"true\" orig=\"5,5\" coord=\"5,0,0,5\"/><s type=\"0\" orig=\"9,9\"/></o>"));
    QCOMPARE(b.feature()->getGeometriesNumber(), 2);
    QCOMPARE(b.feature()->getGeometryAt(1)->id(), 2);
}

void TestXmlParserVYGeometry::singleHoleIsAnOrdinaryShape()
{
    Answer a(oneShape("type=\"2\" hole=\"true\" orig=\"0,0\" coord=\"10,0,0,10\""));
    auto* polygon = qobject_cast<PolygonGeometry*>(a.feature()->getGeometryAt(0));
    QVERIFY(polygon);
    QCOMPARE(polygon->getOuterRing().getLength(), 3);
}

void TestXmlParserVYGeometry::texts()
{
    Answer a(oneShape("type=\"5\" orig=\"0,0\" t=\"Mairie a=b\" h=\"10\" angle=\"0\""));
    auto* text = qobject_cast<TextGeometry*>(a.feature()->getGeometryAt(0));
    QVERIFY(text);
    QVERIFY(!qobject_cast<RichTextGeometry*>(text));
    QCOMPARE(text->text(), QStringLiteral("Mairie a=b"));
    QCOMPARE(text->textSysHeight(), 10 * 1.567);
    const double h = 10 * 1.567;
    QCOMPARE(xy(text->pointsSys()),
             (QList<QPointF>{{100, 200}, {100 + 70.0 / 17 * h, 200}, {100 + 70.0 / 17 * h, 200 + h}, {100, 200 + h}}));
    QVERIFY(!text->isSelectable());

    Answer turned(oneShape("type=\"5\" orig=\"0,0\" t=\"x\" h=\"5\" angle=\"90\""));
    auto* t = qobject_cast<TextGeometry*>(turned.feature()->getGeometryAt(0));
    QCOMPARE(t->initTextAngle(), M_PI / 2);
}

void TestXmlParserVYGeometry::richText()
{
    Answer a(oneShape("type=\"6\" h=\"12\" angle=\"30\" htmlText=\"&lt;P ALIGN=&quot;LEFT&quot;&gt;Rue&lt;/P&gt;\" "
                      "rectText=\"10|20|30|40|#ff0000ff|#00ff0080\" lineAccro=\"5|6\""));
    auto* rich = qobject_cast<RichTextGeometry*>(a.feature()->getGeometryAt(0));
    QVERIFY(rich);
    QCOMPARE(rich->geometryType(), 6);
    QCOMPARE(rich->textSysHeight(), 12.0);
    QCOMPARE(rich->textAngle(), 0.0);
    QCOMPARE(rich->textField()->rotation(), 0.0);
    QCOMPARE(rich->htmlText(), std::optional<QString>(QStringLiteral("<P ALIGN=\"LEFT\">Rue</P>")));
    QCOMPARE(rich->boundsRect(), std::optional<QRectF>(QRectF(10, 20, 30, 40)));
    QCOMPARE(xy(rich->pointsSys()), (QList<QPointF>{{10, 20}, {40, 20}, {40, 60}, {10, 60}}));
    QCOMPARE(rich->lineAccrPointFrom(), std::optional<QPointF>(QPointF(5, 6)));
    QCOMPARE(rich->textField()->toPlainText(), QStringLiteral("Rue"));
    // The box's colours, stroke width 0, opacities 0.6.
    const GeometryStyle* s = rich->finalGeometryStyle();
    QVERIFY(s);
    QCOMPARE(s->fill()->color(), 0x00FF00u);
    QCOMPARE(s->stroke()->color(), 0xFF0000u);
    QCOMPARE(s->stroke()->width(), 0.0);
    QCOMPARE(s->fill()->opacity(), 0.6);
    QCOMPARE(s->stroke()->opacity(), 0.6);

    // A pointer given with one value only is no pointer.
    Answer b(oneShape("type=\"6\" h=\"12\" rectText=\"1|2|3|4|#000000ff|#ffffffff\" lineAccro=\"5\""));
    QVERIFY(!qobject_cast<RichTextGeometry*>(b.feature()->getGeometryAt(0))->lineAccrPointFrom());
}

void TestXmlParserVYGeometry::styles_data()
{
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<QByteArray>("layerStyle");
    QTest::addColumn<uint>("fill");
    QTest::addColumn<uint>("stroke");
    QTest::addColumn<double>("width");

    const QByteArray shape = "<s type=\"2\" orig=\"0,0\" coord=\"1,0,0,1\"/>";
    QTest::newRow("st without wo") << QByteArray("<o id=\"1\" c=\"0,0\"><st c=\"#00FF00\"/>" + shape + "</o>")
                                   << QByteArray() << 0x00FF00u << 0x00FF00u << 1.0;
    QTest::newRow("st with wo") << QByteArray("<o id=\"1\" c=\"0,0\"><st c=\"#123456\" wo=\"3\"/>" + shape + "</o>")
                                << QByteArray() << 0x123456u << 0x123456u << 3.0;
    QTest::newRow("layer style") << QByteArray("<o id=\"1\" c=\"0,0\">" + shape + "</o>")
                                 << QByteArray("fill:rgb(255,0,0);fill-opacity:1;stroke:rgb(0,0,255);stroke-width:2")
                                 << 0xFF0000u << 0x0000FFu << 0.0;
    QTest::newRow("rich text colours serve later shapes")
        << QByteArray("<o id=\"1\" c=\"0,0\"><s type=\"6\" h=\"1\" rectText=\"0|0|1|1|#0000ffff|#ffff00ff\"/>" +
                      shape + "</o>")
        << QByteArray("fill:rgb(255,0,0)") << 0xFFFF00u << 0x0000FFu << 0.0;
}

void TestXmlParserVYGeometry::styles()
{
    QFETCH(QByteArray, object);
    QFETCH(QByteArray, layerStyle);
    QFETCH(uint, fill);
    QFETCH(uint, stroke);
    QFETCH(double, width);
    Answer a(wrap(object, layerStyle));
    Feature* f = a.feature();
    const GeometryStyle* s = f->getGeometryAt(f->getGeometriesNumber() - 1)->finalGeometryStyle();
    QVERIFY(s);
    QCOMPARE(s->fill()->color(), quint32(fill));
    QCOMPARE(s->stroke()->color(), quint32(stroke));
    QCOMPARE(s->stroke()->width(), width);
    // No opacity of the answer survives.
    QCOMPARE(s->fill()->opacity(), 0.6);
    QCOMPARE(s->stroke()->opacity(), 0.6);
}

void TestXmlParserVYGeometry::layersShareTheExtent()
{
    LogCapture log;
    Answer a("<r><emprise x0=\"100\" y0=\"200\" w=\"50\" h=\"40\"/>"
             "<couche><nom>Voirie</nom><o id=\"1\" c=\"0,0\"><s orig=\"0,0\"/></o><o id=\"2\" c=\"0,0\"/></couche>"
             "<couche><nom>Vide</nom></couche></r>");
    QVERIFY(a.layers);
    QCOMPARE(a.layers->size(), 2);
    const MapTypeOptions& first = a.layers->at(0);
    const MapTypeOptions& second = a.layers->at(1);
    QCOMPARE(first.getValue(MapTypeOptions::NAME).toString(), QStringLiteral("Voirie"));
    QCOMPARE(second.getValue(MapTypeOptions::NAME).toString(), QStringLiteral("Vide"));
    QCOMPARE(a.features().size(), 2);
    QCOMPARE(a.feature(1)->getGeometriesNumber(), 0);
    QVERIFY(!second.containsKey(MapTypeOptions::INITIAL_FEATURES));
    for (const MapTypeOptions* o : {&first, &second}) {
        const MapExtent e = o->getValue(MapTypeOptions::INITIALEXTENT).value<MapExtent>();
        QCOMPARE(e.west, 100.0);
        QCOMPARE(e.east, 150.0);
        QCOMPARE(e.south, 200.0);
        QCOMPARE(e.north, 240.0);
    }
    QVERIFY(log.has(QStringLiteral(" "), QStringLiteral("2 features parsées...")));
}

void TestXmlParserVYGeometry::extentInsideALayer()
{
    Answer a("<r><couche><nom>A</nom></couche><couche><emprise x0=\"10\" y0=\"20\" w=\"-5\" h=\"5\"/><nom>B</nom>"
             "<o id=\"1\" c=\"0,0\"><s orig=\"1,1\"/></o></couche></r>");
    QVERIFY(a.layers);
    const MapExtent e = a.layers->at(0).getValue(MapTypeOptions::INITIALEXTENT).value<MapExtent>();
    QCOMPARE(e.west, 5.0);
    QCOMPARE(e.east, 10.0);
    QCOMPARE(e.north, 25.0);
    QCOMPARE(xy(a.feature(0, 1)->getGeometryAt(0)->pointsSys()), (QList<QPointF>{{11, 21}}));
    QCOMPARE(a.layers->at(1).getValue(MapTypeOptions::NAME).toString(), QStringLiteral("B"));
}

void TestXmlParserVYGeometry::unreadableAnswers_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("message");
    QTest::newRow("no xml") << QByteArray() << XmlParserVYGeometry::NO_NODE;
    QTest::newRow("not xml") << QByteArray("{\"error\":1}") << XmlParserVYGeometry::NO_NODE;
    QTest::newRow("no couche") << QByteArray("<r><emprise x0=\"0\" y0=\"0\" w=\"1\" h=\"1\"/></r>")
                               << XmlParserVYGeometry::NO_LAYER;
    QTest::newRow("no emprise") << QByteArray("<r><couche><nom>A</nom></couche></r>") << XmlParserVYGeometry::NO_EXTENT;
    QTest::newRow("unreadable emprise") << QByteArray("<r><emprise x0=\"a\" y0=\"0\" w=\"1\" h=\"1\"/><couche/></r>")
                                        << XmlParserVYGeometry::BAD_EXTENT;
}

void TestXmlParserVYGeometry::unreadableAnswers()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, message);
    LogCapture log;
    Answer a(xml);
    QVERIFY(!a.layers);
    QVERIFY(log.has(QStringLiteral("ERROR"), message));
    pugi::xml_document doc;
    doc.load_buffer(xml.constData(), size_t(xml.size()));
    QVERIFY(!XmlParserVYGeometry().parseXML(doc).has_value());
}

void TestXmlParserVYGeometry::numbersReadAsTheGeneralReadingDoes_data()
{
    QTest::addColumn<QByteArray>("text");
    for (const char* t : {"0", "-0", "0.0", "-0.000", "7", "-12.34", "655000", "6865000.25", "0.1", "0.3",
                          "2.675", "1.005", "9007199254740992", "9007199254740993", "9007199254740992.5",
                          "1234567890123456789", "12345678901234567890", "0.0000000000000000000001",
                          "0.00000000000000000000001", "123456789.123456789", "4.35", "000012.50", "1.",
                          ".5", "-.5", "1e3", "1.5E-2", "-", ".", "1.2.3", "12a", "--1", "+-3", " 42 ",
                          "\t-1.25\n", "inf", "nan", "1e400", "0x10", "5,0"})
        QTest::newRow(t) << QByteArray(t);
}

// The quick path for plain decimals must give exactly what the general reading gives.
void TestXmlParserVYGeometry::numbersReadAsTheGeneralReadingDoes()
{
    QFETCH(QByteArray, text);
    std::string_view general(text.constData(), size_t(text.size()));
    while (!general.empty() && std::isspace(static_cast<unsigned char>(general.front())))
        general.remove_prefix(1);
    while (!general.empty() && std::isspace(static_cast<unsigned char>(general.back())))
        general.remove_suffix(1);
    if (!general.empty() && general.front() == '+')
        general.remove_prefix(1);
    double expected = 0;
    if (!general.empty()) {
        const auto [end, error] = std::from_chars(general.data(), general.data() + general.size(), expected);
        if (error != std::errc() || end != general.data() + general.size() || !std::isfinite(expected))
            expected = std::numeric_limits<double>::quiet_NaN();
    }
    const double read = XmlParserVYGeometry::readNumber(std::string_view(text.constData(), size_t(text.size())));
    if (std::isnan(expected)) {
        QVERIFY2(std::isnan(read), text.constData());
        return;
    }
    QCOMPARE(std::bit_cast<quint64>(read), std::bit_cast<quint64>(expected));
}

void TestXmlParserVYGeometry::differencesReadAsEachItemAlone_data()
{
    QTest::addColumn<QByteArray>("coord");
    QTest::addColumn<int>("type");
    for (const char* c : {"1.5,-2.25", " 1, 2", "1 ,2", "+1,2", "1.,2", ".5,1", "1e2,3", "0x1,2", "1,2,", "1,2, ",
                          "1,2,,", "12345678901234567890,1", "9007199254740993,1", "1234567890123456789,0.1",
                          "1,-", "-0,0", "1,2,3", ",", "1,,2,", "nan,1", "1,inf", "\t3,4\n", "1,2,-1,-2",
                          "0,0,5,5", "2,3,-2,-3,4,0", "-0.000,0.0,1,1,-1,-1",
                          // Items with eight bytes or more after them, of every length and form.
                          "1234567,1,12.34567,0.1234567,-1234567,-0.1234567,12345678,1.2345678,0,0,0,0",
                          "-12.34,5.6,-0.07,99.99,-50,3.5,0.00,-0.00,12,-1,0,0,0,0", "1.,2,3,4,5,6,7,8,9,10",
                          ".5,1,2,3,4,5,6,7,8,9", "+1,2,3,4,5,6,7,8,9,10", "1e2,3,4,5,6,7,8,9,10,11",
                          "1 ,2,3,4,5,6,7,8,9,10", "1.2.3,4,5,6,7,8,9,10,11", "12a,1,2,3,4,5,6,7,8,9",
                          "-,1,2,3,4,5,6,7,8,9,10", "123.4567,-76.54321,1234.567,-9.8765432,1,1,1,1",
                          "0.1,0.3,2.675,1.005,4.35,-4.35,000012.50,-0012.5,7,7,7,7", "1,2,,3,,,4,5,6,7,8,9"})
        for (const int type : {1, 2})
            QTest::newRow(qPrintable(QString::fromLatin1(c) + (type == 2 ? " (polygon)" : " (line)")))
                << QByteArray(c) << type;
    // Many items of random forms: signs, 1 to 9 digits, a point anywhere.
    std::mt19937 random(5);
    QByteArray many;
    for (int i = 0; i < 400; ++i) {
        if (i > 0)
            many += ',';
        if (random() % 2)
            many += '-';
        const int digits = 1 + int(random() % 9);
        const int point = int(random() % (digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point && d > 0)
                many += '.';
            many += char('0' + random() % 10);
        }
    }
    for (const int type : {1, 2})
        QTest::newRow(type == 2 ? "400 random items (polygon)" : "400 random items (line)") << many << type;
    // Empty items read 0: short texts can give many vertices.
    const QByteArray empties = QByteArray(4001, ',') + "1";
    for (const int type : {1, 2})
        QTest::newRow(type == 2 ? "4002 items, all but one empty (polygon)" : "4002 items, all but one empty (line)")
            << empties << type;
}

// The differences are read in one pass that finds the commas as the numbers
// end; it must give what reading each comma-separated item alone gives.
void TestXmlParserVYGeometry::differencesReadAsEachItemAlone()
{
    QFETCH(QByteArray, coord);
    QFETCH(int, type);
    QList<double> values;
    for (const QByteArray& item : coord.split(','))
        values.append(XmlParserVYGeometry::readNumber(std::string_view(item.constData(), size_t(item.size()))));
    if (values.size() % 2 == 1 && coord.split(',').last().trimmed().isEmpty())
        values.removeLast();
    bool readable = values.size() % 2 == 0;
    for (const double v : values)
        readable = readable && !std::isnan(v);
    QList<QPointF> expected{{101, 202}};
    QPointF at(101, 202);
    for (qsizetype i = 0; readable && i + 1 < values.size(); i += 2) {
        at += QPointF(values[i], values[i + 1]);
        const bool repeatsFirst = at.x() == expected.first().x() && at.y() == expected.first().y();
        if (repeatsFirst && (i == 0 || (type == 2 && i == values.size() - 2)))
            continue;
        expected.append(at);
    }

    LogCapture log;
    Answer a(oneShape("type=\"" + QByteArray::number(type) + "\" orig=\"1,2\" coord=\"" + coord + "\""));
    QVERIFY(a.layers);
    if (!readable) {
        QCOMPARE(a.feature()->getGeometriesNumber(), 0);
        QVERIFY(log.has(QStringLiteral("ERROR"), QStringLiteral("Forme 0 de l'objet 7 ignorée")));
        return;
    }
    QCOMPARE(a.feature()->getGeometriesNumber(), 1);
    const PointList read = a.feature()->getGeometryAt(0)->pointsSys();
    QCOMPARE(read.size(), expected.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        QCOMPARE(std::bit_cast<quint64>(read[i]->x), std::bit_cast<quint64>(expected[i].x()));
        QCOMPARE(std::bit_cast<quint64>(read[i]->y), std::bit_cast<quint64>(expected[i].y()));
    }
}

void TestXmlParserVYGeometry::integerCutIsChecked_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("warned");
    QTest::newRow("fraction cut towards zero") << 41.9 << 41 << false;
    QTest::newRow("negative fraction") << -41.9 << -41 << false;
    QTest::newRow("largest") << 2147483647.0 << 2147483647 << false;
    QTest::newRow("smallest") << -2147483648.0 << -2147483647 - 1 << false;
    QTest::newRow("just above") << 2147483648.0 << 0 << true;
    QTest::newRow("far below") << -1e300 << 0 << true;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 0 << true;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 0 << true;
}

void TestXmlParserVYGeometry::integerCutIsChecked()
{
    QFETCH(double, value);
    QFETCH(int, expected);
    QFETCH(bool, warned);
    LogCapture log;
    bool ok = true;
    QCOMPARE(XmlParserVYGeometry::cut(value, QStringLiteral("id"), &ok), expected);
    QCOMPARE(ok, !warned);
    QCOMPARE(log.has(QStringLiteral("WARN"), QStringLiteral("hors limites (id)")), warned);

    // Through the reader: an object id out of range reads 0 with a warning.
    if (warned && !std::isnan(value) && std::isfinite(value)) {
        LogCapture inReader;
        Answer a(wrap("<o id=\"" + QByteArray::number(value, 'g', 17) + "\" c=\"0,0\"><st c=\"#000000\" wo=\"" +
                      QByteArray::number(value, 'g', 17) + "\"/><s orig=\"0,0\"/></o>"));
        QCOMPARE(a.feature()->id(), 0);
        QCOMPARE(a.feature()->getGeometryAt(0)->finalGeometryStyle()->stroke()->width(), 0.0);
        QCOMPARE(inReader.count(QStringLiteral("hors limites")), 2);
    }
}

void TestXmlParserVYGeometry::malformedShapeIsSkipped_data()
{
    QTest::addColumn<QByteArray>("badShape");
    QTest::newRow("orig missing") << QByteArray("type=\"1\" coord=\"1,1\"");
    QTest::newRow("orig with one number") << QByteArray("type=\"1\" orig=\"3\"");
    QTest::newRow("orig not numeric") << QByteArray("type=\"0\" orig=\"a,b\"");
    QTest::newRow("odd coordinate count") << QByteArray("type=\"2\" orig=\"0,0\" coord=\"1,2,3\"");
    QTest::newRow("coordinate not numeric") << QByteArray("type=\"1\" orig=\"0,0\" coord=\"1,x\"");
    QTest::newRow("coordinate infinite") << QByteArray("type=\"1\" orig=\"0,0\" coord=\"1,1e999\"");
    QTest::newRow("type not numeric") << QByteArray("type=\"polygone\" orig=\"0,0\"");
    QTest::newRow("type out of range") << QByteArray("type=\"1e20\" orig=\"0,0\"");
    QTest::newRow("text height not numeric") << QByteArray("type=\"5\" orig=\"0,0\" t=\"a\" h=\"grand\"");
    QTest::newRow("rich text without box") << QByteArray("type=\"6\" h=\"3\" htmlText=\"x\"");
    QTest::newRow("rich text box not numeric") << QByteArray("type=\"6\" h=\"3\" rectText=\"a|b|c|d|#0|#0\"");
}

void TestXmlParserVYGeometry::malformedShapeIsSkipped()
{
    QFETCH(QByteArray, badShape);
    LogCapture log;
    Answer a(wrap("<o id=\"3\" c=\"0,0\"><s type=\"0\" orig=\"1,1\"/><s " + badShape +
                  "/><s type=\"1\" orig=\"0,0\" coord=\"2,2\"/></o><o id=\"4\" c=\"0,0\"><s orig=\"5,5\"/></o>"));
    QVERIFY(a.layers);
    QCOMPARE(a.features().size(), 2);
    Feature* f = a.feature();
    // The shapes around it are read, with their own positions as ids.
    QCOMPARE(f->getGeometriesNumber(), 2);
    QCOMPARE(f->getGeometryAt(0)->geometryType(), 0);
    QCOMPARE(f->getGeometryAt(1)->geometryType(), 1);
    QCOMPARE(f->getGeometryAt(1)->id(), 2);
    QCOMPARE(a.feature(1)->getGeometriesNumber(), 1);
    QVERIFY(log.has(QStringLiteral("ERROR"), QStringLiteral("Forme 1 de l'objet 3 ignorée")));
}

void TestXmlParserVYGeometry::mutatedAnswersNeverCrash()
{
    const QByteArray sample =
        "<r><emprise x0=\"100\" y0=\"200\" w=\"50\" h=\"40\"/><couche><nom>Voirie</nom>"
        "<styleSvg>fill:rgb(1,2,3);fill-opacity:0.4</styleSvg>"
        "<o id=\"1\" c=\"3,4\"><st c=\"#00FF00\" wo=\"2\"/><s type=\"2\" orig=\"0,0\" coord=\"40,0,0,30,-40,0\"/>"
        "<s type=\"2\" hole=\"true\" orig=\"5,5\" coord=\"5,0,0,5\"/><s type=\"1\" orig=\"1,1\" coord=\"5,5,5,-5,\"/>"
        "<s type=\"5\" orig=\"2,2\" t=\"Rue=1\" h=\"4\" angle=\"45\"/>"
        "<s type=\"6\" h=\"12\" htmlText=\"&lt;P&gt;&lt;FONT COLOR=&quot;#FF0000&quot;&gt;a&lt;/FONT&gt;&lt;/P&gt;\" "
        "rectText=\"10|20|30|40|#ff0000ff|#00ff0080\" lineAccro=\"5|6\"/></o>"
        "<o id=\"2\" c=\"0,0\"><s type=\"0\" orig=\"9,9\"/><s type=\"3\" orig=\"1,2\"/></o></couche>"
        "<couche><nom>B</nom></couche></r>";
    const QByteArray alphabet = "<>/\"=,.-|#&;0123456789eE \nabcsoxyhtw";
    QRandomGenerator random(20261227);
    QElapsedTimer clock;
    clock.start();
    int read = 0;
    TraceLogger::setSink([](const QString&) {});
    const int iterations = 3000;
    for (int i = 0; i < iterations; ++i) {
        QByteArray mutated = sample;
        const int edits = 1 + random.bounded(8);
        for (int e = 0; e < edits; ++e) {
            const int at = random.bounded(int(mutated.size()));
            switch (random.bounded(4)) {
            case 0: mutated[at] = alphabet[random.bounded(int(alphabet.size()))]; break;
            case 1: mutated.remove(at, 1 + random.bounded(6)); break;
            case 2: mutated.insert(at, alphabet[random.bounded(int(alphabet.size()))]); break;
            default: mutated.insert(at, mutated.mid(random.bounded(int(mutated.size())), random.bounded(40))); break;
            }
        }
        Answer a(mutated);
        read += a.layers ? 1 : 0;
    }
    TraceLogger::setSink({});
    QVERIFY(read > 0);
    QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
    qInfo("%d of %d mutated answers read in %lld ms", read, iterations, clock.elapsed());
}

void TestXmlParserVYGeometry::answersOfExtremeShape_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("features");
    const QByteArray point = "<s type=\"0\" orig=\"1,1\"/>";
    QTest::newRow("an object nested a million deep in its layer")
        << wrap(XmlMutator::nested(1000000, "<o id=\"1\" c=\"0,0\">" + point + "</o>")
                + "<o id=\"2\" c=\"0,0\">" + point + "</o>")
        << 1;
    QTest::newRow("a shape holding a million levels")
        << wrap("<o id=\"1\" c=\"0,0\"><s type=\"0\" orig=\"1,1\">" + XmlMutator::nested(1000000, "x")
                + "</s></o>")
        << 1;
    QTest::newRow("a rich text nested a million deep")
        << wrap("<o id=\"1\" c=\"0,0\"><s type=\"6\" h=\"12\" rectText=\"10|20|30|40|#ff0000ff|#00ff0080\" htmlText=\""
                + QByteArray("&lt;B&gt;").repeated(1000000) + "a" + QByteArray("&lt;/B&gt;").repeated(1000000)
                + "\"/></o>")
        << 1;
    QTest::newRow("an object with a million attributes")
        << wrap(XmlMutator::manyAttributes("o", 1000000, " id=\"1\" c=\"0,0\">" + point + "</o>")) << 1;
    QTest::newRow("a million levels left open") << "<r>" + QByteArray("<couche>").repeated(1000000) << -1;
    QTest::newRow("a million attributes, never closed") << "<r>" + XmlMutator::manyAttributes("o", 1000000, "") << -1;
}

void TestXmlParserVYGeometry::answersOfExtremeShape()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, features);
    TraceLogger::setSink([](const QString&) {});
    const Answer a(answer);
    TraceLogger::setSink({});
    QCOMPARE(a.layers ? int(a.features().size()) : -1, features);
}

void TestXmlParserVYGeometry::answerCutAtEveryByte()
{
    const QByteArray sample = wrap("<o id=\"1\" c=\"3,4\"><st c=\"#00FF00\" wo=\"2\"/><s type=\"2\" orig=\"0,0\" "
                                   "coord=\"40,0,0,30,-40,0\"/></o><o id=\"2\" c=\"0,0\"><s type=\"0\" orig=\"9,9\"/></o>");
    TraceLogger::setSink([](const QString&) {});
    for (int length = 0; length <= sample.size(); ++length) {
        const Answer a(sample.left(length));
        // pugixml keeps what it read of a cut answer: never more than the whole.
        QVERIFY(!a.layers || a.layers->isEmpty() || a.features().size() <= 2);
    }
    TraceLogger::setSink({});
    QCOMPARE(Answer(sample).features().size(), 2);
}

// A generated answer of every common kind of shape reads to the same
// features, vertices, rings, styles and texts, whatever the reader's inner ways.
void TestXmlParserVYGeometry::generatedAnswerReadsToTheSameFeatures()
{
    const Answer a(geometryAnswerSample(1200));
    QVERIFY(a.layers);
    const QList<Feature*> features = a.features();
    QCOMPARE(features.size(), 1200);
    Checksum sum;
    qsizetype vertices = 0;
    for (Feature* f : features) {
        sum.add(f);
        for (Geometry* g : f->geometries())
            vertices += g->pointsSys().size();
    }
    QCOMPARE(vertices, qsizetype(52719));
    QCOMPARE(sum.value(), quint64(9321165529928201749ULL));
}

// A large answer is built on the pool's threads: the same features, in the
// same order, with the same log lines in the answer's order as when read by
// one thread; every object belongs to the reading thread, parentless, every
// guid is new.
void TestXmlParserVYGeometry::readingOnSeveralThreadsGivesTheOneThreadReading()
{
    QByteArray objects;
    for (int id = 1; id <= 3000; ++id) {
        const QByteArray n = QByteArray::number(id);
        objects += "<o id=\"" + n + "\" c=\"1," + n + "\" nature=\"n" + QByteArray::number(id % 7) + "\">";
        if (id % 5 == 0)
            objects += "<st c=\"#00FF00\" wo=\"2\"/>";
        objects += "<s type=\"2\" orig=\"" + n + ",0\" coord=\"4,0,0,3,-4,0\"/>";
        if (id % 9 == 0)
            objects += "<s type=\"1\" orig=\"0,0\" coord=\"1,2,3\"/>";
        if (id % 17 == 0)
            objects += "<s type=\"9\" orig=\"0,0\"/>";
        if (id % 50 == 0)
            objects += "<s type=\"5\" orig=\"2,2\" t=\"Rue " + n + "\" h=\"12\" angle=\"0\"/>";
        objects += "</o>";
    }
    const QByteArray answer = wrap(objects, "fill:rgb(89,132,209);fill-opacity:0.5");

    struct Reading {
        QStringList lines;
        quint64 sum = 0;
        qsizetype features = 0;
    };
    const auto read = [&](int threads, QSet<QString>* guids) {
        QThreadPool* pool = QThreadPool::globalInstance();
        const int kept = pool->maxThreadCount();
        pool->setMaxThreadCount(threads);
        Reading r;
        {
            LogCapture log;
            const Answer a(answer);
            r.lines = log.lines;
            pool->setMaxThreadCount(kept);
            if (!a.layers)
                return r;
            Checksum sum;
            for (Feature* f : a.features()) {
                sum.add(f);
                if (f->thread() != QThread::currentThread())
                    r.lines << QStringLiteral("objet d'un autre thread: %1").arg(f->id());
                if (f->parent())
                    r.lines << QStringLiteral("objet rattaché: %1").arg(f->id());
                for (Geometry* g : f->geometries()) {
                    if (g->thread() != QThread::currentThread())
                        r.lines << QStringLiteral("forme d'un autre thread: %1").arg(f->id());
                    if (g->parent())
                        r.lines << QStringLiteral("forme rattachée: %1").arg(f->id());
                }
                guids->insert(f->guid());
            }
            r.sum = sum.value();
            r.features = a.features().size();
        }
        return r;
    };
    // The reader's lines, in order, without the time they were written at.
    const auto ownLines = [](const QStringList& lines) {
        QStringList own;
        for (const QString& line : lines)
            if (line.contains(QStringLiteral("XmlParserVYGeometry")))
                own << line.mid(line.indexOf(QStringLiteral("] ")) + 2);
        return own;
    };

    QSet<QString> guids;
    const Reading one = read(1, &guids);
    QCOMPARE(one.features, qsizetype(3000));
    const QStringList oneLines = ownLines(one.lines);
    // The faults' lines, each object's at its place.
    QCOMPARE(oneLines.count(), 3000 / 9 + 3000 / 17 + 1);
    QVERIFY(oneLines.first().contains(QStringLiteral("Forme 1 de l'objet 9 ignorée")));
    QVERIFY(oneLines.last().contains(QStringLiteral("3000 features parsées")));
    for (const int threads : {2, 4, 8}) {
        const Reading several = read(threads, &guids);
        QCOMPARE(several.features, one.features);
        QCOMPARE(ownLines(several.lines), oneLines);
        QVERIFY(!several.lines.join(u'\n').contains(QStringLiteral("d'un autre thread")));
        QVERIFY(!several.lines.join(u'\n').contains(QStringLiteral("rattach")));
        QCOMPARE(several.sum, one.sum);
    }
    QCOMPARE(guids.size(), 4 * 3000);
}

QTEST_MAIN(TestXmlParserVYGeometry)
#include "tst_XmlParserVYGeometry.moc"

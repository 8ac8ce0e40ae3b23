// Geometry styles: defaults, copies, style strings and pattern tiles.

#include "LogCapture.h"

#include "mapcore/render/FillPattern.h"
#include "mapcore/render/GeometryStyle.h"
#include "mapcore/render/PatternBaseFill.h"

#include <QTest>

// A slot ending in _data fills a table, and the slot of the same name runs once for each row,
// fetching the columns by name. Column types must match between the two.
class TestGeometryStyle : public QObject {
    Q_OBJECT
private slots:
    void defaults();
    void styleStrings_data();
    void styleStrings();
    void colourPartsAreNotClamped();
    void cloneRebuildsFromTheSixValues();
    void patternTiles_data();
    void patternTiles();
    void unknownPatternWarns_data();
    void unknownPatternWarns();
};

void TestGeometryStyle::defaults()
{
    const GeometryStyle style;
    QCOMPARE(style.fill()->color(), 0x5984D1u);
    QCOMPARE(style.fill()->opacity(), 1.0);
    QCOMPARE(style.stroke()->color(), 0x5984D1u);
    QCOMPARE(style.stroke()->width(), 0.0);
    QCOMPARE(style.stroke()->opacity(), 1.0);
    QVERIFY(!dynamic_cast<PatternBaseFill*>(style.fill()));
    // The sixth argument decides the class of the fill: with a pattern name the style builds a
    // PatternBaseFill, without one a plain fill. The temporary style lives until the end of the
    // statement, so the pointer is still valid during the cast.
    QVERIFY(dynamic_cast<PatternBaseFill*>(GeometryStyle(1, 1, 1, 0, 1, FillPattern::SQUARE).fill()));
    // The parts' own defaults differ from the style's.
    QCOMPARE(BaseStroke().width(), 1.0);
    QCOMPARE(BaseStroke().color(), 0x83BAF2u);
    QCOMPARE(BaseFill().color(), 0x265D90u);
}

// Each row expects a full result, so a key missing from the text must leave its default: 0x5984D1
// for both colours and 1.0 for the fill opacity.
void TestGeometryStyle::styleStrings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("fill");
    QTest::addColumn<double>("fillOpacity");
    QTest::addColumn<quint32>("stroke");
    QTest::newRow("empty") << QString("") << 0x5984D1u << 1.0 << 0x5984D1u;
    QTest::newRow("null") << QString() << 0x5984D1u << 1.0 << 0x5984D1u;
    QTest::newRow("all three") << QString("fill:rgb(255,0,0);fill-opacity:0.4;stroke:rgb(0,0,255)") << 0xFF0000u
                               << 0.4 << 0x0000FFu;
    // 89 is 0x59, 132 is 0x84 and 209 is 0xD1, so this text spells out the default colour.
    QTest::newRow("default colour") << QString("fill:rgb(89,132,209)") << 0x5984D1u << 1.0 << 0x5984D1u;
    QTest::newRow("blanks inside the brackets") << QString("stroke:rgb( 89, 132, 209)") << 0x5984D1u << 1.0
                                                << 0x5984D1u;
    // Here the blank stands before rgb, not inside the brackets. Red is read as 0 while 132 and
    // 209 survive, which gives 0x0084D1.
    QTest::newRow("blank after the colon drops red") << QString("fill: rgb(89,132,209)") << 0x0084D1u << 1.0
                                                     << 0x5984D1u;
    // The second key is read with its leading blank and so does not match fill: the stroke turns
    // black and the fill keeps its default.
    QTest::newRow("blank after a semicolon is another key")
        << QString("stroke:rgb(0,0,0); fill:rgb(255,0,0)") << 0x5984D1u << 1.0 << 0x000000u;
    QTest::newRow("keys are case-sensitive") << QString("Fill:rgb(255,0,0)") << 0x5984D1u << 1.0 << 0x5984D1u;
    QTest::newRow("later entry wins") << QString("fill:rgb(1,0,0);fill:rgb(0,0,2)") << 0x000002u << 1.0
                                      << 0x5984D1u;
    // 10.9 is cut to 10 (0x0A), 20 is 0x14 and the absent blue counts as 0.
    QTest::newRow("fraction dropped, missing part 0") << QString("fill:rgb(10.9,20)") << 0x0A1400u << 1.0
                                                      << 0x5984D1u;
    // A colour that cannot be read becomes black, not the default. An unreadable opacity, two rows
    // below, does keep its default.
    QTest::newRow("named colour gives no colour") << QString("fill:red") << 0x000000u << 1.0 << 0x5984D1u;
    QTest::newRow("opacity with blanks") << QString("fill-opacity: 0.25 ") << 0x5984D1u << 0.25 << 0x5984D1u;
    QTest::newRow("opacity not a number keeps the default") << QString("fill-opacity:half") << 0x5984D1u << 1.0
                                                            << 0x5984D1u;
    // The entry without a colon is skipped and reading goes on, so the stroke after it is still
    // set to 0x010203.
    QTest::newRow("entry without value changes nothing") << QString("fill;stroke:rgb(1,2,3)") << 0x5984D1u << 1.0
                                                         << 0x010203u;
    QTest::newRow("unknown key ignored") << QString("opacity:0.1;stroke-opacity:0.2") << 0x5984D1u << 1.0
                                         << 0x5984D1u;
}

void TestGeometryStyle::styleStrings()
{
    QFETCH(QString, text);
    QFETCH(quint32, fill);
    QFETCH(double, fillOpacity);
    QFETCH(quint32, stroke);
    const GeometryStyle style = GeometryStyle::createStyleFromStyleSVG(text);
    QCOMPARE(style.fill()->color(), fill);
    QCOMPARE(style.fill()->opacity(), fillOpacity);
    QCOMPARE(style.stroke()->color(), stroke);
    // Never set by a style string.
    QCOMPARE(style.stroke()->opacity(), 1.0);
    QCOMPARE(style.stroke()->width(), 0.0);
    // The pattern type must be a null string, which is how a style without a pattern is told
    // apart.
    QVERIFY(style.patternType().isNull());
}

void TestGeometryStyle::colourPartsAreNotClamped()
{
    // The parts are shifted and added without a limit: 256 in green is 256 * 256 = 0x10000, the
    // same number as 1 in red.
    QCOMPARE(GeometryStyle::createStyleFromStyleSVG("fill:rgb(0,256,0)").fill()->color(),
             GeometryStyle::createStyleFromStyleSVG("fill:rgb(1,0,0)").fill()->color());
    QCOMPARE(GeometryStyle::rgb2hex(0x12, 0x34, 0x56), 0x123456u);
    // stroke-width is read but the outline stays a hairline.
    QCOMPARE(GeometryStyle::createStyleFromStyleSVG("stroke-width:3").stroke()->width(), 0.0);
}

void TestGeometryStyle::cloneRebuildsFromTheSixValues()
{
    // The six values are fill colour, fill opacity, stroke colour, stroke width, stroke opacity
    // and pattern type. A clone is built from these alone.
    GeometryStyle square(0x112233, 0.5, 0x445566, 3, 0.75, FillPattern::SQUARE);
    // The static cast is valid because a style made with a pattern type holds a PatternBaseFill.
    // The tile size is not one of the six values, so the copy goes back to 10.
    static_cast<PatternBaseFill*>(square.fill())->setPatternSize(25);
    const std::unique_ptr<GeometryStyle> copy = square.clone();
    // The fill belongs to the copied style, so this pointer is good only while copy exists.
    auto* fill = dynamic_cast<PatternBaseFill*>(copy->fill());
    QVERIFY(fill);
    QCOMPARE(fill->patternType(), FillPattern::SQUARE);
    QCOMPARE(fill->patternSize(), 10);
    QCOMPARE(fill->color(), 0x112233u);
    QCOMPARE(fill->opacity(), 0.5);
    QCOMPARE(copy->stroke()->color(), 0x445566u);
    QCOMPARE(copy->stroke()->width(), 3.0);
    QCOMPARE(copy->stroke()->opacity(), 0.75);

    // A pattern fill set through the setter is not remembered.
    GeometryStyle plain;
    auto pattern = std::make_unique<PatternBaseFill>(0xFF0000);
    pattern->setPatternType(FillPattern::DIAGONAL);
    // The style takes over the fill, and pattern is null afterwards. The style's own pattern type
    // stays unset, so the clone below gets the colour but a plain fill.
    plain.setFill(std::move(pattern));
    QVERIFY(dynamic_cast<PatternBaseFill*>(plain.fill()));
    const std::unique_ptr<GeometryStyle> plainCopy = plain.clone();
    QVERIFY(!dynamic_cast<PatternBaseFill*>(plainCopy->fill()));
    QCOMPARE(plainCopy->fill()->color(), 0xFF0000u);
    // A fill's own copy is always plain.
    QVERIFY(!dynamic_cast<PatternBaseFill*>(plain.fill()->clone().get()));
}

void TestGeometryStyle::patternTiles_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QRgb>("corner");
    QTest::addColumn<QRgb>("diagonal");
    // Opacity 1: the square is the fill colour, the diagonal black; the
    // diagonal pattern is black throughout.
    QTest::newRow("square") << FillPattern::SQUARE << qRgb(0x12, 0x34, 0x56) << qRgb(0, 0, 0);
    QTest::newRow("diagonal") << FillPattern::DIAGONAL << qRgb(0, 0, 0) << qRgb(0, 0, 0);
}

void TestGeometryStyle::patternTiles()
{
    QFETCH(QString, type);
    QFETCH(QRgb, corner);
    QFETCH(QRgb, diagonal);
    PatternBaseFill fill(0x123456, 1);
    fill.setPatternType(type);
    // The result is optional: it is empty when the pattern type is not known, as
    // unknownPatternWarns checks. Without setPatternSize a tile is 10 x 10.
    const std::optional<QImage> tile = fill.pattern();
    QVERIFY(tile);
    QCOMPARE(tile->size(), QSize(10, 10));
    // Conversion to a fixed format makes the pixel values comparable whatever format the tile was
    // painted in.
    const QImage image = tile->convertToFormat(QImage::Format_ARGB32);
    // Pixel (8, 1) lies away from the line running from top left to bottom right, and (5, 5) lies
    // on it.
    QCOMPARE(image.pixel(8, 1), corner);
    QCOMPARE(image.pixel(5, 5), diagonal);

    // Half opacity: the tile as a whole is shown at half opacity too.
    fill.setOpacity(0.5);
    // The same fill gives a new tile after its opacity and size change, so the tile follows the
    // current values.
    fill.setPatternSize(20);
    const QImage faded = fill.pattern()->convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(faded.size(), QSize(20, 20));
    // The opacity counts twice, once for the colour and once for the whole tile: 255 * 0.5 * 0.5
    // is about 64. The margin of 2 allows for rounding. Pixel (15, 2) is off the diagonal.
    QVERIFY(qAbs(qAlpha(faded.pixel(15, 2)) - 64) <= 2);
}

void TestGeometryStyle::unknownPatternWarns_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("message");
    // A fill whose type is a null string is reported with the word null.
    QTest::newRow("none") << QString() << QString("Pattern inconnu: null");
    QTest::newRow("other") << QString("DOTS") << QString("Pattern inconnu: DOTS");
}

void TestGeometryStyle::unknownPatternWarns()
{
    QFETCH(QString, type);
    QFETCH(QString, message);
    // The capture must exist before pattern() is called, since the warning is logged during that
    // call.
    LogCapture log;
    PatternBaseFill fill;
    fill.setPatternType(type);
    // An unknown type gives no image at all, not an empty one.
    QVERIFY(!fill.pattern());
    QVERIFY(log.has(QStringLiteral("WARN"), message));
    QVERIFY(log.has(QStringLiteral("WARN"), QStringLiteral("PatternBaseFill::get pattern")));
}

QTEST_MAIN(TestGeometryStyle)
#include "tst_GeometryStyle.moc"

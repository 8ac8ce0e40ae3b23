/*
 * Checks how a TileMap XML descriptor becomes the options of a tile layer, and when it gives no
 * options at all. Text goes through XmlAnswer::parseText, the answer's root goes to the parser,
 * and the std::any that comes back is unpacked into a QVariantMap read by MapTypeOptions keys. One
 * test covers a full descriptor, two data-driven ones cover fallbacks and defaults for absent
 * pieces, and the last covers input that must leave the std::any empty. No state is shared between
 * tests beyond the constant box.
 */
#include "layers/providers/XmlParserTileCache.h"
#include "mapcore/geo/MapExtent.h"
#include "mapcore/layers/MapTypeOptions.h"
#include "protocol/net/XmlAnswer.h"

#include <QtTest>

#include <cmath>

namespace {
// The four sides all differ, so a parser that swapped two of them would give a different extent.
const QString BOX = QStringLiteral("<BoundingBox minx=\"100\" miny=\"200\" maxx=\"300\" maxy=\"400\"/>");

// A result without a value comes back as an empty map, so a caller cannot tell it from a parser
// that returned no keys. Tests that need the difference call parseXML themselves. A value of
// another type makes any_cast throw.
QVariantMap parsed(const QString& xml)
{
    const XmlAnswer answer = XmlAnswer::parseText(xml);
    XmlParserTileCache parser;
    const std::any result = parser.parseXML(answer.root());
    return result.has_value() ? std::any_cast<QVariantMap>(result) : QVariantMap();
}
}

// Qt Test runs each _data slot before the slot it is named after, then calls that slot once per
// row.
class TestXmlParserTileCache : public QObject {
    Q_OBJECT
private slots:
    void descriptorGivesTheNineOptions();
    void resolutionAttributes_data();
    void resolutionAttributes();
    void missingPieces_data();
    void missingPieces();
    void descriptorWithoutLevels_data();
    void descriptorWithoutLevels();
};

void TestXmlParserTileCache::descriptorGivesTheNineOptions()
{
    const QVariantMap options = parsed(
        "<TileMap version=\"1.0.0\"><Title>Plan</Title>" + BOX
        + "<Origin x=\"100\" y=\"200\"/><TileFormat width=\"256\" height=\"256\" mime-type=\"image/png\" "
          "extension=\"png\"/><TileSets profile=\"local-inverse\">"
          "<TileSet href=\"http://h/tiles/0\" units-per-pixel=\"4\" order=\"2\"/>"
          "<TileSet href=\"http://h/tiles/1\" units-per-pixel=\"2\" order=\"0\"/>"
          "<Group><TileSet href=\"t/{z}/{x}/{y}.png\" unit-per-pixel=\"1\"/></Group>"
          "</TileSets></TileMap>");
    // With the nine distinct keys checked below, the count also proves that the parser adds no
    // tenth one.
    QCOMPARE(options.size(), 9);
    // Levels stay in document order: the order attributes 2 and 0 do not sort them. The third
    // comes from a TileSet nested in a Group, so the search goes deeper than the direct children
    // of TileSets.
    QCOMPARE(options.value(MapTypeOptions::ZOOMRESOLUTIONS).toList(), (QVariantList{4.0, 2.0, 1.0}));
    QCOMPARE(options.value(MapTypeOptions::ZOOMURLS).toStringList(),
             (QStringList{"http://h/tiles/0", "http://h/tiles/1", "t/{z}/{x}/{y}.png"}));
    QCOMPARE(options.value(MapTypeOptions::URL).toString(), QStringLiteral("http://h/tiles/"));
    QCOMPARE(options.value(MapTypeOptions::IMAGEFORMAT).toString(), QStringLiteral("png"));
    // The highest level index, not the number of levels: three TileSets give levels 0 to 2.
    QCOMPARE(options.value(MapTypeOptions::ZOOMMAX).toInt(), 2);
    QCOMPARE(options.value(MapTypeOptions::MAPORIGIN).toStringList(), (QStringList{"100", "200"}));
    // MapExtent takes its sides as maxy, miny, maxx, minx, so the box 100, 200, 300, 400 reads as
    // (400, 200, 300, 100).
    QCOMPARE(options.value(MapTypeOptions::MAXEXTENT).value<MapExtent>(), MapExtent(400, 200, 300, 100));
    QCOMPARE(options.value(MapTypeOptions::INITIALEXTENT).value<MapExtent>(), MapExtent(400, 200, 300, 100));
    QCOMPARE(options.value(MapTypeOptions::TILECACHEPROFILE).toString(), QStringLiteral("local-inverse"));

    // Merged over the defaults, the descriptor's level count wins.
    MapTypeOptions merged;
    merged.merge(options);
    QCOMPARE(merged.getValue(MapTypeOptions::ZOOMMAX).toInt(), 2);
}

void TestXmlParserTileCache::resolutionAttributes_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<double>("resolution");
    QTest::newRow("unit-per-pixel") << "unit-per-pixel=\"3\" units-per-pixel=\"9\"" << 3.0;
    QTest::newRow("zero falls back") << "unit-per-pixel=\"0\" units-per-pixel=\"2.5\"" << 2.5;
    QTest::newRow("negative falls back") << "unit-per-pixel=\"-1\" units-per-pixel=\"2.5\"" << 2.5;
    QTest::newRow("missing falls back") << "units-per-pixel=\"2.5\"" << 2.5;
    // Only a missing, zero or negative value gives way to units-per-pixel. Text that is no number
    // is kept as NaN, so 2.5 is not used here.
    QTest::newRow("not a number stays so") << "unit-per-pixel=\"abc\" units-per-pixel=\"2.5\"" << qQNaN();
}

void TestXmlParserTileCache::resolutionAttributes()
{
    QFETCH(QString, attributes);
    QFETCH(double, resolution);
    const QVariantMap options
        = parsed("<TileMap>" + BOX + "<TileSets><TileSet href=\"a/0\" " + attributes + "/></TileSets></TileMap>");
    // first() needs a non-empty list; the single TileSet supplies its one entry.
    const double read = options.value(MapTypeOptions::ZOOMRESOLUTIONS).toList().first().toDouble();
    // NaN does not compare equal to itself, so that row needs its own check.
    if (std::isnan(resolution))
        QVERIFY(std::isnan(read));
    else
        QCOMPARE(read, resolution);
}

void TestXmlParserTileCache::missingPieces_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("TileFormat without extension")
        << "<TileMap>" + BOX + "<TileFormat/><TileSets><TileSet href=\"a/0\"/></TileSets></TileMap>"
        << MapTypeOptions::IMAGEFORMAT << QVariant(QString(""));
    QTest::newRow("no TileFormat") << "<TileMap>" + BOX + "<TileSets><TileSet href=\"a/0\"/></TileSets></TileMap>"
                                   << MapTypeOptions::IMAGEFORMAT << QVariant(QString(""));
    QTest::newRow("no profile") << "<TileMap>" + BOX + "<TileSets><TileSet href=\"a/0\"/></TileSets></TileMap>"
                                << MapTypeOptions::TILECACHEPROFILE << QVariant(QString(""));
    QTest::newRow("missing box side reads 0")
        << "<TileMap><BoundingBox minx=\"100\" maxx=\"300\" maxy=\"400\"/><TileSets><TileSet href=\"a/0\"/>"
           "</TileSets></TileMap>"
        << MapTypeOptions::MAXEXTENT << QVariant::fromValue(MapExtent(400, 0, 300, 100));
    QTest::newRow("no href") << "<TileMap>" + BOX + "<TileSets><TileSet/></TileSets></TileMap>"
                             << MapTypeOptions::URL << QVariant(QString(""));
}

void TestXmlParserTileCache::missingPieces()
{
    QFETCH(QString, xml);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    const QVariantMap options = parsed(xml);
    // value() on an absent key gives an invalid QVariant whose text is also empty. Without this
    // check, the rows expecting an empty string would pass even if the parser left the key out.
    QVERIFY(options.contains(key));
    if (value.metaType() == QMetaType::fromType<MapExtent>())
        QCOMPARE(options.value(key).value<MapExtent>(), value.value<MapExtent>());
    else
        QCOMPARE(options.value(key).toString(), value.toString());
}

void TestXmlParserTileCache::descriptorWithoutLevels_data()
{
    QTest::addColumn<QString>("xml");
    QTest::newRow("no TileSet") << "<TileMap>" + BOX + "<TileSets/></TileMap>";
    QTest::newRow("not XML") << "{\"error\": true}";
    QTest::newRow("empty") << "";
    // The rows of the pyramid cannot be placed without it.
    QTest::newRow("no BoundingBox") << "<TileMap><TileSets><TileSet href=\"a/0\"/></TileSets></TileMap>";
}

void TestXmlParserTileCache::descriptorWithoutLevels()
{
    QFETCH(QString, xml);
    const XmlAnswer answer = XmlAnswer::parseText(xml);
    XmlParserTileCache parser;
    // Asks the std::any directly, because parsed() would turn a missing result into an empty map
    // and hide what is tested.
    QVERIFY(!parser.parseXML(answer.root()).has_value());
}

// Creates no application object, so the tests here cannot count on an event loop.
QTEST_APPLESS_MAIN(TestXmlParserTileCache)
#include "tst_XmlParserTileCache.moc"

// Rich texts: what the kind takes away from texts, the markup of the field,
// the box in map units, new markup, copies and the edit request; the
// paragraph and font markup itself.

#include "LogCapture.h"
#include "ToolTestFixture.h"
#include "VectorFixtures.h"

#include "mapcore/render/DrawingSurface.h"
#include "mapcore/vector/RichTextGeometry.h"
#include "mapcore/vector/RichTextGeometryEvent.h"
#include "mapcore/exchange/RichTextMarkup.h"
#include "mapcore/render/SurfaceItem.h"
#include "mapcore/vector/TextField.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {
// This is the exact form RichTextMarkup::write produces, attribute order and upper case included,
// which is why the tests can compare it as a string. Changing the layout here breaks
// markupRoundTrip.
const QString kRue = QStringLiteral(
    "<P ALIGN=\"LEFT\"><FONT FACE=\"Verdana\" SIZE=\"12\" COLOR=\"#FF0000\" LETTERSPACING=\"0\" KERNING=\"0\">Rue</FONT></P>");

// A map of 100 x 100 pixels showing 200 x 200 map units: 2 units per pixel.
struct Map {
    // Declaration order matters: layer takes the address of map and feature that of layer, so
    // moving one up would hand out a pointer to an object not yet constructed.
    MapContainer map{100, 100};
    FakeVectorLayer layer{&map};
    Feature* feature = new Feature(&layer);
    Map()
    {
        map.setExtent(MapExtent(200, 0, 200, 0));
        layer.addFeature(feature);
    }
};

// Lists of points hold pointers, so comparing them directly would compare identities. This turns
// them into coordinates that QCOMPARE can check by value.
QList<QPointF> xy(const PointList& points)
{
    return Point::toPointFs(points);
}
}

class TestRichTextGeometry : public QObject {
    Q_OBJECT
private slots:
    void neverTurnedFocusedOrReformatted();
    void serverBoxAndFittedField();
    void boundsInMapUnits();
    void heightOffsetCountsExtraLines();
    void envelopeNeedsFourPoints();
    void newMarkup_data();
    void newMarkup();
    void copyShowsMarkupWithoutBox();
    void doubleClickAsksForAnEdit();
    void markupRoundTrip_data();
    void markupRoundTrip();
    void markupFromTheServer();
    void markupFontSizeIsBounded_data();
    void markupFontSizeIsBounded();
};

void TestRichTextGeometry::neverTurnedFocusedOrReformatted()
{
    RichTextGeometry rich(nullptr);
    rich.textField()->setHtmlText(kRue, rich.format());
    QCOMPARE(rich.geometryType(), 6);
    QCOMPARE(rich.text(), QStringLiteral(""));
    // The corners form a square standing on its tip: the first edge, (0, 0) to (10, 10), runs at
    // 45 degrees. An angle taken from the points would therefore not be 0.
    for (const QPointF& p : {QPointF(0, 0), QPointF(10, 10), QPointF(0, 20), QPointF(-10, 10)})
        rich.pushViewPoint(p);
    QCOMPARE(rich.textAngle(), 0.0);
    rich.setTextAngle(1.2);
    rich.placeTextOnStage();
    QCOMPARE(rich.textField()->rotation(), 0.0);
    rich.gainFocus(true);
    QVERIFY(!rich.isSelectable());
    // Blue is put in the format to differ from the red in the markup: if applyFormat touched the
    // field, htmlText would no longer equal kRue.
    rich.format().setForeground(QColor(0, 0, 255));
    rich.applyFormat();
    QCOMPARE(rich.textField()->htmlText(), kRue);
    QVERIFY(rich.textField()->multiline());
    // Display order from the bottom: line, box, text.
    QCOMPARE(rich.childItems().indexOf(rich.accrShape()), 0);
    QCOMPARE(rich.childItems().indexOf(rich.bgShape()), 1);
    QCOMPARE(rich.childItems().indexOf(rich.textField()), 2);
    QCOMPARE(rich.bgShape()->pos(), QPointF(0, 0));
}

void TestRichTextGeometry::serverBoxAndFittedField()
{
    RichTextGeometry rich(nullptr, pts({{10, 20}}));
    // Box and markup are set before initializeFromOrvik, which replaces the single point by the
    // corners of the box: 10 + 30 = 40 in x and 20 + 40 = 60 in y, starting at (10, 20).
    rich.setBoundsRect(QRectF(10, 20, 30, 40));
    rich.setHtmlText(kRue);
    rich.initializeFromOrvik();
    QCOMPARE(xy(rich.pointsSys()), (QList<QPointF>{{10, 20}, {40, 20}, {40, 60}, {10, 60}}));
    QCOMPARE(rich.textField()->toPlainText(), QStringLiteral("Rue"));
    const double widest = rich.textField()->lineMetrics().first().width;
    QCOMPARE(rich.textField()->textWidth(), widest + 20);
    QCOMPARE(rich.textField()->numLines(), 1);
}

void TestRichTextGeometry::boundsInMapUnits()
{
    Map m;
    auto* rich = new RichTextGeometry(m.feature, pts({{50, 60}, {0, 0}, {0, 0}, {0, 0}}));
    rich->textField()->setHtmlText(kRue, rich->format());
    rich->textField()->setTextWidth(100);
    rich->scaleText(1);
    const double h = rich->textField()->shownHeight();
    QCOMPARE(rich->textField()->shownWidth(), 100.0);
    // The width is 100 pixels at 2 units each, so the right edge is 50 + 200 = 250. The height
    // comes from the font, hence h, scaled the same way.
    QCOMPARE(xy(rich->getTextSysBounds()),
             (QList<QPointF>{{50, 60}, {250, 60}, {250, 60 + 2 * h}, {50, 60 + 2 * h}}));
    // The argument widens the box in pixels, before the conversion: 50 + 2 * (100 + 5) = 260.
    QCOMPARE(xy(rich->getTextSysBounds(5)).at(1), QPointF(260, 60));
    // The envelope covers y from 60 - 2h up to 60, while the corners above run from 60 to 60 + 2h,
    // so the two are not interchangeable.
    QCOMPARE(rich->envelope(), std::optional<QRectF>(QRectF(50, 60 - 2 * h, 200, 2 * h)));
    // A copy of point 0, not the point itself.
    QVERIFY(rich->getTextSysBounds().first() != rich->pointsSys().first());
}

void TestRichTextGeometry::heightOffsetCountsExtraLines()
{
    RichTextGeometry rich(nullptr);
    // Three paragraphs give two lines beyond the first, and the offset of 12 at scale 2 comes to 6
    // for each of them. A single line has nothing extra and gives 0, with no new call to
    // scaleText.
    rich.textField()->setHtmlText(QStringLiteral("<P>a</P><P>b</P><P>c</P>"), rich.format());
    rich.scaleText(2);
    QCOMPARE(rich.numLines(), 3);
    QCOMPARE(rich.heightOffset(), 12.0);
    rich.textField()->setHtmlText(QStringLiteral("a"), rich.format());
    QCOMPARE(rich.heightOffset(), 0.0);
}

void TestRichTextGeometry::envelopeNeedsFourPoints()
{
    Map m;
    // Exactly four points are required: three are too few, and a ring closed by repeating its
    // first point counts five and has no envelope either.
    auto* three = new RichTextGeometry(m.feature, pts({{0, 0}, {1, 0}, {1, 1}}));
    auto* five = new RichTextGeometry(m.feature, pts({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}));
    QVERIFY(!three->envelope());
    QVERIFY(!five->envelope());
}

void TestRichTextGeometry::newMarkup_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("kept");
    QTest::newRow("one break dropped") << QStringLiteral("Rue<br />") << QStringLiteral("Rue");
    QTest::newRow("only the last of two") << QStringLiteral("a<br /><br />") << QStringLiteral("a<br />");
    // Two characters are fewer than the six of a break, so a cut that assumed a full tail would go
    // wrong here.
    QTest::newRow("short text whole") << QStringLiteral("ab") << QStringLiteral("ab");
    QTest::newRow("no break") << kRue << kRue;
}

void TestRichTextGeometry::newMarkup()
{
    QFETCH(QString, given);
    QFETCH(QString, kept);
    Map m;
    auto* rich = new RichTextGeometry(m.feature, pts({{20, 40}, {0, 0}, {0, 0}, {0, 0}}));
    int changes = 0;
    m.map.selectionManager()->addEventListener(QStringLiteral("onSelectionChanged"), [&](Event&) { ++changes; });
    const int paints = m.layer.paints;
    rich->resetHTMLText(given);
    QCOMPARE(rich->htmlText(), std::optional<QString>(kept));
    QCOMPARE(xy(rich->pointsSys()), xy(rich->getTextSysBounds()));
    QCOMPARE(rich->pointsSys().first()->toPointF(), QPointF(20, 40));
    QVERIFY(m.layer.paints > paints);
    QCOMPARE(changes, 1);
    QCOMPARE(m.layer.modifications, QStringList{QStringLiteral("geometry")});
}

void TestRichTextGeometry::copyShowsMarkupWithoutBox()
{
    Map m;
    auto* rich = new RichTextGeometry(m.feature, pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    rich->resetHTMLText(kRue);
    // Box and line point are set on the source so that their absence from the copy shows they are
    // left out, not that they were empty to begin with.
    rich->setBoundsRect(QRectF(0, 0, 10, 10));
    rich->setLineAccrPointFrom(QPointF(3, 3));
    const QList<QPointF> before = xy(rich->pointsSys());

    std::unique_ptr<Geometry> copy(rich->clone());
    auto* c = qobject_cast<RichTextGeometry*>(copy.get());
    QVERIFY(c);
    QCOMPARE(c->textField()->toPlainText(), QStringLiteral("Rue"));
    QCOMPARE(c->htmlText(), std::optional<QString>(rich->textField()->htmlText()));
    QVERIFY(!c->gainFocusOnAdd());
    QVERIFY(!c->bgShape()->parentItem());
    QVERIFY(!c->boundsRect());
    QVERIFY(!c->lineAccrPointFrom());
    // The copy is changed in both points and markup to prove nothing is shared: a shared Point
    // would turn up as x = 99 in the source.
    c->pointsSys().first()->x = 99;
    c->resetHTMLText(QStringLiteral("Autre"));
    QCOMPARE(xy(rich->pointsSys()), before);
    QCOMPARE(rich->textField()->toPlainText(), QStringLiteral("Rue"));
}

void TestRichTextGeometry::doubleClickAsksForAnEdit()
{
    LogCapture log;
    ToolFixture f;
    FakeVectorLayer layer(f.map);
    auto* feature = new Feature(&layer);
    layer.addFeature(feature);
    auto* rich = new RichTextGeometry(feature, pts({{200, 800}}));
    rich->setBoundsRect(QRectF(200, 800, 100, 40));
    rich->setHtmlText(kRue);
    rich->initializeFromOrvik();
    for (const PointPtr& p : rich->pointsSys())
        rich->pushViewPoint(*f.map->convertSysToView(p->toPointF()));
    rich->placeTextOnStage();

    QList<std::pair<QString, RichTextGeometry*>> requests;
    f.map->addEventListener(RichTextGeometryEvent::EDIT_TEXT, [&](Event& e) {
        auto& edit = static_cast<RichTextGeometryEvent&>(e);
        requests.append({edit.text, edit.richTextGeometry.data()});
    });
    f.mouseDoubleClick(QPoint(500, 300)); // elsewhere
    QVERIFY(requests.isEmpty());
    // The target is computed from the field's own rectangle because its size follows the font;
    // mapFromScene turns it into the widget coordinates a mouse event uses.
    f.mouseDoubleClick(f.view.mapFromScene(rich->textField()->sceneBoundingRect().center()));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].first, rich->textField()->htmlText());
    QCOMPARE(requests[0].second, rich);
    QVERIFY(log.has(QStringLiteral(" "), RichTextGeometry::EDIT_REQUEST));
    QVERIFY(log.has(QStringLiteral(" "), QStringLiteral("onRichTextAreaClicked")));
}

void TestRichTextGeometry::markupRoundTrip_data()
{
    QTest::addColumn<QString>("markup");
    QTest::newRow("one run") << kRue;
    // A change of colour within a paragraph starts a new FONT run, and bold, italic and underline
    // nest inside FONT. A row must already be in written form, since the test compares strings.
    QTest::newRow("two paragraphs, centred, bold and entities")
        << QStringLiteral("<P ALIGN=\"CENTER\"><FONT FACE=\"Arial\" SIZE=\"14\" COLOR=\"#00FF00\" LETTERSPACING=\"0\" "
                          "KERNING=\"0\"><B>A &amp; B &lt;1&gt;</B></FONT></P>"
                          "<P ALIGN=\"LEFT\"><FONT FACE=\"Arial\" SIZE=\"10\" COLOR=\"#000000\" LETTERSPACING=\"0\" "
                          "KERNING=\"0\">x</FONT><FONT FACE=\"Arial\" SIZE=\"10\" COLOR=\"#0000FF\" "
                          "LETTERSPACING=\"0\" KERNING=\"0\"><I><U>y</U></I></FONT></P>");
    // An empty paragraph has no letters to carry a format, yet its font, size and colour must
    // survive the trip.
    QTest::newRow("empty paragraph")
        << QStringLiteral("<P ALIGN=\"LEFT\"><FONT FACE=\"Verdana\" SIZE=\"12\" COLOR=\"#FF0000\" LETTERSPACING=\"0\" "
                          "KERNING=\"0\"></FONT></P>");
}

void TestRichTextGeometry::markupRoundTrip()
{
    QFETCH(QString, markup);
    QTextDocument document;
    RichTextMarkup::read(&document, markup, QTextCharFormat());
    QCOMPARE(RichTextMarkup::write(&document), markup);
}

void TestRichTextGeometry::markupFromTheServer()
{
    // What the geometry text made of a paragraph, as the server gives it back.
    QTextCharFormat base;
    base.setFontFamilies({QStringLiteral("Verdana")});
    base.setProperty(QTextFormat::FontPixelSize, 12);
    QTextDocument document;
    // The tag gives only a colour: face and size come from base, and the text after the tag falls
    // back to black. The break splits the text into two blocks, written as two paragraphs.
    RichTextMarkup::read(&document, QStringLiteral("<font color=\"#FF0000\">Rue</font><br />Place &#233;"), base);
    QCOMPARE(document.blockCount(), 2);
    QCOMPARE(document.toPlainText(), QStringLiteral("Rue\nPlace é"));
    QCOMPARE(RichTextMarkup::write(&document),
             QStringLiteral("<P ALIGN=\"LEFT\"><FONT FACE=\"Verdana\" SIZE=\"12\" COLOR=\"#FF0000\" LETTERSPACING=\"0\" "
                            "KERNING=\"0\">Rue</FONT></P><P ALIGN=\"LEFT\"><FONT FACE=\"Verdana\" SIZE=\"12\" "
                            "COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\">Place é</FONT></P>"));
    // Unknown elements are skipped with their content; unclosed ones end with the text.
    RichTextMarkup::read(&document, QStringLiteral("<TEXTFORMAT LEADING=\"2\"><P><A HREF=\"x\">lien</A><B>gras"), base);
    // Reading again replaces the former content. The words inside A and the unclosed B both
    // remain.
    QCOMPARE(document.toPlainText(), QStringLiteral("liengras"));
    // An unknown name and D800, a lone surrogate that is no character, stay as written; only the
    // valid entity is decoded.
    QCOMPARE(RichTextMarkup::unescape(QStringLiteral("&unknown; &#xD800; &amp;")), QStringLiteral("&unknown; &#xD800; &"));
}

void TestRichTextGeometry::markupFontSizeIsBounded_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("warned");
    QTest::newRow("ordinary") << QStringLiteral("12") << 12 << false;
    QTest::newRow("largest") << QString::number(RichTextMarkup::MAX_FONT_SIZE) << RichTextMarkup::MAX_FONT_SIZE << false;
    // 1e12 and inf fit no int, so the limit has to be applied before converting the number.
    QTest::newRow("beyond an int") << QStringLiteral("1e12") << RichTextMarkup::MAX_FONT_SIZE << true;
    QTest::newRow("infinite") << QStringLiteral("inf") << RichTextMarkup::MAX_FONT_SIZE << true;
    QTest::newRow("below one pixel") << QStringLiteral("0.2") << RichTextMarkup::MIN_FONT_SIZE << true;
    // Not a size: the run keeps the base size, as before.
    QTest::newRow("zero") << QStringLiteral("0") << 10 << false;
}

// A size read from the server's markup is clamped into a range the text layout can take.
void TestRichTextGeometry::markupFontSizeIsBounded()
{
    QFETCH(QString, size);
    QFETCH(int, pixels);
    QFETCH(bool, warned);
    LogCapture log;
    QTextCharFormat base;
    base.setProperty(QTextFormat::FontPixelSize, 10);
    QTextDocument document;
    RichTextMarkup::read(&document, QStringLiteral("<FONT SIZE=\"%1\">Rue</FONT>").arg(size), base);
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    QCOMPARE(cursor.charFormat().intProperty(QTextFormat::FontPixelSize), pixels);
    QCOMPARE(log.has(QStringLiteral("WARN"), RichTextMarkup::FONT_SIZE_CLAMPED), warned);
}

QTEST_MAIN(TestRichTextGeometry)
#include "tst_RichTextGeometry.moc"

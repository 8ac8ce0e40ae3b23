// Texts and rich texts as the basic renderer paints them: view points and an
// invisible box, the height in map units, the placed field, texts too small
// to read, the focus of a new text, the background box and attachment line.

#include "LogCapture.h"
#include "VectorFixture.h"

#include "mapcore/commands/AddFeatureMacroCommand.h"
#include "mapcore/commands/AddPointCommand.h"
#include "mapcore/render/BasicRenderer.h"
#include "mapcore/commands/CommandManager.h"
#include "mapcore/render/DrawingSurface.h"
#include "mapcore/vector/RichTextGeometry.h"
#include "mapcore/render/SurfaceItem.h"
#include "mapcore/vector/TextField.h"
#include "mapcore/vector/TextGeometry.h"

#include <QTest>
#include <QTextCursor>

namespace {
const QString kMarkup = QStringLiteral(
    "<P ALIGN=\"LEFT\"><FONT FACE=\"Verdana\" SIZE=\"12\" COLOR=\"#FF0000\" LETTERSPACING=\"0\" KERNING=\"0\">Rue</FONT></P>");

// A text read from the server at (x, y) map units, height h, on a basic layer.
TextGeometry* serverText(BasicVectorLayer* layer, double x, double y, double h)
{
    auto* f = new Feature(layer);
    auto* text = new TextGeometry(f, VectorFixture::points({{x, y}}));
    text->setText(QStringLiteral("Mairie"));
    text->setTextSysHeight(h);
    text->initializeFromOrvik();
    layer->addFeature(f);
    return text;
}
}

class TestTextRendering : public QObject {
    Q_OBJECT
private slots:
    void textIsPlacedFromItsBox();
    void tooSmallTextsAreHidden_data();
    void tooSmallTextsAreHidden();
    void newTextTakesTheFocusOnce();
    void richTextBoxAndAttachment_data();
    void richTextBoxAndAttachment();
};

void TestTextRendering::textIsPlacedFromItsBox()
{
    VectorFixture v; // one map unit per pixel
    auto* layer = v.layer<BasicVectorLayer>(QStringLiteral("L"), RendererConstants::BASIC_RENDERER);
    TextGeometry* text = serverText(layer, 100, 200, 34);
    GeometryStyle style(0x00FF00, 1, 0x123456, 1);
    text->setGeometryStyle(&style);
    layer->paint();

    QCOMPARE(text->pointsView().size(), 4);
    QCOMPARE(text->pointsView().first(), QPointF(100, 100));
    QCOMPARE(text->textField()->pos(), QPointF(100, 100));
    QCOMPARE(text->scaleRatio(), 2.0);
    QCOMPARE(text->textSysHeight(), text->ascent());
    QVERIFY(text->isVisible());
    QVERIFY(!text->isSelectable()); // a server text never takes the focus
    QCOMPARE(text->format().foreground().color(), QColor(0x12, 0x34, 0x56));
    // The outline is there for the pointer, but not seen.
    QVERIFY(!text->graphics()->isEmpty());
}

void TestTextRendering::tooSmallTextsAreHidden_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<bool>("shown");
    QTest::newRow("0.39") << 0.39 << false;
    QTest::newRow("0.4") << 0.4 << true;
}

void TestTextRendering::tooSmallTextsAreHidden()
{
    QFETCH(double, ratio);
    QFETCH(bool, shown);
    LogCapture log;
    VectorFixture v;
    auto* layer = v.layer<BasicVectorLayer>(QStringLiteral("L"), RendererConstants::BASIC_RENDERER);
    TextGeometry* text = serverText(layer, 100, 100, ratio * TextGeometry::REFERENCE_BOX_HEIGHT);
    layer->paint();
    QCOMPARE(text->isVisible(), shown);
    QCOMPARE(log.has(QStringLiteral(" "), BasicRenderer::TEXT_TOO_SMALL), !shown);
}

void TestTextRendering::newTextTakesTheFocusOnce()
{
    VectorFixture v;
    auto* layer = v.layer<DrawVectorLayer>(QStringLiteral("D"), RendererConstants::BASIC_RENDERER);
    CommandManager commands;
    commands.setMapContainer(v.map);
    auto macro = std::make_shared<AddFeatureMacroCommand>(&commands, layer, GeometryType::TEXT);
    auto* text = qobject_cast<TextGeometry*>(macro->geometry());
    QVERIFY(text);
    QCOMPARE(text->text(), TextGeometry::DEFAULT_TEXT);
    AddPointCommand::create(&commands, macro, Point::create(50, 50))->execute();
    macro->endMacro();
    QVERIFY(text->isSelectable());
    QVERIFY(text->textField()->textCursor().hasSelection());
    QVERIFY(text->textSysHeight() > 0);
    text->loseFocus();
    layer->paint();
    QVERIFY(!text->isSelectable());
}

void TestTextRendering::richTextBoxAndAttachment_data()
{
    // The start of the line and the expected end, in box widths W and heights
    // H from the box's top-left corner T, downwards as on the screen.
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<bool>("line");
    QTest::newRow("at x = T.x + W and above: top-right corner") << QPointF(1, -0.5) << QPointF(1, 0) << true;
    QTest::newRow("left and below: bottom-left corner") << QPointF(-0.5, 1.5) << QPointF(0, 1) << true;
    QTest::newRow("right, level with the box: middle of the right side") << QPointF(2, 0.5) << QPointF(1, 0.5) << true;
    QTest::newRow("inside: no line") << QPointF(0.25, 0.25) << QPointF(0.5, 0.5) << false;
}

void TestTextRendering::richTextBoxAndAttachment()
{
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(bool, line);
    VectorFixture v; // map (x, y) is pixel (x, 300 - y)
    auto* layer = v.layer<BasicVectorLayer>(QStringLiteral("L"), RendererConstants::BASIC_RENDERER);
    auto* f = new Feature(layer);
    auto* rich = new RichTextGeometry(f, VectorFixture::points({{100, 200}}));
    rich->setBoundsRect(QRectF(100, 200, 60, 17));
    rich->setHtmlText(kMarkup);
    rich->initializeFromOrvik();
    layer->addFeature(f);
    layer->paint();
    const double w = rich->textField()->shownWidth();
    const double h = rich->textField()->shownHeight() + rich->heightOffset();
    QCOMPARE(rich->backgroundBoxSize(), QSizeF(w, h));
    QCOMPARE(rich->bgShape()->pos(), QPointF(100, 100));
    QVERIFY(!rich->hasAccrShape());

    const auto sys = [&](QPointF boxUnits) { return QPointF(100 + boxUnits.x() * w, 200 - boxUnits.y() * h); };
    rich->setLineAccrPointFrom(sys(from));
    layer->paint();
    QCOMPARE(rich->hasAccrShape(), line);
    QCOMPARE(rich->accrShape()->graphics().isEmpty(), !line);
    QCOMPARE(rich->lineAccrPointTo(), std::optional<QPointF>(sys(to)));
}

QTEST_MAIN(TestTextRendering)
#include "tst_TextRendering.moc"

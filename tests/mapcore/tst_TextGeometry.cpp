// Text geometries: the box placed from server values, scale and angle from
// the view points, the box following the typed text, keyboard focus, copies.

#include "LogCapture.h"
#include "ToolTestFixture.h"
#include "VectorFixtures.h"

#include "mapcore/vector/TextField.h"
#include "mapcore/vector/TextGeometry.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QTest>
#include <QTextCursor>

#include <numbers>

namespace {
// What the renderer does with a text's points: one view point per map point.
void pushViewPoints(TextGeometry& text, MapContainer& map)
{
    // Pushed points are added to those already there, so without the reset a second call on the
    // same four-corner box would leave eight view points.
    text.resetViewPoints();
    for (const PointPtr& p : text.pointsSys())
        text.pushViewPoint(*map.convertSysToView(p->toPointF()));
}

QList<QPointF> coordinates(const PointList& points)
{
    return Point::toPointFs(points);
}

// The tolerance is absolute and applies to each axis on its own. A relative one would shrink to
// nothing where the expected coordinate is 0, as in the 90 degree row of serverBox.
bool near(const QPointF& a, const QPointF& b, double tolerance = 1e-9)
{
    return std::abs(a.x() - b.x()) < tolerance && std::abs(a.y() - b.y()) < tolerance;
}
}

// Qt Test runs the private slots one by one. A slot ending in _data fills the table of rows for
// the slot of the same name, which then runs once per row.
class TestTextGeometry : public QObject {
    Q_OBJECT
private slots:
    void newTextHasDefaults();
    void nothingHappensWithoutViewPoints();
    void serverBox_data();
    void serverBox();
    void serverBoxWithoutAnchorIsLogged();
    void scaleFollowsBoxHeightAndLines_data();
    void scaleFollowsBoxHeightAndLines();
    void placementTurnsTheField();
    void typingRefitsTheBox();
    void pressOutsideTextFieldsEndsEditing();
    void copyKeepsTextNotEditing();
    void fieldMadeOnFirstUseMatchesOneMadeAtOnce_data();
    void fieldMadeOnFirstUseMatchesOneMadeAtOnce();
    void fieldMadeLateStaysUnderTheGeometrysItems();
};

void TestTextGeometry::newTextHasDefaults()
{
    // A null parent feature is accepted, so a text can be tested on the stack without a layer or a
    // map.
    TextGeometry text(nullptr);
    QCOMPARE(text.geometryType(), 5);
    QCOMPARE(text.text(), QStringLiteral("Entrer Texte"));
    // -1 stands for a height that has not been given yet; 0 would look like a real height.
    QCOMPARE(text.textSysHeight(), -1.0);
    QCOMPARE(text.scaleRatio(), 1.0);
    QVERIFY(text.gainFocusOnAdd());
    QVERIFY(!text.isSelectable());
    QVERIFY(!text.hasEmbedFonts());
    QCOMPARE(text.format().font().pixelSize(), 12);
    QCOMPARE(text.getSurface(QStringLiteral("EPSG:3857")), -1.0);
    QCOMPARE(text.getPerimeter(QString()), -1.0);
    QVERIFY(!text.getSnappablePoints());
    QVERIFY(text.textField()->parentItem() == &text);

    text.setTextSysHeight(5);
    text.scaleText(2);
    // The final height is the map height times the scale ratio: 5 * 2 = 10. The height itself is
    // left at 5 by scaleText.
    QCOMPARE(text.finalTextSysHeight(), 10.0);

    // A text being drawn still records its view points.
    text.setIsBeingDrawn(true);
    text.pushViewPoint(QPointF(1, 2));
    QCOMPARE(text.pointsView().size(), 1);
}

void TestTextGeometry::nothingHappensWithoutViewPoints()
{
    MapContainer map(100, 100);
    map.setExtent(MapExtent(100, 0, 100, 0));
    FakeVectorLayer layer(&map);
    Feature feature(&layer);
    auto* text = new TextGeometry(&feature, pts({{10, 10}, {20, 10}, {20, 20}, {10, 20}}));
    QCOMPARE(text->textAngle(), -1.0);
    // The field's place is read first and compared afterwards, so the check does not depend on
    // where a new field starts.
    const QPointF before = text->textField()->pos();
    text->placeTextOnStage();
    QCOMPARE(text->textField()->pos(), before);
    text->tryRedrawEnveloppeInit();
    QCOMPARE(coordinates(text->pointsSys()),
             (QList<QPointF>{{10, 10}, {20, 10}, {20, 20}, {10, 20}}));
    // With no view points to work from, the redraw must neither replace the four map points nor
    // ask the layer to paint.
    QCOMPARE(layer.paints, 0);
}

void TestTextGeometry::serverBox_data()
{
    QTest::addColumn<QPointF>("anchor");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("degrees");
    QTest::addColumn<QList<QPointF>>("expected");
    QTest::addColumn<double>("angleAfter");

    // A height of 17 gives a box 70 wide. The corners run from the anchor along the width, then
    // along the height: 100 + 70 = 170 and 200 + 17 = 217.
    QTest::newRow("angle 0") << QPointF(100, 200) << 17.0 << 0.0
                             << QList<QPointF>{{100, 200}, {170, 200}, {170, 217}, {100, 217}} << 0.0;
    // The width edge (70, 0) becomes (0, -70) and the height edge (0, 17) becomes (-17, 0); the
    // third corner is their sum, (-17, -70).
    QTest::newRow("90 degrees") << QPointF(0, 0) << 17.0 << 90.0
                                << QList<QPointF>{{0, 0}, {0, -70}, {-17, -70}, {-17, 0}}
                                << std::numbers::pi / 2;
}

void TestTextGeometry::serverBox()
{
    QFETCH(QPointF, anchor);
    QFETCH(double, height);
    QFETCH(double, degrees);
    QFETCH(QList<QPointF>, expected);
    QFETCH(double, angleAfter);

    TextGeometry text(nullptr, PointList{Point::create(anchor)});
    text.setTextSysHeight(height);
    // The angle goes in as degrees and is read back in radians once the box is made: 90 becomes pi
    // / 2, which is what angleAfter holds.
    text.setInitTextAngle(degrees);
    text.initializeFromOrvik();
    const QList<QPointF> got = coordinates(text.pointsSys());
    // The size is checked before the loop, which reads four corners by index.
    QCOMPARE(got.size(), 4);
    for (int i = 0; i < 4; ++i)
        QVERIFY2(near(got[i], expected[i], 1e-9), qPrintable(QStringLiteral("point %1").arg(i)));
    QCOMPARE(text.initTextAngle(), angleAfter);
}

void TestTextGeometry::serverBoxWithoutAnchorIsLogged()
{
    LogCapture log;
    TextGeometry text(nullptr);
    // The height is given so that the missing anchor is the one thing that can stop the box from
    // being made.
    text.setTextSysHeight(17);
    text.initializeFromOrvik();
    QVERIFY(text.pointsSys().isEmpty());
    QVERIFY(log.has(QStringLiteral("ERROR"), TextGeometry::NO_BASE_POINT));
    // The log must also name the method, so that the error can be traced to its caller.
    QVERIFY(log.has(QStringLiteral("ERROR"), QStringLiteral("initializeFromOrvik")));
}

void TestTextGeometry::scaleFollowsBoxHeightAndLines_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<double>("ratio");
    // One line at scale 1 is 17 pixels high, so a 34 pixel box gives 34 / 17 = 2. Two lines
    // already need 34 pixels, and the ratio falls to 1.
    QTest::newRow("one line") << QStringLiteral("Rue") << 2.0;
    QTest::newRow("two lines") << QStringLiteral("Rue\nPlace") << 1.0;
}

void TestTextGeometry::scaleFollowsBoxHeightAndLines()
{
    QFETCH(QString, content);
    QFETCH(double, ratio);
    TextGeometry text(nullptr);
    // The text comes before the placement because its number of lines enters into the scale.
    text.setText(content);
    // A box 34 pixels high, flat.
    for (const QPointF& p : {QPointF(10, 10), QPointF(80, 10), QPointF(80, 44), QPointF(10, 44)})
        text.pushViewPoint(p);
    text.placeTextOnStage();
    QCOMPARE(text.scaleRatio(), ratio);
    QCOMPARE(text.textField()->scale(), ratio);
    QCOMPARE(text.textField()->pos(), QPointF(10, 10));
    // This 0 is a computed angle, from a top edge with no change in y. A text that was never
    // placed gives -1 instead.
    QCOMPARE(text.textAngle(), 0.0);
}

void TestTextGeometry::placementTurnsTheField()
{
    TextGeometry text(nullptr);
    // Top edge going down the screen: a quarter turn clockwise.
    for (const QPointF& p : {QPointF(10, 10), QPointF(10, 80), QPointF(-7, 80), QPointF(-7, 10)})
        text.pushViewPoint(p);
    text.placeTextOnStage();
    // The top edge goes from (10, 10) to (10, 80), a step of (0, 70), and y grows downwards on the
    // screen, hence +pi / 2. The item's rotation is the same angle in degrees.
    QCOMPARE(text.textAngle(), std::numbers::pi / 2);
    QCOMPARE(text.textField()->rotation(), 90.0);
    // The height is measured along the turned side, from x = 10 to x = -7, so 17 pixels and a
    // ratio of 1. The vertical extent of 70 plays no part.
    QCOMPARE(text.scaleRatio(), 1.0);
}

void TestTextGeometry::typingRefitsTheBox()
{
    ToolFixture f;
    FakeVectorLayer layer(f.map);
    auto* feature = new Feature(&layer);
    layer.addFeature(feature);
    auto* text = new TextGeometry(feature, pts({{200, 800}}));
    text->setTextSysHeight(34); // 17 pixels at 2 map units per pixel
    text->initializeFromOrvik();
    pushViewPoints(*text, *f.map);
    text->placeTextOnStage();
    QCOMPARE(text->scaleRatio(), 1.0);

    text->gainFocus(true);
    QVERIFY(text->isSelectable());
    // The view passes the key to the scene's focus item. The result is "a" and not "Entrer Textea"
    // because taking the focus selected the whole default text, which the first key replaces.
    QTest::keyClick(f.view.viewport(), Qt::Key_A);
    QCOMPARE(text->text(), QStringLiteral("a"));
    // The box keeps its corner and height; its width is the line plus 4 pixels.
    const QList<QPointF> box = coordinates(text->pointsSys());
    QCOMPARE(box.size(), 4);
    QCOMPARE(box[0], QPointF(200, 800));
    const double width = box[1].x() - box[0].x();
    QVERIFY(width > 0);
    QVERIFY(qFuzzyCompare(width / 2, text->textField()->lineMetrics().first().width + 4));
    // Map y grows upwards, so the bottom corner lies below the anchor: 800 - 34 = 766.
    QCOMPARE(box[3], QPointF(200, 766));
    QVERIFY(layer.paints > 0);
    // After a keystroke the caret stays: typing goes on at the end.
    pushViewPoints(*text, *f.map);
    QTest::keyClick(f.view.viewport(), Qt::Key_B);
    QCOMPARE(text->text(), QStringLiteral("ab"));
    QVERIFY(text->pointsSys()[1]->x - 200 > width);
    // A single-line field refuses line breaks.
    QTest::keyClick(f.view.viewport(), Qt::Key_Return);
    QCOMPARE(text->text(), QStringLiteral("ab"));
}

void TestTextGeometry::pressOutsideTextFieldsEndsEditing()
{
    ToolFixture f;
    FakeVectorLayer layer(f.map);
    auto* feature = new Feature(&layer);
    layer.addFeature(feature);
    auto* edited = new TextGeometry(feature, pts({{100, 900}}));
    // The anchors are 500 map units apart, 250 pixels here, which leaves room for a press on one
    // field that does not touch the other.
    auto* other = new TextGeometry(feature, pts({{600, 900}}));
    for (TextGeometry* text : {edited, other}) {
        text->setTextSysHeight(34);
        text->initializeFromOrvik();
        pushViewPoints(*text, *f.map);
        text->placeTextOnStage();
    }
    edited->gainFocus(true);
    QVERIFY(edited->isSelectable());
    // Focus is checked before the presses, otherwise its absence at the end would prove nothing.
    QVERIFY(edited->textField()->hasFocus());

    // On the other, uneditable field: the editing goes on.
    const QPoint onOther = f.view.mapFromScene(other->textField()->sceneBoundingRect().center());
    f.mousePress(onOther);
    f.mouseRelease(onOther);
    QVERIFY(edited->isSelectable());

    // On the map background: it ends, selection emptied.
    f.mousePress(QPoint(400, 400));
    f.mouseRelease(QPoint(400, 400));
    QVERIFY(!edited->isSelectable());
    QVERIFY(!edited->textField()->hasFocus());
    QVERIFY(!edited->textField()->textCursor().hasSelection());
}

void TestTextGeometry::copyKeepsTextNotEditing()
{
    Feature feature;
    auto* text = new TextGeometry(&feature, pts({{0, 0}, {10, 0}, {10, 5}, {0, 5}}));
    text->setText(QStringLiteral("Mairie"));
    // Height and ratio are moved away from their defaults, so that finding -1 and 1.0 in the copy
    // shows they were not carried over.
    text->setTextSysHeight(5);
    text->scaleText(2);
    GeometryStyle red(0xFF0000, 0.5, 0x00FF00, 3);
    text->setGeometryStyle(&red);

    // The caller owns the clone, hence the unique_ptr, even though the copy names the same feature
    // as its parent.
    std::unique_ptr<Geometry> copy(text->clone());
    auto* textCopy = qobject_cast<TextGeometry*>(copy.get());
    QVERIFY(textCopy);
    QCOMPARE(textCopy->text(), QStringLiteral("Mairie"));
    QVERIFY(!textCopy->gainFocusOnAdd());
    QCOMPARE(textCopy->textSysHeight(), -1.0);
    QCOMPARE(textCopy->scaleRatio(), 1.0);
    QCOMPARE(coordinates(textCopy->pointsSys()), coordinates(text->pointsSys()));
    // Equal coordinates but different point objects: moving a corner of one text must not move the
    // other.
    QVERIFY(textCopy->pointsSys()[0] != text->pointsSys()[0]);
    QVERIFY(textCopy->finalGeometryStyle());
    QCOMPARE(textCopy->finalGeometryStyle()->fill()->color(), 0xFF0000u);
    QCOMPARE(textCopy->parentFeature(), &feature);
    // A copy is not a newly drawn text, so asking for the focus this way must not open it for
    // editing.
    textCopy->gainFocus();
    QVERIFY(!textCopy->isSelectable());
}

// The macro needs the class declaration and not the test bodies, so the tests defined below it run
// as well.
QTEST_MAIN(TestTextGeometry)
void TestTextGeometry::fieldMadeOnFirstUseMatchesOneMadeAtOnce_data()
{
    QTest::addColumn<QString>("given");
    QTest::newRow("plain") << QStringLiteral("Rue 12");
    QTest::newRow("empty") << QStringLiteral("");
    // QString treats null and empty as equal, so this row shows that a null text is handled, not
    // that it stays null.
    QTest::newRow("none") << QString();
    QTest::newRow("accented") << QStringLiteral("Rue de l'\u00c9glise");
    QTest::newRow("line break") << QStringLiteral("a\nb");
    QTest::newRow("carriage return") << QStringLiteral("a\r\nb");
    // A QTextDocument read back as plain text turns this character into an ordinary space, and
    // U+2029 into a line break. Giving back the stored string unchanged would therefore differ
    // from what the field gives.
    QTest::newRow("non-breaking space") << QStringLiteral("a\u00a0b");
    QTest::newRow("paragraph separator") << QStringLiteral("x\u2029y");
    QTest::newRow("tab") << QStringLiteral("a\tb");
}

// A text read from an answer has no field until it is used: what it gives
// back, and the field it then makes, must be those of a field made at once.
void TestTextGeometry::fieldMadeOnFirstUseMatchesOneMadeAtOnce()
{
    QFETCH(QString, given);
    TextGeometry atOnce(nullptr);
    // Asking for the field here makes it before the text and the angle are set, which is the whole
    // difference from the other text.
    QVERIFY(atOnce.textField());
    atOnce.setText(given);
    atOnce.setTextAngle(0.5);

    TextGeometry later(nullptr);
    later.setText(given);
    later.setTextAngle(0.5);
    // This must come before later.textField() is called, since that call makes the field and would
    // hide a difference in the text given back without one.
    QCOMPARE(later.text(), atOnce.text());
    QCOMPARE(later.isSelectable(), false);

    TextField* field = later.textField();
    QVERIFY(field && field->parentItem() == &later);
    QCOMPARE(later.text(), atOnce.text());
    QCOMPARE(field->toHtml(), atOnce.textField()->toHtml());
    // The angle was set while there was no field, so it must have been kept and applied
    // afterwards: 0.5 radians is about 28.6 degrees.
    QCOMPARE(field->rotation(), atOnce.textField()->rotation());
    QCOMPARE(later.numLines(), atOnce.numLines());
    QCOMPARE(later.getTotalHeight(), atOnce.getTotalHeight());
    QCOMPARE(later.ascent(), atOnce.ascent());
    QCOMPARE(field->boundingRect(), atOnce.textField()->boundingRect());
}

void TestTextGeometry::fieldMadeLateStaysUnderTheGeometrysItems()
{
    TextGeometry text(nullptr);
    auto* hitArea = new QGraphicsRectItem(0, 0, 5, 5);
    text.setGeometryHitArea(hitArea);
    TextField* field = text.textField();
    // childItems() lists siblings in stacking order, lowest first. The field was made after the
    // hit area and must still come before it, or it would cover the hit area.
    QCOMPARE(text.childItems(), (QList<QGraphicsItem*>{field, hitArea}));

    // On a shown map the field is there as soon as the text joins it.
    QGraphicsScene scene;
    auto* shown = new TextGeometry(nullptr);
    scene.addItem(shown);
    // The children are read directly, because textField() would make the field itself and the
    // check would pass in any case.
    const QList<QGraphicsItem*> children = shown->childItems();
    QCOMPARE(children.size(), 1);
    // The type check is what makes the static_cast below valid.
    QCOMPARE(children.first()->type(), int(TextField::Type));
    QCOMPARE(TextField::at(&scene, QPointF(1, 1)), static_cast<TextField*>(children.first()));
}

#include "tst_TextGeometry.moc"

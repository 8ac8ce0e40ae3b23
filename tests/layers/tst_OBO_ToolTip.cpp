/*
 * Each test gets the balloon from createToolTip() or through a ToolTipRenderer, shows a text with
 * addTip() and reads back its position, transforms, text field and parent. The balloon is shared
 * by the whole process and keeps the values it was first made with, so it is reset around each
 * test. A Stage supplies the scene and the parent object. Who deletes the balloon depends on
 * whether it is shown at that moment: a shown one belongs to its parent, a hidden one stands
 * alone.
 */
#include "layers/overlays/OBO_ToolTip.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/vector/TextField.h"
#include "mapcore/render/ToolTipRenderer.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGraphicsWidget>
#include <QtTest>

#include <stdexcept>

// The one balloon of the process: made once, shown in its parent only while
// a text is shown, wrapped to the parent's width, turned to stay on screen,
// following the pointer and surviving the objects it is shown in.
class TestOBO_ToolTip : public QObject {
    Q_OBJECT
private slots:
    // A balloon left over from another test would make createToolTip() ignore the colours, shape
    // and sizes passed to it.
    void init() { OBO_ToolTip::resetInstance(); }
    void cleanup() { OBO_ToolTip::resetInstance(); }

    void madeOnceWithTheFirstValues();
    void unknownShapeIsRefused();
    void lineBreaksAndWrapping_data();
    void lineBreaksAndWrapping();
    void turnsToStayOnScreen_data();
    void turnsToStayOnScreen();
    void shownOnlyWhileATextIsShown();
    void followsThePointerWhileShown();
    void balloonGoneWithItsParentIsMadeAgain();
    void parentGoneWhileDetachedTakesTheNextCallersParent();
    void rendererUsesTheSameBalloon();
};

namespace {
// A plain object of the display tree to show the balloon in.
struct Stage {
    // The scene owns `root` once it is added, so destroying a Stage also deletes whatever is
    // parented to `root`, a shown balloon included.
    Stage()
    {
        // A fixed rectangle keeps the scene from growing with its items, which could shift what a
        // view of 800 by 600 shows.
        scene.setSceneRect(0, 0, 800, 600);
        root = new QGraphicsWidget;
        root->resize(800, 600);
        scene.addItem(root);
    }
    QGraphicsScene scene;
    QGraphicsWidget* root;
};
} // namespace

void TestOBO_ToolTip::madeOnceWithTheFirstValues()
{
    Stage stage;
    OBO_ToolTip* first = OBO_ToolTip::createToolTip(stage.root, 0x112233, 0.5, OBO_ToolTip::SQUARE_TIP, 0x445566, 14,
                                                    false);
    // Each argument differs from the first call, so a value wrongly taken over here would show in
    // the checks below. The null parent must not replace the first one either.
    OBO_ToolTip* again = OBO_ToolTip::createToolTip(nullptr, 0xFF0000, 0.7, OBO_ToolTip::ROUND_TIP, 0xFFFFFF, 11, true);
    QCOMPARE(again, first);
    QCOMPARE(first->tipColor(), 0x112233u);
    QCOMPARE(first->tipAlpha(), 0.5);
    QCOMPARE(first->tipShape(), OBO_ToolTip::SQUARE_TIP);
    QCOMPARE(first->textColor(), 0x445566u);
    QCOMPARE(first->textSize(), 14);
    QCOMPARE(first->advancedAntiAliasing(), false);
    QCOMPARE(first->rootObject(), stage.root);
    // -1 stands for a size not known yet: setParentSize() has not been called.
    QCOMPARE(first->parentWidth(), -1);
    // The balloon never takes the pointer.
    QCOMPARE(first->acceptHoverEvents(), false);
    QCOMPARE(first->acceptedMouseButtons(), Qt::NoButton);
}

void TestOBO_ToolTip::unknownShapeIsRefused()
{
    Stage stage;
    OBO_ToolTip* tip = OBO_ToolTip::createToolTip(stage.root);
    try {
        tip->setTipShape(QStringLiteral("oval"));
        QFAIL("no error for an unknown shape");
    } catch (const std::invalid_argument& e) {
        QCOMPARE(QString::fromStdString(e.what()),
                 QStringLiteral("Invalid tip shape \"oval\" specified at OBO_ToolTip.tipShape."));
    }
    // The refused name leaves the shape as it was, here the default one.
    QCOMPARE(tip->tipShape(), OBO_ToolTip::ROUND_TIP);
}

void TestOBO_ToolTip::lineBreaksAndWrapping_data()
{
    QTest::addColumn<int>("parentWidth");
    QTest::addColumn<QString>("text");
    // A negative count is a minimum: -2 asks for two lines or more, as the exact number depends on
    // the font. A negative `fieldWidth` means that the width is not checked.
    QTest::addColumn<int>("lines");
    QTest::addColumn<double>("fieldWidth");

    const QString longText = QStringLiteral("Parcelle cadastrale numéro 1234 section AB, "
                                            "commune de Saint-Martin, surface 5230 mètres carrés, propriétaire inconnu");
    // The text holds a backslash followed by the letter n, two characters and not a real line
    // break. The balloon has to turn them into one.
    QTest::newRow("backslash n is a line break") << 800 << QStringLiteral("Ligne 1\\nLigne 2") << 2 << -1.0;
    QTest::newRow("short text stays on one line") << 800 << QStringLiteral("Parc") << 1 << -1.0;
    QTest::newRow("map 800 wide wraps at 350") << 800 << longText << -2 << 350.0;
    // The same long text as in the row above, so only the missing parent size can explain the
    // single line.
    QTest::newRow("unknown parent size never wraps") << -1 << longText << 1 << -1.0;
}

void TestOBO_ToolTip::lineBreaksAndWrapping()
{
    QFETCH(int, parentWidth);
    QFETCH(QString, text);
    QFETCH(int, lines);
    QFETCH(double, fieldWidth);
    Stage stage;
    OBO_ToolTip* tip = OBO_ToolTip::createToolTip(stage.root);
    // For -1 the call is left out, so the balloon keeps the unknown size it was created with.
    if (parentWidth > 0)
        tip->setParentSize(parentWidth, 600);
    tip->addTip(text, QPointF(400, 300));
    TextField* field = tip->tipText();
    QVERIFY(field);
    if (lines < 0)
        QVERIFY2(field->numLines() >= -lines, qPrintable(QString::number(field->numLines())));
    else
        QCOMPARE(field->numLines(), lines);
    if (fieldWidth > 0) {
        QCOMPARE(field->textWidth(), fieldWidth);
        // The field's width alone does not prove the wrapping; each laid out line has to fit in it
        // as well.
        for (const TextField::LineMetrics& line : field->lineMetrics())
            QVERIFY(line.width <= fieldWidth);
    }
    QVERIFY(!field->toPlainText().contains(QStringLiteral("\\n")));
}

void TestOBO_ToolTip::turnsToStayOnScreen_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<bool>("upsideDown");
    QTest::addColumn<bool>("mirrored");

    for (const QString& shape : {OBO_ToolTip::ROUND_TIP, OBO_ToolTip::SQUARE_TIP}) {
        const QByteArray s = shape.toUtf8();
        QTest::newRow(s + " in the middle") << shape << QPointF(400, 300) << false << false;
        QTest::newRow(s + " near the top opens downwards") << shape << QPointF(400, 8) << true << false;
        // At x = 4 only the round shape is mirrored; the square one keeps its direction.
        QTest::newRow(s + " near the left edge") << shape << QPointF(4, 300) << false << (shape == OBO_ToolTip::ROUND_TIP);
    }
}

void TestOBO_ToolTip::turnsToStayOnScreen()
{
    QFETCH(QString, shape);
    QFETCH(QPointF, pointer);
    QFETCH(bool, upsideDown);
    QFETCH(bool, mirrored);
    Stage stage;
    OBO_ToolTip* tip = OBO_ToolTip::createToolTip(stage.root, 0, 0.7, shape);
    tip->setParentSize(800, 600);
    tip->addTip(QStringLiteral("Station de pompage"), pointer);
    TextField* field = tip->tipText();
    QVERIFY(field);

    // Balloon and text field are flipped together: -1 on the balloon times -1 on the field gives
    // 1, which keeps the text readable in the scene. The same holds sideways for m11.
    QCOMPARE(tip->transform().m22(), upsideDown ? -1.0 : 1.0);
    QCOMPARE(field->transform().m22(), upsideDown ? -1.0 : 1.0);
    QCOMPARE(tip->transform().m11(), mirrored ? -1.0 : 1.0);
    QCOMPARE(field->transform().m11(), mirrored ? -1.0 : 1.0);
    // The text always reads upright and left to right.
    QVERIFY(field->sceneTransform().m22() > 0);
    QVERIFY(field->sceneTransform().m11() > 0);
    // Normally the balloon sits 2 above the pointer, so (400, 300) gives (400, 298). Opened
    // downwards it sits 5 below, so (400, 8) gives (400, 13).
    QCOMPARE(tip->pos(), upsideDown ? QPointF(400, 13) : QPointF(pointer.x(), pointer.y() - 2));
    // The field's position is in the balloon's own coordinates. Once the balloon is flipped, a
    // negative y such as -18 or -16 lies below its origin on screen.
    const double restingY = upsideDown ? (shape == OBO_ToolTip::ROUND_TIP ? -18 : -16) : tip->originY();
    QCOMPARE(field->pos(), QPointF(mirrored ? 5 : tip->originX(), restingY));
    // Opened downwards near the top, it stays below the parent's top edge.
    QVERIFY2(tip->sceneBoundingRect().top() >= 0, qPrintable(QString::number(tip->sceneBoundingRect().top())));
}

void TestOBO_ToolTip::shownOnlyWhileATextIsShown()
{
    Stage stage;
    OBO_ToolTip* tip = OBO_ToolTip::createToolTip(stage.root);
    QVERIFY(!tip->parentItem());
    QVERIFY(!tip->scene());
    tip->removeTip(); // nothing shown yet: nothing to do
    tip->addTip(QStringLiteral("Vanne"), QPointF(300, 300));
    QCOMPARE(tip->parentItem(), stage.root);
    QVERIFY(tip->isVisible());
    QVERIFY(tip->hasTip());
    QCOMPARE(tip->tipText()->toPlainText(), QStringLiteral("Vanne"));
    // Over every other child of its parent.
    auto* later = new QGraphicsWidget(stage.root);
    // `later` was added after the balloon and would cover it, so showing a text again has to bring
    // the balloon back to the top.
    tip->addTip(QStringLiteral("Vanne 2"), QPointF(300, 300));
    // childItems() is sorted in stacking order, so the last one is drawn on top.
    QCOMPARE(stage.root->childItems().constLast(), tip);
    QVERIFY(later->zValue() <= tip->zValue());

    // Hiding takes the balloon out of the scene altogether instead of making it invisible. With no
    // parent or scene left, it also survives the end of the stage.
    tip->removeTip();
    QVERIFY(!tip->parentItem());
    QVERIFY(!tip->scene());
    QVERIFY(!tip->hasTip());
    QVERIFY(!tip->tipText());
    QVERIFY(tip->graphics().isEmpty());
}

void TestOBO_ToolTip::followsThePointerWhileShown()
{
    Stage stage;
    QGraphicsView view(&stage.scene);
    view.setFrameShape(QFrame::NoFrame);
    view.resize(800, 600);
    view.show();
    // Mouse moves only reach the scene reliably once the window is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    OBO_ToolTip* tip = OBO_ToolTip::createToolTip(stage.root);
    tip->setParentSize(800, 600);
    QTest::mouseMove(view.viewport(), view.mapFromScene(QPointF(200, 300)));
    tip->addTip(QStringLiteral("Regard"), QPointF(200, 300));
    QTest::mouseMove(view.viewport(), view.mapFromScene(QPointF(420, 330)));
    // The move arrives through the event loop, hence the retrying check. The balloon keeps its
    // distance of 2 above the pointer: 330 - 2 = 328.
    QTRY_COMPARE(tip->pos(), QPointF(420, 328));
    // Later balloons start where the pointer is, as the scene saw it last.
    tip->addTip(QStringLiteral("Regard 2"));
    QCOMPARE(tip->pos(), QPointF(420, 328));
    tip->removeTip();
    QTest::mouseMove(view.viewport(), view.mapFromScene(QPointF(500, 400)));
    // Gives the move a chance to be delivered; without it the check below would pass even if a
    // hidden balloon still followed the pointer.
    QCoreApplication::processEvents();
    QCOMPARE(tip->pos(), QPointF(420, 328));
}

void TestOBO_ToolTip::balloonGoneWithItsParentIsMadeAgain()
{
    // Has to come before the renderer is asked for its balloon, as this is what ties the renderer
    // to OBO_ToolTip.
    OBO_ToolTip::registerWithToolTipRenderer();
    MapContainer map;
    ToolTipRenderer renderer(&map);
    // On the heap, so that the stage can be destroyed in the middle of the test while the map and
    // the renderer live on.
    auto stage = std::make_unique<Stage>();
    QPointer<OBO_ToolTip> tip = OBO_ToolTip::createToolTip(stage->root, 0x123456, 0.5, OBO_ToolTip::SQUARE_TIP);
    QCOMPARE(renderer.getToolTipInstance(), static_cast<IToolTip*>(tip.data()));
    // The text must be showing here: only then is the balloon a child of `root` and deleted with
    // it.
    tip->addTip(QStringLiteral("Borne"), QPointF(100, 100));
    QCOMPARE(tip->parentItem(), stage->root);
    stage.reset();
    // Its parent took it along.
    QVERIFY(tip.isNull());
    QVERIFY(!OBO_ToolTip::instance());
    // The renderer does not keep the dead balloon: both get a new one with the first values.
    IToolTip* renewed = renderer.getToolTipInstance();
    QVERIFY(renewed);
    QCOMPARE(renewed, static_cast<IToolTip*>(OBO_ToolTip::instance()));
    // The renderer asks with a look of its own, but the values of the very first creation outlive
    // the balloon they were given to.
    QCOMPARE(OBO_ToolTip::instance()->tipColor(), 0x123456u);
    QCOMPARE(OBO_ToolTip::instance()->tipShape(), OBO_ToolTip::SQUARE_TIP);
    // The old parent is gone, so the new balloon takes the renderer's map.
    QCOMPARE(OBO_ToolTip::instance()->rootObject(), &map);
}

// The counterpart of the test above: the balloon was never shown, so deleting its parent leaves it
// alive and merely without a root object.
void TestOBO_ToolTip::parentGoneWhileDetachedTakesTheNextCallersParent()
{
    auto* gone = new QGraphicsWidget;
    OBO_ToolTip* tip = OBO_ToolTip::createToolTip(gone);
    delete gone;
    QVERIFY(!tip->rootObject());
    Stage stage;
    // The same balloon comes back, not a new one, and since its root object is null it adopts the
    // caller's parent.
    QCOMPARE(OBO_ToolTip::createToolTip(stage.root), tip);
    QCOMPARE(tip->rootObject(), stage.root);
    tip->addTip(QStringLiteral("Puits"), QPointF(300, 300));
    QCOMPARE(tip->parentItem(), stage.root);
    // Detached before the stage goes out of scope, so the balloon is not deleted along with
    // `root`.
    tip->removeTip();
}

void TestOBO_ToolTip::rendererUsesTheSameBalloon()
{
    OBO_ToolTip::registerWithToolTipRenderer();
    MapContainer map;
    ToolTipRenderer renderer(&map);
    // Nothing has called createToolTip() since init(), so the renderer's request is the one that
    // makes the balloon and fixes its values.
    IToolTip* tip = renderer.getToolTipInstance();
    QVERIFY(tip);
    QCOMPARE(tip, static_cast<IToolTip*>(OBO_ToolTip::instance()));
    // The renderer's own look, as the first request of the run.
    QCOMPARE(OBO_ToolTip::instance()->tipColor(), ToolTipRenderer::TIP_COLOR);
    QCOMPARE(OBO_ToolTip::instance()->tipAlpha(), ToolTipRenderer::TIP_ALPHA);
    QCOMPARE(OBO_ToolTip::instance()->tipShape(), ToolTipRenderer::TIP_SHAPE);
    QCOMPARE(OBO_ToolTip::instance()->textSize(), ToolTipRenderer::FONT_SIZE);
    QCOMPARE(OBO_ToolTip::instance()->advancedAntiAliasing(), false);
    QCOMPARE(OBO_ToolTip::instance()->rootObject(), &map);
}

QTEST_MAIN(TestOBO_ToolTip)
#include "tst_OBO_ToolTip.moc"

/*
 * Checks how a vector layer's renderers behave once painted: hit areas beside lines, pointer
 * listeners, the stacking of edit handles, and tooltips. Most tests build a VectorFixture, add
 * features to a layer, paint it, and then probe the scene or dispatch a pointer event to a
 * geometry. Painting comes before the checks because hit areas and listeners are put in place by
 * it. The tooltip creator is static state shared by the tests, so it is cleared after each one.
 * Two table-driven tests cover renderer lookup by name and placeholder replacement without
 * painting.
 */
#include "LogCapture.h"
#include "VectorFixture.h"

#include "mapcore/render/BasicAnalysisRenderer.h"
#include "mapcore/vector/BasicAnalysisVectorLayer.h"
#include "mapcore/render/EventRenderer.h"
#include "mapcore/render/HitTest.h"
#include "mapcore/layers/IToolTip.h"
#include "mapcore/view/PointerEvent.h"
#include "mapcore/render/RendererFactory.h"
#include "mapcore/render/SurfaceItem.h"
#include "mapcore/render/ToolTipRenderer.h"
#include "mapcore/vector/ToolTipVectorLayer.h"

#include <QGraphicsRectItem>
#include <QtTest>

namespace {
// Records what a tooltip renderer asks for instead of drawing it. The tests keep ownership, and
// the creators hand out a raw pointer, so the renderer must not delete it.
class FakeTip : public IToolTip {
public:
    void addTip(const QString& text) override { shown << text; }
    void removeTip() override { ++removed; }
    QStringList shown;
    int removed = 0;
};

// Adds a filled unit square with its top left corner at (x, y), in scene coordinates. Without a
// pen its shape is exactly 1 by 1, so a probe at y 159 covers 159 to 160 and no more. The scene
// owns the item.
QGraphicsRectItem* probe(QGraphicsScene& scene, double x, double y)
{
    return scene.addRect(QRectF(x, y, 1, 1), Qt::NoPen, QBrush(Qt::red));
}

// Goes straight to the geometry, with no view or mouse involved. Roll events do not bubble, so the
// event must be dispatched on the very geometry that holds the listener.
void rollOver(Geometry* g)
{
    PointerEvent over(PointerEvent::ROLL_OVER, QPointF(), QPointF());
    g->dispatchEvent(over);
}
}

// QtTest runs the private slots one by one. A slot ending in _data is no test: it fills the rows
// for the slot with the same stem.
class TestEventRenderer : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void lineTouchBandIsTwentyPixelsWide();
    void noBandWhileDrawnOrEmpty();
    void listenersAttachedOnce();
    void vertexHandlesOnTop();
    void rendererByName_data();
    void rendererByName();
    void tooltipText_data();
    void tooltipText();
    void tooltipShownOnRollOver();
    void analysisRendererSeesAnalysisLayer();
};

// QtTest calls this after each test function and each data row. The creators installed by the
// tests capture pointers and references to locals, so none may stay installed for the next test.
void TestEventRenderer::cleanup()
{
    ToolTipRenderer::setToolTipCreator({});
    ToolTipRenderer::resetToolTipInstance();
}

// The line runs at y 150 and the band reaches 10 pixels to either side, up to y 160. The probe
// starting at 159 overlaps it, and the one starting at 161 does not.
void TestEventRenderer::lineTouchBandIsTwentyPixelsWide()
{
    VectorFixture fx;
    auto* layer = fx.layer<DrawVectorLayer>("D");
    Feature* f = VectorFixture::line(layer, {{50, 150}, {350, 150}});
    layer->paint();
    QVERIFY(VectorFixture::first(f)->geometryHitArea());
    QVERIFY(HitTest::complexHitTestObject(f, probe(fx.scene, 200, 159)));  // 9 pixels away
    QVERIFY(!HitTest::complexHitTestObject(f, probe(fx.scene, 200, 161))); // 11 pixels away
    // The band hands the pointer on to the line, which it lies under.
    QVERIFY(fx.scene.items(QPointF(200, 159)).contains(VectorFixture::first(f)->geometryHitArea()));

    // A polygon is hit only within its drawn shape.
    Feature* square = VectorFixture::square(layer, 50, 20, 40);
    // The square joined the layer after the first paint, so it needs another one to get a shape
    // that can be hit.
    layer->paint();
    QVERIFY(HitTest::complexHitTestObject(square, probe(fx.scene, 70, 260)));
    // The square spans x 50 to 90. This probe is 5 pixels past its right edge, a distance at which
    // a line would still be hit through its band.
    QVERIFY(!HitTest::complexHitTestObject(square, probe(fx.scene, 95, 260)));
}

// Two cases in which painting must leave the hit area null: a line still being drawn, and a line
// without points.
void TestEventRenderer::noBandWhileDrawnOrEmpty()
{
    VectorFixture fx;
    auto* layer = fx.layer<DrawVectorLayer>("D");
    Feature* drawn = VectorFixture::line(layer, {{50, 150}, {350, 150}});
    VectorFixture::first(drawn)->setIsBeingDrawn(true);
    auto* empty = new Feature(layer);
    // The constructor attaches the geometry to the feature it is given, so the pointer need not be
    // kept.
    new LineStringGeometry(empty);
    layer->addFeature(empty);
    layer->paint(QList<Feature*>{drawn, empty});
    QVERIFY(!VectorFixture::first(drawn)->geometryHitArea());
    QVERIFY(!VectorFixture::first(empty)->geometryHitArea());
}

// Painting is repeated in normal use, so it must not add a second set of listeners. With two sets,
// a single roll-over would record the text twice.
void TestEventRenderer::listenersAttachedOnce()
{
    FakeTip* tip = new FakeTip;
    // Declared before the fixture and therefore destroyed after it, so the tip outlives the layer
    // and renderer that may still point to it.
    std::unique_ptr<FakeTip> owner(tip);
    ToolTipRenderer::setToolTipCreator(
        [tip](QGraphicsItem*, quint32, double, const QString&, quint32, int, bool) { return tip; });
    VectorFixture fx;
    MapTypeOptions options = VectorFixture::options(RendererConstants::TOOLTIP_RENDERER, "T");
    options.put(MapTypeOptions::TOOLTIP_FORMAT, QStringLiteral("n°{NUM}"));
    auto* layer = new ToolTipVectorLayer(fx.map, options);
    fx.map->addLayerAt(layer);
    Feature* f = VectorFixture::square(layer, 10, 10, 20);
    f->setHashedValue("NUM", "7");
    layer->paint();
    layer->paint();
    Geometry* g = VectorFixture::first(f);
    QVERIFY(g->rendererEventListenersAdded());
    rollOver(g);
    QCOMPARE(tip->shown, QStringList{QStringLiteral("n°7")});

    // The cast is unchecked and holds only while the tooltip renderer derives from EventRenderer.
    auto* renderer = static_cast<EventRenderer*>(layer->renderer());
    renderer->disposeEventListeners(g);
    // Once disposed of, the listeners are not brought back by another paint: the second roll-over
    // adds nothing and the count stays at 1.
    layer->paint();
    rollOver(g);
    QCOMPARE(tip->shown.size(), 1);
}

// The handles are made before the second square joins the layer, so by insertion order alone that
// square would cover them. The paint that follows has to leave them above it.
void TestEventRenderer::vertexHandlesOnTop()
{
    VectorFixture fx;
    auto* layer = fx.layer<DrawVectorLayer>("D");
    Feature* edited = VectorFixture::square(layer, 10, 10, 50);
    layer->paint();
    edited->createEditionFeatures();
    Feature* later = VectorFixture::square(layer, 20, 20, 50);
    layer->paint();
    // Qt returns child items in stacking order, so a higher index means drawn further to the
    // front.
    const QList<QGraphicsItem*> order = layer->getFeatureNode()->childItems();
    const qsizetype laterAt = order.indexOf(later);
    const std::optional<QList<Feature*>> handles = edited->editionFeatures();
    // One handle for each corner of the square.
    QVERIFY(handles && handles->size() == 4);
    for (Feature* handle : *handles)
        QVERIFY(order.indexOf(handle) > laterAt);
}

// An empty kind marks a name that must be refused. The last row passes a null QString, which the
// log message spells out as "null".
void TestEventRenderer::rendererByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::newRow("basic") << RendererConstants::BASIC_RENDERER << "BasicRenderer";
    QTest::newRow("events") << RendererConstants::EVENT_RENDERER << "EventRenderer";
    QTest::newRow("tooltip") << RendererConstants::TOOLTIP_RENDERER << "ToolTipRenderer";
    QTest::newRow("analysis") << RendererConstants::BASIC_ANALYSIS_RENDERER << "BasicAnalysisRenderer";
    QTest::newRow("one letter off") << "Event Renderer" << "";
    QTest::newRow("none") << QString() << "";
}

void TestEventRenderer::rendererByName()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    LogCapture log;
    // A null layer is enough here, as only the choice of class by name is checked.
    std::unique_ptr<IRenderer> renderer = RendererFactory::createRenderer(nullptr, name);
    if (kind.isEmpty()) {
        QVERIFY(!renderer);
        QVERIFY(log.has("ERROR", "VectorLayer::Renderer non reconnu: " + (name.isNull() ? "null" : name)));
        return;
    }
    // The factory returns an IRenderer, so this is a cast across to another base. It gives null if
    // the renderer is not a QObject.
    auto* object = dynamic_cast<QObject*>(renderer.get());
    QVERIFY(object);
    // className() names the most derived class that has Q_OBJECT, so a base class returned by
    // mistake would fail. A renderer without the macro would report its parent's name.
    QCOMPARE(QString(object->metaObject()->className()), kind);
}

// A placeholder is a pair of braces around word characters. A missing attribute becomes the text
// "null", while "{a b}", with its space, is left as it stands: "{a b}{C}" gives "{a b}c".
void TestEventRenderer::tooltipText_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariantMap>("attributes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("twice with text around")
        << "N°{NUM} / {NUM}." << QVariantMap{{"NUM", "12"}} << "N°12 / 12.";
    QTest::newRow("missing attribute") << "N°{NUM} / {NUM}." << QVariantMap{} << "N°null / null.";
    QTest::newRow("empty name") << "[{}]" << QVariantMap{{"", "e"}} << "[e]";
    QTest::newRow("empty name missing") << "[{}]" << QVariantMap{} << "[null]";
    QTest::newRow("plain text") << "Parcelle" << QVariantMap{{"NUM", "1"}} << "Parcelle";
    // One pass from left to right: a value holding a placeholder is inserted as is.
    QTest::newRow("value holding a placeholder")
        << "{A}-{B}" << QVariantMap{{"A", "{B}"}, {"B", "x"}} << "{B}-x";
    QTest::newRow("not a word") << "{a b}{C}" << QVariantMap{{"C", "c"}} << "{a b}c";
}

// The formatter is called directly. The layer is not added to the map and the feature has neither
// layer nor geometry, so the result depends on the format and the attributes alone.
void TestEventRenderer::tooltipText()
{
    QFETCH(QString, format);
    QFETCH(QVariantMap, attributes);
    QFETCH(QString, expected);
    VectorFixture fx;
    MapTypeOptions options = VectorFixture::options(RendererConstants::TOOLTIP_RENDERER, "T");
    options.put(MapTypeOptions::TOOLTIP_FORMAT, format);
    ToolTipVectorLayer layer(fx.map, options);
    Feature f;
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        f.setHashedValue(it.key(), it.value());
    QCOMPARE(layer.getFormattedStringFromFeature(&f), expected);
}

void TestEventRenderer::tooltipShownOnRollOver()
{
    VectorFixture fx;
    ToolTipVectorLayer noFormat(fx.map, VectorFixture::options(RendererConstants::TOOLTIP_RENDERER, "T"));
    Feature f;
    // Without a format the result is a null string, which is not the same as an empty one.
    QVERIFY(noFormat.getFormattedStringFromFeature(&f).isNull());

    std::unique_ptr<FakeTip> tip = std::make_unique<FakeTip>();
    QList<QVariantList> created;
    FakeTip* raw = tip.get();
    ToolTipRenderer::setToolTipCreator(
        [raw, &created](QGraphicsItem* parent, quint32 color, double alpha, const QString& shape, quint32 text,
                        int size, bool advanced) {
            // The parent is kept as a bool because its address cannot be predicted.
            created << QVariantList{parent != nullptr, color, alpha, shape, text, size, advanced};
            return raw;
        });
    MapTypeOptions options = VectorFixture::options(RendererConstants::TOOLTIP_RENDERER, "T");
    options.put(MapTypeOptions::TOOLTIP_FORMAT, QStringLiteral("{NOM}"));
    auto* layer = new ToolTipVectorLayer(fx.map, options);
    fx.map->addLayerAt(layer);
    Feature* named = VectorFixture::square(layer, 10, 10, 20);
    named->setHashedValue("NOM", "Mairie");
    layer->paint();
    rollOver(VectorFixture::first(named));
    PointerEvent out(PointerEvent::ROLL_OUT, QPointF(), QPointF());
    // One pass over the geometry and out again must create one tip, show one text and remove it
    // once.
    VectorFixture::first(named)->dispatchEvent(out);
    QCOMPARE(raw->shown, QStringList{"Mairie"});
    QCOMPARE(raw->removed, 1);
    QCOMPARE(created.size(), 1);
    QCOMPARE(created[0], (QVariantList{true, 0xFF0000u, 0.7, QStringLiteral("roundTip"), 0xFFFFFFu, 11, false}));
}

// Both layers ask for the same renderer by name, so the class of the layer is the only difference.
// The sub-type is null unless the parent is an analysis layer.
void TestEventRenderer::analysisRendererSeesAnalysisLayer()
{
    VectorFixture fx;
    auto* analysis = fx.layer<BasicAnalysisVectorLayer>("A", RendererConstants::BASIC_ANALYSIS_RENDERER);
    auto* plain = fx.layer<BasicVectorLayer>("B", RendererConstants::BASIC_ANALYSIS_RENDERER);
    auto* onAnalysis = static_cast<BasicAnalysisRenderer*>(analysis->renderer());
    auto* onPlain = static_cast<BasicAnalysisRenderer*>(plain->renderer());
    QVERIFY(onAnalysis->getParentLayerSubType());
    QVERIFY(!onPlain->getParentLayerSubType());
}

// The Q_OBJECT class is defined in this .cpp, so the moc output has to be included after it.
QTEST_MAIN(TestEventRenderer)
#include "tst_EventRenderer.moc"

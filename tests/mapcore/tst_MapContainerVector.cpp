/*
 * Checks how a MapContainer treats vector layers: the style it picks for a geometry, snapping,
 * turning an edit into text, copy and paste, layer removal and recolouring. Each test builds its
 * own map, in nearly all cases through VectorFixture, puts features on named layers and asserts on
 * what the map returns, on the undo state or on messages caught by a LogCapture created before the
 * call. The geometry formatter is static and so outlives a test's map, which is why cleanup()
 * clears it. FakeFormatter turns features into ids, so a returned string shows which features were
 * handed over.
 */
#include "LogCapture.h"
#include "TestLayers.h"
#include "VectorFixture.h"

#include "mapcore/commands/AddFeaturesMacroCommand.h"
#include "mapcore/commands/CommandManager.h"
#include "mapcore/view/DisplayNode.h"
#include "mapcore/commands/DeleteFeatureCommand.h"
#include "mapcore/exchange/IGeometryFormatter.h"
#include "mapcore/view/SnapMode.h"

#include <QtTest>

namespace {
// What FakeFormatter returns when it has no feature ids to report; tests compare against it to
// recognise a text without features.
constexpr const char* kBare = "RECTANGLES:ELLIPSES:POLYGONES:POINTS:LIGNES:TEXT:HTMLTEXT:";

// Writes which features it was given, by id, and keeps a report of its own.
class FakeFormatter : public IGeometryFormatter {
public:
    // Joins ids only for MODE_FULL with at least one feature; another mode gives kBare even when
    // features were passed. A test that must know which features arrived in another mode therefore
    // cannot read it from the result.
    QString formatFeatures(const QList<Feature*>& features, const QString& mode, const QString& separator) override
    {
        // Recorded before the list is looked at, so a call with no features shows up in calls too.
        calls << mode + separator;
        QStringList ids;
        for (Feature* f : features)
            ids << QString::number(f->id());
        return features.isEmpty() || mode != MODE_FULL ? QString(kBare) : ids.join(",");
    }
    // Appends "_0" to each id, so a feature with id 5 becomes "5_0". An empty list would still add
    // an entry to deletedCalls, which lets a test tell "not called" from "called with nothing".
    QString formatDeletedFeatures(const QList<Feature*>& features) override
    {
        QStringList ids;
        for (Feature* f : features)
            ids << QString::number(f->id()) + "_0";
        deletedCalls << ids.join(",");
        return ids.join(",");
    }
    // The report starts out empty and gets a value only here, so reading "0 ajout" back through
    // the map proves that the map reset the report.
    void resetLatestReport() override { report = QStringLiteral("0 ajout"); }
    std::optional<QString> latestReportSummary() const override { return report; }

    QStringList calls;
    QStringList deletedCalls;
    std::optional<QString> report;
};
}

// QtTest runs the private slots as tests; a slot ending in _data fills the table for the slot of
// the same name, and cleanup() is called after each run, once per row for a table.
class TestMapContainerVector : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void defaultStyles_data();
    void defaultStyles();
    void initialStyles();
    void snapOff();
    void snapProbeSquare_data();
    void snapProbeSquare();
    void snapToVertexWithinBuffer();
    void snapTiesGoToEarlierLayer();
    void openLinesOfferNoClosingSegment();
    void collectingAnEdit();
    void collectingNeedsADrawLayer();
    void editedGeometries();
    void reportBeforeAnyCollection();
    void wholeMapAndOneLayerTexts();
    void pasteSelection();
    void removedLayersLeaveNoDanglingReference();
    void recolourSelection();
};

// Without this, a FakeFormatter set by one test would still be in place for the next, and
// reportBeforeAnyCollection() needs to start with none.
void TestMapContainerVector::cleanup()
{
    MapContainer::setGeometryFormatter(nullptr);
}

// The rows fix which rule wins when several apply. Being drawn beats being selected, so that row
// keeps the ordinary 0x5984D1 instead of 0xFF3333, and a selection layer beats both with white and
// a square pattern.
void TestMapContainerVector::defaultStyles_data()
{
    QTest::addColumn<QString>("layerFlag");
    QTest::addColumn<bool>("handle");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("beingDrawn");
    QTest::addColumn<quint32>("fill");
    QTest::addColumn<double>("strokeWidth");
    QTest::addColumn<QString>("pattern");
    // The u suffix matters: QtTest checks each value against its column's type, and a plain
    // 0x5984D1 would be an int where quint32 is declared. The same goes for 0.0 in the double
    // column.
    QTest::newRow("ordinary") << QString() << false << false << false << 0x5984D1u << 0.0 << QString();
    QTest::newRow("selected") << QString() << false << true << false << 0xFF3333u << 0.0 << QString();
    QTest::newRow("being drawn") << QString() << false << true << true << 0x5984D1u << 0.0 << QString();
    QTest::newRow("handle") << QString() << true << false << false << 0xFFFFFFu << 0.0 << QString();
    // Selection leaves a handle's fill white and shows in the stroke width instead, which goes
    // from 0 to 4.
    QTest::newRow("selected handle") << QString() << true << true << false << 0xFFFFFFu << 4.0 << QString();
    QTest::newRow("selection layer, selected and drawn")
        << MapTypeOptions::SELECTION_LAYER << false << true << true << 0xFFFFFFu << 0.0 << FillPattern::SQUARE;
}

void TestMapContainerVector::defaultStyles()
{
    QFETCH(QString, layerFlag);
    QFETCH(bool, handle);
    QFETCH(bool, selected);
    QFETCH(bool, beingDrawn);
    QFETCH(quint32, fill);
    QFETCH(double, strokeWidth);
    QFETCH(QString, pattern);
    VectorFixture fx;
    auto* layer = layerFlag.isEmpty() ? fx.layer<DrawVectorLayer>("D")
                                      : fx.layer<DrawVectorLayer>("D", RendererConstants::EVENT_RENDERER, {layerFlag});
    Feature* parent = VectorFixture::square(layer, 10, 10, 10);
    Feature* f = parent;
    // A handle is a separate point feature tied to the square by setEditionFeatureParent(). The
    // style is then asked for the point, not for the square it belongs to.
    if (handle) {
        f = new Feature(layer);
        new PointGeometry(f, VectorFixture::points({{10, 10}}));
        f->setEditionFeatureParent(parent);
    }
    Geometry* g = VectorFixture::first(f);
    g->setIsSelected(selected);
    g->setIsBeingDrawn(beingDrawn);
    const GeometryStyle style = fx.map->getGeometryStyle(g);
    QCOMPARE(style.fill()->color(), fill);
    QCOMPARE(style.fill()->opacity(), 0.5);
    QCOMPARE(style.stroke()->width(), strokeWidth);
    QCOMPARE(style.patternType(), pattern);
    // For a patterned style the returned value is not enough: the geometry's own final style must
    // exist and carry the same pattern.
    if (!pattern.isEmpty()) {
        QVERIFY(g->finalGeometryStyle());
        QCOMPARE(g->finalGeometryStyle()->patternType(), pattern);
    }
}

// Uses a bare MapContainer without the fixture, so these values come from its construction alone.
// The selection manager must already exist and point back to this very map.
void TestMapContainerVector::initialStyles()
{
    MapContainer map;
    QCOMPARE(map.snapMode(), SnapMode::SNAP_POINT);
    QCOMPARE(map.defaultGeometryStyle()->fill()->color(), 0x5984D1u);
    QCOMPARE(map.defaultGeometryStyle()->stroke()->color(), 0x5984D1u);
    QCOMPARE(map.defaultSelectedGeometryStyle().stroke()->color(), 0xFF0000u);
    QCOMPARE(map.defaultSelectionLayerGeometryStyle().stroke()->opacity(), 1.0);
    QVERIFY(map.selectionManager());
    QCOMPARE(map.selectionManager()->getMapContainer(), &map);
}

// The first query proves that the corner can be snapped to at all, so the later empty results are
// due to SNAP_NONE. The layer is asked directly as well, since the mode has to hold there and not
// only in the map's own search.
void TestMapContainerVector::snapOff()
{
    VectorFixture fx;
    auto* layer = fx.layer<DrawVectorLayer>("D");
    VectorFixture::square(layer, 100, 100, 50);
    layer->paint();
    QVERIFY(fx.map->getBestSnapPoint(QPointF(100, 100)));
    fx.map->setSnapMode(SnapMode::SNAP_NONE);
    QVERIFY(!fx.map->getBestSnapPoint(QPointF(100, 100)));
    QVERIFY(!layer->getBestSnapPoint(QPointF(100, 100)));
}

// The probe is centred on the queried point and reaches 3.2 pixels to each side. At an offset of 2
// the hairline covers 1.5 to 2.5 and is hit; at 4.5 it starts at 4.0 and is missed.
void TestMapContainerVector::snapProbeSquare_data()
{
    QTest::addColumn<double>("offset");
    QTest::addColumn<bool>("found");
    // On a map 320 pixels wide the probe is 6.4 pixels wide: a hairline (a pixel
    // wide) 2 pixels off lies a whole pixel inside it, one 4.5 pixels off misses it.
    QTest::newRow("2 pixels") << 2.0 << true;
    QTest::newRow("4.5 pixels") << 4.5 << false;
}

// Also checks that the search leaves no rectangle item behind among the map's children. The
// background is exempt by name because it is a rectangle too.
void TestMapContainerVector::snapProbeSquare()
{
    QFETCH(double, offset);
    QFETCH(bool, found);
    VectorFixture fx(320, 240);
    // The basic renderer: no touch band widens the line.
    auto* layer = fx.layer<DrawVectorLayer>("D", RendererConstants::BASIC_RENDERER);
    // The ends at x = 20 and x = 300 are far from the query at x = 160, so no vertex can be the
    // answer and the result has to lie on the segment.
    VectorFixture::line(layer, {{20, 100.5}, {300, 100.5}});
    layer->paint();
    const std::optional<PointReference> snap = fx.map->getBestSnapPoint(QPointF(160, 100.5 + offset));
    QCOMPARE(bool(snap), found);
    if (found) {
        // The snapped point is the query projected onto the line: x stays 160 and y returns to
        // 100.5. Index 0 is the segment starting at the first vertex.
        QCOMPARE(snap->point->toPointF(), QPointF(160, 100.5));
        QCOMPARE(snap->index, 0);
    }
    // The probe is gone afterwards.
    for (QGraphicsItem* child : fx.map->childItems())
        QVERIFY(!dynamic_cast<QGraphicsRectItem*>(child) || DisplayNode::name(child) == MapContainer::BACKGROUND_NAME);
}

void TestMapContainerVector::snapToVertexWithinBuffer()
{
    VectorFixture fx(320, 240);
    auto* layer = fx.layer<DrawVectorLayer>("D");
    Feature* f = VectorFixture::square(layer, 100, 100, 50);
    layer->paint();
    // Near a corner the segments are kept away from; the vertex is snapped to.
    const std::optional<PointReference> snap = fx.map->getBestSnapPoint(QPointF(101.5, 101));
    QVERIFY(snap);
    // Compares pointers, not coordinates: the result must hold the geometry's own first vertex,
    // not a new point at the same place.
    QCOMPARE(snap->point.get(), VectorFixture::first(f)->getPointSysAt(0).get());
    QCOMPARE(snap->parentGeometry.data(), VectorFixture::first(f));
    // (90, 90) is 10 pixels from the corner on both axes, outside the probe, so nothing is found.
    QVERIFY(!fx.map->getBestSnapPoint(QPointF(90, 90)));
}

// The two squares coincide, so both layers offer a point at the same distance and only the order
// of asking decides whose geometry is returned.
void TestMapContainerVector::snapTiesGoToEarlierLayer()
{
    VectorFixture fx(320, 240);
    auto* older = fx.layer<DrawVectorLayer>("A");
    auto* newer = fx.layer<DrawVectorLayer>("B");
    Feature* a = VectorFixture::square(older, 100, 100, 50);
    Feature* b = VectorFixture::square(newer, 100, 100, 50);
    older->paint();
    newer->paint();
    // The working layer (the newest draw layer) is asked first.
    std::optional<PointReference> snap = fx.map->getBestSnapPoint(QPointF(101, 101));
    QVERIFY(snap);
    QCOMPARE(snap->parentGeometry.data(), VectorFixture::first(b));
    // Selecting the older layer makes it the working layer, which moves it to the front of the
    // search although the layers themselves have not been reordered.
    fx.map->layerManager()->setSelectedLayer(older);
    snap = fx.map->getBestSnapPoint(QPointF(100, 100));
    QCOMPARE(snap->parentGeometry.data(), VectorFixture::first(a));
    // A hidden or unsnappable layer is not asked.
    older->setIsSnappable(false);
    // The older layer is still the selected one here, so its square loses only because the layer
    // is no longer snappable.
    snap = fx.map->getBestSnapPoint(QPointF(100, 100));
    QCOMPARE(snap->parentGeometry.data(), VectorFixture::first(b));
}

// The same three points are used first as an open line and then as a polygon, so the only
// difference is the segment from the last vertex back to the first. The line must be removed
// before the polygon is added, or it could answer the second query.
void TestMapContainerVector::openLinesOfferNoClosingSegment()
{
    VectorFixture fx(320, 240);
    auto* layer = fx.layer<DrawVectorLayer>("D");
    const std::initializer_list<QPointF> shape{{50, 50}, {250, 50}, {250, 200}};
    Feature* line = VectorFixture::line(layer, shape);
    layer->paint();
    // On the chord from the last vertex back to the first.
    const QPointF onChord(150, 125);
    QVERIFY(!fx.map->getBestSnapPoint(onChord));
    // getIntersectingSegments() takes map coordinates, whose y axis runs upwards, so on a map 240
    // high the pixel row 125 becomes 240 - 125 = 115.
    QVERIFY(line->getIntersectingSegments(QPointF(150, 240 - 125)).isEmpty());
    layer->removeFeature(line);
    Feature* polygon = VectorFixture::polygon(layer, shape);
    layer->paint();
    const std::optional<PointReference> snap = fx.map->getBestSnapPoint(onChord);
    QVERIFY(snap);
    // With vertices 0, 1 and 2, segment 2 starts at the last vertex and closes the ring.
    QCOMPARE(snap->index, 2);
    QCOMPARE(snap->parentGeometry.data(), VectorFixture::first(polygon));
}

// Collects twice from one layer, first with nothing deleted and then after two deletions. The
// result holds three texts in a fixed order: added, edited, deleted.
void TestMapContainerVector::collectingAnEdit()
{
    auto formatter = std::make_shared<FakeFormatter>();
    MapContainer::setGeometryFormatter(formatter);
    VectorFixture fx;
    CommandManager commands(fx.map);
    auto* layer = fx.layer<DrawVectorLayer>("D", RendererConstants::EVENT_RENDERER, {MapTypeOptions::MOD_GEOM_LAYER});
    Feature* server = VectorFixture::square(layer, 10, 10, 10);
    server->setId(5);
    // Gets no id, unlike the two others; this is what marks it as created during the edit.
    Feature* created = VectorFixture::square(layer, 30, 10, 10);
    VectorFixture::square(layer, 50, 10, 10)->setId(9);

    LogCapture log;
    std::optional<QStringList> texts = fx.map->getModGeomFeaturesWithOrvikFormat("D");
    QVERIFY(texts);
    // No feature is flagged as added or edited, yet the formatter is still called for both and its
    // bare text is passed on. The deleted text is empty because the formatter is not called for an
    // empty list, as the log message and the later deletedCalls check confirm.
    QCOMPARE(*texts, (QStringList{kBare, kBare, QString("")}));
    QVERIFY(log.has("", "Nombre de features à traiter: 3"));
    QVERIFY(log.has("", "Aucune géométrie DELETE à formatter"));
    QCOMPARE(formatter->calls, (QStringList{"ModeAdded|", "ModeEdited|"}));
    QCOMPARE(fx.map->getLatestModifGeomReport(), QStringLiteral("0 ajout"));

    // A feature created during the edit and deleted again is not listed as deleted.
    for (Feature* f : {server, created})
        DeleteFeatureCommand(fx.map->selectionManager(), &commands, f->guid()).execute();
    texts = fx.map->getModGeomFeaturesWithOrvikFormat("D");
    QCOMPARE(texts->at(2), QStringLiteral("5_0"));
    // A single entry after two collections: the first did not reach formatDeletedFeatures(), and
    // the second passed only the feature with id 5.
    QCOMPARE(formatter->deletedCalls, QStringList{"5_0"});
}

// A formatter is set so that the empty result can only come from the layer: "B" exists but is not
// a draw layer. getEditedFeatures() likewise returns no list, rather than an empty one, for an
// unknown id.
void TestMapContainerVector::collectingNeedsADrawLayer()
{
    MapContainer::setGeometryFormatter(std::make_shared<FakeFormatter>());
    VectorFixture fx;
    fx.layer<BasicVectorLayer>("B");
    LogCapture log;
    QVERIFY(!fx.map->getModGeomFeaturesWithOrvikFormat("B"));
    QVERIFY(log.has("ERROR", "Validation de la modification géométrique, impossible de récupérer une référence vers le layer: B"));
    QVERIFY(!fx.map->getEditedFeatures("nowhere"));
}

// Only the edited flag counts, with the added flag taking precedence: a geometry carrying both is
// left out. A missing id or an invisible feature makes no difference, and the result follows the
// order in which the features were put on the layer.
void TestMapContainerVector::editedGeometries()
{
    VectorFixture fx;
    auto* layer = fx.layer<DrawVectorLayer>("D");
    Feature* clientOnly = VectorFixture::square(layer, 10, 10, 10);
    Feature* added = VectorFixture::square(layer, 30, 10, 10);
    Feature* hidden = VectorFixture::square(layer, 50, 10, 10);
    hidden->setId(3);
    VectorFixture::first(clientOnly)->setIsEdited(true);
    VectorFixture::first(added)->setIsAdded(true);
    VectorFixture::first(added)->setIsEdited(true);
    VectorFixture::first(hidden)->setIsEdited(true);
    hidden->setVisible(false);
    const std::optional<QList<Geometry*>> edited = fx.map->getEditedFeatures("D");
    QVERIFY(edited);
    QCOMPARE(*edited, (QList<Geometry*>{VectorFixture::first(clientOnly), VectorFixture::first(hidden)}));
}

// Two different causes give the same fallback text: no formatter at all, and a formatter whose
// latestReportSummary() is still empty because nothing has reset it.
void TestMapContainerVector::reportBeforeAnyCollection()
{
    MapContainer map;
    LogCapture log;
    QCOMPARE(map.getLatestModifGeomReport(), QStringLiteral("Création du rapport échouée"));
    QVERIFY(log.has("WARN", "Impossible de récupérer le rapport de modification géométrique"));
    auto formatter = std::make_shared<FakeFormatter>();
    MapContainer::setGeometryFormatter(formatter);
    QCOMPARE(map.getLatestModifGeomReport(), QStringLiteral("Création du rapport échouée"));
}

// The whole-map text leaves out the snap layer and the hidden layer, so only id 1 remains. Asking
// for one layer by id applies no such filter for the snap layer and gives "2". Ids can appear at
// all only because these exports use MODE_FULL.
void TestMapContainerVector::wholeMapAndOneLayerTexts()
{
    MapContainer::setGeometryFormatter(std::make_shared<FakeFormatter>());
    VectorFixture fx;
    auto* basic = fx.layer<BasicVectorLayer>("B");
    VectorFixture::square(basic, 10, 10, 10)->setId(1);
    auto* snap = fx.layer<DrawVectorLayer>("S", RendererConstants::EVENT_RENDERER, {MapTypeOptions::SNAP_LAYER});
    VectorFixture::square(snap, 10, 10, 10)->setId(2);
    auto* hiddenLayer = fx.layer<BasicVectorLayer>("H");
    VectorFixture::square(hiddenLayer, 10, 10, 10)->setId(3);
    hiddenLayer->hide();
    QCOMPARE(fx.map->getAllFeaturesWithOrvikFormat(), QStringLiteral("1"));
    QCOMPARE(fx.map->getFeaturesWithOrvikFormatByMapId("S"), std::optional<QString>(QStringLiteral("2")));
    LogCapture log;
    // An unknown id and a layer that is not a vector layer both return nothing; the logged message
    // tells them apart.
    QVERIFY(!fx.map->getFeaturesWithOrvikFormatByMapId("nowhere"));
    QVERIFY(log.has("ERROR", "Impossible de récupérer le layer ayant comme id: nowhere"));
    auto* base = new TestLayer(fx.map, "T");
    fx.map->addLayerAt(base);
    QVERIFY(!fx.map->getFeaturesWithOrvikFormatByMapId("T"));
    QVERIFY(log.has("ERROR", "La couche T n'est pas une couche Vector. Abandon de l'export"));
}

// Pasting puts clones on the draw layer, not on the snap layer the originals came from, and makes
// them the selection. With nothing copied, it must not leave a command to undo.
void TestMapContainerVector::pasteSelection()
{
    VectorFixture fx;
    CommandManager commands(fx.map);
    auto* snap = fx.layer<DrawVectorLayer>("S", RendererConstants::EVENT_RENDERER, {MapTypeOptions::SNAP_LAYER});
    auto* draw = fx.layer<DrawVectorLayer>("D");
    fx.map->pasteSelection(&commands);
    QVERIFY(!commands.canUndo());

    Feature* a = VectorFixture::square(snap, 10, 10, 10);
    Feature* b = VectorFixture::line(snap, {{50, 50}, {80, 80}});
    fx.map->setCopiedFeatures({a, b});
    // Selecting an original first shows that the paste replaces the selection: afterwards it holds
    // the clones alone.
    fx.map->selectionManager()->addSelectable(a);
    fx.map->pasteSelection(&commands);
    QCOMPARE(draw->getFeatures().size(), 2);
    // Two features but one command, so a single undo() takes both away again.
    QCOMPARE(commands.undoList().size(), 1);
    QVERIFY(dynamic_cast<AddFeaturesMacroCommand*>(commands.getLastUndoCommand().get()));
    const QList<Feature*> selected = fx.map->getSelectedFeatures();
    QCOMPARE(selected, draw->getFeatures());
    for (Feature* clone : selected) {
        // A clone sharing its original's guid could not be told apart by guid, which is what
        // DeleteFeatureCommand, for one, is given.
        QVERIFY(clone->guid() != a->guid() && clone->guid() != b->guid());
        QCOMPARE(clone->getParentLayer(), static_cast<IVectorLayer*>(draw));
        QVERIFY(VectorFixture::first(clone)->isAdded());
    }
    commands.undo();
    QVERIFY(draw->getFeatures().isEmpty());
}

// The component layer and the snap layer holding the copy can be removed; what
// the widget held of them goes with them.
void TestMapContainerVector::removedLayersLeaveNoDanglingReference()
{
    VectorFixture fx;
    CommandManager commands(fx.map);
    auto* snap = fx.layer<DrawVectorLayer>("S", RendererConstants::EVENT_RENDERER, {MapTypeOptions::SNAP_LAYER});
    auto* draw = fx.layer<DrawVectorLayer>("D");
    VectorFixture::square(snap, 10, 10, 10)->copySnapGeometry();
    QCOMPARE(fx.map->copiedFeatures().size(), 1);
    QVERIFY(fx.map->layerManager()->removeLayerById("S"));
    QVERIFY(fx.map->layerManager()->removeLayerById(MapContainer::COMPONENT_LAYER_ID));
    // Deferred deletions normally wait for the event loop, which does not run inside a test.
    // Delivering them here makes sure the objects are really gone before the map is asked about
    // them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!fx.map->componentLayer());
    QVERIFY(fx.map->copiedFeatures().isEmpty());

    LogCapture log;
    // The copied features went away with their layer, so the paste has to warn and do nothing,
    // even though a draw layer is there to receive it.
    fx.map->pasteSelection(&commands);
    QVERIFY(log.has("WARN", MapContainer::COPY_GONE));
    QVERIFY(!commands.canUndo());
    QVERIFY(draw->getFeatures().isEmpty());

    // Without a component layer a vector layer added on top still joins the stack.
    auto* later = fx.layer<BasicVectorLayer>("V");
    // The first entry of getLayers() is the topmost layer. The map must also be the new layer's
    // parent item, or it would be in the list without being part of the scene.
    QCOMPARE(fx.map->layerManager()->getLayers().first(), static_cast<IMapLayer*>(later));
    QCOMPARE(later->parentItem(), static_cast<QGraphicsItem*>(fx.map));
}

// A fill change on a mixed selection reaches the feature on the ordinary layer and skips the one
// on the selection layer, which keeps its own look.
void TestMapContainerVector::recolourSelection()
{
    VectorFixture fx;
    auto* layer = fx.layer<DrawVectorLayer>("D");
    auto* selectionLayer = fx.layer<DrawVectorLayer>("S", RendererConstants::EVENT_RENDERER, {MapTypeOptions::SELECTION_LAYER});
    Feature* plain = VectorFixture::square(layer, 10, 10, 10);
    Feature* onSelection = VectorFixture::square(selectionLayer, 10, 10, 10);
    layer->paint();
    selectionLayer->paint();
    fx.map->selectionManager()->addSelectable(plain);
    fx.map->selectionManager()->addSelectable(onSelection);
    fx.map->modifyFillColorOnSelection(0x123456);
    QCOMPARE(VectorFixture::first(plain)->finalGeometryStyle()->fill()->color(), 0x123456u);
    QVERIFY(VectorFixture::first(onSelection)->finalGeometryStyle()->fill()->color() != 0x123456u);
    fx.map->modifyLineWidthOnSelection(3);
    QCOMPARE(VectorFixture::first(plain)->finalGeometryStyle()->stroke()->width(), 3.0);
}

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included after it for
// the test to link.
QTEST_MAIN(TestMapContainerVector)
#include "tst_MapContainerVector.moc"

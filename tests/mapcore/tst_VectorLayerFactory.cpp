#include "LogCapture.h"
#include "VectorFixture.h"

#include "mapcore/vector/BasicAnalysisVectorLayer.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/layers/MapType.h"
#include "mapcore/vector/ToolTipVectorLayer.h"
#include "mapcore/vector/VectorLayerFactory.h"
#include "mapcore/vector/WFSVectorLayer.h"

#include <QtTest>

namespace {
class NoLayerFactory : public MapLayerFactory {};
}

class TestVectorLayerFactory : public QObject {
    Q_OBJECT
private slots:
    void layerKinds_data();
    void layerKinds();
    void initialExtent_data();
    void initialExtent();
    void placement_data();
    void placement();
    void unknownType();
    void baseFactoryMakesNothing();
    void unknownRendererGivesNoRenderer();
};

void TestVectorLayerFactory::layerKinds_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("className");
    QTest::newRow("basic") << MapType::BASIC_VECTOR << "BasicVectorLayer";
    QTest::newRow("tooltip") << MapType::TOOLTIP_VECTOR << "ToolTipVectorLayer";
    QTest::newRow("draw") << MapType::DRAW_VECTOR << "DrawVectorLayer";
    QTest::newRow("snap") << MapType::DRAW_VECTOR_SNAP << "DrawVectorLayer";
    QTest::newRow("wfs") << MapType::WFS_LAYER << "WFSVectorLayer";
    QTest::newRow("analysis") << MapType::BASIC_ANALYSIS_VECTOR << "BasicAnalysisVectorLayer";
}

void TestVectorLayerFactory::layerKinds()
{
    QFETCH(QString, type);
    QFETCH(QString, className);
    VectorFixture fx;
    MapTypeOptions options = VectorFixture::options(RendererConstants::EVENT_RENDERER, "couche");
    options.put(MapTypeOptions::OPACITY, 0.4);
    auto factory = VectorLayerFactory::createFactory();
    IMapLayer* layer = factory->createNewMapLayer(fx.map, type, options);
    QVERIFY(layer);
    QCOMPARE(QString(dynamic_cast<QObject*>(layer)->metaObject()->className()), className);
    QCOMPARE(layer->id(), QStringLiteral("couche"));
    QCOMPARE(layer->opacity(), 0.4);
    QVERIFY(fx.map->isLinearProjection());
    // The widget stacked it on "mapInitialized".
    QCOMPARE(fx.map->layerManager()->getLayerById("couche"), layer);
    QCOMPARE(factory->getMapContainer(), fx.map);
}

void TestVectorLayerFactory::initialExtent_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("moves");
    QTest::newRow("basic layer moves the map") << MapType::BASIC_VECTOR << true;
    QTest::newRow("draw layer leaves it") << MapType::DRAW_VECTOR << false;
    QTest::newRow("snap layer leaves it") << MapType::DRAW_VECTOR_SNAP << false;
}

void TestVectorLayerFactory::initialExtent()
{
    QFETCH(QString, type);
    QFETCH(bool, moves);
    VectorFixture fx(400, 400);
    fx.map->setExtent(MapExtent(400, 0, 400, 0));
    MapTypeOptions options = VectorFixture::options();
    options.put(MapTypeOptions::INITIALEXTENT, QVariant::fromValue(MapExtent(150, 50, 300, 100)));
    int changes = 0;
    fx.map->addEventListener(MapEvent::ON_EXTENT_CHANGED, [&changes](Event&) { ++changes; });
    VectorLayerFactory::createFactory()->createNewMapLayer(fx.map, type, options);
    // A 200 by 100 extent on a 400 by 400 map: 0.5 units per pixel, 200 by 200.
    const MapExtent expected = moves ? MapExtent(200, 0, 300, 100) : MapExtent(400, 0, 400, 0);
    QCOMPARE(fx.map->getExtent().toString(), expected.toString());
    QCOMPARE(changes, moves ? 1 : 0);
}

void TestVectorLayerFactory::placement_data()
{
    QTest::addColumn<QVariant>("index");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no index") << QVariant() << "TOP";
    QTest::newRow("bottom") << QVariant("BOTTOM") << "BOTTOM";
}

void TestVectorLayerFactory::placement()
{
    QFETCH(QVariant, index);
    QFETCH(QString, expected);
    VectorFixture fx;
    MapTypeOptions options = VectorFixture::options();
    if (index.isValid())
        options.put(MapTypeOptions::INDEX, index);
    QString seen;
    fx.map->addEventListener(MapEvent::INITIALIZED, [&seen](Event& e) { seen = static_cast<MapEvent&>(e).index; },
                             10);
    VectorLayerFactory::createFactory()->createNewMapLayer(fx.map, MapType::DRAW_VECTOR, options);
    QCOMPARE(seen, expected);
}

void TestVectorLayerFactory::unknownType()
{
    VectorFixture fx;
    int errors = 0;
    fx.map->addEventListener(MapEvent::ERROR_INITIALIZING, [&errors](Event&) { ++errors; });
    LogCapture log;
    IMapLayer* layer =
        VectorLayerFactory::createFactory()->createNewMapLayer(fx.map, MapType::TILECACHE_SERVER, VectorFixture::options());
    QVERIFY(!layer);
    QCOMPARE(errors, 1);
    QVERIFY(log.has("ERROR", "Création du layer, Type de layer inconnu: Serveur TileCache"));
    QVERIFY(log.has("", "Création du layer, type de layer: Serveur TileCache"));
    QVERIFY(!fx.map->isLinearProjection());
}

void TestVectorLayerFactory::baseFactoryMakesNothing()
{
    VectorFixture fx;
    LogCapture log;
    NoLayerFactory factory;
    QVERIFY(!factory.createNewMapLayer(fx.map, MapType::BASIC_VECTOR));
    QVERIFY(log.has("ERROR", "Abstract method:must be overridden in a subclass"));
    int errors = 0;
    fx.map->addEventListener(MapEvent::ERROR_INITIALIZING, [&errors](Event&) { ++errors; });
    factory.onErrorInitializing();
    QCOMPARE(errors, 1);
}

void TestVectorLayerFactory::unknownRendererGivesNoRenderer()
{
    VectorFixture fx;
    LogCapture log;
    BasicVectorLayer layer(fx.map, VectorFixture::options(QStringLiteral("Basic renderer")));
    QVERIFY(!layer.renderer());
    QVERIFY(log.has("ERROR", "VectorLayer::Renderer non reconnu: Basic renderer"));
    layer.paint();
    QVERIFY(log.has("ERROR", "VectorLayer::Pas de Renderer au paint"));
    layer.setRenderer(RendererConstants::BASIC_RENDERER);
    QVERIFY(layer.renderer());
}

QTEST_MAIN(TestVectorLayerFactory)
#include "tst_VectorLayerFactory.moc"

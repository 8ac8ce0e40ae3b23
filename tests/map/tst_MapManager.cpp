/*
 * Drives a real MapManager with two doubles in place of its collaborators: a builder that creates
 * no server layers and a request handler that records calls. TestMapManager joins them by
 * overriding getMapBuilder, so what the manager passes to a build can be inspected afterwards.
 * Most tests go through runStartup, which asks for the first extent, then for the services, and
 * collects the names of the events seen. A fake server, an in-memory file store, a map container
 * and a pop-up host are created anew for each test row. Several settings used here are static,
 * which is why cleanup resets shared state as well as destroying members.
 */
#include "../app/AppTestSupport.h"
#include "../app/ExtrasTestSupport.h"

#include "app/config/CapabilitiesConfig.h"
#include "app/shell/OrvikMobileGP.h"
#include "map/build/IMapBuilder.h"
#include "map/build/MapBuilderEvent.h"
#include "map/build/MapManager.h"
#include "map/build/MapManagerEvent.h"
#include "map/build/RequestHandlerEvent.h"
#include "mapcore/vector/BasicVectorLayer.h"
#include "mapcore/layers/IRequestHandler.h"
#include "mapcore/layers/LayerManager.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "protocol/ui/BasicPopUp.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/ui/IPopUpHost.h"
#include "protocol/ui/OverlayPopUpHost.h"
#include "storage/stores/PersistorBase.h"

#include "FakeCommandAnswers.h"
#include "FakeMapImages.h"
#include "FakeServer.h"

#include <QWidget>
#include <QtTest>

namespace {

// The server image layer's handler as the manager sees it.
class HandlerDouble : public IRequestHandler {
public:
    void setMapContainer(MapContainer*) override {}
    void getMapFromExtent(const MapExtent&) override { ++requests; }
    MapAnswerCallback sendToMapCallback() override
    {
        // The callback captures this, so it may run only while the double is alive. It keeps just
        // the root element's name: an answer of <MAP/> adds "MAP" to the list.
        return [this](const pugi::xml_node& answer) { answers << QString::fromUtf8(answer.name()); };
    }
    IMapLayer* mapLayer() const override { return nullptr; }
    void lock() override { locked = true; }
    void unlock() override { locked = false; }
    void setReferencedLayer(IMapLayer*) override {}
    void killCurrentRequests() override {}
    void setToolTipConfiguration(std::shared_ptr<ToolTipConfiguration>) override {}
    void onErrorLoading(const LoaderEvent&) override {}

    // Plays the arrival of a map image at the given scale without any request. The event lives on
    // the stack, so listeners have to read it during the dispatch. The scale tests use this to
    // feed the manager's scale memory.
    void receive(double scale)
    {
        RequestHandlerEvent event(RequestHandlerEvent::ON_MAP_RECEIVED, scale, pugi::xml_node());
        dispatchEvent(event);
    }

    // Starts locked, so finding it unlocked after a build proves that unlock() was called.
    bool locked = true;
    int requests = 0;
    QStringList answers;
};

// A builder that builds nothing: it ends at once with the handler it is given,
// and makes plain vector layers for the drawing and edit layers.
class BuilderDouble : public IMapBuilder {
public:
    // The handler may be null; that is how a build without a server layer is played. Map and
    // handler are borrowed pointers and have to outlive the builder.
    BuilderDouble(MapContainer* map, IRequestHandler* handler, QStringList order)
        : map(map), handler(handler), order(std::move(order)) {}

    // Dispatches before it returns, so whoever starts the build must have its MAP_BUILT listener
    // in place before this call.
    void instanciateLayers() override
    {
        MapBuilderEvent built(MapBuilderEvent::MAP_BUILT, handler);
        dispatchEvent(built);
    }
    void addDrawLayerOnTop(const QString&, bool) override {}
    void addSnapLayer(const QString&, const pugi::xml_node&) override {}
    QList<MapTypeOptions> addXMLGeometryLayer(const QString& id, const pugi::xml_node&, bool modGeom,
                                              const std::optional<QList<int>>&) override
    {
        MapTypeOptions options;
        options.put(MapTypeOptions::MAPID, id);
        // Announced as the layer factories do; the widget then adds it.
        IMapLayer* layer = new BasicVectorLayer(map, options);
        // The id has to be set before the event goes out, because the layer is added, and later
        // looked up by id, as a result of that event.
        layer->setId(id);
        MapEvent ready(MapEvent::INITIALIZED, {QVariant::fromValue(layer)});
        map->dispatchEvent(ready);
        // Records the call with its kind: "dessin" for a drawing layer, "edition edit" when
        // modGeom is true. Calls the manager refuses leave no entry here.
        added << id + (modGeom ? QStringLiteral(" edit") : QString());
        return {options};
    }
    std::optional<QStringList> getGMapsLayers() const override { return std::nullopt; }

    MapContainer* map;
    IRequestHandler* handler;
    QStringList order;
    QStringList added;
};

// The manager with the builder double; records the build's inputs.
class TestMapManager : public MapManager {
public:
    using MapManager::MapManager;

    // Called by the manager when it is ready to build, so the arguments show the services after
    // filtering and the final layer order.
    std::unique_ptr<IMapBuilder> getMapBuilder(MapContainer* map, const std::optional<MapExtent>&,
                                               const XmlAnswer& services, const QStringList& legendOrder) override
    {
        // reset() makes a deep copy, so the test can read the services after the manager's answer
        // is gone. Without a document the copy stays empty.
        if (services.document())
            builtServices.reset(*services.document());
        auto builder = std::make_unique<BuilderDouble>(map, handler, legendOrder);
        builderOrder = builder->order;
        // Ownership goes to the caller with the return; this raw pointer is valid only as long as
        // the manager keeps its builder.
        lastBuilder = builder.get();
        return builder;
    }

    HandlerDouble* handler = nullptr;
    pugi::xml_document builtServices;
    QStringList builderOrder;
    BuilderDouble* lastBuilder = nullptr;
};

// The path starts with //, so the search covers the whole document that the node belongs to, not
// just what lies below the node. An empty document gives an empty list.
QStringList tileTitles(const pugi::xml_node& services)
{
    QStringList titles;
    for (const pugi::xpath_node& found : services.select_nodes("//TileMap"))
        titles << QString::fromUtf8(found.node().attribute("title").value());
    return titles;
}

} // namespace

// The map manager against the fake server: the two start-up answers with their
// offline copies, the end of the build, the scale memory, the drawing layers
// and the single tap of the active-layer mode.
class tst_MapManager : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs init and cleanup around each test function, and again for each row that a _data
    // slot supplies. A row therefore inherits no members from the one before.
    void init();
    void cleanup();
    void firstExtentCommandCarriesTheThemeLegend_data();
    void firstExtentCommandCarriesTheThemeLegend();
    void servicesAnswerKeepsOnlyTheNamedServices_data();
    void servicesAnswerKeepsOnlyTheNamedServices();
    void offlineStartReplaysTheRecordedAnswersWithoutWriting();
    void offlineStartWithoutCopyAlertsWithTheKeyAndGoesNoFurther();
    void unreadableCopyAlertsInsteadOfBuildingAnEmptyMap();
    void endOfBuildUnlocksTheHandlerAndFitAllReturnsToTheBuiltExtent();
    void buildWithoutServerLayerIsStillReported();
    void scaleChangedOnlyForANewScale();
    void drawAndEditLayersAreAddedOnce();
    void layerVisibilityComparesTheRememberedScaleWithTheLegend_data();
    void layerVisibilityComparesTheRememberedScaleWithTheLegend();
    void singleTapQueriesTheActiveLayerOnlyWhenAlone_data();
    void singleTapQueriesTheActiveLayerOnlyWhenAlone();

private:
    void runStartup(TestMapManager& manager, QStringList* events = nullptr);

    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<OverlayPopUpHost> m_popUps;
    std::unique_ptr<MapContainer> m_map;
    std::unique_ptr<HandlerDouble> m_handler;
    // Held by value and handed to managers by address, so it has to stay in place while a manager
    // uses it; init empties it by assignment.
    MemoryFileStore m_store;
};

void tst_MapManager::init()
{
    DebugLogger::reset();
    m_server = std::make_unique<FakeServer>();
    FakeCommandAnswers::install(*m_server);
    // A failed check here ends init, and QtTest then skips the test body, so no test runs without
    // a listening server.
    QVERIFY(m_server->listen());
    useFakeServer(*m_server);
    PersistorBase::PREFIX_APPNAME = QStringLiteral("demo");
    m_window = std::make_unique<QWidget>();
    m_window->resize(400, 600);
    m_popUps = std::make_unique<OverlayPopUpHost>(m_window.get());
    // The current host is kept outside this object as a plain pointer, so cleanup has to clear it
    // before the host is destroyed.
    IPopUpHost::setCurrent(m_popUps.get());
    m_window->show();
    m_map = std::make_unique<MapContainer>(800, 600);
    m_map->initialize(800, 600);
    m_handler = std::make_unique<HandlerDouble>();
    m_store = MemoryFileStore();
}

void tst_MapManager::cleanup()
{
    // Teardown goes from user to used: the global pointer is cleared before its host goes, and the
    // host goes before the window it was built on. The shared state is reset last.
    IPopUpHost::setCurrent(nullptr);
    m_map.reset();
    m_handler.reset();
    m_popUps.reset();
    m_window.reset();
    m_server.reset();
    RequestManager::resetInstance();
    FormatterFactory::reset();
    CapabilitiesConfig::resetShared();
    PersistorBase::resetSharedValues();
}

// Performs the start-up as the application would: the first extent, then the services once the
// extent is announced. If the first event is another one, such as START_FAILED, the services are
// never asked for. A wait that times out returns from here at once and leaves *events untouched.
void tst_MapManager::runStartup(TestMapManager& manager, QStringList* events)
{
    // Has to be set before the start, since getMapBuilder passes this pointer on to the builder.
    // It is null when the test has already released m_handler.
    manager.handler = m_handler.get();
    manager.setFileStoreProvider([this] { return &m_store; });
    manager.setMapContainer(m_map.get());
    QStringList seen;
    // The listeners go with this call.
    QObject guard;
    // The listeners write to seen by reference. The guard is declared after seen and so is
    // destroyed first, which ends the listeners while the list still exists.
    for (const QString& type : {MapManagerEvent::ON_FIRST_EXTENT, IMapManager::MAP_BUILT,
                                MapManagerEvent::ON_MAP_BUILT, MapManager::START_FAILED})
        manager.addEventListener(type, &guard, [&seen, type](Event&) { seen << type; });
    manager.getFirstExtent();
    QTRY_VERIFY(!seen.isEmpty());
    if (seen.first() == MapManagerEvent::ON_FIRST_EXTENT) {
        manager.getServices();
        // The wait ends at the second event. Tests that expect both mapBuilt and onMapBuilt rely
        // on the two being dispatched in the same turn of the event loop.
        QTRY_VERIFY(seen.size() > 1);
    }
    if (events)
        *events = seen;
}

void tst_MapManager::firstExtentCommandCarriesTheThemeLegend_data()
{
    QTest::addColumn<QString>("themeLegend");
    QTest::addColumn<QString>("legendItem");
    // A null QString compares equal to an empty one, so this row passes whether LEGEND is absent
    // from the command or sent blank.
    QTest::newRow("no theme legend") << QString() << QString();
    QTest::newRow("theme legend") << QStringLiteral("Plan=0@Voirie=1") << QStringLiteral("Plan=0@Voirie=1");
}

void tst_MapManager::firstExtentCommandCarriesTheThemeLegend()
{
    QFETCH(QString, themeLegend);
    QFETCH(QString, legendItem);
    // The theme legend is a static value and has to be in place before getFirstExtent composes the
    // command.
    CapabilitiesConfig::initialLegendStatic = themeLegend;
    TestMapManager manager(nullptr);
    manager.handler = m_handler.get();
    manager.setFileStoreProvider([this] { return &m_store; });
    manager.setMapContainer(m_map.get());
    int announced = 0;
    manager.addEventListener(MapManagerEvent::ON_FIRST_EXTENT, [&announced](Event&) { ++announced; });
    manager.getFirstExtent();
    QTRY_COMPARE(announced, 1);

    const QList<QHash<QString, QString>> sent = receivedCommands(*m_server, QStringLiteral("BuildMap"));
    // Checked before first() is used, since first() on an empty list is not allowed. It also shows
    // that one start sends one command.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().value("EMPRISE"), QStringLiteral("ALL"));
    QCOMPARE(sent.first().value("LEGEND"), legendItem);
    // The size is that of the map container made in init, 800 by 600, joined with @.
    QCOMPARE(sent.first().value("OUTPUTSIZE"), QStringLiteral("800@600"));
    QCOMPARE(sent.first().value("SHOWECHELLE"), QStringLiteral("0"));
    QCOMPARE(sent.first().value("SHOWLEGENDE"), QStringLiteral("1"));

    QVERIFY(manager.firstExtent());
    // The whole map, as the server draws it at the asked size.
    const QRectF drawn = FakeMapImages::fit(
        QRectF(QPointF(FakeCommandAnswers::FULL_WEST, FakeCommandAnswers::FULL_SOUTH),
               QPointF(FakeCommandAnswers::FULL_EAST, FakeCommandAnswers::FULL_NORTH)),
        QSize(800, 600));
    QCOMPARE(manager.firstExtent()->west, drawn.left());
    // The rectangle runs from the south-west corner to the north-east one, so y grows northwards
    // and QRectF's bottom(), the larger y, is the north edge.
    QCOMPARE(manager.firstExtent()->north, drawn.bottom());
    QVERIFY(manager.initialLegend());
    QCOMPARE(manager.legendOrder(), (QStringList{"OrvikID", "Plan", "Orthophoto"}));
    // The answer is kept per application and user for offline starts.
    QCOMPARE(manager.persistorFirstExtentId(), QStringLiteral("demo_demo_FIRST_EXTENT"));
    QVERIFY(m_store.files.value(manager.persistorFirstExtentId()).contains("LEGENDE"));
    QCOMPARE(loggedCount(MapManager::WRITING_LOG + manager.persistorFirstExtentId()), 1);
}

void tst_MapManager::servicesAnswerKeepsOnlyTheNamedServices_data()
{
    QTest::addColumn<bool>("keepAll");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("default: Plan only") << false << QStringList{"Plan"} << QStringList{"Plan"}
                                        << QStringList{"OrvikID", "Plan", "Orthophoto"};
    // An empty list differs from no list: it drops both tile services, while the last row, with
    // the list cleared, keeps them. The order still names Plan and Orthophoto, so dropping a
    // service does not shorten it.
    QTest::newRow("empty list keeps none") << false << QStringList() << QStringList() << QStringList{"OrvikID", "Plan", "Orthophoto"};
    // GOOGLE_MAPS_SERVICE is no tile map, so it adds no title; it shows as GoogleLayer at the end
    // of the order instead.
    QTest::newRow("with Google") << false << QStringList{"Orthophoto", "GOOGLE_MAPS_SERVICE"}
                                 << QStringList{"Orthophoto"} << QStringList{"OrvikID", "Plan", "Orthophoto", "GoogleLayer"};
    QTest::newRow("no list keeps all") << true << QStringList() << QStringList{"Plan", "Orthophoto"}
                                       << QStringList{"OrvikID", "Plan", "Orthophoto", "GoogleLayer"};
}

void tst_MapManager::servicesAnswerKeepsOnlyTheNamedServices()
{
    QFETCH(bool, keepAll);
    QFETCH(QStringList, names);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, order);
    TestMapManager manager(nullptr);
    // The choice is made before runStartup, because the filter is applied to the services on their
    // way to the builder.
    if (keepAll)
        manager.clearServiceNamesToLoad();
    else
        manager.setServiceNamesToLoad(names);
    runStartup(manager);

    QCOMPARE(tileTitles(manager.builtServices), titles);
    // The GMapsServices node and the GoogleLayer entry have to go together: both present or both
    // absent.
    QCOMPARE(bool(manager.builtServices.child("SERVICES").child("GMapsServices")), order.contains("GoogleLayer"));
    QCOMPARE(manager.builderOrder, order);
    // The copy is the answer as received, before the filter.
    const XmlAnswer stored = XmlAnswer::parseText(m_store.files.value(manager.persistorServicesId()));
    QCOMPARE(tileTitles(stored.root()), (QStringList{"Plan", "Orthophoto"}));
}

void tst_MapManager::offlineStartReplaysTheRecordedAnswersWithoutWriting()
{
    QStringList online;
    {
        // The inner scope ends the online manager before the server and the map it used are
        // replaced.
        TestMapManager manager(nullptr);
        runStartup(manager, &online);
    }
    QCOMPARE(online, (QStringList{"onFirstExtent", "mapBuilt", "onMapBuilt"}));
    // A copy by value, so a later write to the store cannot change it and the comparison at the
    // end is meaningful. The two entries are the first extent and the services.
    const auto recorded = m_store.files;
    QCOMPARE(recorded.size(), 2);

    // Offline with the server gone: the same events from the copies.
    m_server.reset();
    m_store.offline = true;
    RequestManager::IS_ONLINE = false;
    // Clears the writing lines logged by the online run; otherwise the count of 0 below could not
    // hold.
    DebugLogger::reset();
    // A new container keeps the extent and layers of the first start from passing for results of
    // the second.
    m_map = std::make_unique<MapContainer>(800, 600);
    m_map->initialize(800, 600);
    TestMapManager manager(nullptr);
    // The online run used the manager's own list. Finding Orthophoto now with another list shows
    // that the copy holds the services unfiltered.
    manager.setServiceNamesToLoad({QStringLiteral("Orthophoto")});
    QStringList offline;
    runStartup(manager, &offline);
    QCOMPARE(offline, online);
    QCOMPARE(manager.builderOrder, (QStringList{"OrvikID", "Plan", "Orthophoto"}));
    // The filter runs again with the list of now.
    QCOMPARE(tileTitles(manager.builtServices), QStringList{"Orthophoto"});
    QCOMPARE(m_store.files, recorded);
    QCOMPARE(loggedCount(MapManager::WRITING_LOG), 0);
}

// init leaves the store empty, so the very first step finds no copy and runStartup stops after one
// event.
void tst_MapManager::offlineStartWithoutCopyAlertsWithTheKeyAndGoesNoFurther()
{
    m_store.offline = true;
    RequestManager::IS_ONLINE = false;
    TestMapManager manager(nullptr);
    QStringList events;
    runStartup(manager, &events);
    QCOMPARE(events, QStringList{MapManager::START_FAILED});
    QStringList alerts;
    // findChildren searches the whole tree under the window, so a pop-up is found however deep the
    // host places it.
    for (BasicPopUp* popUp : m_window->findChildren<BasicPopUp*>())
        alerts << popUp->alertText();
    QCOMPARE(alerts, QStringList{QStringLiteral("Impossible de récupérer demo_demo_FIRST_EXTENT")});
    // The server is still listening here, so an empty list means that no command was sent, not
    // that one was lost.
    QVERIFY(receivedCommands(*m_server, QStringLiteral("BuildMap")).isEmpty());
}

void tst_MapManager::unreadableCopyAlertsInsteadOfBuildingAnEmptyMap()
{
    m_store.offline = true;
    RequestManager::IS_ONLINE = false;
    TestMapManager manager(nullptr);
    // The key can be read before the start, which lets the test plant a copy under it. The text
    // breaks off inside a closing tag, so it exists but is not well-formed XML.
    m_store.files.insert(manager.persistorFirstExtentId(), QStringLiteral("<MAP><LEFT>1</LE"));
    QStringList events;
    runStartup(manager, &events);
    QCOMPARE(events, QStringList{MapManager::START_FAILED});
    // Nothing of the broken copy is used, not even the LEFT value that could still be read from
    // it.
    QVERIFY(!manager.firstExtent());
    QCOMPARE(loggedCount(QStringLiteral("Copie locale illisible")), 1);
}

void tst_MapManager::endOfBuildUnlocksTheHandlerAndFitAllReturnsToTheBuiltExtent()
{
    TestMapManager manager(nullptr);
    // The map is put in the opposite of the expected state, force extent off and history locked,
    // so the checks below can pass only if the end of the build changes both.
    m_map->setForceExtent(false);
    m_map->lockMapExtentHistory();
    QStringList events;
    runStartup(manager, &events);
    QCOMPARE(events, (QStringList{"onFirstExtent", "mapBuilt", "onMapBuilt"}));
    QCOMPARE(manager.requestHandler(), m_handler.get());
    QVERIFY(!m_handler->locked);
    QVERIFY(m_map->forceExtent());
    QVERIFY(!m_map->isMapExtentHistoryLocked());
    QVERIFY(manager.isInitialized());

    // fitAll goes back to the extent the map had when the build ended.
    const MapExtent built = m_map->getExtent();
    // The extents are compared with isEqualsNotStrict, since an extent set on a map may come back
    // slightly different.
    QVERIFY(MapExtent::isEqualsNotStrict(*manager.firstExtent(), built));
    MapExtent moved = built.clone();
    // Moves the centre 500 map units along the longitude axis and leaves the latitude alone.
    moved.recenter(built.center().lon + 500, built.center().lat);
    manager.setExtent(moved);
    // Confirms that the move took effect; without it the check after fitAll would pass even if
    // fitAll did nothing.
    QVERIFY(!MapExtent::isEqualsNotStrict(m_map->getExtent(), built));
    manager.fitAll();
    QVERIFY(MapExtent::isEqualsNotStrict(m_map->getExtent(), built));

    // Answers of other managers' map commands reach the handler of now.
    auto answer = XmlAnswer::parseText(QStringLiteral("<MAP/>"));
    manager.sendToMapCallback()(answer, std::nullopt);
    QCOMPARE(m_handler->answers, QStringList{"MAP"});
}

void tst_MapManager::buildWithoutServerLayerIsStillReported()
{
    TestMapManager manager(nullptr);
    // Released before runStartup, which then reads a null pointer from m_handler and passes it
    // through the builder into MAP_BUILT.
    m_handler.reset();
    QStringList events;
    runStartup(manager, &events);
    QCOMPARE(events, (QStringList{"onFirstExtent", "mapBuilt", "onMapBuilt"}));
    QVERIFY(!manager.requestHandler());
    QCOMPARE(loggedCount(QStringLiteral("Impossible de récupérer une référence vers le handler")), 1);
    // An answer read before any handler exists is dropped with a line, not a crash.
    manager.sendToMapCallback()(XmlAnswer::parseText(QStringLiteral("<MAP/>")), std::nullopt);
    QCOMPARE(loggedCount(QStringLiteral("Réponse de carte ignorée")), 1);
}

void tst_MapManager::scaleChangedOnlyForANewScale()
{
    TestMapManager manager(nullptr);
    runStartup(manager);
    // -1 stands for no scale received yet.
    QCOMPARE(manager.currentScaleMemory(), -1.0);
    QList<double> announced;
    manager.addEventListener(MapEvent::SCALE_CHANGED,
                             [&announced](Event& e) { announced << static_cast<MapEvent&>(e).newScale; });
    // The first -1 equals the initial memory and is not announced. 25000 is new, its repeat is
    // dropped, and 10000 is new again, which leaves two announcements and a memory of 10000.
    for (double scale : {-1.0, 25000.0, 25000.0, 10000.0})
        m_handler->receive(scale);
    QCOMPARE(announced, (QList<double>{25000, 10000}));
    QCOMPARE(manager.currentScaleMemory(), 10000.0);
}

// Each operation is tried on a free id and on a taken one. A refused call must log one line,
// announce nothing and never reach the builder.
void tst_MapManager::drawAndEditLayersAreAddedOnce()
{
    TestMapManager manager(nullptr);
    runStartup(manager);
    QStringList events;
    for (const QString& type : {MapEvent::LAYER_ADDED, MapEvent::LAYER_DELETED})
        manager.addEventListener(type, [&events, type](Event& e) {
            const auto& event = static_cast<MapEvent&>(e);
            events << type + ' ' + event.mapId + ' ' + event.layerType;
        });
    pugi::xml_document none;
    // Replace on a free id only adds.
    manager.addDrawLayer(QStringLiteral("dessin"), none, true);
    // The id is taken and no replacement is asked for, so the call is refused.
    manager.addDrawLayer(QStringLiteral("dessin"), none);
    // With replacement on a taken id the old layer is deleted first and then a new one is added,
    // in that order in the event list.
    manager.addDrawLayer(QStringLiteral("dessin"), none, true);
    manager.addModGeomLayer(QStringLiteral("edition"), none);
    manager.addModGeomLayer(QStringLiteral("edition"), none);
    manager.removeModGeomLayer(QStringLiteral("edition"));
    // The layer is already gone, so this second removal ends in a log line. Neither removal of the
    // edit layer appears among the events expected below.
    manager.removeModGeomLayer(QStringLiteral("edition"));
    QCOMPARE(events, (QStringList{"layerAdded dessin draw", "layerDeleted dessin draw", "layerAdded dessin draw",
                                  "layerAdded edition modificationGeometrique"}));
    // Three builder calls for five add calls: the two duplicates were stopped in the manager.
    QCOMPARE(manager.lastBuilder->added, (QStringList{"dessin", "dessin", "edition edit"}));
    QCOMPARE(loggedCount(QStringLiteral("Impossible d'ajouter le layer de dessin (déjà ajouté)")), 1);
    QCOMPARE(loggedCount(QStringLiteral("Impossible d'ajouter le layer de modification géométrique (déjà ajouté)")), 1);
    QCOMPARE(loggedCount(QStringLiteral("Impossible de supprimer le layer de modification géométrique")), 1);
    QVERIFY(!m_map->layerManager()->getLayerById(QStringLiteral("edition")));
}

void tst_MapManager::layerVisibilityComparesTheRememberedScaleWithTheLegend_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("expected");
    // The results are 0 for visible, 1 for a scale above the layer's range, 2 for one below it and
    // -1 when no layer matches. Ecoles spans 1000 to 50000 with the upper end included, so 50000
    // gives 0, 60000 gives 1 and 500 gives 2.
    QTest::newRow("inside") << "Ecoles" << 25000.0 << 0;
    QTest::newRow("on the largest scale") << "Ecoles" << 50000.0 << 0;
    QTest::newRow("above") << "Ecoles" << 60000.0 << 1;
    QTest::newRow("below") << "Ecoles" << 500.0 << 2;
    // The first Voirie has only a maximum of 10000, so 5000 is inside. The second has a minimum of
    // 20000 and would give 2, so the result shows which one was used.
    QTest::newRow("first of two layers of that label") << "Voirie" << 5000.0 << 0;
    QTest::newRow("unknown label") << "Parcs" << 25000.0 << -1;
    QTest::newRow("no label") << "" << 25000.0 << -1;
}

void tst_MapManager::layerVisibilityComparesTheRememberedScaleWithTheLegend()
{
    QFETCH(QString, label);
    QFETCH(double, scale);
    QFETCH(int, expected);
    TestMapManager manager(nullptr);
    // Asked before the start there is neither a legend nor a scale, and the answer is the same -1
    // as for an unknown label.
    QCOMPARE(manager.isLayerVisibleAtCurrentScale(QStringLiteral("Ecoles")), -1);
    runStartup(manager);
    // Handing the answer straight to the handler replaces the legend that the start-up read, so it
    // has to come after runStartup. Ecoles sits inside a GROUPE and Voirie directly under LEGENDE,
    // which covers both depths.
    manager.getFirstExtentHandler(
        XmlAnswer::parseText(QStringLiteral(
            "<MAP><LEGENDE><GROUPE><COUCHE libelle=\"Ecoles\"><STYLE dblZoomMin=\"1000\" dblZoomMax=\"50000\"/>"
            "</COUCHE></GROUPE><COUCHE libelle=\"Voirie\"><STYLE dblZoomMax=\"10000\"/></COUCHE>"
            "<COUCHE libelle=\"Voirie\"><STYLE dblZoomMin=\"20000\"/></COUCHE></LEGENDE></MAP>")),
        false);
    // Sets the remembered scale through the usual event, which works only once the build has
    // connected the manager to the handler.
    m_handler->receive(scale);
    QCOMPARE(manager.isLayerVisibleAtCurrentScale(label), expected);
}

void tst_MapManager::singleTapQueriesTheActiveLayerOnlyWhenAlone_data()
{
    QTest::addColumn<QString>("activeLayer");
    QTest::addColumn<QList<bool>>("taps");
    QTest::addColumn<int>("queries");
    QTest::newRow("one tap") << "Ecoles" << QList<bool>{false} << 1;
    QTest::newRow("two taps") << "Ecoles" << QList<bool>{false, false} << 0;
    QTest::newRow("three taps") << "Ecoles" << QList<bool>{false, false, false} << 0;
    // The marker's tap neither counts as the first of two nor cancels the plain tap after it, so
    // one query remains.
    QTest::newRow("marker tap is not counted") << "Ecoles" << QList<bool>{true, false} << 1;
    QTest::newRow("only a marker tap") << "Ecoles" << QList<bool>{true} << 0;
    QTest::newRow("no active layer") << "" << QList<bool>{false} << 0;
}

void tst_MapManager::singleTapQueriesTheActiveLayerOnlyWhenAlone()
{
    QFETCH(QString, activeLayer);
    QFETCH(QList<bool>, taps);
    QFETCH(int, queries);
    // Declared before the manager that is given its address, so it is destroyed after it.
    OrvikMobileGP application;
    application.applicationTheme->setPersistor(&m_store);
    application.applicationTheme->setAbsoluteUrl(m_server->url("/demo/").toString());
    const QByteArray capabilities = activeLayer.isEmpty()
        ? QByteArray("<CAPABILITIES connection=\"true\"/>")
        : "<CAPABILITIES connection=\"true\" activeLayer=\"" + activeLayer.toUtf8() + "\"/>";
    // The theme has to be loaded before the manager starts, so that the active layer is known when
    // the taps arrive.
    QVERIFY(loadServedTheme(*m_server, *application.applicationTheme, QStringLiteral("/demo/xml/theme.xml"),
                            capabilities));
    TestMapManager manager(&application);
    runStartup(manager);

    QList<std::pair<QPointF, double>> asked;
    m_map->addEventListener(MapEvent::ON_CLICK_MAP_INFO, [&asked](Event& e) {
        const auto& query = static_cast<MapEvent&>(e);
        asked.append({query.clickCoord.value_or(QPointF()), query.tolerance});
    });
    const QPointF pixel(200, 150);
    for (bool onMarker : taps) {
        // The marker registry takes its taps first.
        ListenerId marker;
        // Priority 10 puts this listener ahead of the manager's own, and preventDefault then marks
        // the tap as taken. It is removed after this one tap, so the next tap in the row counts
        // normally.
        if (onMarker)
            marker = m_map->addEventListener(MapEvent::ON_CLICKED_NO_PAN, [](Event& e) { e.preventDefault(); }, 10);
        MapEvent tap(MapEvent::ON_CLICKED_NO_PAN, {pixel, 5.0});
        m_map->dispatchEvent(tap);
        if (onMarker)
            m_map->removeEventListener(MapEvent::ON_CLICKED_NO_PAN, marker);
    }
    // A query is sent only after the window has passed without another tap. The rows expecting
    // none have nothing to wait for, so the test sleeps past the window instead of polling.
    QTest::qWait(MapManager::TAP_WINDOW_MS + 100);
    QCOMPARE(asked.size(), queries);
    // Rows with no query leave the list empty, and first() may not be called on it.
    if (queries) {
        const QPointF expected = *m_map->convertViewToSys(pixel);
        QCOMPARE(asked.first().first, expected);
        // The tolerance is 40 times the map's zoom and not the 5.0 carried by the tap, so the
        // manager sets its own value for the query.
        QCOMPARE(asked.first().second, 40 * m_map->getZoom());
    }
    resetThemeEffects();
}

QTEST_MAIN(tst_MapManager)
#include "tst_MapManager.moc"

#include "../app/ExtrasTestSupport.h"
#include "../storage/GeometryTestSupport.h"

#include "app/menu/ExtrasManager.h"
#include "app/menu/OrvikFunctionType.h"
#include "app/shell/OrvikMobileGP.h"
#include "map/legend/LayerSwitchManagerBase.h"
#include "map/legend/LegendManager.h"
#include "map/build/MapInstaller.h"
#include "mapcore/vector/BasicVectorLayer.h"
#include "mapcore/layers/LayerManager.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/layers/MapType.h"
#include "mapcore/render/RendererConstants.h"
#include "mapcore/vector/VectorLayerFactory.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/IPersistorMarkerManager.h"
#include "storage/stores/ISelectionCompanionStores.h"
#include "storage/stores/SelectionLayerPersistorManager.h"

#include <QtTest>

namespace {

// The selection's marker group and companion stores, as calls written down.
struct SelectionCalls : IPersistorMarkerManager, ISelectionCompanionStores {
    // Both interfaces write into this one list, so a test can compare marker and store calls
    // together and in order.
    QStringList log;
    void addMarkerGroup(const QString& groupId) override { log << "group " + groupId; }
    void setVisibility(const QString& groupId, bool visible) override
    {
        log << (visible ? "show " : "hide ") + groupId;
    }
    void addSelectionPoiPersistor(const QString& poiDbName, const QString&, const QString&,
                                  std::function<void()> initHandler) override
    {
        log << "poi store " + poiDbName;
        // Called at once, as if the store had opened immediately, so work that waits for it can go
        // on.
        if (initHandler)
            initHandler();
    }
    void addSelectionInfoSheetPersistor(const QString& sheetDbName, const QString&) override
    {
        log << "sheet store " + sheetDbName;
    }
};

// A server layer as the legend toggles it from a menu.
LegendItemPtr menuLayer(const QString& label, const QString& layerType, bool ticked)
{
    auto item = std::make_shared<LegendItem>();
    item->setLabel(label);
    item->setLayerType(layerType);
    // The toggle events below carry no flag of their own, so this state is what tells the manager
    // to show or hide the layer.
    item->setState(ticked ? CheckTreeType::CHECKED : CheckTreeType::UNCHECKED);
    return item;
}

} // namespace

// The legend manager against the fake server and the local selection store.
class TestLegendManager : public QObject {
    Q_OBJECT

private slots:
    // The server is started once for the whole class; init empties its answers and requests so
    // that no test sees those of another.
    void initTestCase()
    {
        m_server = std::make_unique<FakeServer>();
        QVERIFY(m_server->listen());
    }

    void init()
    {
        m_server->clearAnswers();
        m_server->clearRequests();
        // Comes after the clearing, which would otherwise remove the standard answers again.
        FakeCommandAnswers::install(*m_server);
        m_storage.setUp();
        // Part of the path docs/app1/offline, where the tests below put their selection files. The
        // two must agree or the store finds nothing.
        PersistorBase::PREFIX_APPNAME = QStringLiteral("app1");
        useFakeServer(*m_server);
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
        // The list outlives the manager, so a selection loaded by one test would still count as
        // loaded in the next.
        LegendManager::resetLoadedSelectionLayers();
        m_container = std::make_unique<MapContainer>();
        m_map = std::make_unique<MapManagerDouble>();
        // The double gets its container before the manager is attached, so the manager can reach
        // the layers from the start.
        m_map->map = m_container.get();
        m_manager = std::make_unique<LegendManager>();
        m_manager->setMapManager(m_map.get());
    }

    void cleanup()
    {
        // The manager goes first because it was given plain pointers to the selection store and
        // the map double, which are released after it.
        m_manager.reset();
        m_selections.reset();
        m_map.reset();
        m_container.reset();
        // The offline test changes this static value, and a failed check leaves that test early,
        // so it is put back here.
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
        RequestManager::resetInstance();
        FormatterFactory::reset();
        // The files are removed last, once the store that reads them is gone.
        m_storage.tearDown();
    }

    void serverLayerToggleSendsUpdateLegende_data()
    {
        QTest::addColumn<bool>("ticked");
        // The layer's name and its new state in one text, 1 for shown and 0 for hidden.
        QTest::addColumn<QString>("legend");
        QTest::newRow("ticked") << true << "Routes=1";
        QTest::newRow("unticked") << false << "Routes=0";
    }

    void serverLayerToggleSendsUpdateLegende()
    {
        QFETCH(bool, ticked);
        m_manager->toggleLayerVisibility(ILegendManager::LAYER_TYPE_LAYER, QStringLiteral("Routes"), ticked);
        // The double counts the answers handed to the map, so a count of 1 means the whole round
        // trip is over and the request can be read.
        QVERIFY(QTest::qWaitFor([this] { return m_map->mapAnswers == 1; }, 5000));

        const QList<QHash<QString, QString>> sent = receivedCommands(*m_server, "UpdateLegende");
        QCOMPARE(sent.size(), 1);
        QTEST(sent.first().value("LEGEND"), "legend");
        QCOMPARE(sent.first().value("EMPRISE"), MapManagerDouble::EXTENT);
        QCOMPARE(sent.first().value("TOOLTIPS"), QStringLiteral("0"));
        QCOMPARE(sent.first().value("OUTPUTSIZE"), MapManagerDouble::SIZE);
        QCOMPARE(sent.first().value("SHOWLEGENDE"), QStringLiteral("0"));
        // Two "!" in a row after the extent part.
        const FakeRequest request = m_server->requests().last();
        QVERIFY(request.value("ACTION").contains(QStringLiteral("!TOOLTIPS=0!!OUTPUTSIZE=")));
    }

    void wholeLegendStateGoesInOneUpdate()
    {
        // Several layers go in one text, joined by "@", and the server must receive it unchanged.
        m_manager->refreshLegendState(QStringLiteral("Routes=1@Ecoles=0"));
        QVERIFY(QTest::qWaitFor([this] { return m_map->mapAnswers == 1; }, 5000));
        QCOMPARE(receivedCommands(*m_server, "UpdateLegende").first().value("LEGEND"),
                 QStringLiteral("Routes=1@Ecoles=0"));
    }

    void refusedUpdateDoesNotReachTheMap()
    {
        m_server->setAnswer(QStringLiteral("UpdateLegende"), "<ERROR code=\"12\">refus</ERROR>");
        m_manager->refreshLegendState(QStringLiteral("Routes=1"));
        // Waits for the request itself, because a refused update gives no map answer to wait for.
        // The short pause after it leaves time for the refusal to come back and be handled.
        QVERIFY(QTest::qWaitFor([this] { return !receivedCommands(*m_server, "UpdateLegende").isEmpty(); }, 5000));
        QTest::qWait(50);
        QCOMPARE(m_map->mapAnswers, 0);
    }

    void clientLayersAreSwitchedWithoutTheServer_data()
    {
        QTest::addColumn<QString>("layerType");
        QTest::newRow("draw") << LegendItemLayerType::DRAW;
        QTest::newRow("snap") << LegendItemLayerType::SNAP;
        QTest::newRow("geometry edit") << LegendItemLayerType::MOD_GEOM;
        QTest::newRow("selection") << LegendItemLayerType::SELECTION;
    }

    void clientLayersAreSwitchedWithoutTheServer()
    {
        QFETCH(QString, layerType);
        IMapLayer* layer = addVectorLayer(QStringLiteral("Dessin"));
        // Hidden first, so that the visible state after the first event must come from the event.
        layer->hide();
        LegendEvent show(LegendEvent::ON_TOGGLE_VISIBILITY, menuLayer("Dessin", layerType, true));
        m_manager->onToggleVisibility(show);
        QVERIFY(layer->isVisible());
        LegendEvent hide(LegendEvent::ON_TOGGLE_VISIBILITY, menuLayer("Dessin", layerType, false));
        m_manager->onToggleVisibility(hide);
        QVERIFY(!layer->isVisible());
        // A request would be sent later than the call, so the check waits a moment before it finds
        // the server untouched.
        QTest::qWait(50);
        QVERIFY(m_server->requests().isEmpty());
    }

    void webServiceToggleSwitchesItsLayerAndTheServer()
    {
        IMapLayer* ortho = addVectorLayer(QStringLiteral("Ortho"));
        auto service = menuLayer("Ortho", LegendItemLayerType::TMS, false);
        service->setType(LegendItemType::WEB_SERVICE);
        LegendEvent event(LegendEvent::ON_TOGGLE_VISIBILITY, service);
        m_manager->onToggleVisibility(event);
        // Checked before any waiting: the layer on the client is switched within the call, and the
        // server is told as well.
        QVERIFY(!ortho->isVisible());
        QVERIFY(QTest::qWaitFor([this] { return m_map->mapAnswers == 1; }, 5000));
        QCOMPARE(receivedCommands(*m_server, "UpdateLegende").first().value("LEGEND"), QStringLiteral("Ortho=0"));
    }

    void offlineServerLayerIsSwitchedLocally()
    {
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::OFFLINE;
        // The layer id is the legend name with the accented letter and the space turned into
        // underscores: "Réseau eau" is looked up as "R_seau_eau".
        IMapLayer* layer = addVectorLayer(QStringLiteral("R_seau_eau"));
        layer->hide();
        m_manager->toggleLayerVisibility(ILegendManager::LAYER_TYPE_LAYER, QStringLiteral("Réseau eau"), true);
        QVERIFY(layer->isVisible());
        m_manager->toggleLayerVisibility(ILegendManager::LAYER_TYPE_LAYER, QStringLiteral("Réseau eau"), false);
        QVERIFY(!layer->isVisible());
        QTest::qWait(50);
        QVERIFY(m_server->requests().isEmpty());
    }

    void tickedSelectionIsLoadedFromTheStore()
    {
        useSelectionStore();
        storeSelection(QStringLiteral("selection_abc"), 3);
        // The legend label leads to the stored name: "Sélection : abc" becomes selection_abc for
        // the layer and its file, and selectionpoi_abc for the points.
        m_manager->toggleLayerVisibility(ILegendManager::LAYER_TYPE_SELECTION, QStringLiteral("Sélection : abc"), true);
        // layerFeatures gives -1 until the layer exists, so this waits both for its creation and
        // for its three features.
        QVERIFY(QTest::qWaitFor([this] { return layerFeatures("selection_abc") == 3; }, 5000));
        QCOMPARE(m_manager->loadedSelectionLayers(), QStringList{QStringLiteral("selection_abc")});
        QVERIFY(m_calls.log.contains(QStringLiteral("poi store selectionpoi_abc")));

        // Drops the calls made by the loading, so that the list below can hold the hiding alone.
        m_calls.log.clear();
        m_manager->toggleLayerVisibility(ILegendManager::LAYER_TYPE_SELECTION, QStringLiteral("Sélection : abc"), false);
        // Unticking hides the layer and keeps it in the container. The marker group, named after
        // the layer with "points" added, is hidden with it.
        QVERIFY(!m_container->layerManager()->getLayerById(QStringLiteral("selection_abc"))->isVisible());
        QCOMPARE(m_calls.log, QStringList{QStringLiteral("hide selection_abcpoints")});
        QVERIFY(m_server->requests().isEmpty());
    }

    void untickedSelectionWithoutLayerDoesNothing()
    {
        useSelectionStore();
        storeSelection(QStringLiteral("selection_abc"), 3);
        // The file exists, but unticking must not load it: with no layer to hide there is no layer
        // made, no store opened and no marker call.
        m_manager->toggleLayerVisibility(ILegendManager::LAYER_TYPE_SELECTION, QStringLiteral("Sélection : abc"), false);
        QTest::qWait(100);
        QVERIFY(!m_container->layerManager()->getLayerById(QStringLiteral("selection_abc")));
        QVERIFY(m_manager->loadedSelectionLayers().isEmpty());
        QVERIFY(m_calls.log.isEmpty());
    }

    void extentChangeReloadsHiddenSelections()
    {
        useSelectionStore();
        storeSelection(QStringLiteral("selection_a"), 2);
        // An empty hidden layer stands in the container under the selection's name, which is
        // enough for an extent change to fill it from the file.
        IMapLayer* layer = addVectorLayer(QStringLiteral("selection_a"));
        layer->hide();
        Event changed(IMapManager::ON_EXTENT_CHANGED);
        m_map->dispatchEvent(changed);
        QVERIFY(QTest::qWaitFor([this] { return layerFeatures("selection_a") == 2; }, 5000));
        // The store's answer replaces the content: a second change leaves two features.
        Event again(IMapManager::ON_EXTENT_CHANGED);
        m_map->dispatchEvent(again);
        // The count is 2 already, so waiting for it would end at once and miss a late second load.
        // If that load added to the content, there would be 4.
        QTest::qWait(100);
        QCOMPARE(layerFeatures("selection_a"), 2);
        // Reloading fills the layer without showing it, so the user's choice to hide it holds.
        QVERIFY(!layer->isVisible());
    }

    void unreadableSelectionStoreIsLogged()
    {
        useSelectionStore();
        const QString folder = m_storage.docs + QStringLiteral("/app1/offline");
        QDir().mkpath(folder);
        QFile broken(folder + QStringLiteral("/selection_bad.sqlite"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // 4096 bytes of "x" carry no SQLite header, so the file is there but cannot be read as a
        // database.
        broken.write(QByteArray(4096, 'x'));
        broken.close();
        addVectorLayer(QStringLiteral("selection_bad"));
        m_manager->loadSelectionFromLocal(QStringLiteral("selection_bad"));
        QVERIFY(QTest::qWaitFor(
            [] {
                const auto& log = DebugLogger::cacheLog();
                return std::any_of(log.begin(), log.end(), [](const DebugMessage& m) {
                    // Only the start is compared, which leaves the rest of the message free.
                    return m.message().startsWith(LegendManager::LOAD_FAILED_LOG + "selection_bad");
                });
            },
            5000));
        // 0 and not -1: the layer is still there after the failed load, just empty. The name is
        // also not entered among the loaded ones.
        QCOMPARE(layerFeatures("selection_bad"), 0);
        QVERIFY(m_manager->loadedSelectionLayers().isEmpty());
    }

    void extrasToggleReachesTheServerThroughTheInstalledManager()
    {
        OrvikMobileGP application;
        // Creates and connects the application's own managers, so the manager and the double from
        // init play no part in this test.
        MapInstaller::install(application);
        // The application holds the manager by its interface; the cast checks that the installer
        // chose this class and gives access to its map manager.
        auto* legend = dynamic_cast<LegendManager*>(application.legendManager);
        QVERIFY(legend);
        QCOMPARE(legend->mapManager(), application.mapManager);
        QCOMPARE(application.extrasManager->legendManager(), application.legendManager);
        auto* switcher = dynamic_cast<LayerSwitchManagerBase*>(application.layerSwitchManager);
        QVERIFY(switcher);
        QCOMPARE(switcher->mapManager(), application.mapManager);

        application.extrasManager->onLayerToggled(extrasEntry(QStringLiteral("Routes"), OrvikFunctionType::LAYER, true),
                                                  ILegendManager::LAYER_TYPE_LAYER);
        // Waits on the server's requests, since the application's map manager does not count
        // answers as the double does.
        QVERIFY(QTest::qWaitFor([this] { return !receivedCommands(*m_server, "UpdateLegende").isEmpty(); }, 5000));
        QCOMPARE(receivedCommands(*m_server, "UpdateLegende").first().value("LEGEND"), QStringLiteral("Routes=1"));
    }

    void analysisDeletionNeedsTheAnalysisManager()
    {
        // Clears earlier messages, so the one found below must come from this deletion.
        DebugLogger::reset();
        LegendEvent event(LegendEvent::ON_DELETE_ANALYSIS, menuLayer("Densité", LegendItemLayerType::ANALYSIS, true));
        // No analysis manager was set in init, so the deletion has nothing to pass the request to
        // and is logged.
        m_manager->onDeleteAnalysis(event);
        QVERIFY(std::any_of(DebugLogger::cacheLog().begin(), DebugLogger::cacheLog().end(), [](const DebugMessage& m) {
            return m.message().contains(LegendManagerBase::NO_ANALYSIS_MANAGER_LOG);
        }));
    }

private:
    // Makes the layer through the factory, which also enters it in the container; layerFeatures
    // can then find it by the same id.
    IMapLayer* addVectorLayer(const QString& id)
    {
        MapTypeOptions options;
        options.put(MapTypeOptions::MAPID, id);
        options.put(MapTypeOptions::RENDERER, RendererConstants::BASIC_RENDERER);
        return VectorLayerFactory::createFactory()->createNewMapLayer(m_container.get(), MapType::BASIC_VECTOR,
                                                                       options);
    }

    int layerFeatures(const QString& id) const
    {
        auto* layer = dynamic_cast<BasicVectorLayer*>(m_container->layerManager()->getLayerById(id));
        // -1 stands for a layer that is missing or of another class, which keeps it apart from an
        // existing layer with 0 features.
        return layer ? int(layer->getFeatures().size()) : -1;
    }

    // Connects the store to the manager for the tests that need selections; the others run without
    // one. m_calls serves both as marker manager and as companion stores, and the extent comes
    // from m_extent instead of the map double.
    void useSelectionStore()
    {
        m_selections = std::make_unique<SelectionLayerPersistorManager>();
        m_selections->setMapManager(&m_extent);
        m_selections->setMarkerManager(&m_calls);
        m_selections->setCompanionStores(&m_calls);
        m_calls.log.clear();
        m_manager->setSelectionLayerPersistorManager(m_selections.get());
    }

    // A selection file with `count` points inside the store's extent, and its point file.
    void storeSelection(const QString& id, int count)
    {
        const QString folder = m_storage.docs + QStringLiteral("/app1/offline");
        QDir().mkpath(folder);
        QStringList sql{layerTableSql("selection")};
        // Ids and positions rise together: a count of 3 gives "1_0", "2_0" and "3_0" at 41, 42 and
        // 43, all with 50 as the other coordinate.
        for (int i = 1; i <= count; ++i)
            sql << layerRowSql("selection", QString::number(i) + "_0", i, 40 + i, 50);
        QVERIFY(StorageFixture::exec(folder + QLatin1Char('/') + id + QStringLiteral(".sqlite"), sql));
        // The name comes from the store's own rule, so the point file lies where the store will
        // look for it.
        const QString poi = SelectionLayerPersistorManager::poiDatabaseName(id);
        QVERIFY(StorageFixture::exec(folder + QLatin1Char('/') + poi + QStringLiteral(".sqlite"),
                                     {"CREATE TABLE points (id TEXT)"}));
    }

    std::unique_ptr<FakeServer> m_server;
    StorageFixture m_storage;
    FakeMapManager m_extent;
    SelectionCalls m_calls;
    std::unique_ptr<MapContainer> m_container;
    std::unique_ptr<MapManagerDouble> m_map;
    // Null unless the test called useSelectionStore.
    std::unique_ptr<SelectionLayerPersistorManager> m_selections;
    // Declared last and so destroyed first, in line with the order in cleanup, before the store
    // and the double it points to.
    std::unique_ptr<LegendManager> m_manager;
};

QTEST_MAIN(TestLegendManager)
#include "tst_LegendManager.moc"

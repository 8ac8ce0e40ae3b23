/*
 * Runs the sample application from login to map against a fake server and, for the offline tests,
 * a second time with the server gone. The checks rest on what the run records (actions, views,
 * requests received) and on the map's own extent and layers. An offline start reads copies stored
 * by the online one, so restartWithoutServer first waits until every store has written them, and
 * only then takes the application down. The objects of the first run do not outlive that step:
 * tests keep ids and texts, and fetch the managers anew.
 */
#include "SampleClientRunTest.h"

#include "map/build/MapManagerEvent.h"
#include "map/view/MapView.h"
#include "mapcore/tools/AllInOneTool.h"
#include "mapcore/tools/ToolManager.h"
#include "app/menu/PlanInteractifManagerBase.h"
#include "layers/providers/ICacheableMapProvider.h"
#include "mapcore/layers/IMapProvider.h"
#include "layers/tiles/TileLayerFactory.h"
#include "mapcore/layers/LayerManager.h"
#include "storage/stores/ApplicationPersistor.h"
#include "storage/stores/FilePersistor.h"
#include "storage/stores/UserPersistor.h"

// The sample application from its login to its map, through the whole
// start-up chain against the fake server, online and then offline.
class tst_MapStartup : public SampleClientRunTest {
    Q_OBJECT
private slots:
    void init() { setUpRun(); }
    void cleanup() { tearDownRun(); }
    void sampleLoginEndsOnItsMapAndFollowsPanAndZoom();
    void laterLoginShowsTheSameMapWithoutAskingTheStartAgain();
    void offlineRunReplaysTheStartupRecordedOnline();
    void offlineRunWithADamagedCopyAlertsAndLeavesTheBusyState();
    void aLegendNestedDeepStartsOnlineAndAgainOffline();

private:
    // Waits until the run's stores have written everything they were given,
    // the copies of the start-up answers included: the offline start reads them.
    void waitForStoresCommitted();
    // Ends the run and the server, then opens the application again offline.
    void restartWithoutServer();
    QStringList alerts() const;
    QList<QHash<QString, QString>> buildMaps() const;
};

void tst_MapStartup::waitForStoresCommitted()
{
    OrvikMobileGP& app = *m_run->app;
    FilePersistor* files = app.filePersistor();
    // A failed check in a helper leaves only the helper; the caller has to look at
    // currentTestFailed to stop as well.
    QVERIFY(files);
    const QList<QueuedPersistor*> stores{files, app.userPersistor(), app.applicationPersistor()};
    // The keys of the start-up answers that the offline start looks for.
    const QStringList copies{m_run->mapManager()->persistorFirstExtentId(), m_run->mapManager()->persistorServicesId(),
                             app.planInteractifManager->persistorID()};
    // The tile descriptors go to each layer's own cache: read back from there,
    // they are committed (a read never runs inside a write's transaction).
    QList<MapCacheManagerPtr> caches;
    // Only layers whose provider can cache and has a cache manager take part; a layer of another
    // kind is passed over.
    for (IMapLayer* layer : m_run->mapManager()->mapContainer()->layerManager()->getLayers())
        if (auto* provider = dynamic_cast<ICacheableMapProvider*>(layer->getMapProvider()))
            if (provider->cacheManager())
                caches << provider->cacheManager();
    // Shared, and captured by value in the read callbacks, because an answer may still come after
    // the wait has timed out and this function has returned.
    auto descriptors = std::make_shared<QSet<QString>>();
    for (const FakeTileService& tiles : m_tiles)
        descriptors->insert(TileLayerFactory::XML_DESCRIPTOR_FILE_PREFIX + u'_' + tiles.descriptorUrl().toString());
    // Number of reads not yet answered. A new round starts only at 0: two caches and three
    // descriptors make six reads, and the next round waits for all six.
    auto readsLeft = std::make_shared<int>(0);
    const bool committed = MapClientRun::waitFor([&] {
        if (!descriptors->isEmpty() && *readsLeft == 0) {
            for (const MapCacheManagerPtr& cache : std::as_const(caches))
                for (const QString& key : std::as_const(*descriptors)) {
                    ++*readsLeft;
                    cache->getFile(key, [descriptors, readsLeft](const QString& found, const QString& content) {
                        --*readsLeft;
                        // An empty answer means the descriptor is not in that cache yet, so its
                        // key stays in the set and is asked again. One cache that holds it is
                        // enough.
                        if (!content.isEmpty())
                            descriptors->remove(found);
                    });
                }
        }
        // A store may be null, and is then skipped. The others must have loaded their keys and
        // have nothing left to write.
        for (QueuedPersistor* store : stores)
            if (store && (!store->keysLoaded() || store->hasUnwrittenObjects()))
                return false;
        // Nothing left to write does not prove that the copies were ever handed in, so the keys
        // are looked up too.
        return descriptors->isEmpty()
            && std::all_of(copies.begin(), copies.end(), [files](const QString& key) { return files->hasKey(key); });
    });
    QVERIFY2(committed, "the stores did not commit in time");
}

void tst_MapStartup::restartWithoutServer()
{
    waitForStoresCommitted();
    if (QTest::currentTestFailed())
        return;
    // The application goes before the server it talks to, and the databases are closed once their
    // users are gone. The run made below then has to read everything back from storage.
    m_run.reset();
    m_tiles.clear();
    m_images.reset();
    m_server.reset();
    RequestManager::resetInstance();
    TempStorage::closeDatabases();
    ServerConfig::resetRunState();
    m_run = std::make_unique<MapClientRun>();
    // The address is that of the first run, where nothing answers any more.
    QVERIFY(m_run->openApplication(m_url));
    // Makes sure that the application noticed: without this the offline tests could pass on an
    // online start.
    QVERIFY(!RequestManager::IS_ONLINE);
}

QStringList tst_MapStartup::alerts() const
{
    QStringList texts;
    // The search also finds pop-ups that are closed or hidden, so these are filtered out.
    for (BasicPopUp* popUp : m_run->window.findChildren<BasicPopUp*>())
        if (popUp->isVisible() && !popUp->isClosed())
            texts << popUp->alertText();
    return texts;
}

QList<QHash<QString, QString>> tst_MapStartup::buildMaps() const
{
    QList<QHash<QString, QString>> found;
    // One entry for each request, in the order received, so last() is the newest picture asked
    // for.
    for (const FakeRequest& request : m_server->commands(QStringLiteral("BuildMap")))
        found << FakeCommandAnswers::actionItems(request);
    return found;
}

void tst_MapStartup::sampleLoginEndsOnItsMapAndFollowsPanAndZoom()
{
    runToMap();
    QVERIFY(m_run->mapView());
    // Keeps these four actions out of all those recorded. Comparing the whole list checks their
    // order and that none ran twice.
    const QStringList startup = m_run->actions.filter(QRegularExpression("^(GET_FIRST_EXTENT|GET_FUNCTIONALITIES|"
                                                                         "LOAD_PLUGINS|LOAD_SERVICES)$"));
    QCOMPARE(startup, (QStringList{"GET_FIRST_EXTENT", "GET_FUNCTIONALITIES", "LOAD_PLUGINS", "LOAD_SERVICES"}));
    QVERIFY(m_run->views.contains(MobileConstants::MAP_VIEW + ":init"));
    // The loading state ends some time after the map is there, so it is waited for.
    QTRY_VERIFY(!m_run->app->isLoading());
    QVERIFY(alerts().isEmpty());

    MapManager* manager = m_run->mapManager();
    MapContainer* map = manager->mapContainer();
    QVERIFY(manager->isInitialized());
    // The configuration does not force extents.
    QVERIFY(!map->forceExtent());
    QVERIFY(map->layerManager()->getLayerById(QStringLiteral("Plan")));
    QVERIFY(manager->requestHandler());

    // The first extent asked for the whole map at the map's size, then the
    // first picture showed the extent the map has.
    const QList<QHash<QString, QString>> sent = buildMaps();
    // At least the first extent and one picture, so that first() and last() below are different
    // requests.
    QVERIFY(sent.size() >= 2);
    QCOMPARE(sent.first().value("EMPRISE"), QStringLiteral("ALL"));
    QCOMPARE(sent.first().value("OUTPUTSIZE"), manager->outputSize());
    QCOMPARE(sent.last().value("EMPRISE"), manager->currentExtentFormattedOrvik());

    // A pan and a zoom each bring a picture of the new extent.
    const MapExtent start = map->getExtent();
    // Moves the centre east by a quarter of the width: 1000 m for a map 4000 m wide.
    manager->setCenter(start.center().lon + start.width() / 4, start.center().lat);
    QTRY_COMPARE(buildMaps().last().value("EMPRISE"), manager->currentExtentFormattedOrvik());
    const QString panned = manager->currentExtentFormattedOrvik();
    QVERIFY(panned != start.toVYServString());
    MapExtent closer = map->getExtent().clone();
    // A negative coefficient shrinks the extent, which zooms in. It works on a clone, so the map's
    // own extent changes only through setExtent.
    closer.inflateByCoeff(-0.25);
    manager->setExtent(closer);
    // Waits first for a request that differs from the pan's. The comparison after it could
    // otherwise pass on the old request while the extent has not changed yet.
    QTRY_VERIFY(buildMaps().last().value("EMPRISE") != panned);
    QTRY_COMPARE(buildMaps().last().value("EMPRISE"), manager->currentExtentFormattedOrvik());
    QVERIFY(MapClientRun::waitFor([this] { return m_run->imageShown(); }));
}

void tst_MapStartup::laterLoginShowsTheSameMapWithoutAskingTheStartAgain()
{
    runToMap();
    MapView* view = m_run->mapView();
    // Without a multi-touch screen (the offscreen platform has none) the mouse tool drives the map.
    QVERIFY(!MapView::hasMultiTouchScreen());
    QVERIFY(dynamic_cast<AllInOneTool*>(m_run->app->toolManager->currentTool()));
    // Counts taken before the second login, to tell its requests from those of the first.
    const int firstExtents = int(buildMaps().size());
    const int services = int(m_server->commands(QStringLiteral("GetServices")).size());
    // The records are emptied so that the checks below see the second login alone.
    m_run->actions.clear();
    m_run->views.clear();

    m_run->app->onLoginFinished();
    QTRY_VERIFY(m_run->views.contains(MobileConstants::MAP_VIEW + ":init"));
    QTRY_VERIFY(!m_run->app->isLoading());
    // The same object: the second login goes back to the existing screen and does not make
    // another.
    QCOMPARE(m_run->mapView(), view);
    QVERIFY(!m_run->actions.contains(MobileConstants::GET_FIRST_EXTENT));
    QVERIFY(!m_run->actions.contains(MobileConstants::LOAD_SERVICES));
    QCOMPARE(m_server->commands(QStringLiteral("GetServices")).size(), services);
    // New pictures are allowed after the second login, but none may ask for the whole map, as only
    // the first extent does.
    for (const auto& command : buildMaps().mid(firstExtents))
        QVERIFY(command.value("EMPRISE") != QLatin1String("ALL"));
}

void tst_MapStartup::offlineRunReplaysTheStartupRecordedOnline()
{
    runToMap();
    // Ids and not pointers, because the layers are destroyed with the first run.
    const QStringList onlineLayers = [this] {
        QStringList ids;
        for (IMapLayer* layer : m_run->mapManager()->mapContainer()->layerManager()->getLayers())
            ids << layer->id();
        return ids;
    }();
    restartWithoutServer();
    QStringList events;
    // This is the manager of the new run. The listeners have to be in place before the login,
    // which sets the events off.
    m_run->mapManager()->addEventListener(MapManagerEvent::ON_FIRST_EXTENT, [&events](Event&) { events << "first"; });
    m_run->mapManager()->addEventListener(MapManagerEvent::ON_MAP_BUILT, [&events](Event&) { events << "built"; });
    m_run->logIn(QStringLiteral("demo"), QStringLiteral("demo"));
    QVERIFY(MapClientRun::waitFor([this] { return m_run->app->loggedOnce(); }));
    // Each event once, and the first extent before the built map.
    QCOMPARE(events, (QStringList{"first", "built"}));
    QTRY_VERIFY(!m_run->app->isLoading());
    QVERIFY(alerts().isEmpty());
    QStringList offlineLayers;
    for (IMapLayer* layer : m_run->mapManager()->mapContainer()->layerManager()->getLayers())
        offlineLayers << layer->id();
    QCOMPARE(offlineLayers, onlineLayers);
}

void tst_MapStartup::offlineRunWithADamagedCopyAlertsAndLeavesTheBusyState()
{
    runToMap();
    const QString key = m_run->mapManager()->persistorFirstExtentId();
    // Replaces the good copy by one cut off in the middle of an element. The restart waits for
    // this write as for any other, so the offline start reads the damaged text.
    m_run->app->filePersistor()->putFile(key, QStringLiteral("<MAP><LEFT>65"));
    restartWithoutServer();
    int firstExtents = 0;
    m_run->mapManager()->addEventListener(MapManagerEvent::ON_FIRST_EXTENT, [&firstExtents](Event&) { ++firstExtents; });
    m_run->logIn(QStringLiteral("demo"), QStringLiteral("demo"));
    // Exactly one alert, which ends with the key of the copy that could not be used.
    QTRY_COMPARE(alerts(), QStringList{MapManager::NOTHING_STORED_ALERT + key});
    QTRY_VERIFY(!m_run->app->isLoading());
    // The damaged copy must not count as a first extent, nor the login as done.
    QCOMPARE(firstExtents, 0);
    QVERIFY(!m_run->app->loggedOnce());
}

void tst_MapStartup::aLegendNestedDeepStartsOnlineAndAgainOffline()
{
    // The first extent's legend nests its services 100000 groups deep; the
    // answer is stored before it is read, so the offline start reads it too.
    const FakeServer::Handler buildMap = m_server->handler(QStringLiteral("BuildMap"));
    QVERIFY(buildMap);
    // Wraps the handler in place, which is captured by value because this call replaces it. It has
    // to happen before runToMap, where the first extent is asked for.
    m_server->setHandler(QStringLiteral("BuildMap"), [buildMap](const FakeRequest& request) {
        FakeResponse response = buildMap(request);
        // Only the request for the whole map gets the deep legend. As many groups are closed as
        // are opened, so the answer stays well formed; later pictures pass unchanged.
        if (FakeCommandAnswers::actionItems(request).value("EMPRISE") == QLatin1String("ALL"))
            response.body.replace("<LEGENDE_34>", "<LEGENDE_34>" + QByteArray("<GROUPE>").repeated(100000))
                .replace("</LEGENDE_34>", QByteArray("</GROUPE>").repeated(100000) + "</LEGENDE_34>");
        return response;
    });
    runToMap();
    // The sample's legend lists its layers above its base maps.
    const QStringList order{QStringLiteral("OrvikID"), QStringLiteral("Plan"), QStringLiteral("Orthophoto")};
    // Only the first three entries are compared; what the legend lists after them is left open.
    QCOMPARE(m_run->mapManager()->legendOrder().mid(0, 3), order);
    restartWithoutServer();
    m_run->logIn(QStringLiteral("demo"), QStringLiteral("demo"));
    QVERIFY(MapClientRun::waitFor([this] { return m_run->app->loggedOnce(); }));
    QTRY_VERIFY(!m_run->app->isLoading());
    // The same order as online shows that the stored deep legend was read to its end, not just
    // found.
    QCOMPARE(m_run->mapManager()->legendOrder().mid(0, 3), order);
    QVERIFY(m_run->mapManager()->mapContainer()->layerManager()->getLayerById(QStringLiteral("Plan")));
}

QTEST_MAIN(tst_MapStartup)
#include "tst_MapStartup.moc"

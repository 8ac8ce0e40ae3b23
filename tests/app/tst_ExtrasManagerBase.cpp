#include "AppTestSupport.h"
#include "ExtrasTestSupport.h"
#include "app/menu/AnalysisManagerBase.h"
#include "app/menu/AnalysisManagerEvent.h"
#include "app/config/CapabilitiesConfig.h"
#include "app/menu/ExtrasManagerBase.h"
#include "app/menu/ExtrasManagerEvent.h"
#include "app/menu/MenuOrvikEvent.h"
#include "app/menu/OrvikFunctionType.h"
#include "mapcore/layers/IMapLayer.h"
#include "mapcore/layers/IVYServerImageLayer.h"
#include "mapcore/layers/LayerManager.h"
#include "mapcore/tools/PanAndPinchMappingTool.h"
#include "protocol/events/EventBroker.h"
#include "protocol/ui/OverlayPopUpHost.h"
#include "protocol/events/SyncManagerEvent.h"
#include "protocol/ui/VyAlert.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/LayerPersistorManager.h"

#include <QtTest>

namespace {

// The analysis manager as the extras list calls it.
class AnalysisManagerDouble : public IAnalysisManager {
public:
    // The two numbers in the line are the analysis type and the filter mode, the latter written as
    // 0 or 1.
    void launchAnalysis(const QString& name, int type, bool filterMode) override
    {
        calls << QStringLiteral("launch %1 %2 %3").arg(name).arg(type).arg(filterMode);
    }
    void removeAnalysis(const QString& name) override { calls << QStringLiteral("remove ") + name; }
    // Records the layer node's own name next to the entry's label, so a wrong node would show, and
    // whether an event was asked for.
    void fillMenuItemsForItemAnalysisNode(const MenuItemPtr& entry, const pugi::xml_node& layer,
                                          bool withEvent) override
    {
        calls << QStringLiteral("fill %1 %2 %3").arg(entry->label(), layer.attribute("libelle").value()).arg(withEvent);
    }
    // Points into this object, so the double must outlive the manager that listens to it.
    EventDispatcher* eventSource() override { return &events; }

    EventDispatcher events;
    QStringList calls;
};

// Each layer stands for one case: "Ecoles" is visible and nested in a group, "Voirie" is hidden,
// "Sans style" has no STYLE, and "Densité" has two analysis classes, the second without an icon.
const char* const LEGEND = "<LEGENDE><LEGENDE_34><GROUPE libelle=\"Equipements\">"
                           "<COUCHE libelle=\"Ecoles\"><STYLE iVisible=\"1\"/></COUCHE></GROUPE>"
                           "<COUCHE libelle=\"Voirie\"><STYLE iVisible=\"0\"/></COUCHE>"
                           "<COUCHE libelle=\"Sans style\"/>"
                           "<COUCHE libelle=\"Densité\"><STYLE iVisible=\"1\"/>"
                           "<ITEMANALYSE libelle=\"faible\" gif=\"f.png\"/><ITEMANALYSE libelle=\"forte\"/>"
                           "</COUCHE></LEGENDE_34></LEGENDE>";

// Reduces entries to their labels in order, so that a comparison checks both content and sequence.
QStringList labels(const MenuItemList& entries)
{
    QStringList out;
    for (const MenuItemPtr& entry : entries)
        out << entry->label();
    return out;
}

// The flag is changed before the broadcast, so that a subscriber reading it sees the new state and
// not the old one.
void networkChange(bool available)
{
    RequestManager::IS_ONLINE = available;
    SyncManagerEvent event(SyncManagerEvent::ON_NETWORK_CHANGE, available);
    EventBroker::broadcast(event);
}

} // namespace

class tst_ExtrasManagerBase : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void baseMapGroupBringsItsMembersFirst();
    void entriesOutsideTheListAreLeftOut();
    void statisticsAndEditsFollowTheirSettings_data();
    void statisticsAndEditsFollowTheirSettings();
    void emptyGroupsChangeNothing();
    void startupVisibility_data();
    void startupVisibility();
    void withoutMapManagerEntriesStartOff();
    void analysisClassesComeFromTheInitialLegendWithoutEvent();
    void tappedEntryIsCarriedOut_data();
    void tappedEntryIsCarriedOut();
    void newSessionGetsTheLayerAndAnalysisState();
    void localLayersFollowTheNetworkInOfflineWork();
    void pinchHoldsLocalReloadsUntilItEnds();

private:
    // The map widget with these entries, built in offline work.
    void buildMapInOfflineWork(const MenuItemList& entries);

    // The manager holds plain pointers to the map, legend and analysis objects, and the window is
    // the parent of the pop-up host. The order of release is therefore spelled out in cleanup and
    // not left to the members.
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<OverlayPopUpHost> m_host;
    std::unique_ptr<MapManagerDouble> m_map;
    std::unique_ptr<LegendManagerDouble> m_legend;
    std::unique_ptr<AnalysisManagerDouble> m_analyses;
    std::unique_ptr<ExtrasManagerBase> m_manager;
    std::unique_ptr<MapContainer> m_container;
    // One element for each list announcement, so the size counts the events. The list is optional
    // because the event's own list is.
    QList<std::optional<MenuItemList>> m_lists;
    int m_needLogin = 0;
    // Requests seen on the event bus, each as the event type, a blank and the entry's label.
    QStringList m_bus;
};

void tst_ExtrasManagerBase::init()
{
    DebugLogger::reset();
    // The event broker is shared by the whole process, and subscriptions of an earlier manager
    // would answer as well.
    EventBroker::clearAllSubscriptions();
    CapabilitiesConfig::resetShared();
    RequestManager::IS_ONLINE = true;
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
    IVYServerImageLayer::FREEZE = false;
    LayerPersistorManager::resetAvailableOfflineLayers();
    m_window = std::make_unique<QWidget>();
    m_window->resize(400, 600);
    m_host = std::make_unique<OverlayPopUpHost>(m_window.get());
    // The current host is a global pointer. It must be set before a test makes the manager show a
    // message.
    IPopUpHost::setCurrent(m_host.get());
    m_map = std::make_unique<MapManagerDouble>();
    // The startup visibility and the analysis classes are read from this legend, so it has to be
    // there before entries are added.
    m_map->setInitialLegend(LEGEND);
    m_legend = std::make_unique<LegendManagerDouble>();
    m_analyses = std::make_unique<AnalysisManagerDouble>();
    m_manager = std::make_unique<ExtrasManagerBase>();
    m_manager->setMapManager(m_map.get());
    m_manager->setLegendManager(m_legend.get());
    m_manager->setAnalysisManager(m_analyses.get());
    m_lists.clear();
    m_needLogin = 0;
    m_bus.clear();
    // Attached before the test body runs, so that the announcements of the first call are counted
    // too.
    m_manager->addEventListener(ExtrasManagerEvent::ON_EXTRAS_ITEMS, [this](Event& e) {
        m_lists << static_cast<ExtrasManagerEvent&>(e).items();
    });
    m_manager->addEventListener(ExtrasManagerEvent::ON_FUNC_NEED_LOGIN, [this](Event&) { ++m_needLogin; });
    for (const QString& type : {MenuOrvikEvent::ON_ANALYSIS_REQUESTED, MenuOrvikEvent::ON_STATISTIC_REQUESTED,
                                MenuOrvikEvent::ON_MODIF_GEOM_REQUESTED}) {
        // The type is copied into the listener, because the loop variable refers to a temporary
        // list that is gone when events arrive.
        EventBroker::subscribe(type, m_manager.get(), [this, type](Event& e) {
            m_bus << type + QLatin1Char(' ') + static_cast<MenuOrvikEvent&>(e).menuItem()->label();
        });
    }
}

void tst_ExtrasManagerBase::cleanup()
{
    // The manager goes first, since it points to the objects released after it.
    m_manager.reset();
    m_container.reset();
    m_analyses.reset();
    m_legend.reset();
    m_map.reset();
    // The global pointer is cleared while the host still exists, so it never points to a destroyed
    // one.
    IPopUpHost::setCurrent(nullptr);
    m_host.reset();
    m_window.reset();
    EventBroker::clearAllSubscriptions();
    CapabilitiesConfig::resetShared();
    // Left offline after each test, whereas init puts it back to online.
    RequestManager::IS_ONLINE = false;
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
    IVYServerImageLayer::FREEZE = false;
    LayerPersistorManager::resetAvailableOfflineLayers();
}

// A group of base maps is replaced by its members, and these go to the front even though the group
// was added after "Voirie".
void tst_ExtrasManagerBase::baseMapGroupBringsItsMembersFirst()
{
    auto group = extrasEntry(QStringLiteral("Fonds"), MenuItem::NO_TYPE);
    group->setChildren({extrasEntry(QStringLiteral("Plan"), OrvikFunctionType::TMS),
                        extrasEntry(QStringLiteral("Photo"), OrvikFunctionType::TMS)});
    m_manager->addExtraMenuItems({extrasEntry(QStringLiteral("Voirie"), OrvikFunctionType::LAYER), group});
    QCOMPARE(labels(m_manager->getExtrasItems()), (QStringList{"Plan", "Photo", "Voirie"}));
    // One announcement for the plain entry and one for the base map members. The second already
    // carries the complete list.
    QCOMPARE(m_lists.size(), 2);
    QCOMPARE(labels(m_lists.last().value()), labels(m_manager->getExtrasItems()));
    QCOMPARE(loggedCount(ExtrasManagerBase::FORBIDDEN_TYPE_LOG), 0);
}

// A group whose members are no base maps is dropped together with them, so its "Voirie" does not
// appear. The dashboard entry has a type the list does not take, and only "Ecoles" is left.
void tst_ExtrasManagerBase::entriesOutsideTheListAreLeftOut()
{
    auto group = extrasEntry(QStringLiteral("Groupe"), MenuItem::NO_TYPE);
    group->setChildren({extrasEntry(QStringLiteral("Voirie"), OrvikFunctionType::LAYER)});
    m_manager->addExtraMenuItems({group, extrasEntry(QStringLiteral("Tableau"), OrvikFunctionType::DASHBOARD),
                                  extrasEntry(QStringLiteral("Ecoles"), OrvikFunctionType::LAYER)});
    QCOMPARE(labels(m_manager->getExtrasItems()), QStringList{"Ecoles"});
    // Only the childless entry is logged, the group is dropped quietly.
    QCOMPARE(loggedCount(ExtrasManagerBase::FORBIDDEN_TYPE_LOG), 1);
    // The log line ends with the number of the type. One line with the general text and one with
    // this number must be the same line, so the group logged nothing.
    QCOMPARE(loggedCount(ExtrasManagerBase::FORBIDDEN_TYPE_LOG + QString::number(OrvikFunctionType::DASHBOARD)), 1);
}

void tst_ExtrasManagerBase::statisticsAndEditsFollowTheirSettings_data()
{
    QTest::addColumn<bool>("stats");
    QTest::addColumn<bool>("edits");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("defaults") << false << true << QStringList{"Edition"};
    QTest::newRow("statistics allowed") << true << true << QStringList{"Stat", "Edition"};
    QTest::newRow("no edits") << false << false << QStringList{};
}

void tst_ExtrasManagerBase::statisticsAndEditsFollowTheirSettings()
{
    QFETCH(bool, stats);
    QFETCH(bool, edits);
    QFETCH(QStringList, kept);
    // Not called for false, so those rows test the manager's own default, which leaves statistics
    // out.
    if (stats)
        m_manager->setCanDisplayStats(true);
    m_manager->setCanDisplayModGeoms(edits);
    m_manager->addExtraMenuItems({extrasEntry(QStringLiteral("Stat"), OrvikFunctionType::STATISTIC),
                                  extrasEntry(QStringLiteral("Edition"), OrvikFunctionType::MODIF_GEOM)});
    QCOMPARE(labels(m_manager->getExtrasItems()), kept);
    // An edit entry that is kept also announces once that a login is needed. If edits are switched
    // off, that event must not come.
    QCOMPARE(m_needLogin, edits ? 1 : 0);
    // The list is announced even if every entry was rejected, as in the last row, where nothing is
    // kept.
    QCOMPARE(m_lists.size(), 1);
}

// No entries at all is different from entries that are all rejected: here there is no announcement
// either.
void tst_ExtrasManagerBase::emptyGroupsChangeNothing()
{
    m_manager->addExtraMenuItems({});
    QVERIFY(m_manager->getExtrasItems().isEmpty());
    QVERIFY(m_lists.isEmpty());
}

void tst_ExtrasManagerBase::startupVisibility_data()
{
    QTest::addColumn<QString>("capability");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("on");
    QTest::newRow("legend on") << QString() << "Ecoles" << true;
    QTest::newRow("legend off") << QString() << "Voirie" << false;
    QTest::newRow("layer without style") << QString() << "Sans style" << false;
    QTest::newRow("layer not in the legend") << QString() << "Cadastre" << false;
    // The option is split at "@" into name=value parts. "Voirie=1" wins over the 0 in the legend,
    // and the part about "Plan" has no effect here.
    QTest::newRow("capability on beats the legend") << "Plan=0@Voirie=1" << "Voirie" << true;
    QTest::newRow("capability off beats the legend") << "Ecoles=0" << "Ecoles" << false;
    // The option names only "Voirie", so "Ecoles" takes its visible state from the legend.
    QTest::newRow("unnamed label falls back") << "Voirie=1" << "Ecoles" << true;
    // Neither part is a plain name=value pair: one has two equal signs, the other none. Both are
    // passed over and the legend's 1 counts.
    QTest::newRow("two equal signs are skipped") << "Ecoles=0=1@Ecoles" << "Ecoles" << true;
    // The legend does not know "Cadastre", so the result comes from the option alone: the first
    // part says 1 and the later 0 is not reached.
    QTest::newRow("first naming part decides") << "Cadastre=1@Cadastre=0" << "Cadastre" << true;
}

void tst_ExtrasManagerBase::startupVisibility()
{
    QFETCH(QString, capability);
    QFETCH(QString, label);
    QFETCH(bool, on);
    // Set before the entry is added, because the start state is worked out at that moment.
    CapabilitiesConfig::initialLegendStatic = capability;
    const MenuItemPtr entry = extrasEntry(label, OrvikFunctionType::LAYER);
    m_manager->addExtraMenuItems({entry});
    // The entry is a shared pointer, so the state the manager set can be read from the test's own
    // copy.
    QCOMPARE(entry->toggled(), on);
}

// Without a map manager even the option "Ecoles=1" is not used. The entry is still listed, but
// switched off, and the reason is logged once.
void tst_ExtrasManagerBase::withoutMapManagerEntriesStartOff()
{
    m_manager->setMapManager(nullptr);
    CapabilitiesConfig::initialLegendStatic = QStringLiteral("Ecoles=1");
    const MenuItemPtr entry = extrasEntry(QStringLiteral("Ecoles"), OrvikFunctionType::TMS);
    m_manager->addExtraMenuItems({entry});
    QVERIFY(!entry->toggled());
    QCOMPARE(loggedCount(ExtrasManagerBase::NO_MAP_MANAGER_LOG), 1);
    QCOMPARE(m_manager->getExtrasItems().size(), 1);
}

// Uses the real analysis manager, since the double creates no children. The two classes come from
// the ITEMANALYSE nodes of "Densité", and they are filled in without ON_ADD_CHILDREN because the
// list itself has not been announced to anyone as changed by the user.
void tst_ExtrasManagerBase::analysisClassesComeFromTheInitialLegendWithoutEvent()
{
    AnalysisManagerBase analyses;
    int announced = 0;
    analyses.addEventListener(AnalysisManagerEvent::ON_ADD_CHILDREN, [&announced](Event&) { ++announced; });
    m_manager->setAnalysisManager(&analyses);
    const MenuItemPtr density = extrasEntry(QStringLiteral("Densité"), OrvikFunctionType::ANALYSIS);
    const MenuItemPtr roads = extrasEntry(QStringLiteral("Voirie"), OrvikFunctionType::LAYER);
    m_manager->addExtraMenuItems({density, roads});
    QVERIFY(density->toggled());
    QCOMPARE(labels(density->children()), (QStringList{"faible", "forte"}));
    QCOMPARE(density->children().first()->iconPath(), QStringLiteral("f.png"));
    // "Voirie" is a plain layer, and only analysis entries get classes.
    QVERIFY(!roads->hasChildren());
    QCOMPARE(announced, 0);
    // The local manager ends with this function, while m_manager lives on until cleanup. It must
    // not be left with a pointer to it.
    m_manager->setAnalysisManager(m_analyses.get());
}

// The toggled column is the state after the tap: on launches or shows, off removes or hides. An
// empty outcome means that nothing at all may happen.
void tst_ExtrasManagerBase::tappedEntryIsCarriedOut_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("toggled");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("offlineWork");
    QTest::addColumn<QString>("outcome");
    const int analysis = OrvikFunctionType::ANALYSIS;
    const int layer = OrvikFunctionType::LAYER;
    const int selection = OrvikFunctionType::SELECTION_LAYER;
    QTest::newRow("analysis on") << analysis << true << true << false << "bus onAnalysisRequested E";
    QTest::newRow("analysis off") << analysis << false << true << false << "analysis remove E";
    QTest::newRow("statistic") << int(OrvikFunctionType::STATISTIC) << true << true << false
                               << "bus onStatisticRequested E";
    QTest::newRow("edit") << int(OrvikFunctionType::MODIF_GEOM) << false << true << false
                          << "bus onModifGeomRequested E";
    QTest::newRow("layer on") << layer << true << true << false << "legend toggle COUCHE E checked";
    QTest::newRow("selection off") << selection << false << true << false
                                   << "legend toggle SELECTION_LAYER E unchecked";
    QTest::newRow("search does nothing") << int(OrvikFunctionType::SEARCH) << true << true << false << "";
    // Without a network the outcome depends on the kind of work: a layer gives only the message in
    // online work, but is switched in offline work.
    QTest::newRow("offline, online work: layer") << layer << true << false << false << "toast";
    QTest::newRow("offline work: layer") << layer << true << false << true << "legend toggle COUCHE E checked";
    QTest::newRow("offline work: edit") << int(OrvikFunctionType::MODIF_GEOM) << true << false << true
                                        << "bus onModifGeomRequested E";
    // Analyses need the network even in offline work, unlike layers and edits.
    QTest::newRow("offline work: analysis") << analysis << true << false << true << "toast";
}

void tst_ExtrasManagerBase::tappedEntryIsCarriedOut()
{
    QFETCH(int, type);
    QFETCH(bool, toggled);
    QFETCH(bool, online);
    QFETCH(bool, offlineWork);
    QFETCH(QString, outcome);
    RequestManager::IS_ONLINE = online;
    if (offlineWork)
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::OFFLINE;
    // The entry is passed in directly and need not be in the manager's list.
    m_manager->onMenuItemSelection(extrasEntry(QStringLiteral("E"), type, toggled));

    // Gathers the bus, the legend, the analyses and the message into one text. An action too many
    // adds a part after "|" and fails the comparison. The order is by source, not by time.
    QStringList seen;
    for (const QString& line : std::as_const(m_bus))
        seen << QStringLiteral("bus ") + line;
    for (const QString& line : std::as_const(m_legend->calls))
        seen << QStringLiteral("legend ") + line;
    for (const QString& line : std::as_const(m_analyses->calls))
        seen << QStringLiteral("analysis ") + line;
    if (VyAlert::lightPopUp() && VyAlert::lightPopUp()->alertText() == ExtrasManagerBase::OFFLINE_UNAVAILABLE_TEXT)
        seen << QStringLiteral("toast");
    QCOMPARE(seen.join(QLatin1Char('|')), outcome);
    // The message box can outlast the row. Its text is cleared so that the next row does not take
    // the old message for a new one.
    if (VyAlert::lightPopUp())
        VyAlert::lightPopUp()->setAlertText(QString());
}

// Base maps and layers go to the legend as one text in the form "Plan=1@Voirie=0". Analyses are
// handled one by one, launched if on and removed if off, and the statistic entry takes no part.
void tst_ExtrasManagerBase::newSessionGetsTheLayerAndAnalysisState()
{
    m_manager->setExtrasItems({extrasEntry(QStringLiteral("Plan"), OrvikFunctionType::TMS, true),
                               extrasEntry(QStringLiteral("Voirie"), OrvikFunctionType::LAYER, false),
                               extrasEntry(QStringLiteral("Densité"), OrvikFunctionType::ANALYSIS, true),
                               extrasEntry(QStringLiteral("Revenus"), OrvikFunctionType::ANALYSIS, false),
                               extrasEntry(QStringLiteral("Stat"), OrvikFunctionType::STATISTIC, true)});
    m_manager->setCurrentLegendState();
    QCOMPARE(m_legend->calls, QStringList{"state Plan=1@Voirie=0"});
    QCOMPARE(m_analyses->calls, (QStringList{"launch Densité 2 0", "remove Revenus"}));

    // Without entries nothing is pushed.
    m_legend->calls.clear();
    m_manager->setExtrasItems({});
    m_manager->setCurrentLegendState();
    QVERIFY(m_legend->calls.isEmpty());
}

// The container, the entries and the offline mode must all be in place before MAP_BUILT is sent,
// since the manager loads its local layers in answer to that event.
void tst_ExtrasManagerBase::buildMapInOfflineWork(const MenuItemList& entries)
{
    m_container = std::make_unique<MapContainer>(800, 600);
    m_map->map = m_container.get();
    m_manager->setExtrasItems(entries);
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::OFFLINE;
    Event built(IMapManager::MAP_BUILT);
    m_map->dispatchEvent(built);
}

void tst_ExtrasManagerBase::localLayersFollowTheNetworkInOfflineWork()
{
    RequestManager::IS_ONLINE = false;
    buildMapInOfflineWork({extrasEntry(QStringLiteral("Voirie principale"), OrvikFunctionType::LAYER, true),
                           extrasEntry(QStringLiteral("Ecoles"), OrvikFunctionType::LAYER, false),
                           extrasEntry(QStringLiteral("Plan"), OrvikFunctionType::TMS, true)});

    LayerManager* layers = m_container->layerManager();
    // The layer id is the label with blanks turned into underscores. "Plan" is a base map and gets
    // no local layer.
    QCOMPARE(m_manager->localLayerIds(), (QStringList{"Voirie_principale", "Ecoles"}));
    QVERIFY(layers->getLayerById("Voirie_principale")->isVisible());
    // A layer that is switched off is loaded too, only hidden.
    QVERIFY(!layers->getLayerById("Ecoles")->isVisible());
    QCOMPARE(m_legend->calls, (QStringList{"local Voirie_principale", "local Ecoles"}));

    // The map is built once: a second announcement loads nothing again.
    m_legend->calls.clear();
    Event built(IMapManager::MAP_BUILT);
    m_map->dispatchEvent(built);
    QVERIFY(m_legend->calls.isEmpty());

    // With the network back, the local layers leave the map as well as the manager's list.
    networkChange(true);
    QVERIFY(m_manager->localLayerIds().isEmpty());
    QVERIFY(!layers->getLayerById("Voirie_principale"));
    QVERIFY(!layers->getLayerById("Ecoles"));

    // The entries are still known, so losing the network again restores both layers without a new
    // MAP_BUILT.
    networkChange(false);
    QCOMPARE(m_manager->localLayerIds().size(), 2);
    QVERIFY(layers->getLayerById("Ecoles"));

    // Online work does not load local layers when the network goes.
    networkChange(true);
    // Changed while the network is there, so the loss that follows is the first event handled in
    // online work.
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
    networkChange(false);
    QVERIFY(m_manager->localLayerIds().isEmpty());
}

void tst_ExtrasManagerBase::pinchHoldsLocalReloadsUntilItEnds()
{
    buildMapInOfflineWork({extrasEntry(QStringLiteral("Voirie"), OrvikFunctionType::LAYER, true),
                           extrasEntry(QStringLiteral("Ecoles"), OrvikFunctionType::LAYER, false),
                           extrasEntry(QStringLiteral("Cadastre"), OrvikFunctionType::LAYER, true)});
    // The local layer database has no table for the cadastre.
    LayerPersistorManager::availableOfflineLayers() = QStringList{"Voirie", "Ecoles"};
    // Selection layers that the legend manager reports. The map has neither of them yet.
    m_legend->selections = QStringList{"selection_zone", "selection_absente"};
    // Drops the lines written while the map was built, so that only reloads are compared.
    m_legend->calls.clear();

    // While this flag is set, a change of extent must not reload anything.
    IVYServerImageLayer::FREEZE = true;
    Event extent(IMapManager::ON_EXTENT_CHANGED);
    m_map->dispatchEvent(extent);
    QVERIFY(m_legend->calls.isEmpty());

    // Sent by the container, not by the map manager. It starts the held reload although the freeze
    // flag is still set.
    Event pinchEnd(PanAndPinchMappingTool::MULTI_TOUCH_END);
    m_container->dispatchEvent(pinchEnd);
    // Hidden layers wait; missing selection layers are loaded.
    QCOMPARE(m_legend->calls,
             (QStringList{"local Voirie", "selection selection_zone", "selection selection_absente"}));

    // Without the freeze, the same extent event reloads at once. Only the first call is compared,
    // as the held reload was checked in full above.
    IVYServerImageLayer::FREEZE = false;
    m_legend->calls.clear();
    m_map->dispatchEvent(extent);
    QCOMPARE(m_legend->calls.first(), QStringLiteral("local Voirie"));
}

QTEST_MAIN(tst_ExtrasManagerBase)
#include "tst_ExtrasManagerBase.moc"

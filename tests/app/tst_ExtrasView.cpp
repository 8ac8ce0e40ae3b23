/*
 * Checks which rows the extras screen builds from its entries and what a tap on them does, with
 * the view pushed on a live navigator. Most tests make entries by hand, pass them to the view as
 * data, tap through onRowTapped and read the outcome in three places: the entries' own toggled
 * flags, the calls noted by the legend double, and the entries collected from the switcher's
 * change event. The last two tests build the whole application object instead, to cover the route
 * to the screen and the way from the function tree to the list. Connection state lives in statics,
 * so init and cleanup set it around each test.
 */
#include "AppTestSupport.h"
#include "ExtrasTestSupport.h"
#include "Screenshots.h"
#include "app/menu/AnalysisManagerBase.h"
#include "app/widgets/BackButton.h"
#include "app/screens/ExtrasItemRenderer.h"
#include "app/menu/ExtrasManager.h"
#include "app/screens/ExtrasView.h"
#include "app/widgets/ItemList.h"
#include "app/menu/MapTypesSwitcherEvent.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "app/menu/OrvikFunctionType.h"
#include "app/shell/OrvikMobileGP.h"
#include "app/menu/PlanInteractifManagerBase.h"
#include "app/shell/ViewNavigator.h"
#include "mapcore/layers/IMapLayer.h"
#include "mapcore/layers/LayerManager.h"
#include "mapcore/layers/MapType.h"
#include "mapcore/layers/MapTypeOptions.h"
#include "mapcore/render/RendererConstants.h"
#include "mapcore/vector/VectorLayerFactory.h"
#include "protocol/events/EventBroker.h"
#include "protocol/ui/OverlayPopUpHost.h"
#include "protocol/ui/VyAlert.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/PersistorBase.h"
#include "storage/stores/StorageEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Takes the labels of one level and does not go down into children. A sub-entry therefore appears
// in the result just when the list under test holds it as an entry of its own, which is how the
// comparisons with rows() prove the flattening.
QStringList labels(const MenuItemList& entries)
{
    QStringList out;
    for (const MenuItemPtr& entry : entries)
        out << entry->label();
    return out;
}

// Changes the entry it is given and returns that same entry, so a call can sit inside an
// initialiser list. The children get NO_TYPE, which stands for the classes of an analysis in these
// tests.
MenuItemPtr withChildren(MenuItemPtr entry, const QStringList& children)
{
    MenuItemList list;
    for (const QString& label : children)
        list << extrasEntry(label, MenuItem::NO_TYPE);
    entry->setChildren(list);
    return entry;
}

// Legend node of one analysis with two classes. The two ITEMANALYSE labels are what the expected
// class rows are compared with.
const char* const DENSITY_LAYER = "<COUCHE libelle=\"Densité\"><ITEMANALYSE libelle=\"faible\"/>"
                                  "<ITEMANALYSE libelle=\"forte\"/></COUCHE>";

} // namespace

class tst_ExtrasView : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rowsFollowTheEntriesWithTheirSubEntries();
    void selectionDatabasesOfTheOfflineFolderComeFirst();
    void baseMapTapSwitchesOnceAndOnlyOnce();
    void offlineTapsAreRefusedWithoutFlippingTheRow_data();
    void offlineTapsAreRefusedWithoutFlippingTheRow();
    void switchingAnAnalysisOffDropsItsClassRows();
    void classesReadLaterAreInsertedUnderTheirAnalysis();
    void routeShowsTheManagersListAndBackPops();
    void treeGroupsReachTheApplicationsExtrasList();

private:
    ExtrasView* show(const MenuItemList& entries);
    void writeSelectionFile(const QString& name);

    // One folder for the whole run: cleanup empties and recreates it rather than replacing the
    // object, so the path stays the same from test to test.
    QTemporaryDir m_dir;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<OverlayPopUpHost> m_host;
    // Owned by the window's widget tree, hence the guarded pointer: it turns null when the window
    // is destroyed, which the route test does before its own set-up.
    QPointer<ViewNavigator> m_navigator;
    std::unique_ptr<MapManagerDouble> m_map;
    std::unique_ptr<LegendManagerDouble> m_legend;
    std::unique_ptr<LayerSwitchManagerDouble> m_switcher;
    std::unique_ptr<AnalysisManagerBase> m_analyses;
    std::unique_ptr<ExtrasManager> m_manager;
    std::unique_ptr<MapContainer> m_container;
    // Entries carried by the switcher's ON_CHANGE events in order of arrival, so the size tells
    // how many switches were announced.
    MenuItemList m_changes;
};

// Qt Test runs this before each test and before each data row. Objects that others point to are
// created first: the container before the map double, the doubles and the analysis manager before
// they are given to the extras manager.
void tst_ExtrasView::init()
{
    DebugLogger::reset();
    EventBroker::clearAllSubscriptions();
    // Network flag and connection pool are two separate switches, and both start online. The
    // offline test changes them later, once its view is up.
    RequestManager::IS_ONLINE = true;
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
    // Points storage at the temporary folder before a test writes selection files or a view looks
    // for them.
    StorageEnvironment::setDocumentsRoot(m_dir.path());
    PersistorBase::PREFIX_APPNAME = QStringLiteral("0cc175b9c0f1b6a831c399e269772661");
    m_window = std::make_unique<QWidget>();
    m_window->resize(360, 640);
    m_host = std::make_unique<OverlayPopUpHost>(m_window.get());
    IPopUpHost::setCurrent(m_host.get());
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_navigator = new ViewNavigator(m_window.get());
    layout->addWidget(m_navigator);
    m_container = std::make_unique<MapContainer>(800, 600);
    m_map = std::make_unique<MapManagerDouble>();
    m_map->map = m_container.get();
    m_legend = std::make_unique<LegendManagerDouble>();
    m_switcher = std::make_unique<LayerSwitchManagerDouble>();
    m_analyses = std::make_unique<AnalysisManagerBase>();
    m_manager = std::make_unique<ExtrasManager>();
    // Map and legend are doubles, but the analysis manager is the real class. show() hands the
    // same instance to the view, which is why classes filled in through m_analyses can reach the
    // screen.
    m_manager->setMapManager(m_map.get());
    m_manager->setLegendManager(m_legend.get());
    m_manager->setAnalysisManager(m_analyses.get());
    m_changes.clear();
    m_switcher->addEventListener(MapTypesSwitcherEvent::ON_CHANGE, [this](Event& e) {
        m_changes << static_cast<MapTypesSwitcherEvent&>(e).menuItem();
    });
}

void tst_ExtrasView::cleanup()
{
    // The host must stop being the current one before it is destroyed, or the static would keep a
    // dangling pointer. It also goes before the window it was built on.
    IPopUpHost::setCurrent(nullptr);
    m_host.reset();
    m_window.reset();
    // The extras manager goes before the objects it received as plain pointers, and the container
    // goes last because the map double points to it.
    m_manager.reset();
    m_analyses.reset();
    m_switcher.reset();
    m_legend.reset();
    m_map.reset();
    m_container.reset();
    EventBroker::clearAllSubscriptions();
    RequestManager::IS_ONLINE = false;
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
    PersistorBase::PREFIX_APPNAME = QString();
    // Selection files left behind would add rows at the top of the next test's list and break its
    // exact comparisons.
    QDir(m_dir.path()).removeRecursively();
    QDir().mkpath(m_dir.path());
    StorageEnvironment::reset();
}

// Pushes a view with the given entries as its data. The entries are shared, not copied: a tap
// flips the flag on the very object the test holds, so checks such as plan->toggled() see it.
ExtrasView* tst_ExtrasView::show(const MenuItemList& entries)
{
    // The view gets plain pointers, so these services have to outlive it. cleanup respects this by
    // destroying the window, and the view with it, first.
    ExtrasView::Services services;
    services.extrasManager = m_manager.get();
    services.analysisManager = m_analyses.get();
    services.layerSwitchManager = m_switcher.get();
    m_window->show();
    return m_navigator->pushView<ExtrasView>(QVariant::fromValue(entries), services);
}

// Creates an empty file, since the tests here depend on its name and place and not on its content.
void tst_ExtrasView::writeSelectionFile(const QString& name)
{
    const QString folder = ExtrasView::offlineFolder();
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + QLatin1Char('/') + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void tst_ExtrasView::rowsFollowTheEntriesWithTheirSubEntries()
{
    // The single Google entry below turns into one row per type listed here, labelled "Google Maps
    // - " plus the type.
    m_switcher->googleTypes = QStringList{"Plan", "Satellite"};
    // Two of the six entries are there to be left out: the geometry edit, and a selection layer
    // that has no database in the offline folder. Plan starts switched on so that the view has a
    // flag to clear.
    const MenuItemList entries{
        withChildren(extrasEntry(QStringLiteral("Densité"), OrvikFunctionType::ANALYSIS), {"faible", "forte"}),
        extrasEntry(QStringLiteral("Edition"), OrvikFunctionType::MODIF_GEOM),
        extrasEntry(QStringLiteral("Plan"), OrvikFunctionType::TMS, true),
        extrasEntry(QStringLiteral("Google"), OrvikFunctionType::GMAPS_TMS),
        extrasEntry(QStringLiteral("Sélection : ancienne"), OrvikFunctionType::SELECTION_LAYER),
        extrasEntry(QStringLiteral("Voirie"), OrvikFunctionType::LAYER, true),
    };
    ExtrasView* view = show(entries);
    QCOMPARE(view->title(), QStringLiteral("Extras"));
    QCOMPARE(labels(view->rows()), (QStringList{"Densité", "faible", "forte", "Plan", "Google Maps - Plan",
                                                "Google Maps - Satellite", "Voirie"}));
    QCOMPARE(labels(view->baseMapEntries()), (QStringList{"Plan", "Google Maps - Plan", "Google Maps - Satellite"}));
    // No tiled base map is visible on this map.
    QVERIFY(!entries.at(2)->toggled());
    // One analysis, its two classes, Plan, two Google rows and Voirie make 1 + 2 + 1 + 2 + 1 = 7.
    QCOMPARE(view->mainList()->rowCount(), 7);
    // Index 6 is the last row, Voirie, which was passed in switched on and so carries the
    // decorator. Index 3 is Plan, whose flag the view has just cleared, so it has none.
    auto* roads = qobject_cast<ExtrasItemRenderer*>(view->mainList()->row(6));
    QVERIFY(roads);
    QCOMPARE(roads->labelText(), QStringLiteral("Voirie"));
    QVERIFY(roads->hasDecorator());
    QVERIFY(!view->mainList()->row(3)->hasDecorator());

    // Without a Google entry of the switcher the Google base maps give no row.
    m_switcher->googleTypes.clear();
    // New data replaces the rows instead of adding to them: the count drops from 7 to 5 as the two
    // Google rows go.
    view->setData(QVariant::fromValue(entries));
    QCOMPARE(labels(view->rows()), (QStringList{"Densité", "faible", "forte", "Plan", "Voirie"}));
}

void tst_ExtrasView::selectionDatabasesOfTheOfflineFolderComeFirst()
{
    // Zone A is written before Parcs, yet Parcs is expected first, so the rows do not follow the
    // order of writing. The other two names must give no row: a database without the selection_
    // prefix, and a folder that has it.
    writeSelectionFile(QStringLiteral("selection_Zone A.sqlite"));
    writeSelectionFile(QStringLiteral("selection_Parcs.sqlite"));
    writeSelectionFile(QStringLiteral("app_layers.sqlite"));
    QVERIFY(QDir().mkpath(ExtrasView::offlineFolder() + QStringLiteral("/selection_dossier")));
    // The map shows one of them, hidden.
    MapTypeOptions options;
    // The map id has an underscore where the file name has a blank. The view has to match
    // "selection_Zone A.sqlite" with "selection_Zone_A" to find the layer's state.
    options.put(MapTypeOptions::MAPID, QStringLiteral("selection_Zone_A"));
    options.put(MapTypeOptions::RENDERER, RendererConstants::BASIC_RENDERER);
    IMapLayer* layer
        = VectorLayerFactory::createFactory()->createNewMapLayer(m_container.get(), MapType::BASIC_VECTOR, options);
    QVERIFY(layer);
    layer->hide();

    ExtrasView* view = show({extrasEntry(QStringLiteral("Voirie"), OrvikFunctionType::LAYER)});
    QCOMPARE(labels(view->rows()), (QStringList{"Sélection : Parcs", "Sélection : Zone A", "Voirie"}));
    QCOMPARE(view->rows().at(0)->itemType(), OrvikFunctionType::SELECTION_LAYER);
    QVERIFY(!view->rows().at(1)->toggled());
    layer->show();
    // Layer visibility is read when data is set, hence the second setData after show(). The empty
    // list also proves that the selection rows come from the folder and not from the entries.
    view->setData(QVariant::fromValue(MenuItemList{}));
    QVERIFY(view->rows().at(1)->toggled());

    // A tap reaches the legend as a selection layer.
    view->onRowTapped(view->rows().at(0));
    // Parcs has no layer on the map, so its row was off and the tap asks the legend for the
    // checked state.
    QCOMPARE(m_legend->calls, QStringList{"toggle SELECTION_LAYER Sélection : Parcs checked"});
}

void tst_ExtrasView::baseMapTapSwitchesOnceAndOnlyOnce()
{
    const MenuItemPtr plan = extrasEntry(QStringLiteral("Plan"), OrvikFunctionType::TMS);
    const MenuItemPtr photo = extrasEntry(QStringLiteral("Photo"), OrvikFunctionType::TMS);
    ExtrasView* view = show({plan, photo});
    // Base maps exclude one another: switching one on switches the other off, and just the entry
    // that was switched on is announced.
    view->onRowTapped(photo);
    QCOMPARE(m_changes, MenuItemList{photo});
    view->onRowTapped(plan);
    QVERIFY(plan->toggled());
    QVERIFY(!photo->toggled());
    QCOMPARE(m_changes, (MenuItemList{photo, plan}));
    // Already on: nothing.
    view->onRowTapped(plan);
    // Still two events after three taps. A base map that is on cannot be tapped off, so one of
    // them stays selected.
    QCOMPARE(m_changes.size(), 2);
    QVERIFY(plan->toggled());
    // Base map taps go to the switcher and leave the legend alone, unlike layer taps.
    QVERIFY(m_legend->calls.isEmpty());
    // A tap on the row itself goes the same way.
    auto* row = qobject_cast<ExtrasItemRenderer*>(view->mainList()->row(1));
    QVERIFY(row);
    // Plan is on at this point, so the tap on Photo in row 1 is a real change and is announced.
    row->tap();
    QCOMPARE(m_changes.last(), photo);
    // The row is looked up again rather than reusing the earlier pointer, so the check also holds
    // if the tap made the list rebuild its rows.
    QVERIFY(qobject_cast<ExtrasItemRenderer*>(view->mainList()->row(1))->hasDecorator());
}

void tst_ExtrasView::offlineTapsAreRefusedWithoutFlippingTheRow_data()
{
    // The network is off in each case; this column tells whether the offline connection pool is in
    // use as well. With it, layers and selections are carried out, while analyses, statistics and
    // classes are still refused.
    QTest::addColumn<bool>("offlineWork");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("carriedOut");
    QTest::newRow("online work: layer") << false << int(OrvikFunctionType::LAYER) << false;
    QTest::newRow("online work: analysis") << false << int(OrvikFunctionType::ANALYSIS) << false;
    QTest::newRow("offline work: layer") << true << int(OrvikFunctionType::LAYER) << true;
    QTest::newRow("offline work: selection") << true << int(OrvikFunctionType::SELECTION_LAYER) << true;
    QTest::newRow("offline work: analysis") << true << int(OrvikFunctionType::ANALYSIS) << false;
    QTest::newRow("offline work: statistic") << true << int(OrvikFunctionType::STATISTIC) << false;
    QTest::newRow("offline work: class") << true << int(MenuItem::NO_TYPE) << false;
}

void tst_ExtrasView::offlineTapsAreRefusedWithoutFlippingTheRow()
{
    QFETCH(bool, offlineWork);
    QFETCH(int, type);
    QFETCH(bool, carriedOut);
    const MenuItemPtr entry = extrasEntry(QStringLiteral("Entrée"), type);
    const MenuItemPtr plan = extrasEntry(QStringLiteral("Plan"), OrvikFunctionType::TMS);
    ExtrasView* view = show({entry, plan});
    // Set after show(), so that the view is built online and the tap alone meets the offline
    // state.
    RequestManager::IS_ONLINE = false;
    if (offlineWork)
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::OFFLINE;
    // The light pop-up can exist already, and a refusal text left in it would count as a toast for
    // this tap.
    if (VyAlert::lightPopUp())
        VyAlert::lightPopUp()->setAlertText(QString());

    view->onRowTapped(entry);
    // Entries start switched off, so a refused tap must leave the flag false, show the toast and
    // make no legend call. A tap that is carried out gives the opposite on all three.
    QCOMPARE(entry->toggled(), carriedOut);
    const bool toast
        = VyAlert::lightPopUp() && VyAlert::lightPopUp()->alertText() == ExtrasManagerBase::OFFLINE_UNAVAILABLE_TEXT;
    QCOMPARE(toast, !carriedOut);
    QCOMPARE(m_legend->calls.size(), carriedOut ? 1 : 0);
    // Base maps switch offline too.
    view->onRowTapped(plan);
    QCOMPARE(m_changes, MenuItemList{plan});
}

void tst_ExtrasView::switchingAnAnalysisOffDropsItsClassRows()
{
    const MenuItemPtr density
        = withChildren(extrasEntry(QStringLiteral("Densité"), OrvikFunctionType::ANALYSIS, true), {"faible", "forte"});
    const MenuItemPtr roads = extrasEntry(QStringLiteral("Voirie"), OrvikFunctionType::LAYER);
    ExtrasView* view = show({density, roads});
    QCOMPARE(view->rows().size(), 4);
    // Density is on, so this tap switches it off. Its classes are removed from the entry itself
    // and not just from the screen, taking the rows from 4 to 2.
    view->onRowTapped(density);
    QCOMPARE(labels(view->rows()), (QStringList{"Densité", "Voirie"}));
    QVERIFY(!density->toggled());
    QVERIFY(!density->hasChildren());
    QCOMPARE(view->mainList()->rowCount(), 2);
}

void tst_ExtrasView::classesReadLaterAreInsertedUnderTheirAnalysis()
{
    const MenuItemPtr density = extrasEntry(QStringLiteral("Densité"), OrvikFunctionType::ANALYSIS, true);
    const MenuItemPtr roads = extrasEntry(QStringLiteral("Voirie"), OrvikFunctionType::LAYER);
    ExtrasView* view = show({density, roads});
    pugi::xml_document legend;
    QVERIFY(legend.load_string(DENSITY_LAYER));
    // The view is already showing when the classes arrive, and no setData follows: filling the
    // entry must be enough to put both rows between Densité and Voirie.
    m_analyses->fillMenuItemsForItemAnalysisNode(density, legend.first_child(), true);
    QCOMPARE(labels(view->rows()), (QStringList{"Densité", "faible", "forte", "Voirie"}));
    QCOMPARE(view->mainList()->rowCount(), 4);

    // An entry without a row gets its classes, the screen stays as it is.
    const MenuItemPtr other = extrasEntry(QStringLiteral("Densité"), OrvikFunctionType::ANALYSIS, true);
    // This entry has the same label as the one on screen but is another object, so matching by
    // label would wrongly insert two more rows.
    m_analyses->fillMenuItemsForItemAnalysisNode(other, legend.first_child(), true);
    QCOMPARE(view->rows().size(), 4);
}

void tst_ExtrasView::routeShowsTheManagersListAndBackPops()
{
    // The application object brings its own navigator, so the window from init is taken down
    // first, with the host no longer current before it is destroyed.
    IPopUpHost::setCurrent(nullptr);
    m_host.reset();
    m_window.reset();
    // Declared before the application object, so it is destroyed after it at the end of the test.
    auto window = std::make_unique<QWidget>();
    window->resize(360, 640);
    OrvikMobileGP app(window.get());
    app.initialize();
    window->show();
    CapabilitiesConfig::initialLegendStatic = QStringLiteral("Voirie=1@Photo aérienne=1");
    app.extrasManager->setMapManager(m_map.get());
    // The group gives no row of its own. Its two base maps are expected above the layers although
    // the group is added last.
    auto group = extrasEntry(QStringLiteral("Fonds"), MenuItem::NO_TYPE);
    group->setChildren({extrasEntry(QStringLiteral("Plan"), OrvikFunctionType::TMS),
                        extrasEntry(QStringLiteral("Photo aérienne"), OrvikFunctionType::TMS)});
    app.extrasManager->addExtraMenuItems(
        {extrasEntry(QStringLiteral("Voirie"), OrvikFunctionType::LAYER),
         extrasEntry(QStringLiteral("Ecoles"), OrvikFunctionType::LAYER),
         withChildren(extrasEntry(QStringLiteral("Densité de population"), OrvikFunctionType::ANALYSIS),
                      {"Moins de 500 hab/km²", "500 à 2000 hab/km²", "Plus de 2000 hab/km²"}),
         extrasEntry(QStringLiteral("Modifier les bornes"), OrvikFunctionType::MODIF_GEOM), group});
    writeSelectionFile(QStringLiteral("selection_Chantiers en cours.sqlite"));

    ViewNavigator* stack = app.viewNavigator();
    NavigationEvent open(NavigationEvent::GO_TO_VIEW, MobileConstants::EXTRAS_VIEW);
    // This request carries no data, so the view is filled from the manager's list, with the
    // selection database from the folder on top.
    app.navigator()->dispatchEvent(open);
    auto* view = qobject_cast<ExtrasView*>(stack->activeView());
    QVERIFY(view);
    QCOMPARE(labels(view->rows()),
             (QStringList{"Sélection : Chantiers en cours", "Plan", "Photo aérienne", "Voirie", "Ecoles",
                          "Densité de population", "Moins de 500 hab/km²", "500 à 2000 hab/km²",
                          "Plus de 2000 hab/km²"}));
    writeScreenshot(stack, QStringLiteral("ExtrasView"));

    // Data given with the request wins over the manager's list.
    NavigationEvent given(NavigationEvent::GO_TO_VIEW, MobileConstants::EXTRAS_VIEW,
                          QVariant::fromValue(MenuItemList{extrasEntry(QStringLiteral("Seule"), 10)}));
    app.navigator()->dispatchEvent(given);
    auto* second = qobject_cast<ExtrasView*>(stack->activeView());
    QVERIFY(second && second != view);
    // The given data replaces the manager's entries, but the selection row stays because it comes
    // from the folder.
    QCOMPARE(labels(second->rows()), (QStringList{"Sélection : Chantiers en cours", "Seule"}));

    second->backButton()->click();
    // The second request pushed a new view above the first, so going back must return the same
    // first object and not a rebuilt one.
    QCOMPARE(stack->activeView(), view);
    // The static legend set above is shared state and would otherwise reach later tests.
    CapabilitiesConfig::resetShared();
}

void tst_ExtrasView::treeGroupsReachTheApplicationsExtrasList()
{
    OrvikMobileGP app;
    const XmlAnswer tree = XmlAnswer::parseText(QStringLiteral(
        "<FUNCTIONS><status code=\"0\"/>"
        "<ITEM id=\"extras\"><ITEM name=\"Voirie\"><TYPEFONCTION>10</TYPEFONCTION></ITEM></ITEM>"
        "<ITEM id=\"services\"><ITEM name=\"Plan\"><TYPEFONCTION>11</TYPEFONCTION></ITEM></ITEM>"
        "</FUNCTIONS>"));
    QVERIFY(tree.isXml());
    // Feeds the parsed tree straight to the manager without a request. Entries of both groups,
    // "extras" and "services", must end up in the one extras list, in tree order.
    app.planInteractifManager->handleAnswer(tree, false);
    QCOMPARE(labels(app.extrasManager->getExtrasItems()), (QStringList{"Voirie", "Plan"}));
    // A second tree replaces the list.
    app.planInteractifManager->handleAnswer(tree, false);
    // Adding instead of replacing would give 4 entries here.
    QCOMPARE(app.extrasManager->getExtrasItems().size(), 2);
}

QTEST_MAIN(tst_ExtrasView)
#include "tst_ExtrasView.moc"

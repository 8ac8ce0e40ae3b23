/*
 * Drives the proximity-search list and its distinct-value filter as real widgets in a screen
 * stack, tapping rows at chosen positions and reading the result back from the menu entries.
 * push() hands a menu tree to the view, which lists it flat; a tap on the row flips the entry's
 * flag, while a tap on its list icon sends a search to a fake server or reads a local store.
 * Capabilities, connection type and remembered checks are process-wide, which is why cleanup()
 * resets them between tests. Store writes are queued, so waitForKinds() has to succeed before a
 * screen is opened on freshly written points.
 */
#include "../app/Screenshots.h"
#include "ScreenStackFixture.h"
#include "../app/TempStorage.h"
#include "../layers/TestSession.h"

#include "FakeCommandAnswers.h"
#include "FakeServer.h"

#include "app/widgets/BackButton.h"
#include "app/config/CapabilitiesConfig.h"
#include "app/widgets/CheckItemRenderer.h"
#include "app/widgets/ItemList.h"
#include "app/widgets/ListAndCheckItemRenderer.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "app/menu/ProxSearch.h"
#include "app/shell/ViewNavigator.h"
#include "search/search/POIDistinctFilterView.h"
#include "search/search/MainResultsController.h"
#include "search/search/POIView.h"
#include "storage/stores/POIPersistor.h"
#include "storage/stores/POIPersistorMaster.h"

#include <QtTest>

namespace {

// Children are set only when there are some, so a leaf is left as its constructor made it.
// showDetails matters for groups: removeHierarchy() lists the children of a group only when it is
// true.
MenuItemPtr search(const QString& label, const MenuItemList& children = {}, bool showDetails = true)
{
    auto entry = std::make_shared<ProxSearch>();
    entry->setLabel(label);
    if (!children.isEmpty())
        entry->setChildren(children);
    entry->setShowDetails(showDetails);
    return entry;
}

QStringList labels(const MenuItemList& entries)
{
    QStringList out;
    for (const MenuItemPtr& entry : entries)
        out << entry->label();
    return out;
}

// Walks the view's values in list order, so the result tells which values are checked but not in
// which order they were tapped.
QStringList checkedValues(const POIDistinctFilterView& view)
{
    QStringList out;
    for (const POIDistinctFilterPtr& value : view.dp())
        if (value->toggled())
            out << value->label();
    return out;
}

// The kind goes into display2, the field whose distinct values the filter offers. Both coordinates
// are the same for every school because no test here looks at positions.
SearchResultModelPtr school(const QString& id, const QString& kind)
{
    auto model = std::make_shared<SearchResultModel>();
    model->setChampGeo(id);
    model->setName(QStringLiteral("École ") + id);
    model->setDisplay1(QStringLiteral("École ") + id);
    model->setDisplay2(kind);
    model->setCenterX(100);
    model->setCenterY(100);
    return model;
}

// The search's store holds that many distinct kinds (its writes are queued).
bool waitForKinds(POIPersistorMaster& master, const QString& searchName, int count)
{
    return QTest::qWaitFor(
        [&] {
            // -1 stands for no answer yet and -2 for an answer without rows. A failed read
            // therefore ends the inner wait at once, counts as a mismatch, and the outer wait asks
            // again until its five seconds are over.
            int found = -1;
            master.getDistinct(POIView::DISTINCT_FIELD, searchName,
                               [&found](const std::optional<SQLResult>& rows, const QVariantMap&) {
                                   found = rows ? int(rows->data.size()) : -2;
                               });
            (void)QTest::qWaitFor([&found] { return found != -1; }, 1000);
            return found == count;
        },
        5000);
}

// Clicks at half the row's height, so x alone decides whether the list icon or the rest of the row
// is hit.
void tap(QWidget* row, int x)
{
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(x, row->height() / 2));
}

} // namespace

// The proximity-search screen and its distinct-value filter in the screen stack.
class tst_POIView : public QObject {
    Q_OBJECT

    ScreenStackFixture m_screens;
    // A reference to the fixture's own pointer, not a copy, so it follows whatever navigator the
    // fixture holds at the moment. m_screens has to be declared before it, since members are
    // initialised in declaration order.
    ViewNavigator*& m_navigator = m_screens.navigator;

    // The tree travels as the view's data, and its entries are shared pointers: a tap in the view
    // changes the very objects the test holds. Pending events are run before returning, so that
    // rows have been laid out when a caller asks for their geometry.
    POIView* push(const MenuItemList& tree, POIView::Services services = POIView::Services())
    {
        auto* view = static_cast<POIView*>(
            m_navigator->pushView(std::make_unique<POIView>(services), QVariant::fromValue(tree)));
        QCoreApplication::processEvents();
        return view;
    }

private slots:
    void init();
    void cleanup();
    void removeHierarchy_data();
    void removeHierarchy();
    void rowsShowGroupsAndListIcons();
    void rowTapSwitchesTheSearch();
    void listIconOfAListedSearchAsksItsWholeList_data();
    void listIconOfAListedSearchAsksItsWholeList();
    void distinctValuesOpenTheFilter_data();
    void distinctValuesOpenTheFilter();
    void filterChecksBecomeTheGroupFilterAndAreRemembered();
};

// When this check fails, Qt Test skips the test function, so the tests can use m_navigator without
// checking it.
void tst_POIView::init()
{
    QVERIFY(m_screens.show());
}

// Qt Test calls this after every data row too, even a failed one, so settings made halfway through
// a row do not reach the next. The screens are closed first, while the shared state they were
// opened under is still in place.
void tst_POIView::cleanup()
{
    m_screens.close();
    CapabilitiesConfig::resetShared();
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
    POIPersistor::resetShared();
    POIDistinctFilterView::memory.clear();
}

// Flattening goes one level down only. For G > G1 > G11 the expected list is G, G1: G1 is added as
// a child of G, but its own children are not looked at.
void tst_POIView::removeHierarchy_data()
{
    QTest::addColumn<MenuItemList>("tree");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("plain entries keep their order") << MenuItemList{search("A"), search("B")} << QStringList{"A", "B"};
    QTest::newRow("a group is followed by its children")
        << MenuItemList{search("G", {search("G1"), search("G2")}), search("B")} << QStringList{"G", "G1", "G2", "B"};
    QTest::newRow("a group without details is listed alone")
        << MenuItemList{search("G", {search("G1")}, false), search("B")} << QStringList{"G", "B"};
    QTest::newRow("grandchildren are left out")
        << MenuItemList{search("G", {search("G1", {search("G11")})})} << QStringList{"G", "G1"};
    QTest::newRow("an empty tree") << MenuItemList{} << QStringList{};
}

void tst_POIView::removeHierarchy()
{
    QFETCH(MenuItemList, tree);
    QFETCH(QStringList, expected);
    // Taken before the call to show that the flat list is a separate one: for G with G1 and G2
    // next to B the result has four entries, while the tree must still have two.
    const qsizetype before = tree.size();
    QCOMPARE(labels(POIView::removeHierarchy(tree)), expected);
    QCOMPARE(tree.size(), before);
}

// A listed search shows its list icon, a distinct-value head only offline;
// a group row is underlined.
void tst_POIView::rowsShowGroupsAndListIcons()
{
    CapabilitiesConfig::poiListsStatic = {"Ecoles"};
    // The names of one group are joined by "@", and the first is its head. "Classes" is the label
    // of the second entry below, so that row is the one whose icon depends on the mode.
    CapabilitiesConfig::poiDistinctsStatic = {"Classes@Classes maternelles"};
    const MenuItemList tree{search("Ecoles"), search("Classes"),
                            search("Equipements", {search("Gymnases"), search("Piscines")})};
    for (const QString& mode : {ConnectionPool::ONLINE, ConnectionPool::OFFLINE}) {
        // Set before the push, so the view is built under the mode being checked.
        ConnectionPool::CONNECTION_POOL_TYPE = mode;
        POIView* view = push(tree);
        QCOMPARE(view->title(), POIView::POI_VIEW_NAME);
        // Fixes the row numbers used below: the group is row 2 and its first child row 3, although
        // the tree itself has only three entries.
        QCOMPARE(labels(view->rows()), (QStringList{"Ecoles", "Classes", "Equipements", "Gymnases", "Piscines"}));
        auto row = [view](int i) { return static_cast<ListAndCheckItemRenderer*>(view->mainList()->row(i)); };
        QVERIFY(row(0)->isCheckList());
        QCOMPARE(row(1)->isCheckList(), mode == ConnectionPool::OFFLINE);
        QVERIFY(!row(3)->isCheckList());
        QVERIFY(row(2)->labelUnderlined());
        QVERIFY(!row(3)->labelUnderlined());
        if (mode == ConnectionPool::OFFLINE) {
            // Switched on only while the picture is taken. The flag lives on the entry and would
            // outlast the view, so it is put back by hand.
            tree.at(2)->children().at(0)->setToggled(true);
            writeScreenshot(m_navigator, QStringLiteral("poi_view"));
            tree.at(2)->children().at(0)->setToggled(false);
        }
        m_navigator->popView();
    }
}

// Outside the list icon a tap flips the search; the flag stays on the entry
// after the screen is gone.
void tst_POIView::rowTapSwitchesTheSearch()
{
    const MenuItemList tree{search("Ecoles"), search("Parcelles")};
    // Gives the back button a screen to return to, and the test a pointer to recognise it by.
    View* under = m_navigator->pushView(std::make_unique<View>());
    POIView* view = push(tree);
    tap(view->mainList()->row(1), 20);
    QVERIFY(tree.at(1)->toggled());
    QVERIFY(!tree.at(0)->toggled());
    tap(view->mainList()->row(1), 20);
    QVERIFY(!tree.at(1)->toggled());
    // Leaves the first entry switched on before going back. The last check then reads the tree,
    // not the view, which was handed to the navigator and must not be used once it has been
    // popped.
    tap(view->mainList()->row(0), 20);
    view->backButton()->click();
    QCOMPARE(m_navigator->activeView(), under);
    QVERIFY(tree.at(0)->toggled());
}

void tst_POIView::listIconOfAListedSearchAsksItsWholeList_data()
{
    QTest::addColumn<bool>("toggledBefore");
    QTest::newRow("search off") << false;
    QTest::newRow("search on") << true;
}

// A "Recherche" for the whole list, without extent or limit; its answer goes
// to the results controller, which opens the results screen. The tap also
// switches an off search on and leaves an on one on.
void tst_POIView::listIconOfAListedSearchAsksItsWholeList()
{
    QFETCH(bool, toggledBefore);
    FakeServer server;
    FakeCommandAnswers::install(server);
    QVERIFY(server.listen());
    openTestSession(server);
    CapabilitiesConfig::poiListsStatic = {"Ecoles"};
    MainResultsController controller;
    controller.setNavigator(m_navigator);
    QList<std::pair<QString, QVariant>> routed;
    // Notes each request to change the screen together with its data, so the results can be
    // checked without looking into the screen that shows them.
    m_navigator->addEventListener(NavigationEvent::GO_TO_VIEW, [&routed](Event& e) {
        const auto& go = static_cast<NavigationEvent&>(e);
        routed.append({go.viewId(), go.data()});
    });

    const MenuItemList tree{search("Ecoles")};
    tree.first()->setToggled(toggledBefore);
    POIView::Services services;
    services.mainResultsController = &controller;
    POIView* view = push(tree, services);
    auto* row = static_cast<ListAndCheckItemRenderer*>(view->mainList()->row(0));
    // The middle of the icon is taken from the row's own geometry, so the tap still hits it when
    // the layout changes.
    tap(row, row->decoratorGeometry().center().x());
    QVERIFY(tree.first()->toggled());
    // The answer comes over a socket, so the event has to be waited for. The size is checked
    // before first() is used, which must not be called on an empty list.
    QTRY_COMPARE(routed.size(), 1);
    QCOMPARE(routed.first().first, MobileConstants::RESULTS_VIEW);
    const auto results = routed.first().second.value<QList<SearchResultModelPtr>>();
    QCOMPARE(results.size(), 2);
    QCOMPARE(results.first()->nameRech(), QStringLiteral("Ecoles"));

    const QList<FakeRequest> sent = server.commands("Recherche");
    QCOMPARE(sent.size(), 1);
    // The text is compared as a whole, so an extent or any other extra item inside it fails here.
    // The two checks after it look at the separate keys of the request.
    QCOMPARE(sent.first().value("ACTION"), QStringLiteral("Recherche!NAME=Ecoles!INTERACTIVE=0!ALLFILTERS=0!ALLFILLED=0"));
    QVERIFY(!sent.first().hasKey("FILTER_EXTENT"));
    QVERIFY(!sent.first().hasKey("MAX_RESULTS"));
    // The request manager is a process-wide instance, whereas the server is a local of this test.
    // It is reset while the server still exists, so the next test begins with a fresh one.
    RequestManager::resetInstance();
}

void tst_POIView::distinctValuesOpenTheFilter_data()
{
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<bool>("toggledBefore");
    QTest::addColumn<QStringList>("shown");

    // Three schools with two kinds: "Publique" is stored twice and must be offered once. The
    // expected values are written in sorted order because the test sorts what it reads.
    QTest::newRow("two values, search off") << QStringList{"Publique", "Privée", "Publique"} << false
                                            << QStringList{"Privée", "Publique"};
    QTest::newRow("two values, search on") << QStringList{"Publique", "Privée"} << true
                                           << QStringList{"Privée", "Publique"};
    // An empty list of shown values stands for no filter screen at all, not for an empty one.
    QTest::newRow("a single value opens nothing") << QStringList{"Publique", "Publique"} << false << QStringList{};
}

// Offline, the list icon of a distinct-value head reads the distinct values
// of its store; the tap also switches an off search on and leaves an on one on.
void tst_POIView::distinctValuesOpenTheFilter()
{
    QFETCH(QStringList, kinds);
    QFETCH(bool, toggledBefore);
    QFETCH(QStringList, shown);
    // Declared before the master so that it is destroyed after it: locals go in reverse order, and
    // the stores need their directory until they are gone.
    TempStorage storage;
    PersistorBase::PREFIX_APPNAME = "demo";
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::OFFLINE;
    CapabilitiesConfig::poiDistinctsStatic = {"Ecoles@Ecoles primaires"};
    POIPersistorMaster master;
    QList<SearchResultModelPtr> stored;
    for (int i = 0; i < kinds.size(); ++i)
        stored << school(QString::number(i + 1), kinds.at(i));
    master.putPOI("Ecoles", stored);
    // The set drops repeated kinds, so Publique, Privée, Publique waits for 2 and not 3. Without
    // this wait the tap could read a store that is still being filled.
    QVERIFY(waitForKinds(master, "Ecoles", int(QSet<QString>(kinds.begin(), kinds.end()).size())));

    const MenuItemList tree{search("Ecoles")};
    tree.first()->setToggled(toggledBefore);
    POIView::Services services;
    services.poiPersistorMaster = &master;
    POIView* view = push(tree, services);
    auto* row = static_cast<ListAndCheckItemRenderer*>(view->mainList()->row(0));
    QVERIFY(row->isCheckList());
    tap(row, row->decoratorGeometry().center().x());
    QVERIFY(tree.first()->toggled());
    // That no screen opens cannot be waited for directly. Another read of the same store is made
    // after the one the tap started, which gives the earlier one time to answer.
    if (shown.isEmpty()) {
        // Read, then nothing: the same screen stays on top.
        QVERIFY(waitForKinds(master, "Ecoles", 1));
        QCOMPARE(m_navigator->activeView(), view);
        return;
    }
    // The cast gives null for any other screen, so the wait ends once the filter is on top and the
    // plain cast after it is valid.
    QTRY_VERIFY(qobject_cast<POIDistinctFilterView*>(m_navigator->activeView()));
    auto* filter = static_cast<POIDistinctFilterView*>(m_navigator->activeView());
    QCOMPARE(filter->title(), POIDistinctFilterView::FILTER_VIEW_NAME);
    QStringList values;
    for (const POIDistinctFilterPtr& value : filter->dp())
        values << value->label();
    // The order in which the store returns its values is not part of the check. Sorted, "Privée"
    // comes before "Publique", as in the expected list.
    values.sort();
    QCOMPARE(values, shown);
    QCOMPARE(filter->field(), QStringLiteral("display2"));
    filter->backButton()->click();
    QCOMPARE(m_navigator->activeView(), view);
}

// Checked values filter the search and its group, in list order; the filter
// screen shows them again in the same run; no value checked is no filter.
void tst_POIView::filterChecksBecomeTheGroupFilterAndAreRemembered()
{
    TempStorage storage;
    PersistorBase::PREFIX_APPNAME = "demo";
    CapabilitiesConfig::poiDistinctsStatic = {"Ecoles@Ecoles primaires"};
    // Lets a filter set on one search reach the rest of its group: with "Ecoles@Ecoles primaires",
    // checks made on the store of "Ecoles" must also be found under "Ecoles primaires". It is
    // installed before the first check is made.
    POIPersistor::setDistinctGroupResolver(&CapabilitiesConfig::getAllPOIDistinctFromPrimary);
    POIPersistorMaster master;
    master.putPOI("Ecoles", {school("1", "Publique")});
    QVERIFY(waitForKinds(master, "Ecoles", 1));
    POIPersistor* store = master.getPOIList().value("Ecoles");

    // Makes new, unchecked objects for each opening. Checks found on the second screen can
    // therefore only come from the remembered values, not from objects left over from the first.
    auto values = [] {
        return QList<POIDistinctFilterPtr>{std::make_shared<POIDistinctFilter>("Publique"),
                                          std::make_shared<POIDistinctFilter>("Privée"),
                                          std::make_shared<POIDistinctFilter>("Sous contrat")};
    };
    auto open = [&] {
        return static_cast<POIDistinctFilterView*>(m_navigator->pushView(
            std::make_unique<POIDistinctFilterView>(values(), store, POIView::DISTINCT_FIELD, nullptr)));
    };
    // A name without an entry yields a default filter with no values, so a filter that was removed
    // and one that was emptied both read as an empty list.
    auto filterOf = [](const QString& name) { return POIPersistor::additionnalFilters().value(name).filterValues; };

    POIDistinctFilterView* filter = open();
    QCoreApplication::processEvents();
    tap(filter->mainList()->row(2), 20);
    tap(filter->mainList()->row(2), 20);
    QCOMPARE(checkedValues(*filter), QStringList{"Sous contrat"});
    tap(filter->mainList()->row(0), 20);
    QCOMPARE(checkedValues(*filter), (QStringList{"Publique", "Sous contrat"}));
    QCOMPARE(filterOf("Ecoles"), (QStringList{"Publique", "Sous contrat"}));
    QCOMPARE(filterOf("Ecoles primaires"), (QStringList{"Publique", "Sous contrat"}));
    QCOMPARE(POIPersistor::additionnalFilters().value("Ecoles").field, QStringLiteral("display2"));
    // The memory is keyed by the store's table name and keeps the order of checking: "Sous
    // contrat" was checked before "Publique". The filter above has the same two values in list
    // order.
    QCOMPARE(POIDistinctFilterView::memory.value(store->tableName()), (QStringList{"Sous contrat", "Publique"}));
    writeScreenshot(m_navigator, QStringLiteral("poi_distinct_filter_view"));
    m_navigator->popView();

    filter = open();
    QCoreApplication::processEvents();
    QCOMPARE(checkedValues(*filter), (QStringList{"Publique", "Sous contrat"}));
    // Unchecks the two remembered values, rows 0 and 2, which must empty the filter of the whole
    // group and the memory as well.
    tap(filter->mainList()->row(0), 20);
    tap(filter->mainList()->row(2), 20);
    QCOMPARE(checkedValues(*filter), QStringList{});
    QCOMPARE(filterOf("Ecoles"), QStringList{});
    QCOMPARE(filterOf("Ecoles primaires"), QStringList{});
    QVERIFY(POIDistinctFilterView::memory.value(store->tableName()).isEmpty());
}

// The class is declared in a source file, so the meta-object code that Q_OBJECT needs is included
// here, after the class definition.
QTEST_MAIN(tst_POIView)
#include "tst_POIView.moc"

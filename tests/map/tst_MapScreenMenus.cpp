/*
 * Checks the lists that open under the map's buttons: which rows they offer, where they open and
 * what a pick sets off. A list is opened on one shared anchored pop-up, pick sends that pop-up's
 * list a change event, and the menus object turns the row into a call on the geolocation double,
 * the measuring tool or the event broker. Its meaning therefore depends on the list opened last,
 * and a pick closes the list. The last tests check how the extras entries decide which buttons are
 * shown.
 */
#include "MapViewDoubles.h"

#include "app/menu/ExtrasManager.h"
#include "app/menu/MenuOrvikEvent.h"
#include "app/menu/OrvikFunctionType.h"
#include "map/view/MapMeasure.h"
#include "map/view/MapScreenMenus.h"
#include "protocol/ui/BasicAnchorPopUp.h"
#include "protocol/events/EventBroker.h"
#include "protocol/events/ListChangeEvent.h"
#include "protocol/ui/LightPopUp.h"
#include "protocol/ui/OverlayPopUpHost.h"
#include "protocol/ui/PopUpSkinMobile.h"
#include "protocol/net/RequestManager.h"
#include "protocol/ui/VyAlert.h"

#include <QPushButton>
#include <QTest>

namespace {
MenuItemPtr item(int type, const QString& label = QStringLiteral("x"))
{
    auto entry = std::make_shared<MenuItem>();
    entry->setItemType(type);
    entry->setLabel(label);
    return entry;
}
}

class TestMapScreenMenus : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void geolocationListOffersTheGpsPointFirstWhileEditingOrMeasuring_data();
    void geolocationListOffersTheGpsPointFirstWhileEditingOrMeasuring();
    void twoGpsPointPicksBeforeAnyPositionListenOnceAndAddOnePoint();
    void picksReachTheirTargetsAndCloseTheList();
    void picksWithoutAListOrOutsideItAreIgnored();
    void theListOpensUnderItsButton_data();
    void theListOpensUnderItsButton();
    void extrasItemsDecideTheButtons_data();
    void extrasItemsDecideTheButtons();

private:
    void pick(int row);
    QStringList rowLabels() const;

    // The window is the Qt parent of anchor and button, so those two are plain pointers that are
    // valid only while the window lives. init sets them anew for each test.
    std::unique_ptr<QWidget> window;
    std::unique_ptr<OverlayPopUpHost> host;
    BasicAnchorPopUp* anchor = nullptr;
    QPushButton* button = nullptr;
    std::unique_ptr<MapScreenMenus> menus;
    std::unique_ptr<GeolocationDouble> geolocation;
};

void TestMapScreenMenus::init()
{
    window = std::make_unique<QWidget>();
    window->resize(400, 700);
    host = std::make_unique<OverlayPopUpHost>(window.get());
    // The current host is a global setting, so cleanup clears it before the host is destroyed.
    IPopUpHost::setCurrent(host.get());
    anchor = new BasicAnchorPopUp(window.get());
    button = new QPushButton(window.get());
    button->setGeometry(300, 10, 48, 48);
    window->show();
    // The layout tests read widths and positions, which need a window that is really shown.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    menus = std::make_unique<MapScreenMenus>(anchor);
    geolocation = std::make_unique<GeolocationDouble>();
    menus->setGeolocationManager(geolocation.get());
}

void TestMapScreenMenus::cleanup()
{
    // The menus go first, as they were given pointers to the anchor and to the geolocation double.
    // The window goes after its host and deletes the anchor and the button with it.
    menus.reset();
    geolocation.reset();
    IPopUpHost::setCurrent(nullptr);
    host.reset();
    window.reset();
    // Tests subscribe with lambdas that refer to their own local variables; no such subscription
    // may last into the next test.
    EventBroker::clearAllSubscriptions();
    RequestManager::IS_ONLINE = false;
}

void TestMapScreenMenus::pick(int row)
{
    // Stands in for a tap on a row: the change goes from no selection (-1) to the given row.
    ListChangeEvent picked(ListChangeEvent::CHANGE, -1, row);
    anchor->list()->dispatchEvent(picked);
}

QStringList TestMapScreenMenus::rowLabels() const
{
    QStringList labels;
    // Asks the list itself for each label, so the texts compared are those the list shows and not
    // those of the entries handed in.
    for (const QVariant& entry : anchor->list()->items())
        labels << anchor->list()->itemLabel(entry);
    return labels;
}

void TestMapScreenMenus::geolocationListOffersTheGpsPointFirstWhileEditingOrMeasuring_data()
{
    QTest::addColumn<bool>("editingOrMeasuring");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("normal") << false
                            << QStringList{MapScreenMenus::MY_POSITION_LABEL, MapScreenMenus::FIT_ALL_LABEL};
    QTest::newRow("edit or measure") << true
                                     << QStringList{MapScreenMenus::PLACE_POINT_GPS_LABEL,
                                                    MapScreenMenus::MY_POSITION_LABEL, MapScreenMenus::FIT_ALL_LABEL};
}

void TestMapScreenMenus::geolocationListOffersTheGpsPointFirstWhileEditingOrMeasuring()
{
    QFETCH(bool, editingOrMeasuring);
    QFETCH(QStringList, rows);
    menus->openGeolocList(button, 50, editingOrMeasuring);
    QVERIFY(anchor->isOpen());
    QCOMPARE(anchor->label(), MapScreenMenus::GEOLOC_TITLE);
    QCOMPARE(rowLabels(), rows);
    // The fixed entries are not changed by the list made for an edit.
    QCOMPARE(menus->geolocEntries(false).size(), 2);
}

void TestMapScreenMenus::twoGpsPointPicksBeforeAnyPositionListenOnceAndAddOnePoint()
{
    QList<QPointF> added;
    menus->setGpsPointSink([&added](const QPointF& p) { added << p; });
    // With the last argument true, row 0 is the GPS point. No position is known yet, so both picks
    // have to wait for one.
    for (int i = 0; i < 2; ++i) {
        menus->openGeolocList(button, 50, true);
        pick(0);
        QVERIFY(!anchor->isOpen());
    }
    // Each pick asks for a position, but no point is added before one arrives.
    QCOMPARE(geolocation->requests, 2);
    QVERIFY(menus->geolocationListenerFlag());
    QCOMPARE(added.size(), 0);

    geolocation->move(QPointF(700000, 6600000));
    // Two picks were waiting, yet the one position gives one point, and the listener is then gone.
    QCOMPARE(added, (QList<QPointF>{QPointF(700000, 6600000)}));
    QVERIFY(!menus->geolocationListenerFlag());
    // The next positions are the map's, not new points.
    geolocation->move(QPointF(1, 2));
    QCOMPARE(added.size(), 1);

    // With a position, the point goes at once.
    menus->addGPSPoint();
    QCOMPARE(added.last(), QPointF(1, 2));
    // Still 2: a known position is used without a new request.
    QCOMPARE(geolocation->requests, 2);
}

void TestMapScreenMenus::picksReachTheirTargetsAndCloseTheList()
{
    MapMeasure measure;
    menus->setMeasure(&measure);
    ExtrasManager extras;
    menus->setExtrasManager(&extras);
    MenuItemPtr requested;
    EventBroker::subscribe(MenuOrvikEvent::ON_MODIF_GEOM_REQUESTED, [&requested](Event& e) {
        requested = static_cast<MenuOrvikEvent&>(e).menuItem();
    });

    menus->openGeolocList(button, 50, false);
    // Outside an edit or a measurement, row 0 is the user's position, which shows as one request.
    pick(0);
    QCOMPARE(geolocation->requests, 1);
    QVERIFY(!anchor->isOpen());

    menus->openMeasureTypeList(button, 50);
    QCOMPARE(anchor->label(), MapMeasure::TYPE_LIST_TITLE);
    QCOMPARE(rowLabels(), (QStringList{MapMeasure::DISTANCE_LABEL, MapMeasure::SURFACE_LABEL}));
    // Surface is picked first and distance second, so that the second check cannot pass on a value
    // that never changed.
    pick(1);
    QCOMPARE(measure.currentMeasureType(), int(MapMeasure::SURFACE));
    menus->openMeasureTypeList(button, 50);
    pick(0);
    QCOMPARE(measure.currentMeasureType(), int(MapMeasure::DISTANCE));

    const MenuItemPtr edit = item(OrvikFunctionType::MODIF_GEOM, QStringLiteral("Parcelles"));
    // The layer entry is left out of the list, so row 0 below is the edit although it was second
    // in the items.
    QVERIFY(menus->displayModifGeomButton({item(OrvikFunctionType::LAYER), edit}));
    menus->openModifGeomList(button, 50);
    QCOMPARE(anchor->label(), MapScreenMenus::MODIF_GEOM_TITLE);
    QCOMPARE(rowLabels(), QStringList{QStringLiteral("Parcelles")});
    // A static flag, put back to false in cleanup.
    RequestManager::IS_ONLINE = true;
    pick(0);
    // Compares the pointers: the event must carry the very item that was listed, not an equal one.
    QCOMPARE(requested, edit);
    QVERIFY(!anchor->isOpen());
}

void TestMapScreenMenus::picksWithoutAListOrOutsideItAreIgnored()
{
    // No list has been opened yet, so this row means nothing; row 5 below is past the two rows of
    // the open list.
    ListChangeEvent before(ListChangeEvent::CHANGE, -1, 0);
    menus->onAnchorSelection(before);
    menus->openGeolocList(button, 50, false);
    ListChangeEvent outside(ListChangeEvent::CHANGE, -1, 5);
    menus->onAnchorSelection(outside);
    QCOMPARE(geolocation->requests, 0);
}

void TestMapScreenMenus::theListOpensUnderItsButton_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("insideWidth");
    // On a narrow window the box fills the width less a margin on both sides; on a wide one it
    // stops at the maximum width.
    QTest::newRow("phone") << 400 << 400 - 2 * BasicAnchorPopUp::INSIDE_MARGIN;
    QTest::newRow("tablet") << 1000 << MapScreenMenus::MAX_INSIDE_WIDTH;
}

void TestMapScreenMenus::theListOpensUnderItsButton()
{
    QFETCH(int, windowWidth);
    QFETCH(int, insideWidth);
    // Size and place are set before the list opens, since the box and its arrow are checked
    // against them.
    window->resize(windowWidth, 700);
    button->move(windowWidth - 100, 10);
    menus->openGeolocList(button, 50, false);
    QCOMPARE(anchor->width(), windowWidth);
    QCOMPARE(anchor->paddingTop(), 55);
    QCOMPARE(anchor->inside()->width(), insideWidth);
    // The arrow's tip, measured from the box's right edge, is over the button's middle.
    const int middle = windowWidth - 100 + 24;
    // The button is 48 wide, so its middle is at 324 on the phone and 924 on the tablet. The box's
    // edge is mapped to the window to have both in the same coordinates.
    const int boxRight = anchor->inside()->mapTo(window.get(), QPoint(anchor->inside()->width(), 0)).x();
    QCOMPARE(boxRight - anchor->inside()->arrowOffset(), middle);
}

void TestMapScreenMenus::extrasItemsDecideTheButtons_data()
{
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<int>("extras"); // 1 shown, 0 hidden, -1 left as it is
    QTest::addColumn<int>("edits");
    const int layer = OrvikFunctionType::LAYER;
    const int edit = OrvikFunctionType::MODIF_GEOM;
    // Several layers show the extras button, none hides it, and exactly one leaves it as it is.
    // Edit entries do not count for it.
    QTest::newRow("two layers and an edit") << QList<int>{layer, edit, layer} << 1 << 1;
    QTest::newRow("one layer, no edit") << QList<int>{layer} << -1 << 0;
    QTest::newRow("one layer and two edits") << QList<int>{edit, layer, edit} << -1 << 2;
    QTest::newRow("nothing") << QList<int>{} << 0 << 0;
}

void TestMapScreenMenus::extrasItemsDecideTheButtons()
{
    QFETCH(QList<int>, types);
    QFETCH(int, extras);
    QFETCH(int, edits);
    MenuItemList items;
    for (int type : types)
        items << item(type, QString::number(items.size()));
    const std::optional<bool> shown = MapScreenMenus::extrasButtonVisibility(items);
    // An empty optional means "do not touch the button" and is written as -1 to fit the column.
    QCOMPARE(shown ? int(*shown) : -1, extras);
    // The call also fills the edit list, so modifGeomDP is read after it.
    QCOMPARE(menus->displayModifGeomButton(items), edits > 0);
    QCOMPARE(menus->modifGeomDP().size(), edits);
    for (const MenuItemPtr& entry : menus->modifGeomDP())
        QCOMPARE(entry->itemType(), OrvikFunctionType::MODIF_GEOM);
}

QTEST_MAIN(TestMapScreenMenus)
#include "tst_MapScreenMenus.moc"

/*
 * Drives the map screen through Qt Test: menu lists decide which action-bar buttons show, buttons
 * ask for other screens, and simulated device positions become points of a measure or of an edited
 * shape. The shell is set up and torn down around each run, and the geolocation and search doubles
 * are handed to the map view when a test opens it. Measuring and editing also need a map builder
 * and an extent, so those tests install them right after opening the map. Navigation away from the
 * map is recorded and stopped, which lets a test compare the requested screen ids.
 */
#include "../app/Screenshots.h"
#include "../app/ShellTestSupport.h"
#include "MapViewDoubles.h"

#include "app/widgets/BackButton.h"
#include "app/menu/ExtrasManager.h"
#include "app/widgets/GeolocationButton.h"
#include "app/shell/MobileConstants.h"
#include "app/menu/OrvikFunctionType.h"
#include "map/search/IProxSearchModel.h"
#include "map/build/MapBuilderBase.h"
#include "map/build/MapInstaller.h"
#include "map/build/MapManagerBase.h"
#include "map/view/MapMeasure.h"
#include "map/view/MapScreenMenus.h"
#include "map/view/MapView.h"
#include "map/markers/MarkerManagerFactory.h"
#include "map/markers/MobileMarkerManager.h"
#include "map/markers/MarkerBitmapElement.h"
#include "map/editing/ModifGeomManager.h"
#include "map/editing/ModifGeomMarkerManager.h"
#include "map/markers/MultiMarkerManager.h"
#include "mapcore/commands/AddFeatureMacroCommand.h"
#include "mapcore/vector/Feature.h"
#include "mapcore/view/FxMapContainer.h"
#include "mapcore/vector/Geometry.h"
#include "mapcore/layers/LayerManager.h"
#include "mapcore/view/MapContainer.h"
#include "protocol/ui/BasicAnchorPopUp.h"
#include "protocol/ui/BasicLabel.h"
#include "protocol/ui/LightPopUp.h"
#include "protocol/events/ListChangeEvent.h"
#include "protocol/ui/VyAlert.h"
#include "protocol/net/XmlAnswer.h"

#include <QPushButton>
#include <QtTest>

namespace {
// Puts its vertex pins on a layer without loading an edit first.
struct PreparedEdit : ModifGeomManager {
    using ModifGeomManager::prepareModifGeomMarkers;
};

// The label is the type written as a number, so entry(1) gives an item labelled "1".
MenuItemPtr entry(int type)
{
    auto item = std::make_shared<MenuItem>();
    item->setItemType(type);
    item->setLabel(QString::number(type));
    return item;
}
}

// The map screen's menus and action-bar items, and measuring from its start
// button to its back button.
class TestMapViewMenus : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void extrasAndEditButtonsFollowTheExtrasItems();
    void pointsOfInterestButtonIsDecidedByTheFirstList();
    void switchingStatesWithEveryButtonShownKeepsTheWindowWidth();
    void layersPointsOfInterestAndParametersOpenTheirScreens_data();
    void layersPointsOfInterestAndParametersOpenTheirScreens();
    void measuringWithGpsPointsFromStartToBack();
    void aGpsPointThatWaitedThroughTheEndOfMeasuringIsDropped();
    void aGpsPointDuringAnEditBecomesAVertexOfTheNewShape();

private:
    MapView* openMap();
    // A map to measure on, as after the build.
    void giveTheMapABuilder(MapView* view);
    void pick(MapView* view, int row);

    ShellFixture shell;
    // Owned here and lent to the map view as raw pointers by openMap(), so both doubles have to
    // outlive the view.
    std::unique_ptr<GeolocationDouble> geolocation;
    std::unique_ptr<ProxSearchModelDouble> proxSearches;
    // Ids of the screens asked for during the current run, in order, without the map's own id.
    // init() empties it.
    QStringList views;
};

// Qt Test calls this before each test function and before each data row, so rows don't see each
// other's navigation or doubles.
void TestMapViewMenus::init()
{
    shell.setUp();
    MapInstaller::install(*shell.app);
    MapView::multiTouchOverride = false;
    // Shortens the wait between starting to measure and the measure being ready. It is still
    // asynchronous, which is why the tests poll for macroCommand() after starting.
    MapMeasure::startDelay = 1;
    geolocation = std::make_unique<GeolocationDouble>();
    proxSearches = std::make_unique<ProxSearchModelDouble>();
    views.clear();
    shell.app->navigator()->addEventListener(
        NavigationEvent::GO_TO_VIEW,
        [this](Event& e) {
            const QString id = static_cast<NavigationEvent&>(e).viewId();
            // Requests for the map pass through untouched; other ids are noted and their event
            // goes no further.
            if (id == MobileConstants::MAP_VIEW)
                return;
            views << id;
            e.stopImmediatePropagation();
        },
        100);
}

void TestMapViewMenus::cleanup()
{
    // The shell goes first, while the doubles its map view was given still exist.
    shell.tearDown();
    geolocation.reset();
    proxSearches.reset();
    // This override and the start delay are static, so they would carry over into the next run if
    // left as init() set them.
    MapView::multiTouchOverride.reset();
    MapMeasure::startDelay = MapMeasure::START_DELAY;
}

MapView* TestMapViewMenus::openMap()
{
    return openMapView(*shell.app, geolocation.get(), proxSearches.get());
}

// Gives the view and the builder one and the same extent. With a viewport of 400 by 600 pixels it
// runs from x 700000 to 710000 and from y 6600000 down to 6585000, so the GPS point (701500,
// 6595000) lies 60 pixels from the left edge and 200 from the top.
void TestMapViewMenus::giveTheMapABuilder(MapView* view)
{
    auto* manager = dynamic_cast<MapManagerBase*>(shell.app->mapManager);
    QVERIFY(manager);
    // 25 m a pixel, the shape of the widget.
    const QSize pixels = view->host()->viewport()->size();
    // The order is top, bottom, right, left.
    const MapExtent extent(6600000, 6600000 - 25.0 * pixels.height(), 700000 + 25.0 * pixels.width(), 700000);
    view->mapContainer()->setExtent(extent, false);
    manager->setMapBuilder(std::make_unique<MapBuilderBase>(view->mapContainer(), extent, XmlAnswer(), QStringList()));
}

// Chooses a row of the open anchor pop-up by sending the list's change event directly, then checks
// that the choice closed the pop-up. A failed check returns from this helper alone; the calling
// test goes on.
void TestMapViewMenus::pick(MapView* view, int row)
{
    QVERIFY(view->anchor()->isOpen());
    ListChangeEvent picked(ListChangeEvent::CHANGE, -1, row);
    view->anchor()->list()->dispatchEvent(picked);
    QVERIFY(!view->anchor()->isOpen());
}

void TestMapViewMenus::extrasAndEditButtonsFollowTheExtrasItems()
{
    MapView* view = openMap();
    QVERIFY(view);
    view->onExtraItems({});
    QVERIFY(!view->isControlShown(view->extrasButton()));
    // The extras come after the screen: it hears them from the extras manager.
    shell.app->extrasManager->addExtraMenuItems({entry(OrvikFunctionType::LAYER), entry(OrvikFunctionType::MODIF_GEOM),
                                                 entry(OrvikFunctionType::LAYER)});
    QVERIFY(view->isControlShown(view->extrasButton()));
    QVERIFY(view->isControlShown(view->modifGeomButton()));
    view->onModifGeomClick();
    // Of the three extras, just the one MODIF_GEOM item reaches the edit button's list; the two
    // LAYER items belong to the extras button.
    QCOMPARE(view->anchor()->list()->count(), 1);
    view->anchor()->close();

    // A new list replaces the earlier one: without a MODIF_GEOM item the edit button goes away
    // again.
    view->onExtraItems({entry(OrvikFunctionType::LAYER)});
    QVERIFY(view->isControlShown(view->extrasButton()));
    QVERIFY(!view->isControlShown(view->modifGeomButton()));

    view->onExtraItems({entry(OrvikFunctionType::MODIF_GEOM)});
    QVERIFY(view->isControlShown(view->modifGeomButton()));
}

void TestMapViewMenus::pointsOfInterestButtonIsDecidedByTheFirstList()
{
    MapView* view = openMap();
    QVERIFY(view);
    QVERIFY(!view->isControlShown(view->poiButton()));
    proxSearches->replace({entry(1)});
    QVERIFY(view->isControlShown(view->poiButton()));
    // A later login's list changes nothing.
    proxSearches->replace({});
    QVERIFY(view->isControlShown(view->poiButton()));
}

void TestMapViewMenus::switchingStatesWithEveryButtonShownKeepsTheWindowWidth()
{
    MapView* view = openMap();
    QVERIFY(view);
    // The casts give the braced list a single element type, since the buttons are of different
    // classes.
    for (QWidget* button : {static_cast<QWidget*>(view->searchButton()), static_cast<QWidget*>(view->extrasButton()),
                            static_cast<QWidget*>(view->modifGeomButton()), static_cast<QWidget*>(view->poiButton()),
                            static_cast<QWidget*>(view->geolocButton()), static_cast<QWidget*>(view->parametersButton())})
        view->showControl(button, true);
    const int width = shell.window->width();
    // For a moment the bar holds the new navigation and the old buttons.
    view->enterSearchState();
    view->setCurrentState(MapView::NORMAL_STATE);
    QCOMPARE(shell.window->width(), width);
}

void TestMapViewMenus::layersPointsOfInterestAndParametersOpenTheirScreens_data()
{
    // Holds the button's Qt object name, by which the test looks it up in the window.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("viewId");
    QTest::newRow("layers") << "extrasButton" << MobileConstants::EXTRAS_VIEW;
    QTest::newRow("points of interest") << "poiButton" << MobileConstants::POI_VIEW;
    QTest::newRow("parameters") << "parametersButton" << MobileConstants::PARAMETERS_VIEW;
}

void TestMapViewMenus::layersPointsOfInterestAndParametersOpenTheirScreens()
{
    QFETCH(QString, button);
    QFETCH(QString, viewId);
    MapView* view = openMap();
    QVERIFY(view);
    auto* control = shell.window->findChild<QPushButton*>(button);
    QVERIFY(control);
    control->click();
    // Comparing the whole list also proves that the click asked for one screen and no more.
    QCOMPARE(views, QStringList{viewId});
}

void TestMapViewMenus::measuringWithGpsPointsFromStartToBack()
{
    MapView* view = openMap();
    QVERIFY(view);
    giveTheMapABuilder(view);
    MapContainer* map = view->mapContainer();

    // A shown set of pins steps aside while measuring.
    MarkerManagerFactory factory;
    factory.setBasicMarkerManager([] { return new MobileMarkerManager(); });
    MultiMarkerManager registry;
    registry.setMarkerManagerFactory(&factory);
    shell.app->multiMarkerManager = &registry;
    // Declared after the registry, so it runs before the registry is destroyed, also when a failed
    // check returns early.
    const auto unset = qScopeGuard([this] { shell.app->multiMarkerManager = nullptr; });
    registry.setVisibility(QStringLiteral("poi"), true);

    auto* start = view->startMeasuringButton()->findChild<QPushButton*>(QStringLiteral("startMeasuring"));
    QVERIFY(start);
    start->click();
    QCOMPARE(view->currentState(), MapView::MEASURE_STATE);
    QVERIFY(VyAlert::lightPopUp());
    QCOMPARE(VyAlert::lightPopUp()->alertText(), MapMeasure::START_TOAST);
    QVERIFY(map->layerManager()->getLayerById(MapMeasure::MEASURE_LAYER_NAME));
    // The state changes on the click, but the command appears only after the start delay, and the
    // pins are checked as hidden once it is there.
    QTRY_VERIFY(view->measure()->macroCommand());
    QCOMPARE(registry.temporarilyHiddenIds(), QStringList{QStringLiteral("poi")});
    QVERIFY(registry.shownIds().isEmpty());

    // Two positions of the device, 1.5 km apart.
    for (const QPointF& at : {QPointF(700000, 6595000), QPointF(701500, 6595000)}) {
        // The position is set before the click so that the request made by picking row 0 has one
        // to report.
        geolocation->position = at;
        view->geolocButtonMeasure()->click();
        QCOMPARE(view->anchor()->label(), QStringLiteral("Géolocalisation"));
        pick(view, 0);
    }
    // Both points share y 6595000, so the length is 701500 - 700000 = 1500 m, shown as 1.500 km.
    // The dash fills the second part of the text for a line.
    QTRY_COMPARE(view->measureResultLabel()->text(), QStringLiteral("1.500 km / -"));
    writeScreenshot(view, QStringLiteral("map_measure_line"));

    view->measureTypeButton()->click();
    QCOMPARE(view->anchor()->label(), MapMeasure::TYPE_LIST_TITLE);
    writeScreenshot(view, QStringLiteral("map_measure_type_list"));
    pick(view, 1);
    QCOMPARE(view->measure()->currentMeasureType(), int(MapMeasure::SURFACE));
    // Changing the type to a surface clears the result of the line.
    QCOMPARE(view->measureResultLabel()->text(), QString());

    view->measureBackButton()->click();
    QCOMPARE(view->currentState(), MapView::NORMAL_STATE);
    QVERIFY(!map->layerManager()->getLayerById(MapMeasure::MEASURE_LAYER_NAME));
    // Going back shows again the set that measuring had hidden.
    QCOMPARE(registry.shownIds(), QStringList{QStringLiteral("poi")});
}

void TestMapViewMenus::aGpsPointThatWaitedThroughTheEndOfMeasuringIsDropped()
{
    MapView* view = openMap();
    QVERIFY(view);
    giveTheMapABuilder(view);
    view->onMeasureStart();
    QTRY_VERIFY(view->measure()->macroCommand());
    view->onGeolocClick(view->geolocButtonMeasure());
    pick(view, 0);
    // No position was set beforehand, so the request is still pending when measuring stops below.
    QCOMPARE(geolocation->requests, 1);
    view->onMeasureStopClick();

    // The late position must neither reopen measuring nor leave a listener, a measure layer or a
    // result behind.
    geolocation->move(QPointF(700000, 6595000));
    QCOMPARE(view->currentState(), MapView::NORMAL_STATE);
    QVERIFY(!view->screenMenus()->geolocationListenerFlag());
    QVERIFY(!view->mapContainer()->layerManager()->getLayerById(MapMeasure::MEASURE_LAYER_NAME));
    QCOMPARE(view->measureResultLabel()->text(), QString());
}

void TestMapViewMenus::aGpsPointDuringAnEditBecomesAVertexOfTheNewShape()
{
    MapView* view = openMap();
    QVERIFY(view);
    giveTheMapABuilder(view);
    auto* mapManager = dynamic_cast<MapManagerBase*>(shell.app->mapManager);
    const QString layer = QStringLiteral("parcelles");
    mapManager->mapBuilder()->addDrawLayerOnTop(layer);
    MarkerManagerFactory factory;
    factory.setBasicMarkerManager([] { return new MobileMarkerManager(); });
    MultiMarkerManager registry;
    registry.setMarkerManagerFactory(&factory);
    PreparedEdit edit;
    edit.setMapManager(mapManager);
    edit.setMultiMarkerManager(&registry);
    // The installed manager is kept and put back by the guard, which runs before the local edit
    // object is destroyed.
    IModifGeomManager* installed = shell.app->modifGeomManager;
    shell.app->modifGeomManager = &edit;
    const auto restore = qScopeGuard([this, installed] { shell.app->modifGeomManager = installed; });
    // A new polygon on the edit layer.
    edit.prepareModifGeomMarkers(layer, QList<int>{1});
    ModifGeomMarkerManager* vertices = edit.modifGeomMarkerManager();
    QVERIFY(vertices);
    // Handing the view this data is what switches it to the edit state.
    view->setData(MapView::MODIFGEOM);
    QCOMPARE(view->currentState(), MapView::MODIFGEOM_STATE);

    const QPointF position(701000, 6595000);
    geolocation->position = position;
    view->geolocButtonMG()->click();
    QCOMPARE(view->anchor()->list()->itemLabel(view->anchor()->list()->items().first()),
             MapScreenMenus::PLACE_POINT_GPS_LABEL);
    pick(view, 0);
    QVERIFY(vertices->addedFeature());
    // The shape starts empty, so one GPS pick gives exactly one pin and one point.
    QCOMPARE(vertices->addedMarkers().size(), 1);
    const PointList points = vertices->addedFeature()->getGeometryAt(0)->pointsSys();
    QCOMPARE(points.size(), 1);
    // The pins place vertices through the map's pixels.
    const double pixel = view->mapContainer()->getZoom();
    QVERIFY2(qAbs(points.first()->x - position.x()) <= pixel && qAbs(points.first()->y - position.y()) <= pixel,
             qPrintable(QStringLiteral("%1 %2 (pixel %3)").arg(points.first()->x).arg(points.first()->y).arg(pixel)));
}

QTEST_MAIN(TestMapViewMenus)
#include "tst_MapViewMenus.moc"

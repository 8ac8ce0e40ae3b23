/*
 * Drives a ResultsView inside a ViewNavigator, with a position the test sets and, where needed, a
 * MainResultsController. Results enter as the data of pushView(), through setSrms(), through a
 * GO_TO_VIEW event, or by stepping to another search held by the controller; the rows and the
 * title are then read back. In the other direction, the globe button and row taps lead to markers
 * in the search layer and a request for the map view. init() and cleanup() open and close the
 * screen stack around each test.
 */
#include "../app/Screenshots.h"
#include "ScreenStackFixture.h"
#include "../map/BitmapMarkerFixture.h"

#include "app/widgets/ItemList.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "app/shell/ViewNavigator.h"
#include "app/menu/TextSearch.h"
#include "map/view/IGeolocationManager.h"
#include "map/bubbles/InfoBubbleManagerBase.h"
#include "map/build/MapManager.h"
#include "map/markers/MarkerFactory.h"
#include "map/markers/MarkerManagerFactory.h"
#include "map/markers/MobileMarkerManager.h"
#include "map/markers/MultiMarkerManager.h"
#include "map/markers/ResultsMarkerManager.h"
#include "search/search/MainResultsController.h"
#include "search/search/ResultsView.h"
#include "search/search/SearchResultRow.h"

#include <QPushButton>
#include <QtTest>

namespace {

// A device position set by the test.
class StillPosition : public IGeolocationManager {
public:
    std::optional<QPointF> position;
    bool isSupported() const override { return true; }
    // Nothing is announced here: a screen learns the position just by asking latestPosition().
    void getGeolocation() override {}
    std::optional<QPointF> latestPosition() const override { return position; }
};

SearchResultModelPtr result(const QString& name, double x, double y, const QString& search = "Ecoles")
{
    auto model = std::make_shared<SearchResultModel>();
    model->setName(name);
    model->setValue(QStringLiteral("Rue ") + name);
    // The name doubles as the object id, so a marker of this result is known by search and name,
    // such as "Ecoles||Curie".
    model->setChampGeo(name);
    model->setCenterX(x);
    model->setCenterY(y);
    model->setNameRech(search);
    return model;
}

using Results = QList<SearchResultModelPtr>;

// A search of a map query: switched on, holding its results.
std::shared_ptr<TextSearch> answered(const QString& label, const Results& results)
{
    auto search = std::make_shared<TextSearch>();
    search->setLabel(label);
    search->setToggled(true);
    QVariantList held;
    // The pointers are wrapped, the models are not copied, so the search and the test's own list
    // share the same objects.
    for (const SearchResultModelPtr& result : results)
        held << QVariant::fromValue(result);
    search->setResults(held);
    return search;
}

QStringList shownLabels(const ResultsView& view)
{
    QStringList out;
    for (int i = 0; i < view.mainList()->rowCount(); ++i)
        out << view.mainList()->row(i)->labelText();
    return out;
}

} // namespace

// The results screen in the screen stack: rows by distance, its takeover of
// results requests, stepping between searches and sending rows to the map.
class tst_ResultsView : public QObject {
    Q_OBJECT

    ScreenStackFixture m_screens;
    // A reference to the fixture's pointer, so a change there shows here too. It must stay below
    // m_screens, as members are initialised in the order of their declaration.
    ViewNavigator*& m_navigator = m_screens.navigator;
    StillPosition m_position;

    ResultsView* push(const Results& results, MainResultsController* controller = nullptr)
    {
        ResultsView::Services services;
        services.mainResultsController = controller;
        services.geolocationManager = &m_position;
        services.navigator = m_navigator;
        // The navigator takes over the screen; the plain pointer returned is for use while the
        // screen stays in the stack. The cast relies on pushView() returning the very view it was
        // given.
        auto* view = static_cast<ResultsView*>(
            m_navigator->pushView(std::make_unique<ResultsView>(services), QVariant::fromValue(results)));
        QCoreApplication::processEvents();
        return view;
    }

private slots:
    void init()
    {
        QVERIFY(m_screens.show());
        // Runs before each data row as well, so a position set by one row does not reach the next.
        m_position.position.reset();
    }
    void cleanup() { m_screens.close(); }

    void rowsFollowThePosition_data();
    void rowsFollowThePosition();
    void resultsRequestWhileShownReplacesTheRows();
    void stepsThroughTheSearchesOfAMapQuery();
    void globeAndRowTapSendResultsToTheMap();
};

void tst_ResultsView::rowsFollowThePosition_data()
{
    QTest::addColumn<bool>("hasPosition");
    QTest::addColumn<Results>("results");
    QTest::addColumn<QStringList>("labels");

    // New models for each row: the screen writes the distance into them, and shared ones would
    // carry it from one row to the next.
    auto schools = [] {
        return Results{result("Jaurès", 12.9, 0), result("Curie", 3, 4), result("Zola", 0, 5), result("Hugo", 5, 0)};
    };
    QTest::newRow("no position: the server's order, names alone")
        << false << schools() << QStringList{"Jaurès", "Curie", "Zola", "Hugo"};
    // From (0, 0), Curie at (3, 4) is the root of 9 + 16, 5 units away, as are Zola and Hugo, so
    // these three keep their given order. Jaurès at 12.9 shows 12: the fraction is cut, not
    // rounded.
    QTest::newRow("a position: nearest first, whole map units, ties in their order")
        << true << schools() << QStringList{"5m - Curie", "5m - Zola", "5m - Hugo", "12m - Jaurès"};
}

void tst_ResultsView::rowsFollowThePosition()
{
    QFETCH(bool, hasPosition);
    QFETCH(Results, results);
    QFETCH(QStringList, labels);
    if (hasPosition)
        m_position.position = QPointF(0, 0);
    // Just the last result gets another search name, which tells where the title comes from: the
    // last of the given list. Once sorted by distance the last row is Jaurès, still under
    // "Ecoles".
    results.last()->setNameRech("Ecoles primaires");
    ResultsView* view = push(results);
    QCOMPARE(shownLabels(*view), labels);
    QCOMPARE(view->title(), QStringLiteral("Ecoles primaires"));
    // The caller's list keeps its order and its names, the "12m - " being part of the row label
    // alone; the distance, however, is written into the shared models.
    QCOMPARE(results.first()->name(), QStringLiteral("Jaurès"));
    QCOMPARE(results.first()->distance(), hasPosition ? 12 : 0);
    QCOMPARE(view->mainList()->row(0)->messageText(), view->dp().first()->value());
    if (hasPosition)
        writeScreenshot(m_navigator, QStringLiteral("results_view"));

    // The same results again: each distance once, from the latest position.
    view->setSrms(results);
    QCOMPARE(shownLabels(*view), labels);
    // An empty list: no rows, the title stays.
    view->setSrms({});
    QCOMPARE(view->mainList()->rowCount(), 0);
    QCOMPARE(view->title(), QStringLiteral("Ecoles primaires"));
}

// While the screen is active, a results request goes to it and no further;
// under another screen the routing gets it again, and back on top it takes them again.
void tst_ResultsView::resultsRequestWhileShownReplacesTheRows()
{
    QStringList routed;
    // This listener is added before the screen exists and still hears no results request while the
    // screen is active, so the takeover does not hang on who registered first.
    m_navigator->addEventListener(NavigationEvent::GO_TO_VIEW, [&routed](Event& e) {
        routed << static_cast<NavigationEvent&>(e).viewId();
    });
    ResultsView* view = push({result("Jaurès", 1, 1), result("Curie", 2, 2)});
    auto request = [this](const QString& viewId, const Results& results) {
        NavigationEvent go(NavigationEvent::GO_TO_VIEW, viewId, QVariant::fromValue(results));
        m_navigator->dispatchEvent(go);
    };
    request(MobileConstants::RESULTS_VIEW, {result("Parcelle 12", 1, 1, "Parcelles")});
    QCOMPARE(shownLabels(*view), QStringList{"Parcelle 12"});
    QCOMPARE(view->title(), QStringLiteral("Parcelles"));
    QCOMPARE(m_navigator->length(), 1);
    request(MobileConstants::MAP_VIEW, {});
    QCOMPARE(routed, QStringList{MobileConstants::MAP_VIEW});

    // A plain screen on top makes the results screen inactive without removing it; the request
    // then reaches the listener.
    m_navigator->pushView(std::make_unique<View>());
    request(MobileConstants::RESULTS_VIEW, {result("Curie", 2, 2)});
    QCOMPARE(routed, (QStringList{MobileConstants::MAP_VIEW, MobileConstants::RESULTS_VIEW}));
    m_navigator->popView();
    request(MobileConstants::RESULTS_VIEW, {result("Zola", 2, 2)});
    QCOMPARE(shownLabels(*view), QStringList{"Zola"});
    QCOMPARE(routed.size(), 2);
}

// The searches of a map query hold their results: stepping shows them
// without a request and stays within the list.
void tst_ResultsView::stepsThroughTheSearchesOfAMapQuery()
{
    MainResultsController controller;
    controller.setNavigator(m_navigator);
    const Results schools{result("Jaurès", 1, 1), result("Curie", 2, 2)};
    const Results parcels{result("Parcelle 12", 3, 3, "Parcelles"), result("Parcelle 13", 4, 4, "Parcelles")};
    controller.setTextSearches(IMainResultsController::TextSearchList{answered("Ecoles", schools),
                                                                      answered("Parcelles", parcels)});
    ResultsView* view = push(schools, &controller);
    QCOMPARE(view->textSearches().size(), 2);
    QCOMPARE(view->textSearchIdx(), 0);
    QVERIFY(!view->previousButton()->isEnabled());
    QVERIFY(view->nextButton()->isEnabled());

    view->nextButton()->click();
    QCOMPARE(view->title(), QStringLiteral("Parcelles"));
    QCOMPARE(shownLabels(*view), (QStringList{"Parcelle 12", "Parcelle 13"}));
    // Stepping also moves the controller's current search, and the stack length of 1 shows that
    // the same screen is reused.
    QCOMPARE(controller.currentTextSearch(), view->textSearches().at(1));
    QCOMPARE(m_navigator->length(), 1);
    QVERIFY(!view->nextButton()->isEnabled());
    // click() does nothing on a disabled button, so the method is called directly to check that it
    // keeps to the last search by itself.
    view->goToNextSearch();
    QCOMPARE(view->textSearchIdx(), 1);

    view->previousButton()->click();
    QCOMPARE(view->title(), QStringLiteral("Ecoles"));
    QCOMPARE(shownLabels(*view), (QStringList{"Jaurès", "Curie"}));
    view->goToPrevSearch();
    QCOMPARE(view->textSearchIdx(), 0);

    // A single search: nothing to step to.
    controller.setTextSearches(IMainResultsController::TextSearchList{answered("Ecoles", schools)});
    ResultsView* alone = push(schools, &controller);
    QVERIFY(!alone->previousButton()->isEnabled());
    QVERIFY(!alone->nextButton()->isEnabled());
    alone->goToNextSearch();
    alone->goToPrevSearch();
    QCOMPARE(alone->textSearchIdx(), 0);
    QCOMPARE(shownLabels(*alone), (QStringList{"Jaurès", "Curie"}));
}

// The globe sends every row, in shown order, to the map; a tapped row goes alone.
void tst_ResultsView::globeAndRowTapSendResultsToTheMap()
{
    BitmapMarkerFixture canvas;
    MapManagerBase maps;
    maps.setMapContainer(canvas.map);
    MarkerManagerFactory factory;
    factory.setMapManager(&maps);
    factory.setMarkersContainer(canvas.canvas);
    factory.setBasicMarkerManager([] { return new MobileMarkerManager(); });
    // The search layer is a ResultsMarkerManager; marker() below looks its markers up in that
    // layer by id.
    factory.setMarkerManagerClass(MultiMarkerManager::SEARCH_MARKER_MANAGER_ID, [] { return new ResultsMarkerManager(); });
    MarkerFactory markers;
    MultiMarkerManager registry;
    registry.setMarkerManagerFactory(&factory);
    registry.setMarkerFactory(&markers);
    registry.setMapManager(&maps);
    registry.setMarkersContainer(canvas.canvas);
    MainResultsController controller;
    controller.setNavigator(m_navigator);
    controller.setMultiMarkerManager(&registry);
    QStringList routed;
    m_navigator->addEventListener(NavigationEvent::GO_TO_VIEW, [&routed](Event& e) {
        routed << static_cast<NavigationEvent&>(e).viewId();
    });
    m_position.position = QPointF(0, 0);
    // Given far to near: Jaurès at (30, 40) is 50 away, Curie at (3, 4) is 5, so the rows show
    // Curie first and row(1) is Jaurès.
    ResultsView* view = push({result("Jaurès", 30, 40), result("Curie", 3, 4)}, &controller);
    auto marker = [&registry](const QString& id) {
        return registry.getMarker(MultiMarkerManager::SEARCH_MARKER_MANAGER_ID, QStringLiteral("Ecoles||") + id);
    };

    view->globeButton()->click();
    QCOMPARE(routed, QStringList{MobileConstants::MAP_VIEW});
    QVERIFY(marker("Jaurès"));
    QVERIFY(marker("Curie"));

    // The tapped row replaces what the globe sent: of the two markers just Jaurès is left.
    QTest::mouseClick(view->mainList()->row(1), Qt::LeftButton, {}, QPoint(20, 10));
    QCOMPARE(routed, (QStringList{MobileConstants::MAP_VIEW, MobileConstants::MAP_VIEW}));
    QVERIFY(marker("Jaurès"));
    QVERIFY(!marker("Curie"));
}

QTEST_MAIN(tst_ResultsView)
#include "tst_ResultsView.moc"

#include "MapSteps.h"

#include "app/widgets/GeolocationButton.h"
#include "map/markers/IMarker.h"
#include "map/bubbles/InfoBubbleManager.h"
#include "map/markers/MarkerManagerBase.h"
#include "map/bubbles/MobileInfoBubble.h"
#include "map/markers/MultiMarkerManager.h"
#include "map/search/MultiSuggestResultIR.h"
#include "search/position/GeolocationManager.h"
#include "search/search/POIView.h"
#include "search/position/RecordedPositionSource.h"

#include "FakeCommandAnswers.h"
#include "FakeProxSearches.h"
#include "FakeSuggestions.h"

#include <QListWidget>

#include <cmath>

// A field user looks for an address, follows the schools around while
// moving the map, then asks the map to follow the device on a short walk.
class tst_Journey6Search : public JourneyRun {
    Q_OBJECT
public:
    tst_Journey6Search() : JourneyRun(QStringLiteral("journey6")) {}

private:
    MapView* mapView() const { return activeView<MapView>(); }
    QPoint onScreen(const QPointF& mapPoint) const { return MapSteps::onScreen(*this, mapPoint); }
    QPointF mapCentre() const { return MapSteps::mapCentre(*this); }
    QStringList suggestionRows() const
    {
        // Header rows get a "# " in front, so one comparison of the list checks the order, the
        // texts and which rows are headers. The map has to be the active view, as mapView() is
        // used unchecked.
        QStringList rows;
        QListWidget* list = mapView()->suggestList();
        for (int i = 0; i < list->count(); ++i)
            rows << (list->item(i)->data(MultiSuggestResultIR::HEADER_ROLE).toBool() ? QStringLiteral("# ")
                                                                                      : QString())
                        + list->item(i)->text();
        return rows;
    }
    QList<FakeRequest> proximityRequests(const QString& search) const
    {
        // Keeps the order of the server's record, on which the map move below relies when it takes
        // last() as the newest request.
        QList<FakeRequest> found;
        for (const FakeRequest& request : FakeProxSearches::proximityRequests(*server()))
            if (FakeCommandAnswers::actionItems(request).value(QStringLiteral("NAME")) == search)
                found << request;
        return found;
    }
    // The text searches sent, leaving out the proximity searches of the map.
    QList<FakeRequest> addressSearches() const
    {
        QList<FakeRequest> found;
        for (const FakeRequest& request : commands(QStringLiteral("Recherche")))
            if (FakeCommandAnswers::actionItems(request).value(QStringLiteral("NAME")) == FakeSuggestions::ADDRESS_SEARCH)
                found << request;
        return found;
    }
    QList<IMarkerPtr> markersOf(const QString& layer) const
    {
        auto* markers = dynamic_cast<MarkerManagerBase*>(app()->multiMarkerManager->markerManager(layer));
        return markers ? markers->getMarkers() : QList<IMarkerPtr>();
    }
    // The ids shown by a marker layer, inside the window's map.
    QSet<QString> shownIds(const QString& layer) const
    {
        // Judged by the marker's centre, so the set changes when the map moves even if the layer
        // holds the same markers.
        QSet<QString> ids;
        const QRect area = MapSteps::mapArea(*this);
        for (const IMarkerPtr& marker : markersOf(layer))
            if (area.contains(onScreen(QPointF(marker->centerX(), marker->centerY()))))
                ids << marker->uniqueId();
        return ids;
    }
    static bool near(const QPointF& a, const QPointF& b, double metres)
    {
        // Straight-line distance in map units, with the limit itself excluded: (0, 0) and (3, 4)
        // are 5 apart, so they are near for 6 but not for 5.
        return std::hypot(a.x() - b.x(), a.y() - b.y()) < metres;
    }

    // Not owned: init() hands the source over to the geolocation manager, so this is usable only
    // while the manager keeps it.
    RecordedPositionSource* m_sensor = nullptr;

private slots:
    void init()
    {
        RecordedPositionSource::REPLAY_INTERVAL_MS = 150;
        startServer();
        startClient(MapSteps::launchSample(*this));
        // The device's position sensor, for a walk in the sample's town.
        auto sensor = std::make_unique<RecordedPositionSource>();
        // Taken before the move, which leaves the unique_ptr null.
        m_sensor = sensor.get();
        app()->geolocationManager->setPositionSource(std::move(sensor));
        MapSteps::logIn(*this);
    }
    void cleanup()
    {
        endRun();
        // The interval is a static that outlives the run, so it is put back even after a failed
        // slot.
        RecordedPositionSource::REPLAY_INTERVAL_MS = 1000;
    }

    void suggestionsATextSearchTheSchoolsAroundAndTheWalk()
    {
        MapView* view = mapView();
        QVERIFY(view);
        shot(QStringLiteral("map"));

        // Typing proposes the sample's addresses; one request for the text the user paused on.
        tap(view->searchButton());
        QVERIFY(view->searchField()->isVisible());
        typeText(QStringLiteral("rue"));
        QVERIFY(waitFor([&] { return suggestionRows().size() == 4; }));
        QCOMPARE(suggestionRows(),
                 (QStringList{"# Adresse", "1 rue de l'Église", "3 rue du Parc", "5 rue des Écoles"}));
        const QList<FakeRequest> suggested = commands(QStringLiteral("SuggestContent"));
        QCOMPARE(suggested.size(), 1);
        QCOMPARE(suggested.first().value(FakeSuggestions::ADDRESS_FILTER), QStringLiteral("rue"));
        shot(QStringLiteral("suggestions"));

        // The submit searches the proposed addresses; the one school found is
        // shown on the map with its bubble.
        pressReturn();
        QVERIFY(waitFor([&] { return !addressSearches().isEmpty(); }));
        const FakeRequest search = addressSearches().first();
        QStringList sent;
        for (const auto& pair : search.pairs)
            if (pair.first == FakeSuggestions::ADDRESS_FILTER)
                sent << pair.second;
        QCOMPARE(sent, (QStringList{"1 rue de l'Église", "3 rue du Parc", "5 rue des Écoles"}));
        InfoBubbleManager* bubbles = app()->infoBubbleManager;
        QVERIFY(waitFor([&] { return mapView() && bubbles->shownInfoBubble(); }));
        QVERIFY(waitForIdle());
        auto* bubble = dynamic_cast<MobileInfoBubble*>(bubbles->shownInfoBubble());
        QVERIFY(bubble);
        QVERIFY2(bubble->line1().contains(QStringLiteral("École Jules Ferry")), qPrintable(bubble->line1()));
        QVERIFY(bubble->isVisible());
        shot(QStringLiteral("text_search_result"));

        // The proximity screen switches the primary schools on; their markers
        // come with the map's extent.
        tap(mapView()->poiButton());
        QVERIFY(waitFor([&] { return qobject_cast<POIView*>(app()->viewNavigator()->activeView()); }));
        QVERIFY(visibleText(POIView::POI_VIEW_NAME));
        tap(visibleText(FakeProxSearches::PRIMARY_SCHOOLS));
        QVERIFY(waitFor([&] { return !proximityRequests(FakeProxSearches::PRIMARY_SCHOOLS).isEmpty(); }));
        shot(QStringLiteral("proximity_searches"));
        pressBack();
        QVERIFY(waitFor([&] { return mapView() && !shownIds(FakeProxSearches::PRIMARY_SCHOOLS).isEmpty(); }));
        const QSet<QString> first = shownIds(FakeProxSearches::PRIMARY_SCHOOLS);
        shot(QStringLiteral("primary_schools"));

        // Moving the map asks for what is new there only.
        const int asked = int(proximityRequests(FakeProxSearches::PRIMARY_SCHOOLS).size());
        QSet<QString> received;
        for (const IMarkerPtr& marker : markersOf(FakeProxSearches::PRIMARY_SCHOOLS))
            received << marker->uniqueId().section(QStringLiteral("||"), -1);
        // Away from the bubble, which takes the finger for itself.
        const QPoint from(300, 560);
        drag(from, from + QPoint(-200, 0));
        QVERIFY(waitFor([&] { return proximityRequests(FakeProxSearches::PRIMARY_SCHOOLS).size() > asked; }));
        const QHash<QString, QString> next =
            FakeCommandAnswers::actionItems(proximityRequests(FakeProxSearches::PRIMARY_SCHOOLS).last());
        const QStringList ignored = next.value(QStringLiteral("IGNORE_FEATURES")).split('@', Qt::SkipEmptyParts);
        QCOMPARE(QSet<QString>(ignored.begin(), ignored.end()), received);
        QVERIFY(waitFor([&] { return shownIds(FakeProxSearches::PRIMARY_SCHOOLS) != first; }));
        shot(QStringLiteral("map_moved"));

        // The position: the map follows the walk from the user's request on.
        m_sensor->append({48.8566, 2.3522, 15});
        GeolocationManager* position = app()->geolocationManager;
        QVERIFY(mapView()->geolocButton()->isVisible());
        tap(mapView()->geolocButton());
        QVERIFY(waitFor([&] { return MapSteps::listRow(*this, QStringLiteral("Afficher ma position")).has_value(); }));
        shot(QStringLiteral("position_menu"));
        tap(*MapSteps::listRow(*this, QStringLiteral("Afficher ma position")));
        QVERIFY(waitFor([&] { return position->latestPosition().has_value(); }));
        QVERIFY(waitFor([&] { return near(mapCentre(), *position->latestPosition(), 1); }));
        const QPointF start = *position->latestPosition();
        for (const PositionReading& step : {PositionReading{48.8570, 2.3522, 10}, PositionReading{48.8574, 2.3530, 10}})
            m_sensor->append(step);
        QVERIFY(waitFor([&] { return m_sensor->remaining() == 0 && !near(*position->latestPosition(), start, 1); }));
        QVERIFY(waitFor([&] { return near(mapCentre(), *position->latestPosition(), 1); }));
        const IMarkerPtr here = app()->multiMarkerManager->getMarker(MultiMarkerManager::GEOLOCATION_MARKER_MANAGER_ID,
                                                                     position->positionMarkerId());
        QVERIFY(here);
        // The theme's position picture is drawn where the device is.
        const QPoint mark = onScreen(QPointF(here->centerX(), here->centerY()));
        QVERIFY(MapSteps::mapArea(*this).contains(mark));
        const QImage picture(FakeServer::sampleRoot() + QStringLiteral("/demo/images/position160.png"));
        QVERIFY(!picture.isNull());
        const QColor expected = picture.pixelColor(picture.width() / 2, picture.height() / 2);
        // Drawn by the next paints of the view, which a loaded machine may hold back.
        const auto drawn = [&] { return window()->grab(QRect(mark, QSize(1, 1))).toImage().pixelColor(0, 0).name(); };
        waitFor([&] { return drawn() == expected.name(); });
        QCOMPARE(drawn(), expected.name());
        // The tiles of the new place, for the picture.
        QTest::qWait(600);
        shot(QStringLiteral("position_followed"));

        // Once the user moves the map, the walk goes on under the mark alone,
        // until the position is asked for again.
        drag(QPoint(300, 560), QPoint(100, 560));
        QVERIFY(waitFor([&] { return !near(mapCentre(), *position->latestPosition(), 100); }));
        const QPointF moved = mapCentre();
        const QPointF before = *position->latestPosition();
        m_sensor->append({48.8578, 2.3534, 10});
        QVERIFY(waitFor([&] { return !near(*position->latestPosition(), before, 1); }));
        QVERIFY(near(mapCentre(), moved, 1));
        tap(mapView()->geolocButton());
        QVERIFY(waitFor([&] { return MapSteps::listRow(*this, QStringLiteral("Afficher ma position")).has_value(); }));
        tap(*MapSteps::listRow(*this, QStringLiteral("Afficher ma position")));
        QVERIFY(waitFor([&] { return near(mapCentre(), *position->latestPosition(), 1); }));
    }
};

JOURNEY_MAIN(tst_Journey6Search)
#include "tst_Journey6Search.moc"

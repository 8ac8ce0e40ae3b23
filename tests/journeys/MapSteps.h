#pragma once

#include "JourneyRun.h"

#include "app/widgets/ItemList.h"
#include "infosheet/sheet/InfoSheetView.h"
#include "map/bubbles/IInfoBubble.h"
#include "map/bubbles/InfoBubbleManager.h"
#include "map/build/MapManagerBase.h"
#include "map/markers/MarkerManagerBase.h"
#include "map/markers/MultiMarkerManager.h"
#include "mapcore/view/MapContainer.h"
#include "offline/OfflineData.h"
#include "offline/OfflineDatasView.h"
#include "offline/OfflineSettingsView.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/ui/SimpleConfirmPopUp.h"

#include "FakeProxSearches.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QListWidget>
#include <QUrl>

// What the search and media journeys share: the sample application opened
// from a launch URI and logged in, and where things of the map lie on the
// screen.
namespace MapSteps {

// The launch URI that opens the sample application, as a device hands it over.
inline QStringList launchSample(const JourneyRun& run)
{
    return {QStringLiteral("orvik://open?appUrl=") + QString::fromLatin1(QUrl::toPercentEncoding(run.applicationUrl()))
            + QStringLiteral("&appName=D%C3%A9mo")};
}

// The login screen, filled as the user does, then the map once built.
inline void logIn(JourneyRun& run)
{
    QVERIFY(run.waitFor([&] { return run.activeViewId() == QLatin1String("LoginView"); }));
    QVERIFY(run.waitForText(QStringLiteral("Se connecter")));
    QVERIFY(run.waitForIdle());
    run.tap(run.visibleWidget(QStringLiteral("loginInput")));
    run.typeText(QStringLiteral("demo"));
    run.tap(run.visibleWidget(QStringLiteral("passInput")));
    run.typeText(QStringLiteral("demo"));
    run.tap(run.visibleText(QStringLiteral("Se connecter")));
    QVERIFY(run.waitFor([&] { return run.activeViewId() == QLatin1String("MapView"); }));
    QVERIFY(run.waitFor([&] { return run.app()->loggedOnce() && !run.app()->isLoading(); }, 15000));
    QVERIFY(run.waitForIdle());
}

inline MapContainer* mapOf(const JourneyRun& run)
{
    auto* manager = dynamic_cast<MapManagerBase*>(run.app()->mapManager);
    return manager ? manager->mapContainer() : nullptr;
}

inline QPointF mapCentre(const JourneyRun& run)
{
    const MapExtent e = mapOf(run)->getExtent();
    return QPointF((e.west + e.east) / 2, (e.south + e.north) / 2);
}

// The part of the window the map screen covers.
inline QRect mapArea(const JourneyRun& run)
{
    const MapView* view = run.activeView<MapView>();
    return view ? QRect(view->mapTo(run.window(), QPoint()), view->size()) : QRect();
}

// Where an item of the map's scene lies in the window.
inline QPoint onScreen(const JourneyRun& run, const QGraphicsItem* item, const QPointF& local)
{
    QGraphicsView* view = item->scene()->views().first();
    return view->viewport()->mapTo(run.window(), view->mapFromScene(item->mapToScene(local)));
}

// Where a point of the map (map units) lies in the window.
inline QPoint onScreen(const JourneyRun& run, const QPointF& mapPoint)
{
    MapContainer* map = mapOf(run);
    return onScreen(run, map, *map->convertSysToView(mapPoint));
}

// The middle of the bubble shown, in the window; none without one.
inline std::optional<QPoint> shownBubble(const JourneyRun& run)
{
    IInfoBubble* bubble = run.app()->infoBubbleManager->shownInfoBubble();
    auto* item = dynamic_cast<QGraphicsItem*>(bubble);
    if (!item || !item->isVisible())
        return std::nullopt;
    return onScreen(run, item, item->boundingRect().center());
}

// The middle of the shown list row (suggestions, menus) reading exactly
// `text`, in the window; none when no such row is shown.
inline std::optional<QPoint> listRow(const JourneyRun& run, const QString& text)
{
    for (QListWidget* list : run.window()->findChildren<QListWidget*>()) {
        if (!list->isVisible())
            continue;
        for (int i = 0; i < list->count(); ++i) {
            const QRect row = list->visualItemRect(list->item(i));
            if (list->item(i)->text() == text && list->viewport()->rect().contains(row.center()))
                return list->viewport()->mapTo(run.window(), row.center());
        }
    }
    return std::nullopt;
}

// From the offline settings: "Données hors-ligne", then the sample's package
// downloaded once the user confirms; left on the package list.
inline void downloadThePackage(JourneyRun& run)
{
    run.tap(run.visibleText(OfflineSettingsView::DATAS_LABEL));
    QVERIFY(run.waitFor([&] {
        auto* packages = run.activeView<OfflineDatasView>();
        return packages && !packages->packages().isEmpty() && packages->list()->row(0)
               && packages->list()->row(0)->isVisible();
    }));
    QVERIFY(run.waitForIdle());
    auto* packages = run.activeView<OfflineDatasView>();
    const OfflineDataPtr package = packages->packages().first();
    run.shot(QStringLiteral("packages"));
    run.tap(packages->list()->row(0));
    SimpleConfirmPopUp* question = nullptr;
    QVERIFY(run.waitFor([&] {
        for (SimpleConfirmPopUp* popUp : run.window()->findChildren<SimpleConfirmPopUp*>())
            if (popUp->isOpen())
                question = popUp;
        return question != nullptr;
    }));
    QCOMPARE(question->alertTitle(), OfflineDatasView::CONFIRM_TITLE);
    run.tap(question->leftButton());
    QVERIFY(run.waitFor([&] { return package->state() == OfflineDataState::DOWNLOADED; }, 20000));
    QVERIFY(run.waitForIdle());
    run.shot(QStringLiteral("package_downloaded"));
}

// School 12's marker on the map, its bubble, then its sheet's screen. A tap
// on a group of markers zooms in on it: the marker is tapped again where it
// now lies.
inline void openSchoolFromMarker(JourneyRun& run)
{
    for (int attempt = 0; attempt < 4 && !shownBubble(run); ++attempt) {
        IMarkerPtr school;
        QVERIFY(run.waitFor([&] {
            auto* markers = dynamic_cast<MarkerManagerBase*>(
                run.app()->multiMarkerManager->markerManager(FakeProxSearches::SCHOOLS));
            if (markers)
                for (const IMarkerPtr& marker : markers->getMarkers())
                    if (marker->uniqueId().endsWith(QStringLiteral("|12")))
                        school = marker;
            return school != nullptr;
        }));
        QVERIFY(run.waitForIdle());
        run.tap(onScreen(run, QPointF(school->centerX(), school->centerY())));
        run.waitFor([&] { return shownBubble(run).has_value(); }, 3000);
        QVERIFY(run.waitForIdle());
    }
    QVERIFY(shownBubble(run).has_value());
    run.tap(*shownBubble(run));
    QVERIFY(run.waitFor([&] { return run.activeView<InfoSheetView>() != nullptr; }));
}

} // namespace MapSteps

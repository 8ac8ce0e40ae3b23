#pragma once

#include "JourneyRun.h"

#include "map/IInfoBubble.h"
#include "map/InfoBubbleManager.h"
#include "map/MapManagerBase.h"
#include "mapcore/MapContainer.h"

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

} // namespace MapSteps

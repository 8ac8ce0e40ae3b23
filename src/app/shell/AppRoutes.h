#pragma once

#include "protocol/events/EventDispatcher.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class ActionEvent;
class NavigationEvent;
class OrvikMobileGP;
class OverlayPopUpHost;
class SearchResultModel;
class ViewNavigator;
class QWidget;

// The application object's screens and routes: the navigator it listens on,
// the screen stack, the view routes and the action handlers. Logs under the
// application object's name, which the log readers know.
class AppRoutes : public QObject {
    Q_OBJECT
public:
    static inline const QString UNKNOWN_ACTION_LOG = QStringLiteral("Impossible de trouver l'action ");
    static inline const QString UNKNOWN_VIEW_LOG = QStringLiteral("Impossible de trouver la vue ");
    static inline const QString MISSING_MANAGER_LOG = QStringLiteral("Aucun gestionnaire pour l'action ");

    using ViewOpener = std::function<void(const NavigationEvent&)>;
    using ActionHandler = std::function<void(ActionEvent&)>;

    // `window` hosts the pop-ups; none in tests that need no pop-up host.
    AppRoutes(OrvikMobileGP& app, QWidget* window);
    ~AppRoutes() override;

    EventDispatcher* navigator() const { return m_navigator; }
    ViewNavigator* viewNavigator() const;
    OverlayPopUpHost* popUpHost() const { return m_popUpHost.get(); }
    void setNavigator(EventDispatcher* navigator);
    void setViewRoute(const QString& viewId, ViewOpener opener);
    void setActionHandler(const QString& actionId, ActionHandler handler);

    // The screen stack inside the window and its first routes.
    void createScreens(QWidget* window);

private:
    void onExecuteAction(ActionEvent& event);
    void onGoToView(NavigationEvent& event);
    void missingManager(const QString& actionId);
    // GET_INFO_SHEET: its data is a SearchResultModelPtr; its parameters the
    // opening screen's context ({isEdition: true} from the geocoding).
    void openInfoSheet(ActionEvent& event);
    bool opensForEdition(const SearchResultModel& result, const QVariant& params) const;
    void addLoginAndSettingsRoutes();

    OrvikMobileGP& m_app;
    std::unique_ptr<EventDispatcher> m_ownNavigator;
    EventDispatcher* m_navigator = nullptr;
    std::unique_ptr<OverlayPopUpHost> m_popUpHost;
    QPointer<ViewNavigator> m_viewNavigator;
    QHash<QString, ViewOpener> m_viewRoutes;
    QHash<QString, ActionHandler> m_actionHandlers;
};

/*
 * Turns two events of the current navigator into work: EXECUTE_ACTION runs an action by its id,
 * and GO_TO_VIEW opens the screen registered for a view id. The navigator is a private dispatcher
 * at first, then the screen stack or whatever setNavigator is given. An action starts by putting
 * the application in its busy state; the failures detected here release it, and otherwise the code
 * that was called has to. Screens reach the managers through callbacks, so they see the current
 * ones.
 */
#include "app/shell/AppRoutes.h"

#include "app/shell/ActionEvent.h"
#include "app/shell/ApplicationManager.h"
#include "app/screens/ApplicationPickerView.h"
#include "app/config/ApplicationTheme.h"
#include "app/screens/EditApplicationPopUp.h"
#include "app/ports/IFicheInfoManager.h"
#include "app/shell/LaunchUri.h"
#include "app/login/LoginView.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "app/shell/OrvikMobileGP.h"
#include "app/screens/ParametersView.h"
#include "app/shell/ViewNavigator.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/ui/OverlayPopUpHost.h"
#include "protocol/model/SearchResultModel.h"

#include <QVBoxLayout>
#include <QWidget>

// m_ownNavigator is declared before m_navigator, so the dispatcher exists when get() is called and
// m_navigator is valid from the start.
AppRoutes::AppRoutes(OrvikMobileGP& app, QWidget* window)
    : m_app(app)
    , m_ownNavigator(std::make_unique<EventDispatcher>())
    , m_navigator(m_ownNavigator.get())
{
    if (window)
        m_popUpHost = std::make_unique<OverlayPopUpHost>(window);
}

// Defined here because the header only forward-declares OverlayPopUpHost, and unique_ptr needs the
// complete type to delete it.
AppRoutes::~AppRoutes() = default;

ViewNavigator* AppRoutes::viewNavigator() const
{
    return m_viewNavigator;
}

// Opens the first screen by calling its route directly, so this works even when nothing listens on
// the navigator yet. The routes must therefore be registered before that call.
void AppRoutes::createScreens(QWidget* window)
{
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    m_viewNavigator = new ViewNavigator(window);
    layout->addWidget(m_viewNavigator);
    m_viewNavigator->listenToKeys(m_popUpHost.get());
    m_navigator = m_viewNavigator;
    m_app.setBusyDisplay([this](bool busy) {
        // The window owns the screen stack and may delete it while this callback is still
        // installed; the QPointer then reads as null.
        if (!m_viewNavigator)
            return;
        // Takes the keyboard focus away from the field or button that held it before the loading
        // state is set.
        if (busy && m_viewNavigator->isVisible())
            m_viewNavigator->setFocus();
        m_viewNavigator->setCurrentState(busy ? ViewNavigator::LOADING_STATE : ViewNavigator::BASE_STATE);
    });
    setViewRoute(MobileConstants::APPLICATION_PICKER_VIEW, [this](const NavigationEvent& e) {
        ApplicationPickerView::Services services;
        services.applicationPersistor = [this] { return m_app.applicationPersistor(); };
        services.initialApplicationModel = [this] { return m_app.getInitialApplicationModel(); };
        services.connectToWeb = [this](const ApplicationModel& model) {
            // Comes back through onExecuteAction, where the address is checked before the model is
            // adopted. m_navigator is read at call time, so a navigator set later is used.
            ActionEvent connect(ActionEvent::EXECUTE_ACTION, MobileConstants::CONNECT_TO_WEB,
                                QVariant::fromValue(model));
            m_navigator->dispatchEvent(connect);
        };
        m_viewNavigator->pushView(std::make_unique<ApplicationPickerView>(std::move(services)), e.data());
    });
    addLoginAndSettingsRoutes();
    // The application list is the first screen.
    NavigationEvent first(NavigationEvent::GO_TO_VIEW, MobileConstants::APPLICATION_PICKER_VIEW);
    (*m_viewRoutes.constFind(MobileConstants::APPLICATION_PICKER_VIEW))(first);
}

void AppRoutes::addLoginAndSettingsRoutes()
{
    setViewRoute(MobileConstants::LOGIN_VIEW, [this](const NavigationEvent& e) {
        LoginView::Services services;
        services.loginManager = [this] { return m_app.loginManager; };
        services.applicationTheme = [this] { return m_app.applicationTheme; };
        // Copied when the screen opens, unlike the callbacks around it, which read the application
        // object at each call.
        services.credentialStore = m_app.credentialStore;
        services.endBusyState = [this] { m_app.setNotLoading(); };
        m_viewNavigator->pushView(std::make_unique<LoginView>(std::move(services)), e.data());
    });
    setViewRoute(MobileConstants::PARAMETERS_VIEW, [this](const NavigationEvent& e) {
        ParametersView::Services services;
        services.loginManager = [this] { return m_app.loginManager; };
        services.applicationTheme = [this] { return m_app.applicationTheme; };
        services.quit = [this] { m_app.m_exit(); };
        m_viewNavigator->pushView(std::make_unique<ParametersView>(std::move(services)), e.data());
    });
}

// Moves both listeners from the old navigator to the new one, so the old one no longer triggers
// actions. Null returns to the private dispatcher. While m_initialized is false the navigator is
// only stored and gets no listeners here.
void AppRoutes::setNavigator(EventDispatcher* navigator)
{
    if (m_navigator) {
        m_navigator->removeEventListener(ActionEvent::EXECUTE_ACTION, this, &AppRoutes::onExecuteAction);
        m_navigator->removeEventListener(NavigationEvent::GO_TO_VIEW, this, &AppRoutes::onGoToView);
    }
    m_navigator = navigator ? navigator : m_ownNavigator.get();
    if (m_app.m_initialized) {
        m_navigator->addEventListener(ActionEvent::EXECUTE_ACTION, this, &AppRoutes::onExecuteAction);
        m_navigator->addEventListener(NavigationEvent::GO_TO_VIEW, this, &AppRoutes::onGoToView);
    }
}

// An empty opener removes the route, so onGoToView never finds an entry it cannot call. A second
// opener for the same id replaces the first.
void AppRoutes::setViewRoute(const QString& viewId, ViewOpener opener)
{
    if (opener)
        m_viewRoutes.insert(viewId, std::move(opener));
    else
        m_viewRoutes.remove(viewId);
}

void AppRoutes::setActionHandler(const QString& actionId, ActionHandler handler)
{
    if (handler)
        m_actionHandlers.insert(actionId, std::move(handler));
    else
        m_actionHandlers.remove(actionId);
}

// Also releases the busy state that onExecuteAction set, since no manager will do it.
void AppRoutes::missingManager(const QString& actionId)
{
    DebugLogger::error(MISSING_MANAGER_LOG + actionId, &m_app, QStringLiteral("onExecuteAction"));
    m_app.setNotLoading();
}

// Three sources are tried in order: the addition prefix in the geographic field, the theme's list
// of sheet names, then the caller's isEdition parameter. A theme that does not list the sheet
// still leaves the decision to the caller.
bool AppRoutes::opensForEdition(const SearchResultModel& result, const QVariant& params) const
{
    if (result.champGeo().contains(MobileConstants::ID_ADDITION_PREFIX))
        return true;
    const ApplicationTheme* theme = m_app.applicationTheme;
    const CapabilitiesConfig* capabilities = theme ? theme->capabilitiesConfig() : nullptr;
    if (capabilities && !capabilities->infoSheetEditionAuto.isEmpty()) {
        const QString& names = capabilities->infoSheetEditionAuto;
        // Names are compared whole after the split: with "AB" listed, a sheet named "A" does not
        // match.
        if (names == CapabilitiesConfig::ALL_INFO_SHEETS
            || names.split(CapabilitiesConfig::INFO_SHEET_EDITION_AUTO_SEPARATOR).contains(result.infoName()))
            return true;
    }
    // Parameters that hold no map convert to an empty one, which gives false.
    const QVariantMap context = params.toMap();
    return context.value(QStringLiteral("isEdition"), false).toBool();
}

void AppRoutes::openInfoSheet(ActionEvent& event)
{
    // A QVariant holding another type yields a null pointer, which the next test catches.
    const SearchResultModelPtr result = event.data().value<SearchResultModelPtr>();
    if (!result) {
        DebugLogger::error(QStringLiteral("Impossible de réaliser la conversion de type en SearchResultModel pour ")
                               + event.data().toString(),
                           &m_app, QStringLiteral("onExecuteAction"));
        m_app.setNotLoading();
        return;
    }
    if (!m_app.ficheInfoManager) {
        missingManager(event.actionId());
        return;
    }
    // The request queue or the local read ends the busy state.
    m_app.ficheInfoManager->openInfoSheet(result, opensForEdition(*result, event.params()));
}

// The ids with their own branch come first, then the other known ids go to the login actions, to a
// registered handler and finally to missingManager. A handler registered for LOAD_PLUGINS, or for
// an id outside actionIds(), is therefore never called.
void AppRoutes::onExecuteAction(ActionEvent& event)
{
    m_app.setLoading();
    const QString method = QStringLiteral("onExecuteAction");
    const QString& id = event.actionId();
    if (id == MobileConstants::RESET_APP) {
        DebugLogger::info(QStringLiteral("Reset de l'application..."), &m_app, method);
        m_app.m_exit();
    } else if (id == MobileConstants::CONNECT_TO_WEB) {
        const ApplicationModel model = event.data().value<ApplicationModel>();
        DebugLogger::info(OrvikMobileGP::CONNECT_LOG + model.url(), &m_app, method);
        // Checked before setApplicationModel, so a refused address leaves the current model,
        // database prefix and base address unchanged.
        if (!LaunchUri::isAcceptedApplicationUrl(model.url())) {
            DebugLogger::error(LaunchUri::REFUSED_URL_LOG + model.url(), &m_app, method);
            m_app.setNotLoading();
            return;
        }
        m_app.applicationManager->setApplicationModel(model);
    } else if (id == MobileConstants::GET_INFO_SHEET) {
        DebugLogger::info(QStringLiteral("Chargement de la fiche info"), &m_app, method);
        openInfoSheet(event);
    } else if (id == MobileConstants::LOAD_PLUGINS) {
        DebugLogger::info(QStringLiteral("Chargement des extensions..."), &m_app, method);
        m_app.loadPlugins();
    } else if (id == MobileConstants::GET_FUNCTIONALITIES) {
        m_app.getOrvikFunctionalities();
    } else if (MobileConstants::actionIds().contains(id)) {
        static const QHash<QString, QString> announced = {
            {MobileConstants::GET_ANONYMOUS_USER, QStringLiteral("Récupération d'un utilisateur anonymous (theme)")},
            {MobileConstants::CONNECT_SSO, QStringLiteral("Récupération d'un utilisateur par SSO")},
            {MobileConstants::GET_FIRST_EXTENT, QStringLiteral("Récupération de l'emprise initiale...")},
            {MobileConstants::LOAD_SERVICES, QStringLiteral("Chargement des services")},
            {MobileConstants::LAUNCH_STARTUP_PROX_SEARCH,
             QStringLiteral("Chargement des recherches à proximité au démarrage")},
            {MobileConstants::VALID_CURRENT_GEOCODING, QStringLiteral("Validation du géocodage courant")},
        };
        // Known ids without a line here still run, just without an announcement in the log.
        if (const auto line = announced.constFind(id); line != announced.constEnd())
            DebugLogger::info(*line, &m_app, method);
        if (m_app.executeLoginAction(id))
            return;
        if (const auto handler = m_actionHandlers.constFind(id); handler != m_actionHandlers.constEnd()) {
            (*handler)(event);
            return;
        }
        // The managers behind these actions are built by later subsystems.
        missingManager(id);
    } else {
        DebugLogger::error(UNKNOWN_ACTION_LOG + id, &m_app, method);
        m_app.setNotLoading();
    }
}

void AppRoutes::onGoToView(NavigationEvent& event)
{
    const auto route = m_viewRoutes.constFind(event.viewId());
    // The services view is refused even when a route is registered for it. Navigation sets no busy
    // state, so there is none to release.
    if (route == m_viewRoutes.constEnd() || event.viewId() == MobileConstants::SERVICES_VIEW) {
        DebugLogger::error(UNKNOWN_VIEW_LOG + event.viewId(), &m_app, QStringLiteral("onGoToView"));
        return;
    }
    (*route)(event);
}

/*
 * Runs the steps that follow the choice of an application: read the configuration, save the entry,
 * load the theme, choose the login. Each step ends with CONTINUE_LOAD, and the chain advances by
 * swapping the handler that listens to it, so onConfigurationDone and onThemeDone are not attached
 * together. The login choice leaves as an event on the application's navigator.
 */
#include "app/shell/ApplicationManager.h"

#include "app/shell/ActionEvent.h"
#include "app/config/ApplicationTheme.h"
#include "app/config/ApplicationThemeBase.h"
#include "app/login/LoginManager.h"
#include "app/config/MainConfig.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "app/shell/OrvikMobileGP.h"
#include "app/shell/QueueLoadingEvent.h"
#include "storage/stores/ApplicationPersistor.h"
#include "protocol/events/EventBroker.h"
#include "protocol/events/SyncManagerEvent.h"
#include "storage/stores/FilePersistor.h"

ApplicationManager::ApplicationManager(OrvikMobileGP* app, QObject* parent)
    : ApplicationManagerBase(parent)
    , m_app(app)
{
}

ApplicationManager::~ApplicationManager()
{
    // The broker outlives this object and would otherwise keep a subscription to it.
    EventBroker::unsubscribe(SyncManagerEvent::ON_NETWORK_CHANGE, this, &ApplicationManager::onNetworkChange);
}

void ApplicationManager::armConfigurationStep()
{
    // Offline, both files come from the file store.
    if (FilePersistor* files = m_app->filePersistor()) {
        mainConfig()->setPersistor(files);
        if (theme())
            theme()->setPersistor(files);
    }
    // A previous choice may have stopped while waiting for its theme; left attached, onThemeDone
    // would take the end of the new configuration for the end of the theme.
    removeEventListener(QueueLoadingEvent::CONTINUE_LOAD, this, &ApplicationManager::onThemeDone);
    addEventListener(QueueLoadingEvent::CONTINUE_LOAD, this, &ApplicationManager::onConfigurationDone);
}

void ApplicationManager::onConfigurationDone(QueueLoadingEvent&)
{
    if (ApplicationPersistor* list = m_app->applicationPersistor()) {
        ApplicationModel model = *applicationModel();
        list->putApplication(model);
    }
    // Swapped before the theme starts, so a theme that finishes during the call still reaches
    // onThemeDone.
    removeEventListener(QueueLoadingEvent::CONTINUE_LOAD, this, &ApplicationManager::onConfigurationDone);
    addEventListener(QueueLoadingEvent::CONTINUE_LOAD, this, &ApplicationManager::onThemeDone);
    initializeApplicationTheme();
    // Comes after the call above because that call creates the theme when none is set.
    theme()->addEventListener(ApplicationThemeBase::THEME_FAILED, this, &ApplicationManager::onThemeFailed);
}

void ApplicationManager::onThemeFailed(Event&)
{
    // The theme has said so and released the screen; the chain stops here.
    removeEventListener(QueueLoadingEvent::CONTINUE_LOAD, this, &ApplicationManager::onThemeDone);
}

void ApplicationManager::onThemeDone(QueueLoadingEvent&)
{
    // Applying the theme again also ends in CONTINUE_LOAD; detaching keeps that from starting
    // another login.
    removeEventListener(QueueLoadingEvent::CONTINUE_LOAD, this, &ApplicationManager::onThemeDone);
    chooseLogin();
    // Unsubscribing first keeps a single subscription when another application is chosen later.
    EventBroker::unsubscribe(SyncManagerEvent::ON_NETWORK_CHANGE, this, &ApplicationManager::onNetworkChange);
    EventBroker::subscribe(SyncManagerEvent::ON_NETWORK_CHANGE, this, &ApplicationManager::onNetworkChange);
}

void ApplicationManager::onNetworkChange(SyncManagerEvent& event)
{
    if (!event.available())
        return;
    // The cast gives null for a plain base theme, and a missing capability then does not prevent
    // the new login.
    const auto* appTheme = qobject_cast<const ApplicationTheme*>(theme());
    if (appTheme && appTheme->capabilitiesConfig() && !appTheme->capabilitiesConfig()->connection)
        return;
    if (LoginManager* login = m_app->loginManager; login && !login->hasOrvikSession)
        login->relogUser();
}

void ApplicationManager::chooseLogin()
{
    EventDispatcher* navigator = m_app->navigator();
    if (m_app->launchUri() && m_app->launchUri()->hasSsoUser()) {
        ActionEvent sso(ActionEvent::EXECUTE_ACTION, MobileConstants::CONNECT_SSO);
        navigator->dispatchEvent(sso);
        return;
    }
    const AnonymousAccountConfig* anonymous = theme() ? theme()->anonymousAccount() : nullptr;
    if (anonymous && anonymous->showLoginWindow) {
        // The login screen waits for the user, so the busy state has to end first; the two action
        // paths stay busy.
        m_app->setNotLoading();
        NavigationEvent login(NavigationEvent::GO_TO_VIEW, MobileConstants::LOGIN_VIEW);
        navigator->dispatchEvent(login);
        return;
    }
    ActionEvent anonymousLogin(ActionEvent::EXECUTE_ACTION, MobileConstants::GET_ANONYMOUS_USER);
    navigator->dispatchEvent(anonymousLogin);
}

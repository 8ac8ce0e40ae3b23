#include "app/login/LoginManager.h"

#include "app/config/AnonymousAccountConfig.h"
#include "app/shell/ApplicationManagerBase.h"
#include "app/config/ApplicationThemeBase.h"
#include "app/login/ILoginView.h"
#include "app/login/LoginUserEvent.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "app/shell/OrvikMobileGP.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/IFormatterFactory.h"
#include "protocol/net/RequestManager.h"
#include "protocol/model/User.h"
#include "protocol/ui/VyAlert.h"
#include "storage/stores/UserPersistor.h"

#include <QPointer>
#include <QTimer>

LoginManager::LoginManager(OrvikMobileGP* app, QObject* parent)
    : LoginManagerBase(parent)
    , m_app(app)
    , _keepAliveTimer(new QTimer(this))
{
    _keepAliveTimer->setInterval(KEEP_SESSION_ALIVE_DELAY);
    connect(_keepAliveTimer, &QTimer::timeout, this, &LoginManager::onKeepAliveTick);
    // Before the base's handler, which would send a command.
    addEventListener(LoginUserEvent::LOGIN_USER, this, &LoginManager::onOfflineLogin, 3);
    addEventListener(LOGIN_FINISHED, this, &LoginManager::onLoginFinished);
    RequestManager* queue = RequestManager::getInstance();
    queue->addEventListener(RequestManager::SERVICE_STOPPED, this, &LoginManager::onServiceStopped);
    queue->addEventListener(RequestManager::SESSION_EXPIRED, this, &LoginManager::onSessionExpired);
}

LoginManager::~LoginManager() = default;

IUserPersistor* LoginManager::userPersistor() const
{
    if (m_userPersistor)
        return m_userPersistor;
    return m_app ? m_app->userPersistor() : nullptr;
}

EventDispatcher* LoginManager::navigator() const
{
    return m_app ? m_app->navigator() : nullptr;
}

void LoginManager::setLoginView(ILoginView* view)
{
    m_boundView = view;
    if (!view)
        return;
    view->setLoginManager(this);
    view->setApplicationManager(applicationManager());
}

void LoginManager::releaseApplication()
{
    LoginManagerBase::releaseApplication();
}

void LoginManager::onOfflineLogin(LoginUserEvent& event)
{
    if (RequestManager::IS_ONLINE)
        return;
    event.stopImmediatePropagation();
    const QString method = QStringLiteral("onOfflineLogin");
    if (event.login.isEmpty()) {
        DebugLogger::error(NO_USER_NAME_LOG, this, method);
        VyAlert::error(NO_USER_NAME_LOG);
        releaseApplication();
        return;
    }
    IUserPersistor* store = userPersistor();
    if (!store) {
        DebugLogger::error(NO_OFFLINE_STORE_TEXT, this, method);
        VyAlert::error(NO_OFFLINE_STORE_TEXT);
        releaseApplication();
        return;
    }
    QPointer<LoginManager> self(this);
    const QString typedPassword = event.password;
    store->getUser(event.login, User::md5Hex(typedPassword),
                   [self, typedPassword](const QString& username, const std::optional<IUserPersistor::StoredUser>& user) {
                       if (self)
                           self->onOfflineUser(typedPassword, username, user.has_value(),
                                               user ? user->xml : XmlAnswer());
                   });
}

void LoginManager::onOfflineUser(const QString& typedPassword, const QString& username, bool found,
                                 const XmlAnswer& xml)
{
    if (username.isEmpty() || !found) {
        DebugLogger::warn(QStringLiteral("Connexion hors ligne refusée"), this, QStringLiteral("onOfflineUser"));
        VyAlert::error(OFFLINE_REFUSED_TEXT);
        releaseApplication();
        return;
    }
    hasOrvikSession = false;
    openSessionUser(username, typedPassword);
    loadXMLIdentification(xml);
}

void LoginManager::onUserAuthentified(const XmlAnswer& xml)
{
    LoginManagerBase::onUserAuthentified(xml);
    m_failedLogin.reset();
    if (!RequestManager::IS_ONLINE)
        return;
    hasOrvikSession = true;
    std::shared_ptr<User> user = FormatterFactory::getInstance()->user();
    if (IUserPersistor* store = userPersistor(); store && user)
        store->setUser(user->name(), user->password(), xml);
}

bool LoginManager::isUserLoggedAsAnonymous() const
{
    if (!applicationManager())
        return true;
    const std::shared_ptr<User> user = FormatterFactory::getInstance()->user();
    const AnonymousAccountConfig* anonymous = anonymousAccount();
    return user && anonymous && user->name() == anonymous->defaultUsername;
}

void LoginManager::getActualLogin(bool allowAnonymous)
{
    if (!applicationManager() || !applicationManager()->theme())
        return;
    AnonymousAccountConfig* anonymous = applicationManager()->theme()->anonymousAccount();
    if (!anonymous)
        return;
    anonymous->enabled = allowAnonymous;
    anonymous->showLoginWindow = true;
    if (EventDispatcher* target = navigator()) {
        NavigationEvent login(NavigationEvent::GO_TO_VIEW, MobileConstants::LOGIN_VIEW);
        target->dispatchEvent(login);
    }
}

void LoginManager::startKeepAliveTimer()
{
    _keepAliveTimer->stop();
    _keepAliveTimer->start();
}

void LoginManager::stoptKeepAliveTimer()
{
    _keepAliveTimer->stop();
}

bool LoginManager::isKeepAliveRunning() const
{
    return _keepAliveTimer->isActive();
}

void LoginManager::setKeepAliveInterval(int ms)
{
    _keepAliveTimer->setInterval(ms);
}

void LoginManager::onLoginFailed()
{
    if (const std::shared_ptr<User> user = FormatterFactory::getInstance()->user())
        m_failedLogin = std::make_pair(user->name(), user->clearPassword());
}

void LoginManager::onKeepAliveTick()
{
    if (!RequestManager::IS_ONLINE)
        return;
    // Without a session there is nothing to keep open.
    const std::shared_ptr<User> user = FormatterFactory::getInstance()->user();
    if (!user || user->id().isEmpty())
        return;
    const QString command = FormatterFactory::getInstance()->createPluginCommand(
        KEEP_ALIVE_PLUGIN, {{QStringLiteral("PLUGIN_ACTION"), KEEP_ALIVE_ACTION}});
    RequestManager::getInstance()->sendRequest(command, {}, std::nullopt, true, false);
}

void LoginManager::onLoginFinished(Event&)
{
    m_sessionExpired = false;
    startKeepAliveTimer();
    // What the expired session refused goes again in the new one.
    RequestManager* queue = RequestManager::getInstance();
    if (const std::shared_ptr<User> user = FormatterFactory::getInstance()->user();
        user && !user->id().isEmpty() && queue->expiredCount() > 0)
        queue->resendExpired(user->name() + QLatin1Char('!') + user->id());
}

bool LoginManager::hasOpenSession() const
{
    const std::shared_ptr<User> user = FormatterFactory::getInstance()->user();
    return hasOrvikSession && !m_sessionExpired && user && !user->id().isEmpty();
}

void LoginManager::onServiceStopped(Event&)
{
    // One command's stopped-service answer does not close the server session:
    // the keep-alive goes on (its ticks show nothing) so that the session does
    // not lapse while the service recovers.
    if (hasOpenSession())
        return;
    stoptKeepAliveTimer();
}

void LoginManager::onSessionExpired(Event&)
{
    m_sessionExpired = true;
    // Every command queued before the re-login meets the same expiry: the one
    // login under way opens the session for all of them.
    if (isAwaitingAnswer())
        return;
    relogUser();
}

void LoginManager::relogUser()
{
    const std::shared_ptr<User> user = FormatterFactory::getInstance()->user();
    if (!user)
        return;
    const bool anonymous = isUserLoggedAsAnonymous();
    const AnonymousAccountConfig* account = anonymousAccount();
    const QString name = anonymous && account ? account->defaultUsername : user->name();
    const auto failed = [this, &name](const QString& password) {
        return m_failedLogin && m_failedLogin->first == name && m_failedLogin->second == password;
    };
    QString password = user->clearPassword();
    if (anonymous)
        password = account ? account->defaultPassword : QString();
    else if (!reconnectionPassword.isNull() && !failed(reconnectionPassword))
        password = reconnectionPassword;
    if (failed(password)) {
        // The user was just told these failed: they log in again themselves.
        DebugLogger::warn(RELOGIN_REFUSED_LOG, this, QStringLiteral("relogUser"));
        stoptKeepAliveTimer();
        getActualLogin(true);
        return;
    }
    if (anonymous) {
        logInAsAnonymous();
        return;
    }
    LoginUserEvent request(LoginUserEvent::LOGIN_USER, name, password);
    dispatchEvent(request);
}

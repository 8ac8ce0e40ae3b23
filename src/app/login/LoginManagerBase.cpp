#include "app/login/LoginManagerBase.h"

#include "app/shell/ActionEvent.h"
#include "app/config/AnonymousAccountConfig.h"
#include "app/shell/ApplicationManagerBase.h"
#include "app/config/ApplicationThemeBase.h"
#include "app/login/ILoginView.h"
#include "app/login/LoginUserEvent.h"
#include "app/config/MainConfig.h"
#include "app/shell/MobileConstants.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/events/HostResizeEvent.h"
#include "protocol/net/IFormatterFactory.h"
#include "protocol/ui/IPopUpHost.h"
#include "protocol/ui/PopUpCloseEvent.h"
#include "protocol/net/RSAUtil.h"
#include "protocol/net/Request.h"
#include "protocol/net/RequestManager.h"
#include "protocol/model/ServerConfig.h"
#include "protocol/model/User.h"
#include "protocol/ui/VyAlert.h"
#include "protocol/net/XMLErrorEvent.h"
#include "protocol/util/XMLUtils.h"
#include "protocol/net/XmlAnswer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QLayout>
#include <QWidget>

#include <pugixml.hpp>

namespace {

// Milliseconds since the program started.
qint64 programTime()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

QString attribute(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

} // namespace

LoginManagerBase::LoginManagerBase(QObject* parent)
    : ILoginManager(parent)
    , serverTimer(new QTimer(this))
{
    programTime();
    serverTimer->setSingleShot(true);
    // A coarse timer may fire a little early, which the elapsed-time guard would then ignore.
    serverTimer->setTimerType(Qt::PreciseTimer);
    serverTimer->setInterval(SERVER_TIMEOUT_MS);
    connect(serverTimer, &QTimer::timeout, this, &LoginManagerBase::notAnswersServer);
    RequestManager* queue = RequestManager::getInstance();
    queue->addEventListener(XMLErrorEvent::PERMISSION_ERROR, this, &LoginManagerBase::onPermissionError);
    queue->addEventListener(RequestManager::SERVICE_STOPPED, this, &LoginManagerBase::onServiceStopped);
    addEventListener(LoginUserEvent::LOGIN_USER, this, &LoginManagerBase::onLoginUser);
}

LoginManagerBase::~LoginManagerBase()
{
    if (RequestManager* queue = RequestManager::getInstance())
        queue->removeEventListenersOf(this);
    if (IPopUpHost* host = IPopUpHost::current())
        host->hostEvents().removeEventListenersOf(this);
}

bool LoginManagerBase::isAwaitingAnswer() const
{
    return serverTimer->isActive();
}

void LoginManagerBase::setServerTimeout(int ms)
{
    serverTimer->setInterval(ms);
}

int LoginManagerBase::serverTimeout() const
{
    return serverTimer->interval();
}

ILoginView* LoginManagerBase::loginView()
{
    if (!m_loginView) {
        m_loginView = createLoginWindow();
        if (m_loginView) {
            m_loginView->setLoginManager(this);
            m_loginView->setApplicationManager(m_applicationManager);
            centreLoginWindow();
        }
    }
    return m_loginView;
}

void LoginManagerBase::lockLoginInterface()
{
    if (ILoginView* view = loginView())
        view->lock();
}

void LoginManagerBase::releaseLoginInterface(Event*)
{
    if (ILoginView* view = loginView())
        view->unlock();
}

void LoginManagerBase::releaseApplication()
{
    RequestManager::getInstance()->releaseApplication();
}

void LoginManagerBase::stopAnswerTimer()
{
    _latestTimerStart = -1;
    serverTimer->stop();
}

std::shared_ptr<ServerConfig> LoginManagerBase::openSessionUser(const QString& login, const QString& password)
{
    auto user = std::make_shared<User>(login, password);
    if (m_applicationManager)
        m_applicationManager->setUser(user);
    IFormatterFactory* builder = FormatterFactory::getInstance();
    builder->setUser(user);
    std::shared_ptr<ServerConfig> server;
    if (m_applicationManager && m_applicationManager->mainConfig())
        server = m_applicationManager->mainConfig()->serverConfig();
    if (server && !APP_PORT.isEmpty())
        server->setServerPort(APP_PORT);
    if (server)
        builder->setServerConfig(server);
    return server;
}

bool LoginManagerBase::isSingleSignOnRequest(const LoginUserEvent& event) const
{
    // A name and password typed by the user never go through the
    // single-sign-on command, which the server trusts without a password.
    return m_loginMode == SINGLE_SIGN_ON && !ssoUserName.isEmpty() && event.login == ssoUserName
        && event.password == DEFAULT_NO_AUTH_PASSWORD;
}

void LoginManagerBase::onLoginUser(LoginUserEvent& event)
{
    lockLoginInterface();
    serverTimer->stop();
    _latestTimerStart = programTime();
    serverTimer->start();

    if (const std::shared_ptr<User> current = FormatterFactory::getInstance()->user();
        !m_sessionBeforeLogin && current && !current->id().isEmpty())
        m_sessionBeforeLogin = current;

    const std::shared_ptr<ServerConfig> server = openSessionUser(event.login, event.password);
    IFormatterFactory* builder = FormatterFactory::getInstance();
    QString command;
    RequestCallback answer;
    const RequestCallback identification = identificationHandler();
    if (isSingleSignOnRequest(event)) {
        command = !ssoUserGroups.isEmpty()
            ? builder->createSSOAuthCommandWithGroups(ssoUserName, ssoUserGroups, ssoUserId)
            : builder->createSSOAuthCommand(ssoUserName, ssoUserId);
        answer = identification;
    } else if (server && server->authentificationMode() == RSA_AUTH) {
        command = builder->createRSACommand();
        const QString login = event.login;
        const QString password = event.password;
        const QPointer<LoginManagerBase> self(this);
        answer = [self, login, password](const XmlAnswer& xml) {
            if (self)
                self->onRSAKey(xml, login, password);
        };
    } else {
        command = builder->createAuthCommand(event.login, event.password);
        answer = identification;
    }
    m_loginRequest = std::make_shared<Request>(command, std::move(answer));
    RequestManager::getInstance()->addRequestToStack(m_loginRequest);
}

RequestCallback LoginManagerBase::identificationHandler()
{
    // The queue may outlive the manager.
    const QPointer<LoginManagerBase> self(this);
    const int abandoned = m_abandonedLogins;
    return [self, abandoned](const XmlAnswer& xml) {
        if (!self)
            return;
        // The user was told this login failed, and the previous session is back.
        if (self->m_abandonedLogins != abandoned) {
            DebugLogger::warn(LATE_ANSWER_LOG, self.data(), QStringLiteral("loadXMLIdentification"));
            return;
        }
        self->loadXMLIdentification(xml);
    };
}

void LoginManagerBase::onRSAKey(const XmlAnswer& xml, const QString& login, const QString& password)
{
    const pugi::xml_node root = xml.root();
    const QString modulus = XMLUtils::textContent(root.child("MODULUS")).trimmed();
    const QString exponent = XMLUtils::textContent(root.child("EXPONENT")).trimmed();
    const QString keyId = XMLUtils::textContent(root.child("IDRSA")).trimmed();
    const QString cipher = modulus.isEmpty() || exponent.isEmpty() ? QString()
                                                                    : RSAUtil::RSAEncrypt(password, modulus, exponent);
    if (cipher.isEmpty()) {
        DebugLogger::error(RSA_FAILED_TEXT, this, QStringLiteral("onRSAKey"));
        VyAlert::error(RSA_FAILED_TEXT);
        releaseLoginInterface();
        stopAnswerTimer();
        endFailedLogin();
        return;
    }
    const QString command = FormatterFactory::getInstance()->createAuthCommand(login, cipher, true, keyId);
    m_loginRequest = std::make_shared<Request>(command, identificationHandler());
    RequestManager::getInstance()->addRequestToStack(m_loginRequest);
}

void LoginManagerBase::loadXMLIdentification(const XmlAnswer& xml)
{
    stopAnswerTimer();
    m_loginRequest.reset();
    const pugi::xml_node root = xml.root();
    if (root.child("NOLOGIN")) {
        m_loginMode = ORVIK_LOGIN;
        VyAlert::info(WRONG_CREDENTIALS_TEXT, CONNECTION_ERROR_TITLE);
        releaseLoginInterface();
        endFailedLogin();
        releaseApplication();
        return;
    }
    std::shared_ptr<User> user = FormatterFactory::getInstance()->user();
    const pugi::xml_node userNode = root.child("USER");
    // An answer that names no user opens no session, whatever else it holds.
    if (!user || !userNode) {
        DebugLogger::error(UNREADABLE_ANSWER_TEXT + QStringLiteral(" (") + xml.localName() + QLatin1Char(')'), this,
                           QStringLiteral("loadXMLIdentification"));
        VyAlert::error(UNREADABLE_ANSWER_TEXT, CONNECTION_ERROR_TITLE);
        releaseLoginInterface();
        endFailedLogin();
        releaseApplication();
        return;
    }
    m_sessionBeforeLogin.reset();
    user->setId(attribute(userNode, "id"));
    user->setInseeCode(attribute(userNode, "description_user"));
    if (attribute(userNode, "isroot") == QLatin1String("1"))
        user->setRoot();
    QStringList groups;
    for (const pugi::xml_node& group : userNode.child("GROUPS").children("GROUP"))
        groups << attribute(group, "name");
    user->setGroups(groups);

    QString copyright;
    QString outputDir;
    if (m_applicationManager) {
        if (ApplicationThemeBase* theme = m_applicationManager->theme())
            copyright = theme->copyright();
        if (m_applicationManager->mainConfig())
            if (std::shared_ptr<ServerConfig> server = m_applicationManager->mainConfig()->serverConfig())
                outputDir = server->serverAddress() + server->folder() + QStringLiteral("images/");
    }
    const QString insee = user->inseeCode().isEmpty() ? QStringLiteral("logo") : user->inseeCode();
    user->setParamsXML(user->makeParamsXML(copyright, outputDir, QString::fromLatin1(QUrl::toPercentEncoding(insee))));

    onUserAuthentified(xml);
    RequestManager::getInstance()->removeEventListener(RequestManager::SERVICE_STOPPED, this,
                                                      &LoginManagerBase::onServiceStopped);
    Event finished(LOGIN_FINISHED);
    dispatchEvent(finished);
}

void LoginManagerBase::onUserAuthentified(const XmlAnswer&)
{
    if (m_applicationManager && m_applicationManager->theme())
        m_applicationManager->theme()->applyCustomBackground();
}

void LoginManagerBase::notAnswersServer()
{
    VyAlert::error(NO_ANSWER_TEXT, CONNECTION_ERROR_TITLE);
    releaseLoginInterface();
    if (_latestTimerStart != -1 && programTime() - _latestTimerStart < serverTimer->interval())
        return;
    _latestTimerStart = -1;
    // An answer still to come is no longer read: the login has failed.
    ++m_abandonedLogins;
    endFailedLogin();
    // Only the login command itself is ended: after an ERROR answer the queue
    // has already moved on, and the command in flight belongs to someone else.
    RequestManager* queue = RequestManager::getInstance();
    if (m_loginRequest && queue->latestRequest() == m_loginRequest)
        queue->onRequestProcessed();
    m_loginRequest.reset();
    releaseApplication();
}

void LoginManagerBase::endFailedLogin()
{
    onLoginFailed();
    const std::shared_ptr<User> previous = std::exchange(m_sessionBeforeLogin, {});
    if (!previous)
        return;
    if (m_applicationManager)
        m_applicationManager->setUser(previous);
    FormatterFactory::getInstance()->setUser(previous);
}

void LoginManagerBase::onServiceStopped(Event&)
{
    VyAlert::info(SERVICE_STOPPED_TEXT);
    stopAnswerTimer();
    m_loginRequest.reset();
}

void LoginManagerBase::onPermissionError(XMLErrorEvent& event)
{
    if (event.request().contains(QLatin1String("MobileOstrel"))) {
        QPointer<LoginManagerBase> self(this);
        VyAlert::error(MISSING_EXTENSION_TEXT, VyAlert::ERROR_TITLE, [self](PopUpCloseEvent&) {
            EventDispatcher* target = self ? self->navigator() : nullptr;
            if (!target)
                return;
            ActionEvent reset(ActionEvent::EXECUTE_ACTION, MobileConstants::RESET_APP);
            target->dispatchEvent(reset);
        });
    }
    releaseLoginInterface();
}

void LoginManagerBase::init()
{
    const AnonymousAccountConfig* anonymous = anonymousAccount();
    if (anonymous && !anonymous->showLoginWindow)
        m_loginMode = SHOW_LOGIN_WINDOW;
    if (!ssoUserName.isEmpty())
        m_loginMode = SINGLE_SIGN_ON;
    const bool showOnly = m_loginMode == ORVIK_LOGIN;
    displayLoginWindow(showOnly);
    // Only the user can go on from a shown window: the screen must not stay busy.
    if (showOnly)
        releaseApplication();
}

const AnonymousAccountConfig* LoginManagerBase::anonymousAccount() const
{
    if (!m_applicationManager || !m_applicationManager->theme())
        return nullptr;
    return m_applicationManager->theme()->anonymousAccount();
}

void LoginManagerBase::logInAsAnonymous()
{
    const AnonymousAccountConfig* anonymous = anonymousAccount();
    if (!anonymous) {
        DebugLogger::error(QStringLiteral("Aucun compte anonyme dans le thème"), this,
                           QStringLiteral("logInAsAnonymous"));
        releaseApplication();
        return;
    }
    LoginUserEvent request(LoginUserEvent::LOGIN_USER, anonymous->defaultUsername, anonymous->defaultPassword);
    dispatchEvent(request);
}

void LoginManagerBase::displayLoginWindow(bool showOnly)
{
    m_keepCentred = true;
    if (IPopUpHost* host = IPopUpHost::current()) {
        host->hostEvents().removeEventListener(HostResizeEvent::RESIZE, this, &LoginManagerBase::onHostResize);
        host->hostEvents().addEventListener(HostResizeEvent::RESIZE, this, &LoginManagerBase::onHostResize);
    }
    centreLoginWindow();
    if (QWidget* widget = floatingLoginWidget())
        widget->setVisible(true);
    if (showOnly)
        return;
    if (m_loginMode == SHOW_LOGIN_WINDOW) {
        const AnonymousAccountConfig* anonymous = anonymousAccount();
        LoginUserEvent request(LoginUserEvent::LOGIN_USER, anonymous ? anonymous->defaultUsername : QString(""),
                               anonymous ? anonymous->defaultPassword : QString(""));
        dispatchEvent(request);
    } else if (m_loginMode == SINGLE_SIGN_ON) {
        LoginUserEvent request(LoginUserEvent::LOGIN_USER, ssoUserName, DEFAULT_NO_AUTH_PASSWORD);
        dispatchEvent(request);
    } else {
        DebugLogger::warn(UNKNOWN_MODE_LOG + m_loginMode, this, QStringLiteral("displayLoginWindow"));
    }
}

void LoginManagerBase::onHostResize(HostResizeEvent&)
{
    if (m_keepCentred)
        centreLoginWindow();
}

QWidget* LoginManagerBase::floatingLoginWidget()
{
    ILoginView* view = loginView();
    QWidget* widget = view ? view->loginWidget() : nullptr;
    // A screen shown as a view is placed and shown by its navigator.
    if (!widget || !widget->parentWidget() || widget->parentWidget()->layout())
        return nullptr;
    return widget;
}

void LoginManagerBase::centreLoginWindow()
{
    QWidget* widget = floatingLoginWidget();
    if (!widget)
        return;
    const QSize area = widget->parentWidget()->size();
    widget->move((area.width() - widget->width()) / 2, (area.height() - widget->height()) / 2);
}

void LoginManagerBase::removeLoginWindow()
{
    DebugLogger::info(REMOVE_WINDOW_LOG, this, QStringLiteral("removeLoginWindow"));
    m_keepCentred = false;
    if (IPopUpHost* host = IPopUpHost::current())
        host->hostEvents().removeEventListener(HostResizeEvent::RESIZE, this, &LoginManagerBase::onHostResize);
    if (QWidget* widget = floatingLoginWidget())
        widget->hide();
}

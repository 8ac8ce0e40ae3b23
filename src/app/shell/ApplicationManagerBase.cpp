/*
 * Holds the chosen application's model, base address, configuration and theme, and signals the end
 * of each loading step. setApplicationModel spreads the new address to the shared static settings
 * and to both files, and initializeMainConfig then reads the configuration. Success ends in
 * endStep, whose CONTINUE_LOAD lets the subclass start the next step; a failed configuration sends
 * none.
 */
#include "app/shell/ApplicationManagerBase.h"

#include "app/config/ApplicationThemeBase.h"
#include "app/shell/LogFileWriter.h"
#include "app/config/MainConfig.h"
#include "app/shell/QueueLoadingEvent.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/IFormatterFactory.h"
#include "protocol/net/RequestManager.h"
#include "protocol/ui/VyAlert.h"
#include "protocol/net/XmlAnswer.h"
#include "protocol/model/ServerConfig.h"
#include "protocol/model/User.h"
#include "storage/stores/PersistorBase.h"

#include <QCryptographicHash>
#include <QPointer>

ApplicationManagerBase::ApplicationManagerBase(QObject* parent)
    : IApplicationManager(parent)
    , m_logWriter(new LogFileWriter({}, this))
    , m_mainConfig(new MainConfig(this))
{
    m_mainConfig->addEventListener(MainConfig::MAIN_CONFIG_LOADED, this, &ApplicationManagerBase::onMainConfigLoaded);
}

ApplicationManagerBase::~ApplicationManagerBase() = default;

// Hashes the address exactly as given, so "app" and "app/" get different prefixes even though
// baseUrlOf gives both the same base.
QString ApplicationManagerBase::databasePrefix(const QString& url)
{
    return QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString ApplicationManagerBase::baseUrlOf(const QString& url)
{
    return url.endsWith(QLatin1Char('/')) ? url : url + QLatin1Char('/');
}

// The statics set here are shared by the whole process, so only one application can be current at
// a time.
void ApplicationManagerBase::setApplicationModel(const ApplicationModel& model)
{
    m_model = model;
    PersistorBase::PREFIX_APPNAME = databasePrefix(model.url());
    DebugLogger::info(DB_PREFIX_LOG + PersistorBase::PREFIX_APPNAME, this, QStringLiteral("setApplicationModel"));
    m_baseUrl = baseUrlOf(model.url());
    // Before the first configuration file of the run there is no proxy path
    // yet; the configuration step then sets the full path itself.
    if (!ServerConfig::PROXY_URL.isNull())
        ServerConfig::FULL_PROXY_PATH = m_baseUrl + ServerConfig::PROXY_URL;
    m_mainConfig->setAbsoluteUrl(m_baseUrl);
    // There may be no theme yet; setTheme passes the base address on when one arrives.
    if (m_theme)
        m_theme->setAbsoluteUrl(m_baseUrl);
    // Armed before BASE_URL_SET goes out, so a listener that starts the configuration at once
    // finds the next step ready.
    armConfigurationStep();
    Event e(BASE_URL_SET);
    dispatchEvent(e);
}

// LOADING_FINISHED goes first because the handlers of CONTINUE_LOAD may already start the next
// step.
void ApplicationManagerBase::endStep()
{
    Event finished(LOADING_FINISHED);
    dispatchEvent(finished);
    QueueLoadingEvent next(QueueLoadingEvent::CONTINUE_LOAD);
    dispatchEvent(next);
}

void ApplicationManagerBase::initializeMainConfig()
{
    m_mainConfig->initialize();
}

void ApplicationManagerBase::onMainConfigLoaded(Event&)
{
    if (!m_mainConfig->loaded()) {
        // One message; the chain stops and the user can pick again.
        QString detail = m_mainConfig->failureMessage();
        if (detail.isEmpty() && !RequestManager::IS_ONLINE && !m_refusedAddress.isNull())
            detail = WRONG_ADDRESS_TEXT + m_baseUrl;
        // The configuration's own message wins, then the wrong-address text when offline; failing
        // both, the general text gets a hint that depends on whether the application is online.
        VyAlert::error(detail.isEmpty()
                           ? CONFIG_FAILED_TEXT + (RequestManager::IS_ONLINE ? ApplicationThemeBase::CHECK_URL_HINT
                                                                  : ApplicationThemeBase::GO_ONLINE_HINT)
                           : detail);
        RequestManager::getInstance()->releaseApplication();
        return;
    }
    const std::shared_ptr<ServerConfig> server = m_mainConfig->serverConfig();
    if (server && server->serverPort().contains(GET_IT)) {
        IFormatterFactory* formatter = FormatterFactory::getInstance();
        formatter->setServerConfig(server);
        // The answer comes later, when this manager may be gone. The QPointer detects that, and
        // the captured shared_ptr keeps the configuration alive until then.
        QPointer<ApplicationManagerBase> self(this);
        RequestManager::getInstance()->sendRequest(
            formatter->createGetItCommmand(), RequestCallback([self, server](const XmlAnswer& answer) {
                if (!self)
                    return;
                server->setServerPort(answer.toString());
                DebugLogger::info(PORT_LOG + answer.toString(), self.data(), QStringLiteral("onGetItHandler"));
                self->endStep();
            }));
        // The callback ends the step once the port is known; going on to endStep here would end it
        // twice.
        return;
    }
    endStep();
}

void ApplicationManagerBase::setTheme(ApplicationThemeBase* theme)
{
    // Setting the same theme again must not attach the listeners twice.
    if (m_theme == theme)
        return;
    if (m_theme)
        m_theme->removeEventListenersOf(this);
    m_theme = theme;
    if (!theme)
        return;
    theme->addEventListener(ApplicationThemeBase::THEME_LOADED, this, &ApplicationManagerBase::onThemeLoaded);
    theme->addEventListener(ApplicationThemeBase::THEME_APPLIED, this, &ApplicationManagerBase::onThemeApplied);
    // A null base address means no application is chosen yet; setApplicationModel passes it on
    // later.
    if (!m_baseUrl.isNull())
        theme->setAbsoluteUrl(m_baseUrl);
}

void ApplicationManagerBase::initializeApplicationTheme()
{
    // The fallback theme has this manager as its parent, which deletes it.
    if (!m_theme)
        setTheme(new ApplicationThemeBase(this));
    const std::shared_ptr<ParamsConfig> params = m_mainConfig->paramsConfig();
    if (params && !params->themePath.isEmpty())
        m_theme->setRelativeThemeUrl(params->themePath);
    m_theme->initialize();
}

void ApplicationManagerBase::applyTheme(Event*)
{
    if (m_theme)
        m_theme->applyTheme();
}

// Runs at each THEME_APPLIED, so a later applyTheme call also sends CONTINUE_LOAD.
void ApplicationManagerBase::onThemeApplied(Event&)
{
    endStep();
}

/*
 * Turns the chosen application's URL into values the whole run shares: the database prefix, the
 * base URL and the proxy path, then tells listeners with BASE_URL_SET. endStep() closes a loading
 * step with two events, LOADING_FINISHED first and CONTINUE_LOAD after it.
 */
#include "app/ApplicationManagerBase.h"

#include "app/LogFileWriter.h"
#include "app/QueueLoadingEvent.h"
#include "protocol/DebugLogger.h"
#include "protocol/ServerConfig.h"
#include "protocol/User.h"
#include "storage/PersistorBase.h"

#include <QCryptographicHash>

ApplicationManagerBase::ApplicationManagerBase(QObject* parent)
    : IApplicationManager(parent)
    , m_logWriter(new LogFileWriter({}, this))
{
}

ApplicationManagerBase::~ApplicationManagerBase() = default;

QString ApplicationManagerBase::databasePrefix(const QString& url)
{
    return QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString ApplicationManagerBase::baseUrlOf(const QString& url)
{
    return url.endsWith(QLatin1Char('/')) ? url : url + QLatin1Char('/');
}

void ApplicationManagerBase::setApplicationModel(const ApplicationModel& model)
{
    // The prefix, base URL and proxy path are all set before BASE_URL_SET goes out, so its
    // listeners read the new application's values.
    m_model = model;
    PersistorBase::PREFIX_APPNAME = databasePrefix(model.url());
    DebugLogger::info(DB_PREFIX_LOG + PersistorBase::PREFIX_APPNAME, this, QStringLiteral("setApplicationModel"));
    m_baseUrl = baseUrlOf(model.url());
    // Before the first configuration file of the run there is no proxy path
    // yet; the configuration step then sets the full path itself.
    if (!ServerConfig::PROXY_URL.isNull())
        ServerConfig::FULL_PROXY_PATH = m_baseUrl + ServerConfig::PROXY_URL;
    baseUrlChanged();
    Event e(BASE_URL_SET);
    dispatchEvent(e);
}

void ApplicationManagerBase::endStep()
{
    Event finished(LOADING_FINISHED);
    dispatchEvent(finished);
    QueueLoadingEvent next(QueueLoadingEvent::CONTINUE_LOAD);
    dispatchEvent(next);
}

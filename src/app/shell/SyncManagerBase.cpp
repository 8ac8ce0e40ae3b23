/*
 * Holds back the loading of the main configuration until the reachability of the chosen base URL
 * is known. A BASE_URL_SET event starts a UrlMonitor on that application's configuration file; its
 * first status, good or bad, calls initializeMainConfig(), and later ones become a broadcast and a
 * toast. m_initialized separates these two phases, and m_lastBaseUrl tells when a monitor belongs
 * to a former address.
 */
#include "app/shell/SyncManagerBase.h"

#include "app/shell/IApplicationManager.h"
#include "app/shell/UrlMonitor.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/events/EventBroker.h"
#include "protocol/net/RequestManager.h"
#include "protocol/events/SyncManagerEvent.h"
#include "protocol/ui/VyAlert.h"

SyncManagerBase::SyncManagerBase(QObject* parent)
    : ManagerBase(parent)
{
}

SyncManagerBase::~SyncManagerBase() = default;

void SyncManagerBase::setApplicationManager(IApplicationManager* manager)
{
    // Setting the same manager again must not register the listener a second time.
    if (m_applicationManager == manager)
        return;
    if (m_applicationManager)
        m_applicationManager->removeEventListener(BASE_URL_SET, this, &SyncManagerBase::onBaseUrlSet);
    m_applicationManager = manager;
    if (manager)
        manager->addEventListener(BASE_URL_SET, this, &SyncManagerBase::onBaseUrlSet, BASE_URL_SET_PRIORITY);
}

void SyncManagerBase::onBaseUrlSet(Event& event)
{
    if (!m_applicationManager)
        return;
    const QString baseUrl = m_applicationManager->baseUrl();
    // A null m_lastBaseUrl means no URL was handled yet, so there is nothing to drop. Going from
    // "a" to "b" discards the monitor of "a" and starts the first phase again; a repeated "a" goes
    // straight to initializeMainConfig().
    if (!m_lastBaseUrl.isNull() && baseUrl != m_lastBaseUrl) {
        dropMonitor();
        m_initialized = false;
    }
    if (!m_initialized) {
        // Listeners after this one do not get the event while reachability is unknown.
        event.stopImmediatePropagation();
        m_lastBaseUrl = baseUrl;
        prepareMonitor();
        return;
    }
    m_applicationManager->initializeMainConfig();
}

void SyncManagerBase::prepareMonitor()
{
    // Reached after reset() with an unchanged URL. The monitor reports changes, so waiting for its
    // next status could last indefinitely; the current online flag serves instead.
    if (m_monitor) {
        handleValue(RequestManager::IS_ONLINE);
        return;
    }
    QString base = m_lastBaseUrl;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    m_monitor = std::make_unique<UrlMonitor>(QUrl(base + CONFIG_FILE));
    connect(m_monitor.get(), &UrlMonitor::status, this, &SyncManagerBase::onStatus);
    m_monitor->start();
}

void SyncManagerBase::onStatus(bool available)
{
    // Set before handleValue(), so that whatever it calls or broadcasts to reads the new flag.
    RequestManager::IS_ONLINE = available;
    if (m_applicationManager && m_monitor) {
        const UrlMonitor::Failure failure = m_monitor->lastFailure();
        // A 404 or a refused connection passes the URL on; a timeout is NoAnswer and passes an
        // empty string, as does success.
        const bool addressAtFault
            = !available && (failure == UrlMonitor::Failure::Refused || failure == UrlMonitor::Failure::Rejected);
        m_applicationManager->setAddressRefused(addressAtFault ? m_monitor->url().toString() : QString());
    }
    DebugLogger::info(QStringLiteral("isNetworkAvailable ") + (available ? "true" : "false"), this,
                      QStringLiteral("onStatusEvent"));
    handleValue(available);
}

void SyncManagerBase::DEBUG_TOGGLE()
{
    // The monitor's own state is untouched, so the toggled flag holds until the monitor next
    // reports a change.
    RequestManager::IS_ONLINE = !RequestManager::IS_ONLINE;
    handleValue(RequestManager::IS_ONLINE);
}

void SyncManagerBase::handleValue(bool available)
{
    // The first value starts the configuration even when it is false, without broadcast or toast.
    if (!m_initialized) {
        m_initialized = true;
        if (m_applicationManager)
            m_applicationManager->initializeMainConfig();
        return;
    }
    SyncManagerEvent change(SyncManagerEvent::ON_NETWORK_CHANGE, available);
    EventBroker::broadcast(change);
    VyAlert::infoLight(available ? NETWORK_BACK_TEXT : NETWORK_LOST_TEXT);
}

void SyncManagerBase::dropMonitor()
{
    if (!m_monitor)
        return;
    m_monitor->stop();
    m_monitor->disconnect(this);
    m_monitor.reset();
}

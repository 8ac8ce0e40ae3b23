/*
 * Turns login and network events into questions to the user and acts on the answer code that the
 * closing pop-up brings back. The triggers meet in ask(), whose close listener hands the code to
 * onConfirmClose(). m_holdsStartUp spans both ends: onLoginFinished() sets it and stops the event,
 * and the start-up resumes when the pop-up closes, or at once if it cannot open. The sending
 * itself is delegated to OfflineSyncSender.
 */
#include "offline/OfflineSyncManager.h"

#include "app/config/ApplicationTheme.h"
#include "app/config/CapabilitiesConfig.h"
#include "app/login/LoginManagerBase.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "app/shell/OrvikMobileGP.h"
#include "offline/OfflineSyncSender.h"
#include "protocol/ui/BasicButton.h"
#include "protocol/ui/ConfirmPopUpBase.h"
#include "protocol/events/EventBroker.h"
#include "protocol/ui/PopUpCloseEvent.h"
#include "protocol/net/RequestManager.h"
#include "protocol/ui/SimpleConfirmPopUp.h"
#include "protocol/events/SyncManagerEvent.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/PersistorBase.h"

#include <QSettings>

OfflineSyncManager::OfflineSyncManager(OrvikMobileGP& application, QObject* parent)
    : ManagerBase(parent), m_application(application), m_sender(new OfflineSyncSender(application, *this, this))
{
    EventBroker::subscribe(SyncManagerEvent::ON_NETWORK_CHANGE, this, &OfflineSyncManager::onNetworkChange);
}

OfflineSyncManager::~OfflineSyncManager()
{
    EventBroker::unsubscribe(SyncManagerEvent::ON_NETWORK_CHANGE, this, &OfflineSyncManager::onNetworkChange);
}

LoginManagerBase* OfflineSyncManager::loginManager() const
{
    return m_loginManager;
}

void OfflineSyncManager::setLoginManager(LoginManagerBase* manager)
{
    // The old manager loses the listener before it is replaced, so that its logins no longer raise
    // the question. A manager already destroyed reads as null through the QPointer, and passing
    // null simply detaches.
    if (m_loginManager)
        m_loginManager->removeEventListener(LoginManagerBase::LOGIN_FINISHED, this,
                                            &OfflineSyncManager::onLoginFinished);
    m_loginManager = manager;
    if (m_loginManager)
        m_loginManager->addEventListener(LoginManagerBase::LOGIN_FINISHED, this, &OfflineSyncManager::onLoginFinished,
                                         LOGIN_PRIORITY);
}

bool OfflineSyncManager::useOffline() const
{
    const ApplicationTheme* theme = m_application.applicationTheme;
    const CapabilitiesConfig* capabilities = theme ? theme->capabilitiesConfig() : nullptr;
    return capabilities && capabilities->offline;
}

void OfflineSyncManager::onLoginFinished(Event& event)
{
    // With an earlier login or a working network the event goes on untouched to the listeners
    // behind this one.
    if (m_application.loggedOnce() || RequestManager::IS_ONLINE)
        return;
    // The start-up goes on once the user has answered.
    event.stopImmediatePropagation();
    // Set before ask(), which clears it again within the same call if the pop-up cannot open.
    m_holdsStartUp = true;
    ask(SWITCH_TO_OFFLINE, OK_OFFLINE, Origin::StartUp);
}

void OfflineSyncManager::onNetworkChange(SyncManagerEvent& event)
{
    // Comes before the tests below, so that open questions are closed even when offline work is
    // not offered.
    if (event.available())
        closeNetworkLossQuestions();
    if (!useOffline() || PersistorBase::PREFIX_APPNAME.isEmpty())
        return;
    const bool offlineMode = ConnectionPool::CONNECTION_POOL_TYPE == ConnectionPool::OFFLINE;
    // Network back during offline work asks about sending, if the option is on; network lost
    // during online work asks about switching. The other combinations ask nothing.
    if (event.available()) {
        if (offlineMode && QSettings().value(AUTO_SYNC_KEY, false).toBool())
            ask(SYNC_ALL, OK_SYNC, Origin::NetworkChange);
        return;
    }
    if (!offlineMode)
        ask(SWITCH_TO_OFFLINE, OK_OFFLINE, Origin::NetworkLoss);
}

void OfflineSyncManager::closeNetworkLossQuestions()
{
    // Asked because the network was missing: moot once it is back.
    const auto open = std::exchange(m_networkLossQuestions, {});
    for (const QPointer<SimpleConfirmPopUp>& popUp : open)
        if (popUp && !popUp->isClosed())
            popUp->rightButton()->click();
}

void OfflineSyncManager::askUserUseOffline(const QString& text, const QString& dataOK)
{
    // Asked under this origin, the question neither holds the start-up nor closes by itself when
    // the network returns.
    ask(text, dataOK, Origin::NetworkChange);
}

void OfflineSyncManager::ask(const QString& text, const QString& dataOK, Origin origin)
{
    auto* popUp = new SimpleConfirmPopUp();
    popUp->setAlertTitle(TITLE);
    popUp->setTextContent(text);
    popUp->setDataOK(dataOK);
    popUp->setDeleteWhenClosed(true);
    // Only the question of the first login holds the start-up back.
    const bool heldStartUp = origin == Origin::StartUp;
    QPointer<OfflineSyncManager> self(this);
    popUp->addEventListener(PopUpCloseEvent::CLOSE, this, [self, heldStartUp](Event& closed) {
        if (!self)
            return;
        // The answer is carried out before the start-up resumes, so that the start-up already runs
        // in the chosen mode. Clearing the flag first keeps onLoginFinished() from being called
        // twice for one hold.
        self->onConfirmClose(static_cast<PopUpCloseEvent&>(closed).data());
        if (heldStartUp && self->m_holdsStartUp) {
            self->m_holdsStartUp = false;
            self->m_application.onLoginFinished();
        }
    });
    if (!popUp->open()) {
        delete popUp;
        // Nobody can answer: the start-up must not wait for ever.
        if (heldStartUp) {
            m_holdsStartUp = false;
            m_application.onLoginFinished();
        }
        return;
    }
    // Registered after a successful open, so the list does not receive a pop-up that was just
    // deleted.
    if (origin == Origin::NetworkLoss)
        m_networkLossQuestions << QPointer<SimpleConfirmPopUp>(popUp);
    popUp->repositionMe();
    popUp->setKeepCentred(true);
}

void OfflineSyncManager::onConfirmClose(const QString& data)
{
    if (data == OK_OFFLINE) {
        // The mode may have changed while the question was open; nothing is left to do then.
        if (ConnectionPool::CONNECTION_POOL_TYPE == ConnectionPool::OFFLINE)
            return;
        // A request held for the network must not keep the screens busy
        // during offline work; it stays queued for the network's return.
        if (RequestManager* queue = RequestManager::getInstance(); queue && queue->isProcessingRequest())
            queue->releaseApplication();
        ConnectionPool::getInstance()->switchAsyncConnectionsToMode(ConnectionPool::OFFLINE);
        return;
    }
    // Any other code, such as that of a declined question, changes nothing.
    if (data == OK_SYNC) {
        if (EventDispatcher* navigator = m_application.navigator()) {
            NavigationEvent go(NavigationEvent::GO_TO_VIEW, MobileConstants::OFFLINE_SYNC_VIEW);
            navigator->dispatchEvent(go);
        }
    }
}

void OfflineSyncManager::sync(const QList<ModifGeomEditionPtr>& items, SyncCompleteHandler onComplete)
{
    m_sender->sync(items, std::move(onComplete));
}

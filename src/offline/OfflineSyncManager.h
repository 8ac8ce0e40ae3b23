#pragma once

#include "protocol/events/ManagerBase.h"
#include "protocol/ui/SimpleConfirmPopUp.h"
#include "storage/stores/ModifGeomEdition.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class Event;
class IOfflineMultimedia;
class LoginManagerBase;
class OfflineSyncSender;
class OrvikMobileGP;
class SyncManagerEvent;

// Offers offline work when the network is missing at the first login or is
// lost later, and the sending of the pending edits when it returns with
// automatic sending on; carries out the answers (the switch to the "offline"
// work mode, or the pending-edits screen). It never switches back to "db".
class OfflineSyncManager : public ManagerBase {
    Q_OBJECT
public:
    static inline const QString TITLE = QStringLiteral("Travail hors-ligne");
    static inline const QString SWITCH_TO_OFFLINE = QStringLiteral(
        "Accès à Internet non disponible. Voulez-vous utiliser les données téléchargées pour le travail hors-ligne?");
    static inline const QString OK_OFFLINE = QStringLiteral("okOffline");
    static inline const QString SYNC_ALL
        = QStringLiteral("L'envoi automatique est activé, voulez-vous synchroniser toutes vos modifications?");
    static inline const QString OK_SYNC = QStringLiteral("okSync");
    // Key of the automatic-sending option in the settings.
    static inline const QString AUTO_SYNC_KEY = QStringLiteral("autoSync");
    // Broadcast on the bus when a sending run stops before its end.
    static inline const QString RELOAD_OFFLINE_SYNC = QStringLiteral("RELOAD_OFFLINE_SYNC");
    // The login listener runs before those of default priority.
    static constexpr int LOGIN_PRIORITY = 3;

    explicit OfflineSyncManager(OrvikMobileGP& application, QObject* parent = nullptr);
    ~OfflineSyncManager() override;

    LoginManagerBase* loginManager() const;
    void setLoginManager(LoginManagerBase* manager);

    // The theme offers offline work.
    bool useOffline() const;
    // The first login waits for the answer to the offline question.
    bool holdsStartUp() const { return m_holdsStartUp; }

    void onLoginFinished(Event& event);
    void onNetworkChange(SyncManagerEvent& event);
    // A question of its own, not modal, kept centred.
    void askUserUseOffline(const QString& text, const QString& dataOK);
    void onConfirmClose(const QString& data);

    using SyncCompleteHandler = std::function<void()>;
    // Sends the items one at a time, in order; `onComplete` runs once when
    // the run reaches its end (never after a stop).
    void sync(const QList<ModifGeomEditionPtr>& items, SyncCompleteHandler onComplete);
    OfflineSyncSender* sender() const { return m_sender; }

    // The multimedia side, installed by the plugins; none without them.
    IOfflineMultimedia* multimedia() const { return m_multimedia; }
    void setMultimedia(IOfflineMultimedia* multimedia) { m_multimedia = multimedia; }

    // Every pending multimedia item, as the pending-edits screen last loaded them.
    QList<ModifGeomEditionPtr> multimediaMGEs;

private:
    // Why a question was asked: the first login's holds the start-up back,
    // a network loss's is moot once the network is back.
    enum class Origin { StartUp, NetworkLoss, NetworkChange };
    void ask(const QString& text, const QString& dataOK, Origin origin);
    void closeNetworkLossQuestions();

    OrvikMobileGP& m_application;
    QPointer<LoginManagerBase> m_loginManager;
    bool m_holdsStartUp = false;
    IOfflineMultimedia* m_multimedia = nullptr;
    OfflineSyncSender* m_sender = nullptr;
    QList<QPointer<SimpleConfirmPopUp>> m_networkLossQuestions;
};

#pragma once

#include "protocol/net/RequestCallback.h"
#include "protocol/net/Request.h"
#include "storage/stores/ModifGeomEdition.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

class Event;
class IOfflineMultimedia;
class ModifGeomEditionPersistor;
class OfflineSyncManager;
class OrvikMobileGP;
class RequestManager;
class XmlAnswer;

// Sends the pending edits and photos to the server one request at a time and
// removes each row once the server has accepted it. How far each row went is
// written to its row before the next request, so a run that stopped never
// repeats an accepted request (the server would create the object twice).
class OfflineSyncSender : public QObject {
    Q_OBJECT
public:
    static inline const QString NO_NETWORK
        = QStringLiteral("Synchronisation impossible lorsque vous ne disposez pas d'une connexion Internet");
    static inline const QString ALREADY_RUNNING
        = QStringLiteral("Un envoi est déjà en cours, merci d'attendre sa fin");
    static inline const QString PROGRESS = QStringLiteral("Synchronisation ... ");
    static inline const QString REQUEST_ERROR = QStringLiteral("Une erreur s'est produite (code ");
    static inline const QString DB_UPLOAD_ERROR
        = QStringLiteral("Erreur lors du référencement de l'image dans la base de donnée");
    static inline const QString EXCHANGE_FAILED = QStringLiteral(
        "L'envoi a échoué : le serveur n'a pas répondu ou a refusé la demande. Les modifications restantes sont "
        "conservées.");
    static inline const QString UNSAFE_ANSWER = QStringLiteral(
        "Réponse du serveur refusée : le nom de couche ou l'identifiant contient des caractères interdits.");
    static inline const QString DATA_VERSIONING = QStringLiteral("DataVersioning.modification");
    static inline const QString MULTIMEDIA_DB_PART = QStringLiteral("MULTIMEDIA_DB_");
    static inline const QString MULTIMEDIA_DB_HASH_PREFIX = QStringLiteral("ID_ADDITION_PREFIX_MULTIMEDIA_DB_");

    OfflineSyncSender(OrvikMobileGP& application, OfflineSyncManager& manager, QObject* parent = nullptr);
    ~OfflineSyncSender() override;

    using CompleteHandler = std::function<void()>;
    // Refused (with a message) while a run goes on.
    void sync(const QList<ModifGeomEditionPtr>& items, CompleteHandler onComplete);
    bool isRunning() const { return m_running; }

    // The fields of an update text, as name and value; an emptied field has an empty value.
    static QList<std::pair<QString, QString>> fieldsToSend(const QString& updateFields);
    // A name or identifier that may become part of an upload directory.
    static bool isSafePathPart(const QString& text);

    // Waiting photos of an addition and the row whose removal waits for them;
    // both outlive a stopped run.
    const QList<ModifGeomEditionPtr>& waitingMultimedia() const { return m_waitingMultimedia; }
    int deferredRowId() const { return m_deferredRowId; }

private:
    // The request of a row an answer belongs to.
    enum class Step { FirstRequest, AttributeRequest, GetInfo, RecordRowRequest };
    struct Exchange {
        ModifGeomEditionPtr row;
        Step step;
        // Weak: the request's callback holds the exchange.
        std::weak_ptr<Request> request;
        // Refused with an expired session: the queue sends it again after the next login.
        bool heldForLogin = false;
    };
    using ExchangePtr = std::shared_ptr<Exchange>;

    void nextStep();
    void finish();
    // The exchange's request is the one the queue is handling.
    bool isInFlight(const ExchangePtr& exchange) const;
    void stop(bool broadcast = true);
    void fail(const QString& message, const char* method);

    void sendRow(const ModifGeomEditionPtr& row);
    void sendAttributeRequest(const ModifGeomEditionPtr& row, Step step,
                              std::function<void(const XmlAnswer&)> onAnswer);
    void onFirstAnswer(const ModifGeomEditionPtr& row, const XmlAnswer& xml);
    void onAttributeAnswer(const ModifGeomEditionPtr& row, const XmlAnswer& xml);
    void completeRow(const ModifGeomEditionPtr& row);
    void onGetInfoAnswer(const ModifGeomEditionPtr& row, const XmlAnswer& xml);
    void removeRow(const ModifGeomEditionPtr& row, std::function<void()> then);
    void writeState(const ModifGeomEditionPtr& row, int state, std::function<void()> then);
    // Writes what an accepted answer tells of its row, at once; `then` runs
    // once the write is done (at once when there is nothing to write).
    void recordAnswer(const ExchangePtr& exchange, const XmlAnswer& xml, std::function<void()> then);
    void onAnswer(const ExchangePtr& exchange, const XmlAnswer& xml,
                  const std::function<void(const XmlAnswer&)>& handler);
    // The row as far as this sender took it (a reloaded list may hold an older copy).
    void catchUp(const ModifGeomEditionPtr& row) const;

    void sendNextWaiting();
    void sendMultimedia(const ModifGeomEditionPtr& item);
    void onMultimediaSent(const ModifGeomEditionPtr& item);
    void onDatabaseUpload(const ModifGeomEditionPtr& item, const XmlAnswer& xml);
    void onRecordRowAnswer(const ModifGeomEditionPtr& item, const ModifGeomEditionPtr& recordRow,
                           const XmlAnswer& xml);
    void dropWaiting(const ModifGeomEditionPtr& item);

    // Queues a command; a failed exchange (or an answer that never reaches
    // the callback, such as an ERROR answer) stops the run.
    void send(const QString& body, const ModifGeomEditionPtr& row, Step step,
              std::function<void(const XmlAnswer&)> onAnswer);
    void onQueueReleased(Event& event);
    void onSessionExpired(Event& event);
    void checkExchange(const ExchangePtr& exchange);

    bool dataVersioning() const;
    ModifGeomEditionPersistor* store() const;
    IOfflineMultimedia* multimedia() const;
    // The server's code when it refused the request, empty when it accepted it.
    static QString refusalOf(const XmlAnswer& xml);

    OrvikMobileGP& m_application;
    OfflineSyncManager& m_manager;
    bool m_running = false;
    QList<ModifGeomEditionPtr> m_toSync;
    int m_count = 0;
    int m_index = 0;
    CompleteHandler m_onComplete;
    QList<ModifGeomEditionPtr> m_waitingMultimedia;
    int m_deferredRowId = ModifGeomEdition::NO_ID;
    // Rows removed and photos sent by this sender: a list loaded before
    // they went may still hold them.
    QSet<int> m_removedRows;
    QSet<int> m_sentMultimedia;

    // Rows whose state this sender wrote, as it wrote them.
    QHash<int, ModifGeomEditionPtr> m_progressed;
    // Rows whose request waits in the queue for the next login: sending
    // them again would repeat what the server may still accept.
    QSet<int> m_heldRows;
    // Tells the answers of an earlier run from those of the current one.
    quint64 m_run = 0;

    ExchangePtr m_inFlight;
    bool m_answered = false;
    QPointer<RequestManager> m_queue;
};

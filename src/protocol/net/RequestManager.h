#pragma once

#include "protocol/events/ManagerBase.h"
#include "protocol/net/Request.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <exception>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class SyncManagerEvent;
class XmlAnswer;

// The single queue of server commands. Commands leave in arrival order, one
// exchange at a time, to the command endpoint of the command builder's server
// settings; answers are triaged (stopped service, session expiry, permission,
// export service, other errors, warnings) and ordinary ones reach the
// callback. Drives the busy state through "LockApplication" and
// "ReleaseApplication" and resends the command in flight when the network
// returns.
class RequestManager : public ManagerBase {
    Q_OBJECT
public:
    static inline const QString LOCK_APPLICATION = QStringLiteral("LockApplication");
    static inline const QString RELEASE_APPLICATION = QStringLiteral("ReleaseApplication");
    static inline const QString SESSION_EXPIRED = QStringLiteral("SessionExpired");
    static inline const QString SERVICE_STOPPED = QStringLiteral("ServiceStopped");
    static inline const QString SECURITY_ERROR = QStringLiteral("SecurityError");
    static inline const QString ERROR_IN_CONNECTION = QStringLiteral("ErrorInConnection");
    static inline const QString ON_RESPONSE = QStringLiteral("onResponse");
    // The exchange started; its progress goes out as ProgressEvent "progress".
    static inline const QString OPEN = QStringLiteral("open");

    static inline const QString THREAD_KILL_MARKER = QStringLiteral("ACTION=ThreadKill");

    static constexpr int ERROR_CODE_SESSION_EXPIRED = 66;
    // Shown when a command the user waited on gets no readable answer after its resends.
    static inline const QString GIVE_UP_TEXT
        = QStringLiteral("Le serveur ne répond pas correctement. Réessayez dans quelques instants.");
    // Shown when the answer to a command that changes server data was lost
    // after the command may have reached the server: it is not sent again.
    static inline const QString NOT_CONFIRMED_TEXT
        = QStringLiteral("Le serveur n'a pas confirmé l'enregistrement. Vérifiez si la modification a été prise en "
                         "compte avant de réessayer.");
    static constexpr int ERROR_CODE_PERMISSION = 65;
    static constexpr int ERROR_CODE_EXPORT_SERVICE = 60;

    static constexpr int UNREADABLE_RESEND_DELAY_MS = 1000;
    static constexpr int TRANSPORT_RESEND_DELAY_MS = 2000;
    // Resends after failed exchanges before the request is given up.
    static constexpr int MAX_RESENDS = 5;
    // A silent exchange counts as a transport failure after this long.
    static constexpr int TRANSFER_TIMEOUT_MS = 60000;

    // Network available; written only by the network monitor.
    static inline bool IS_ONLINE = false;

    static RequestManager* getInstance();
    // Tests: drops the instance (the next getInstance makes a fresh one) and
    // sets IS_ONLINE back to false.
    static void resetInstance();

    ~RequestManager() override;

    void sendRequest(const QString& postData, RequestCallback callback = {},
                     std::optional<QVariantList> callbackParams = std::nullopt, bool doNotLockApplication = false,
                     bool cancelable = false);
    void addRequestToStack(const RequestPtr& request);
    // Queued requests, the one in flight included (a cancelled one in flight
    // and a ThreadKill are no longer in the queue).
    int requestsLeft() const;
    // Session commands answered "session expired" (cancelable ones aside),
    // kept until the session is opened again; resendExpired queues them once
    // more in the new session of the same user and drops them for another
    // (`user` is "name!sessionId").
    int expiredCount() const { return int(m_expired.size()); }
    void resendExpired(const QString& user);
    // Ends the request in flight and sends the next one.
    void onRequestProcessed();
    void releaseApplication();
    // Queues the server's ThreadKill for the session, then releases the busy state.
    void cancelRequest();

    RequestPtr latestRequest() const { return _lastestRequest; }
    bool isProcessingRequest() const { return _isProcessingRequest; }

    // The part of a cancelable body that identifies it ("&ACTION=" and the
    // command word, with the search name for "Recherche"); null when none.
    static QString getCancelKey(const QString& body);
    // The body holds the whole key: followed by "!", by "&" or by the end.
    static bool matchesCancelKey(const QString& body, const QString& key);

    // Tests shorten the intervals.
    void setResendDelays(int unreadableMs, int transportMs);
    void setTransferTimeout(int ms) { m_transferTimeout = ms; }

    // Where an error raised by a callback or a listener goes once its request
    // has ended (the application shows it); it is logged either way.
    using UncaughtErrorHandler = std::function<void(std::exception_ptr)>;
    static void setUncaughtErrorHandler(UncaughtErrorHandler handler);

private:
    explicit RequestManager(QObject* parent);

    QList<RequestPtr> m_expired;

    static QPointer<RequestManager>& instanceSlot();
    QString commandEndpoint() const;
    void treatStack();
    void treatRequest(const RequestPtr& request);
    void endRequest(const RequestPtr& request);
    void abandonExchange();
    void onReplyFinished(QNetworkReply* reply);
    void completeHandler(QNetworkReply* reply, const RequestPtr& request);
    // Dispatches a triage event, then "ReleaseApplication", and ends the request.
    void releaseAfter(Event& event, const RequestPtr& request);
    void onTransportFailure(QNetworkReply* reply, const RequestPtr& request);
    void scheduleResend(const RequestPtr& request, int delayMs, const QString& method);
    // The body of the exchange that failed may have reached the server.
    bool mayHaveArrived(QNetworkReply* reply) const;
    // A data command whose answer was lost: ended without its callback, never resent.
    void endUnconfirmed(const RequestPtr& request, const QString& method);
    void onResendTimer();
    void resendInFlight();
    void onNetworkChange(SyncManagerEvent& event);
    void dispatchType(const QString& type);
    void reportUncaught(std::exception_ptr error, const QString& method);

    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> loader;
    QList<RequestPtr> _requestStack;
    RequestPtr _lastestRequest;
    bool _isProcessingRequest = false;

    QTimer m_resendTimer;
    std::weak_ptr<Request> m_resendTarget;
    int m_unreadableDelay = UNREADABLE_RESEND_DELAY_MS;
    int m_transportDelay = TRANSPORT_RESEND_DELAY_MS;
    int m_transferTimeout = TRANSFER_TIMEOUT_MS;
};

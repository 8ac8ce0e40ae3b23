/*
 * Sends queued commands one at a time and decides from each outcome whether the command ends, is
 * sent again or is held until the network returns. addRequestToStack fills the queue, treatStack
 * starts its first entry, treatRequest posts it, and onReplyFinished passes the reply to
 * completeHandler. endRequest then clears the current command and starts the next.
 * _isProcessingRequest, _lastestRequest and loader describe the command in progress; loader is
 * null while that command waits for a resend. A command that changes data is not resent by the
 * failure paths once its body may have reached the server.
 */
#include "protocol/net/RequestManager.h"
#include "protocol/net/RequestFormatter.h"

#include "protocol/log/CommandLogMask.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/events/EventBroker.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/OneShotUploadDevice.h"
#include "protocol/net/ProgressEvent.h"
#include "protocol/net/RequestFormatter.h"
#include "protocol/net/RequestManagerEvent.h"
#include "protocol/model/ServerConfig.h"
#include "protocol/events/SyncManagerEvent.h"
#include "protocol/ui/VyAlert.h"
#include "protocol/net/XMLErrorEvent.h"
#include "protocol/net/XmlAnswer.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslError>
#include <QUrl>

namespace {

// The handler lives outside the manager, so it can be set before an instance exists and survives
// resetInstance.
RequestManager::UncaughtErrorHandler& uncaughtHandler()
{
    static RequestManager::UncaughtErrorHandler handler;
    return handler;
}

// A null pointer or an exception not derived from std::exception gives the fallback text.
QString describeError(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("erreur inconnue");
}

// Gives 0 when no HTTP status was received, which mayHaveArrived takes as no answer at all.
int httpStatusOf(QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QString statusDescription(QNetworkReply* reply)
{
    const int status = httpStatusOf(reply);
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    return reason.isEmpty() ? QString::number(status) : QString::number(status) + QLatin1Char(' ') + reason;
}

} // namespace

// The application object owns the manager. The QPointer turns null when that parent deletes it, so
// getInstance creates a new one instead of returning a dangling pointer.
QPointer<RequestManager>& RequestManager::instanceSlot()
{
    static QPointer<RequestManager> instance;
    return instance;
}

RequestManager* RequestManager::getInstance()
{
    QPointer<RequestManager>& slot = instanceSlot();
    if (!slot)
        slot = new RequestManager(QCoreApplication::instance());
    return slot;
}

void RequestManager::resetInstance()
{
    QPointer<RequestManager>& slot = instanceSlot();
    delete slot.data();
    slot = nullptr;
    // treatRequest posts nothing until this is true again.
    IS_ONLINE = false;
}

RequestManager::RequestManager(QObject* parent)
    : ManagerBase(parent), m_network(new QNetworkAccessManager(this))
{
    m_resendTimer.setSingleShot(true);
    connect(&m_resendTimer, &QTimer::timeout, this, &RequestManager::onResendTimer);
    EventBroker::subscribe(SyncManagerEvent::ON_NETWORK_CHANGE, this, &RequestManager::onNetworkChange);
}

RequestManager::~RequestManager()
{
    EventBroker::unsubscribe(SyncManagerEvent::ON_NETWORK_CHANGE, this, &RequestManager::onNetworkChange);
    // The reply is disconnected before it is aborted, so its signals cannot reach a manager being
    // destroyed.
    abandonExchange();
}

void RequestManager::setUncaughtErrorHandler(UncaughtErrorHandler handler)
{
    uncaughtHandler() = std::move(handler);
}

void RequestManager::setResendDelays(int unreadableMs, int transportMs)
{
    m_unreadableDelay = qMax(0, unreadableMs);
    m_transportDelay = qMax(0, transportMs);
}

void RequestManager::dispatchType(const QString& type)
{
    Event event(type);
    dispatchEvent(event);
}

void RequestManager::sendRequest(const QString& postData, RequestCallback callback,
                                 std::optional<QVariantList> callbackParams, bool doNotLockApplication,
                                 bool cancelable)
{
    addRequestToStack(std::make_shared<Request>(postData, std::move(callback), std::move(callbackParams),
                                                doNotLockApplication, cancelable));
}

// Gives the part of a body that names its kind of command: "USER=a&ACTION=Zoom!X=1" gives
// "&ACTION=Zoom". The result is null without "&ACTION", so a body that starts with its ACTION pair
// has no key.
QString RequestManager::getCancelKey(const QString& body)
{
    static const QString action = QStringLiteral("&ACTION");
    const qsizetype start = body.indexOf(action);
    if (start < 0)
        return QString();
    qsizetype end = body.indexOf(QLatin1Char('!'), start);
    // For this command the second word belongs to the key: "&ACTION=Recherche!Rue!X=1" gives
    // "&ACTION=Recherche!Rue".
    if (end >= 0 && body.contains(QStringLiteral("ACTION=Recherche!")))
        end = body.indexOf(QLatin1Char('!'), end + 1);
    // No (second) "!" inside the ACTION pair: the key is the whole pair.
    const qsizetype pairEnd = body.indexOf(QLatin1Char('&'), start + 1);
    // A "!" in a later pair does not count: "&ACTION=Zoom&T=a!b" gives "&ACTION=Zoom".
    if (end < 0 || (pairEnd >= 0 && end > pairEnd))
        end = pairEnd < 0 ? body.size() : pairEnd;
    return body.mid(start, end - start);
}

// The key must be followed by "!", "&" or the end of the body, so "&ACTION=Zoom" matches
// "&ACTION=Zoom!X=1" but not "&ACTION=ZoomOut".
bool RequestManager::matchesCancelKey(const QString& body, const QString& key)
{
    if (key.isEmpty())
        return false;
    for (qsizetype at = body.indexOf(key); at >= 0; at = body.indexOf(key, at + 1)) {
        const qsizetype after = at + key.size();
        if (after == body.size() || body.at(after) == QLatin1Char('!') || body.at(after) == QLatin1Char('&'))
            return true;
    }
    return false;
}

void RequestManager::resendExpired(const QString& user)
{
    // The list is emptied before the loop, so a command that expires again during the resend joins
    // a fresh list and not the one being walked.
    const QList<RequestPtr> expired = std::exchange(m_expired, {});
    // Drops the last "!" field before comparing: "bob!17" and "bob!18" both compare as "bob".
    const QString name = user.section(QLatin1Char('!'), 0, -2);
    for (const RequestPtr& old : expired) {
        const QString& body = old->postData();
        const qsizetype end = body.indexOf(QLatin1Char('&'));
        // Another user's session never carries out what the last one asked.
        const QString oldUser = QUrl::fromPercentEncoding(body.left(end < 0 ? body.size() : end).mid(5).toUtf8());
        if (oldUser.section(QLatin1Char('!'), 0, -2) != name) {
            DebugLogger::info(
                [body] {
                    return QStringLiteral("Commande de la session précédente abandonnée (autre utilisateur) : ")
                           + CommandLogMask::mask(body);
                },
                this, QStringLiteral("resendExpired"));
            continue;
        }
        const QString rest = end < 0 ? QString() : body.mid(end);
        // The body of a Request has no setter, so a new one is built: the first pair names the new
        // user and the rest is kept as it was. Its failure count starts again at zero.
        auto again = std::make_shared<Request>(QStringLiteral("USER=") + RequestFormatter::encodeString(user) + rest,
                                               old->callBack(), old->callbackParams(), old->doNotLockApplication(),
                                               old->cancelable());
        // The constructor would classify the body afresh and lose a value stated by a caller.
        again->setChangesData(old->changesData());
        DebugLogger::info(
            [body = again->postData()] { return QStringLiteral("Renvoi après reconnexion : ") + CommandLogMask::mask(body); },
            this, QStringLiteral("resendExpired"));
        addRequestToStack(again);
    }
}

void RequestManager::addRequestToStack(const RequestPtr& request)
{
    if (!request)
        return;
    const QString& body = request->postData();

    // A kill command drops the queue and the exchange in progress, without calling their
    // callbacks, and is sent directly without entering the queue. Clearing _lastestRequest makes a
    // handler still working on the old request find in endRequest that it is no longer current.
    if (body.contains(THREAD_KILL_MARKER)) {
        _requestStack.clear();
        m_resendTimer.stop();
        m_resendTarget.reset();
        abandonExchange();
        _lastestRequest.reset();
        _isProcessingRequest = false;
        treatRequest(request);
        return;
    }

    RequestPtr killedInFlight;
    if (request->cancelable()) {
        const QString key = getCancelKey(body);
        if (!key.isNull()) {
            // Walks backwards so that removing an entry does not shift those still to be visited.
            for (qsizetype i = _requestStack.size() - 1; i >= 0; --i) {
                const RequestPtr queued = _requestStack.at(i);
                if (!queued->cancelable() || !matchesCancelKey(queued->postData(), key))
                    continue;
                // The command in progress is marked instead of aborted: completeHandler drops its
                // answer later. It leaves the queue now, but _lastestRequest keeps it alive and
                // _isProcessingRequest still holds back the next one.
                if (queued == _lastestRequest) {
                    queued->setKilled(true);
                    killedInFlight = queued;
                }
                _requestStack.removeAt(i);
            }
        }
    }

    // Appended before endRequest below, which starts whatever is first in the queue.
    _requestStack.append(request);
    // Cancelled while it waits for a resend: nothing runs whose answer to drop.
    if (killedInFlight && !loader && IS_ONLINE) {
        endRequest(killedInFlight);
        return;
    }
    treatStack();
}

// Counts a queued command in progress too, since it leaves the queue only when it ends or is
// cancelled.
int RequestManager::requestsLeft() const
{
    return int(_requestStack.size());
}

void RequestManager::treatStack()
{
    if (!_isProcessingRequest && !_requestStack.isEmpty())
        treatRequest(_requestStack.first());
}

// Empty without a factory or a configuration; treatRequest reports that as a missing address.
QString RequestManager::commandEndpoint() const
{
    IFormatterFactory* builder = FormatterFactory::getInstance();
    const std::shared_ptr<ServerConfig> config = builder ? builder->serverConfig() : nullptr;
    return config ? config->serverAddress() + config->cgiAddress() : QString();
}

void RequestManager::treatRequest(const RequestPtr& request)
{
    // Returns before any state changes, so a queued command stays in the queue and a later
    // treatStack call can send it once online.
    if (!IS_ONLINE) {
        DebugLogger::warn([body = request->postData()] {
            return QStringLiteral("une requête a tentée d'être envoyée alors que la connexion est offline : ")
                   + CommandLogMask::mask(body);
        });
        return;
    }
    // Set before listeners are called: a listener that sends a command then only adds it to the
    // queue.
    _isProcessingRequest = true;
    m_resendTimer.stop();
    m_resendTarget.reset();
    _lastestRequest = request;
    if (!request->doNotLockApplication()) {
        // A faulty busy-state listener must not leave the request half sent.
        try {
            dispatchType(LOCK_APPLICATION);
        } catch (...) {
            reportUncaught(std::current_exception(), QStringLiteral("treatRequest"));
        }
    }
    const QString endpoint = commandEndpoint();
    DebugLogger::debug(
        [endpoint, body = request->postData()] { return endpoint + QLatin1Char('?') + CommandLogMask::mask(body); },
        this, QStringLiteral("treatRequest"));

    // One exchange at a time: a resend drops the previous reply, if it is still running, before
    // posting.
    abandonExchange();
    const QUrl url(endpoint);
    const QString scheme = url.scheme().toLower();
    // A bad address is not retried. endRequest starts the next command, so while the address stays
    // bad the queue empties here, one error per command and no callback called.
    if (endpoint.isEmpty() || !url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty()) {
        const QString message = endpoint.isEmpty() ? QStringLiteral("aucune adresse de commande")
                                                   : QStringLiteral("adresse de commande invalide ") + endpoint;
        DebugLogger::error(QStringLiteral("! erreur: ") + message, this, QStringLiteral("treatRequest"));
        dispatchType(ERROR_IN_CONNECTION);
        // The busy state raised above must not stay on.
        dispatchType(RELEASE_APPLICATION);
        endRequest(request);
        return;
    }

    Request::UrlRequest exchange = Request::getUrlRequest(endpoint, "POST", request->postData());
    // A stalled transfer then finishes with an error and takes the transport failure path, instead
    // of blocking the queue.
    exchange.request.setTransferTimeout(m_transferTimeout);
    QNetworkReply* reply = nullptr;
    if (request->changesData()) {
        // A body that cannot be rewound: the network layer fails the exchange
        // instead of posting a second copy when the connection drops.
        exchange.request.setHeader(QNetworkRequest::ContentLengthHeader, exchange.data.size());
        // Qt requires the length header set above when sequential upload data is not buffered.
        exchange.request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        auto* upload = new OneShotUploadDevice(exchange.data);
        reply = m_network->post(exchange.request, upload);
        // The reply now frees the device, and mayHaveArrived finds it as a child of the reply.
        upload->setParent(reply);
    } else {
        reply = m_network->post(exchange.request, exchange.data);
    }
    loader = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onReplyFinished(reply); });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 loaded, qint64 total) {
        // Ignores progress from a reply that is no longer the current one.
        if (reply != loader)
            return;
        ProgressEvent progress(ProgressEvent::PROGRESS, loaded, total);
        dispatchEvent(progress);
    });
    connect(reply, &QNetworkReply::sslErrors, this, [this, reply](const QList<QSslError>&) {
        if (reply != loader)
            return;
        // A refused certificate ends the request: resending would meet it again.
        const RequestPtr refused = _lastestRequest;
        abandonExchange();
        dispatchType(SECURITY_ERROR);
        dispatchType(RELEASE_APPLICATION);
        endRequest(refused);
    });
    dispatchType(OPEN);
}

// Calling abort() can emit finished at once, so loader is cleared and the signals are disconnected
// first. deleteLater is needed because this can run inside a signal of the same reply.
void RequestManager::abandonExchange()
{
    if (!loader)
        return;
    QNetworkReply* reply = loader;
    loader = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

// A null request skips the test and ends whatever is current.
void RequestManager::endRequest(const RequestPtr& request)
{
    // Already ended (from outside, or by a ThreadKill) while it was handled.
    if (request && request != _lastestRequest)
        return;
    onRequestProcessed();
}

// The state is cleared before treatStack, which may start the next command within this same call.
// A killed request or a kill command is not in the queue, and removeOne then changes nothing.
void RequestManager::onRequestProcessed()
{
    _isProcessingRequest = false;
    m_resendTimer.stop();
    m_resendTarget.reset();
    if (_lastestRequest)
        _requestStack.removeOne(_lastestRequest);
    _lastestRequest.reset();
    treatStack();
}

void RequestManager::releaseApplication()
{
    dispatchType(RELEASE_APPLICATION);
}

void RequestManager::cancelRequest()
{
    IFormatterFactory* builder = FormatterFactory::getInstance();
    if (builder)
        sendRequest(builder->createThreadKillCommand());
    // Released after sending, since treatRequest may have just raised the busy state for the kill
    // command.
    releaseApplication();
}

void RequestManager::onReplyFinished(QNetworkReply* reply)
{
    // Scheduled before the test below, so a reply that is no longer current is freed as well.
    reply->deleteLater();
    if (reply != loader)
        return;
    // Cleared before the answer is handled: handling may start the next exchange and set loader,
    // which a later reset would wipe out.
    loader = nullptr;
    const RequestPtr request = _lastestRequest;
    try {
        completeHandler(reply, request);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // The queue must not stall behind a faulty callback or listener.
        const bool resendPending = m_resendTimer.isActive();
        // Ends the request only if it is still the current one and no resend is waiting. If the
        // handler had already ended it, the next command may be running and must be left alone.
        if (request == _lastestRequest && !resendPending && (request || _isProcessingRequest))
            endRequest(request);
        reportUncaught(error, QStringLiteral("completeHandler"));
    }
}

void RequestManager::reportUncaught(std::exception_ptr error, const QString& method)
{
    DebugLogger::error(QStringLiteral("Erreur non gérée pendant le traitement de la réponse : ") + describeError(error),
                       this, method);
    if (uncaughtHandler())
        uncaughtHandler()(error);
}

// Sorts the outcome in a fixed order: transport error, listener veto, cancelled request, empty
// answer, stopped service, unreadable XML, ERROR document, and last the normal answer. Only the
// normal answer reaches the callback.
void RequestManager::completeHandler(QNetworkReply* reply, const RequestPtr& request)
{
    if (reply->error() != QNetworkReply::NoError) {
        onTransportFailure(reply, request);
        return;
    }
    // The parser gets the raw bytes; the UTF-8 text serves the listeners and the simple tests
    // below.
    const QByteArray data = reply->readAll();
    const QString text = QString::fromUtf8(data);

    dispatchType(ON_RESPONSE);
    RequestManagerEvent responseEvent(RequestManagerEvent::ON_RESPONSE, text, httpStatusOf(reply));
    // When dispatchEvent returns false the answer goes no further: the request ends without its
    // callback.
    if (!dispatchEvent(responseEvent)) {
        dispatchType(RELEASE_APPLICATION);
        endRequest(request);
        return;
    }
    if (request && request->killed()) {
        endRequest(request);
        return;
    }
    // A whitespace-only answer carries nothing either.
    if (text.trimmed().isEmpty()) {
        DebugLogger::error(QStringLiteral("XML vide"), this, QStringLiteral("completeHandler"));
        // An empty answer does not show whether the write took place, so the user is told and
        // nothing is resent. A reading command simply ends.
        if (request && request->changesData()) {
            endUnconfirmed(request, QStringLiteral("completeHandler"));
            return;
        }
        dispatchType(RELEASE_APPLICATION);
        endRequest(request);
        return;
    }
    if (text.startsWith(QLatin1Char('{'))) {
        Event stopped(SERVICE_STOPPED);
        releaseAfter(stopped, request);
        return;
    }

    QString parseError;
    const XmlAnswer answer = XmlAnswer::parseAnswer(data, &parseError);
    if (answer.isNull()) {
        DebugLogger::error(QStringLiteral("ERROR lors du décodage du XML: ") + parseError, this,
                           QStringLiteral("completeHandler"));
        // A reading command can be repeated and goes again after the delay; a writing one may
        // already have been carried out.
        if (request && request->changesData())
            endUnconfirmed(request, QStringLiteral("completeHandler"));
        else if (request)
            scheduleResend(request, m_unreadableDelay, QStringLiteral("completeHandler"));
        return;
    }

    const QString rootName = answer.localName();
    if (rootName == QLatin1String("ERROR")) {
        DebugLogger::error([answer] { return QStringLiteral("XML de type ERROR: ") + answer.toString(); }, this,
                           QStringLiteral("completeHandler"));
        bool ok = false;
        int code = QString::fromUtf8(answer.root().attribute("code").value()).trimmed().toInt(&ok);
        // A missing or non-numeric code counts as 0.
        if (!ok)
            code = 0;
        if (code == ERROR_CODE_SESSION_EXPIRED) {
            // A save lost with the session would be lost for good: it goes
            // again once the user is logged in again. A cancelable command is
            // superseded by the next of its kind: kept, they would only pile up.
            if (request && request->postData().startsWith(QLatin1String("USER=")) && !request->killed()
                && !request->cancelable())
                m_expired.append(request);
            // The request is stored above before this event goes out, because a listener may log
            // in again and call resendExpired during the dispatch.
            Event expired(SESSION_EXPIRED);
            releaseAfter(expired, request);
        } else if (code == ERROR_CODE_PERMISSION) {
            XMLErrorEvent event(XMLErrorEvent::PERMISSION_ERROR, answer,
                                request ? request->postData() : QString());
            releaseAfter(event, request);
        } else if (code == ERROR_CODE_EXPORT_SERVICE) {
            XMLErrorEvent event(XMLErrorEvent::EXPORT_SERVICE_UNAVAILABLE, answer);
            releaseAfter(event, request);
        } else {
            XMLErrorEvent event(XMLErrorEvent::ERROR, answer);
            releaseAfter(event, request);
        }
        return;
    }
    // A warning is only logged; its answer still goes to the callback.
    if (rootName == QLatin1String("WARNING"))
        DebugLogger::error([answer] { return QStringLiteral("XML de type WARNING: ") + answer.toString(); }, this,
                           QStringLiteral("completeHandler"));

    dispatchType(RELEASE_APPLICATION);
    std::exception_ptr callbackError;
    // _isProcessingRequest is still true here, so a command sent by the callback waits in the
    // queue until endRequest. An exception is kept until then, so the queue moves on first.
    if (request && request->callBack()) {
        try {
            request->callBack()(answer, request->callbackParams());
        } catch (...) {
            callbackError = std::current_exception();
        }
    }
    // The request ends once its callback has returned, or raised.
    endRequest(request);
    if (callbackError)
        reportUncaught(callbackError, QStringLiteral("completeHandler"));
}

void RequestManager::releaseAfter(Event& event, const RequestPtr& request)
{
    // A listener that fails (a relogin, a message) must not leave the busy
    // state on: its error is reported once the request has ended.
    std::exception_ptr listenerError;
    try {
        dispatchEvent(event);
    } catch (...) {
        listenerError = std::current_exception();
    }
    // This order holds whether or not the listener failed. If the listener already ended the
    // request, endRequest does nothing.
    dispatchType(RELEASE_APPLICATION);
    endRequest(request);
    if (listenerError)
        reportUncaught(listenerError, QStringLiteral("completeHandler"));
}

// Also receives HTTP error statuses, which Qt reports as reply errors. A 403 raises SECURITY_ERROR
// and then goes on: mayHaveArrived is false for it, so online the request is scheduled again
// unless it was killed.
void RequestManager::onTransportFailure(QNetworkReply* reply, const RequestPtr& request)
{
    if (httpStatusOf(reply) == 403) {
        DebugLogger::error(QStringLiteral("HTTPStatusEvent Error : ") + statusDescription(reply), this,
                           QStringLiteral("onHTTPStatus"));
        dispatchType(SECURITY_ERROR);
    }
    // Tested before the offline case: a write that may have arrived must end now, not be held and
    // posted again when the network returns.
    if (request && request->changesData() && !request->killed() && mayHaveArrived(reply)) {
        endUnconfirmed(request, QStringLiteral("onServiceStopped"));
        return;
    }
    // _isProcessingRequest and _lastestRequest stay set, and onNetworkChange needs both to resend.
    // loader is already null, so a data command passes its test too.
    if (!IS_ONLINE)
        return; // held until the network returns
    if (request && request->killed()) {
        // Its answer would be dropped: resending it would only hold the
        // request that replaced it.
        endRequest(request);
        return;
    }
    DebugLogger::warn(QStringLiteral("Erreur du Perl (404)"), this, QStringLiteral("onServiceStopped"));
    if (request)
        scheduleResend(request, m_transportDelay, QStringLiteral("onServiceStopped"));
}

// Counts unreadable answers and transport failures together, per request. With a limit of 2, the
// first two failures start the timer and the third gives up. A resend caused by a network change
// adds nothing to the count.
void RequestManager::scheduleResend(const RequestPtr& request, int delayMs, const QString& method)
{
    ++request->m_failures;
    if (request->m_failures > MAX_RESENDS) {
        DebugLogger::error(
            [failures = request->m_failures, body = request->postData()] {
                return QStringLiteral("Requête abandonnée après %1 envois sans réponse lisible : ").arg(failures)
                       + CommandLogMask::mask(body);
            },
            this, method);
        // The user waited on it: say so; what they typed stays where it is.
        if (!request->doNotLockApplication())
            VyAlert::error(GIVE_UP_TEXT);
        dispatchType(RELEASE_APPLICATION);
        endRequest(request);
        return;
    }
    // Held weakly, so the timer does not keep an ended request alive. The request stays current
    // meanwhile, and the queue waits behind it.
    m_resendTarget = request;
    m_resendTimer.start(delayMs);
}

// Status 500 gives false, status 200 with a broken transfer gives true, and no status gives false
// only if no byte of the body was read.
bool RequestManager::mayHaveArrived(QNetworkReply* reply) const
{
    const int status = httpStatusOf(reply);
    // An error status: the server answered, and refused the command.
    if (status >= 400)
        return false;
    if (status > 0)
        return true;
    // No answer at all: the body left only if the exchange started reading it.
    const auto* upload = reply->findChild<OneShotUploadDevice*>();
    // Without an upload device there is no proof that nothing left, so the body counts as sent.
    return !upload || upload->bytesRead() > 0;
}

// Ends a writing command whose outcome is unknown. Its callback is not called; the user gets a
// message instead.
void RequestManager::endUnconfirmed(const RequestPtr& request, const QString& method)
{
    DebugLogger::error(
        [body = request->postData()] {
            return QStringLiteral("Réponse perdue après l'envoi d'une commande qui modifie les données, non "
                                  "renvoyée : ")
                   + CommandLogMask::mask(body);
        },
        this, method);
    VyAlert::error(NOT_CONFIRMED_TEXT);
    dispatchType(RELEASE_APPLICATION);
    endRequest(request);
}

void RequestManager::onResendTimer()
{
    // The locked pointer keeps the request alive while it is compared and resent.
    const RequestPtr target = m_resendTarget.lock();
    m_resendTarget.reset();
    // Ended or replaced meanwhile: nothing to resend.
    if (!target || target != _lastestRequest || !_isProcessingRequest)
        return;
    resendInFlight();
}

// A reading command in progress is posted afresh even if its old exchange is still open;
// treatRequest abandons that one. Going offline does nothing here.
void RequestManager::onNetworkChange(SyncManagerEvent& event)
{
    if (!event.available() || !_isProcessingRequest || !_lastestRequest)
        return;
    // A data command still waiting for its answer is not posted a second time.
    if (_lastestRequest->changesData() && loader)
        return;
    resendInFlight();
}

// Callers must make sure that _lastestRequest is set, since it is used without a test.
void RequestManager::resendInFlight()
{
    // A copy, because endRequest resets _lastestRequest while it still works with the request it
    // was given by reference.
    const RequestPtr request = _lastestRequest;
    // A cancelled request is not sent again: it ends, and the next one leaves.
    if (request->killed() && IS_ONLINE)
        endRequest(request);
    else
        treatRequest(request);
}

/*
 * Loads one XML document at a time, from the persistor when it offers itself and otherwise over
 * the network, and hands it to the callback with the parser's result. Both paths end in deliver(),
 * but only a network document is stored in the persistor and shown to the additional callbacks.
 * Each load takes a new serial number; code that resumes after foreign callbacks compares it to
 * notice that another load has begun. Failures are dispatched as events, and an unreadable
 * document also reaches the callback as null.
 */
#include "protocol/net/XmlLoader.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/net/LoaderEvent.h"
#include "protocol/net/LoaderNetwork.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslError>
#include <QUrl>
#include <QUrlQuery>

namespace {
const QString LOAD_ERROR = QStringLiteral("Erreur lors du chargement du XML: ");
}

XmlLoader::XmlLoader(std::shared_ptr<IXmlParser> parser, bool useDummy, IXmlLoaderPersistor* persistor,
                     QObject* parent)
    : ManagerBase(parent), m_xmlParser(std::move(parser)), m_useDummy(useDummy), m_persistor(persistor)
{
}

XmlLoader::~XmlLoader()
{
    dropReply();
}

void XmlLoader::dropReply()
{
    LoaderNetwork::abandon(m_loader, this);
}

void XmlLoader::load(const QString& url, Callback callback)
{
    dropReply();
    m_url = url;
    m_callback = std::move(callback);
    // If load 1 is replaced by load 2, a late persistor answer still carries 1 and
    // readFromPersistor ignores it.
    const quint64 serial = ++m_serial;

    if (m_persistor && m_persistor->useMe()) {
        // The persistor may answer after the loader has been destroyed, so the lambda holds a
        // guarded pointer.
        QPointer<XmlLoader> self(this);
        m_persistor->getFile(url, [self, serial](const QString& key, const QString& data) {
            if (self)
                self->readFromPersistor(serial, key, data);
        });
        return;
    }
    startNetworkLoad();
}

void XmlLoader::startNetworkLoad()
{
    QUrl address(m_url);
    if (const QString text = LoaderNetwork::addressProblem(address, m_url); !text.isNull()) {
        failLoad(QStringLiteral("load"), LOAD_ERROR + text, LoaderEvent::IO_ERROR_EVENT, text);
        return;
    }
    if (m_useDummy) {
        QUrlQuery query(address);
        // Any earlier value is removed first, so the address carries a single parameter; the
        // current time in milliseconds makes it differ between loads, which keeps a cache from
        // answering with an old copy.
        query.removeAllQueryItems(DUMMY);
        query.addQueryItem(DUMMY, QString::number(QDateTime::currentMSecsSinceEpoch()));
        address.setQuery(query);
    }
    // A certificate error of the previous load must not make this load's failure count as already
    // reported.
    m_securityReported = false;
    QNetworkReply* reply = LoaderNetwork::manager()->get(LoaderNetwork::request(address));
    m_loader = reply;
    connect(reply, &QNetworkReply::sslErrors, this, [this, reply](const QList<QSslError>& errors) {
        // A reply replaced by a newer load must not report its errors as those of the current one.
        if (reply != m_loader)
            return;
        const QString text = LoaderNetwork::sslErrorText(errors);
        m_securityReported = true;
        failLoad(QStringLiteral("securityErrorHandler"),
                 QStringLiteral("Secutiry Error (crossdomain.xml) lors du chargement du XML: ") + text,
                 LoaderEvent::SECURITY_ERROR_EVENT, text);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
}

void XmlLoader::readFromPersistor(quint64 serial, const QString& key, const QString& data)
{
    if (serial != m_serial || !m_callback)
        return;
    // A missing copy is reported by the event alone; the callback is not called, unlike for a copy
    // that cannot be parsed.
    if (key.isNull() || data.isNull()) {
        LoaderEvent event(LoaderEvent::IO_ERROR_EVENT, NOT_IN_PERSISTOR);
        dispatchEvent(event);
        return;
    }
    QString error;
    const XmlAnswer document = XmlAnswer::parseText(data, &error);
    if (document.isNull()) {
        failLoad(QStringLiteral("xmlLoaded"), PARSE_ERROR + QStringLiteral(" (copie locale) : ") + error,
                 LoaderEvent::IO_ERROR_EVENT, PARSE_ERROR);
        if (serial == m_serial && m_callback) {
            const Callback callback = m_callback;
            callback(XmlAnswer(), std::any());
        }
        return;
    }
    deliver(document);
}

void XmlLoader::onFinished(QNetworkReply* reply)
{
    if (!LoaderNetwork::takeFinished(m_loader, reply))
        return;

    switch (const auto [kind, text] = LoaderNetwork::classifyFailure(reply, m_securityReported); kind) {
    case LoaderNetwork::Failure::None:
        break;
    case LoaderNetwork::Failure::AlreadyReported:
        return;
    case LoaderNetwork::Failure::Forbidden:
        // Listeners of either event learn of a refusal.
        failLoad(QStringLiteral("onHTTPStatus"), QStringLiteral("HTTPStatusEvent Error : ") + text,
                 LoaderEvent::SECURITY_ERROR_EVENT, text);
        [[fallthrough]];
    case LoaderNetwork::Failure::Failed:
        failLoad(QStringLiteral("ioErrorHandler"), LOAD_ERROR + text, LoaderEvent::IO_ERROR_EVENT, text);
        return;
    }

    // After killRequest() the answer is dropped here, before it is parsed or stored.
    if (!m_callback) {
        DebugLogger::debug(QStringLiteral("Aucune callback spéicifiée"), this, QStringLiteral("xmlLoaded"));
        return;
    }
    const quint64 serial = m_serial;
    QString error;
    const XmlAnswer document = XmlAnswer::parse(reply->readAll(), &error);
    if (document.isNull()) {
        DebugLogger::error(PARSE_ERROR, this, QStringLiteral("xmlLoaded"));
        DebugLogger::debug(m_url + QStringLiteral(" : ") + error, this, QStringLiteral("xmlLoaded"));
        QPointer<XmlLoader> self(this);
        LoaderEvent event(LoaderEvent::IO_ERROR_EVENT, PARSE_ERROR);
        dispatchEvent(event);
        // A listener of the error event may have deleted the loader, started another load or
        // dropped the callback. The pointer is tested first because the other two tests read
        // members.
        if (self && serial == m_serial && m_callback) {
            const Callback callback = m_callback;
            callback(XmlAnswer(), std::any());
        }
        return;
    }
    // The stored text is the root element written out, so the declaration and anything outside the
    // root are not in the copy. It is saved before foreign callbacks run, since they may end this
    // load.
    if (m_persistor)
        m_persistor->putFile(m_url, document.toString());
    QPointer<XmlLoader> self(this);
    // Iterating over a copy lets a callback change additionalXMLCallbacks without disturbing the
    // loop.
    const QList<DocumentCallback> extras = additionalXMLCallbacks;
    for (const DocumentCallback& extra : extras) {
        if (extra)
            extra(document);
        // The callback just run may have deleted the loader or begun another load, and this
        // document must not then reach the new load's callback.
        if (!self || serial != m_serial)
            return;
    }
    deliver(document);
}

void XmlLoader::deliver(const XmlAnswer& document)
{
    // The callback runs from a copy because it may call load() or killRequest(), which overwrite
    // m_callback while it is still executing.
    const Callback callback = m_callback;
    if (!callback)
        return;
    std::any parsed;
    // Without a parser the callback receives an empty std::any, so it must check before casting.
    if (m_xmlParser)
        parsed = m_xmlParser->parseXML(document.root());
    callback(document, parsed);
}

void XmlLoader::failLoad(const QString& method, const QString& logText, const QString& type, const QString& message)
{
    LoaderEvent::fail(*this, this, method, logText, type, message);
}

void XmlLoader::killRequest()
{
    // The network exchange itself goes on, and a transport failure still dispatches its events.
    m_callback = nullptr;
}

#pragma once

#include "protocol/net/IXmlLoaderPersistor.h"
#include "protocol/net/IXmlParser.h"
#include "protocol/events/ManagerBase.h"
#include "protocol/net/XmlAnswer.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <any>
#include <functional>
#include <memory>

class QNetworkReply;

// Fetches one XML file by GET, optionally through a parser, and keeps a copy
// of every file read from the network in a persistor, which serves the copy
// instead while its useMe() says so (offline). Failures dispatch LoaderEvent.
class XmlLoader : public ManagerBase {
    Q_OBJECT
public:
    // The document (null for "none") and, with a parser, the parser's result.
    using Callback = std::function<void(const XmlAnswer& document, const std::any& parsed)>;
    using DocumentCallback = std::function<void(const XmlAnswer& document)>;

    static inline const QString DUMMY = QStringLiteral("dummy");
    static inline const QString NOT_IN_PERSISTOR = QStringLiteral("Non trouvé dans le persistor");
    static inline const QString PARSE_ERROR = QStringLiteral("Erreur lors de l'analyse XML");

    // The persistor is not owned and must outlive the loader.
    explicit XmlLoader(std::shared_ptr<IXmlParser> parser = nullptr, bool useDummy = false,
                       IXmlLoaderPersistor* persistor = nullptr, QObject* parent = nullptr);
    ~XmlLoader() override;

    void load(const QString& url, Callback callback);
    // Drops the callback: the load in progress delivers nothing.
    void killRequest();

    const QString& url() const { return m_url; }
    bool useDummy() const { return m_useDummy; }

    // Each receives every document read from the network, before the callback.
    QList<DocumentCallback> additionalXMLCallbacks;

private:
    void startNetworkLoad();
    void readFromPersistor(quint64 serial, const QString& key, const QString& data);
    void onFinished(QNetworkReply* reply);
    void deliver(const XmlAnswer& document);
    void failLoad(const QString& method, const QString& logText, const QString& type, const QString& message);
    void dropReply();

    std::shared_ptr<IXmlParser> m_xmlParser;
    bool m_useDummy;
    IXmlLoaderPersistor* m_persistor;
    QString m_url;
    Callback m_callback;
    QPointer<QNetworkReply> m_loader;
    bool m_securityReported = false;
    quint64 m_serial = 0;
};

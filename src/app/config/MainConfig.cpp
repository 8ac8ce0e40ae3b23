/*
 * Loads the application's configuration file, builds the server and parameter objects from it and
 * announces the outcome. The address given to setAbsoluteUrl decides where the file is fetched and
 * later fills gaps in the server settings, so it should be set before initialize() and stay
 * unchanged until the event. Both endings, xmlLoaded() and fail(), store their state before
 * dispatching the same event, because listeners read the outcome from this object.
 */
#include "app/config/MainConfig.h"

#include "protocol/log/DebugLogger.h"

#include <QUrl>

MainConfig::MainConfig(QObject* parent) : ManagerBase(parent) {}

MainConfig::~MainConfig() = default;

void MainConfig::setAbsoluteUrl(const QString& url)
{
    m_absoluteUrl = url;
    // The final "/" keeps the last path segment in folderFromAbsolute(): "/app/" gives "/app/",
    // whereas "/app" would give "/".
    if (!m_absoluteUrl.isEmpty() && !m_absoluteUrl.endsWith(QLatin1Char('/')))
        m_absoluteUrl += QLatin1Char('/');
}

QString MainConfig::domainFromAbsolute() const
{
    if (m_absoluteUrl.isEmpty())
        return QString();
    const QUrl url(m_absoluteUrl);
    QString domain = url.scheme() + QStringLiteral("://") + url.host();
    // QUrl reports -1 when the address names no port, and the domain then carries none either.
    if (url.port() != -1)
        domain += QStringLiteral(":") + QString::number(url.port());
    return domain;
}

QString MainConfig::folderFromAbsolute() const
{
    if (m_absoluteUrl.isEmpty())
        return QStringLiteral("/");
    const QString path = QUrl(m_absoluteUrl).path();
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral("/") : path.left(slash + 1);
}

QString MainConfig::failureMessage() const
{
    return m_failure == Failure::Unreadable ? PARSE_ERROR_MESSAGE : QString();
}

void MainConfig::initialize()
{
    m_file.load(
        ApplicationXmlFile::address(m_absoluteUrl, CONFIG_PATH),
        [this](const XmlAnswer& document) { xmlLoaded(document); },
        [this](Failure failure, const QString&) {
            if (failure == Failure::Unreadable)
                DebugLogger::error(PARSE_ERROR_LOG, this, QStringLiteral("xmlLoaded"));
            fail(failure);
        });
}

void MainConfig::xmlLoaded(const XmlAnswer& document)
{
    const pugi::xml_node root = document.root();
    const pugi::xml_node server = root.child("SERVER");
    auto serverConfig = std::make_shared<ServerConfig>();
    // Must be sampled before load(): the later test depends on what earlier files of the run left
    // behind, not on what this one sets.
    const bool firstOfRun = ServerConfig::PROXY_URL.isNull();
    serverConfig->load(server);

    // Without its own address the server is the one the application came from.
    if (!m_absoluteUrl.isEmpty()) {
        const QString address = QString::fromUtf8(server.attribute("serverAddress").as_string(""));
        if (address.isEmpty() || serverConfig->serverAddress() == ServerConfig::clientAddress())
            serverConfig->setServerAddress(domainFromAbsolute());
        const QString folder = QString::fromUtf8(server.attribute("folder").as_string(""));
        if (folder.isEmpty() || serverConfig->folder() == ServerConfig::clientFolder())
            serverConfig->setFolder(folderFromAbsolute());
        // The first file of the run fixed the proxy path on the address it named.
        if (firstOfRun)
            ServerConfig::FULL_PROXY_PATH = serverConfig->serverAddress() + ServerConfig::PROXY_URL;
    }

    auto params = std::make_shared<ParamsConfig>();
    // Without a PARAMS element the new object keeps its initial values, and the shared values stay
    // as the previous configuration left them.
    if (const pugi::xml_node paramsNode = root.child("PARAMS"))
        params->load(paramsNode);

    // Kept beside the parameters because their configSpeSearch node points into this document's
    // tree and is valid only while that tree lives.
    m_properties = document;
    m_serverConfig = std::move(serverConfig);
    m_paramsConfig = std::move(params);
    m_loaded = true;
    m_failure = Failure::None;
    Event event(MAIN_CONFIG_LOADED);
    dispatchEvent(event);
}

void MainConfig::fail(Failure failure)
{
    // The document, server and parameter objects of an earlier success stay in place, so check
    // loaded() before taking them as current.
    m_loaded = false;
    m_failure = failure;
    Event event(MAIN_CONFIG_LOADED);
    dispatchEvent(event);
}

#include "protocol/model/ServerConfig.h"

#include "protocol/log/DebugLogger.h"

#include <QCoreApplication>

namespace {

QUrl& clientLocationSlot()
{
    static QUrl location;
    return location;
}

QString attribute(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.attribute(name).as_string(""));
}

} // namespace

QUrl ServerConfig::clientLocation()
{
    QUrl& location = clientLocationSlot();
    if (location.isEmpty() && QCoreApplication::instance())
        return QUrl::fromLocalFile(QCoreApplication::applicationFilePath());
    return location;
}

void ServerConfig::setClientLocation(const QUrl& location)
{
    clientLocationSlot() = location;
}

QString ServerConfig::clientAddress()
{
    const QUrl location = clientLocation();
    QString host = location.host();
    if (location.port() > 0)
        host += QStringLiteral(":") + QString::number(location.port());
    return location.scheme() + QStringLiteral("://") + host;
}

QString ServerConfig::clientFolder()
{
    const QString path = clientLocation().path();
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return (slash < 0 ? QString() : path.left(slash)) + QStringLiteral("/");
}

void ServerConfig::resetRunState()
{
    PROXY_URL = QString();
    FULL_PROXY_PATH = QString();
    clientLocationSlot() = QUrl();
}

QString ServerConfig::cgiPath() const
{
    const qsizetype slash = m_cgiAddress.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return m_cgiPath;
    return m_cgiAddress.left(slash + 1);
}

void ServerConfig::load(const pugi::xml_node& server)
{
    const QString address = attribute(server, "serverAddress");
    if (!address.isEmpty()) {
        m_serverAddress = address;
        m_folder = attribute(server, "folder");
        if (!m_folder.endsWith(QLatin1Char('/')))
            m_folder += QLatin1Char('/');
    } else {
        m_serverAddress = clientAddress();
        m_folder = clientFolder();
    }

    m_cgiAddress = attribute(server, "cgiAddress");
    m_servletAddress = attribute(server, "servletAddress");
    m_serverPort = attribute(server, "serverPort");
    m_authentificationMode = attribute(server, "authentificationMode");

    const QString uploadPath = attribute(server, "uploadPath");
    if (!uploadPath.isEmpty()) {
        DebugLogger::warn(QStringLiteral("Modification script upload: ") + uploadPath);
        m_uploadPath = uploadPath;
        m_uploadCgiAddress = uploadPath;
    }
    const QString uploadDir = attribute(server, "uploadDir");
    if (!uploadDir.isEmpty()) {
        DebugLogger::warn(QStringLiteral("Modification repertoire upload: ") + uploadDir);
        m_uploadDir = uploadDir;
    }

    // The proxy path is fixed by the first configuration of the run.
    if (PROXY_URL.isNull()) {
        const QString proxy = attribute(server, "proxyUrl");
        PROXY_URL = proxy.isEmpty() ? DEFAULT_PROXY_URL : proxy;
        FULL_PROXY_PATH = m_serverAddress + PROXY_URL;
    }
}

#pragma once

#include <QString>
#include <QUrl>

#include <pugixml.hpp>

// Server settings of the application in use, read from the SERVER element of
// its xml/config.xml.
class ServerConfig {
public:
    // Image proxy path, set by the first configuration of the run.
    static inline QString PROXY_URL;
    // Address followed by PROXY_URL; the application manager also sets it.
    static inline QString FULL_PROXY_PATH;

    static inline const QString DEFAULT_PROXY_URL = QStringLiteral("/cgi-bin/imageproxy.pl?url=");
    static inline const QString AUTH_RSA = QStringLiteral("RSA");
    static inline const QString AUTH_MD5 = QStringLiteral("MD5");

    ServerConfig() = default;

    // Missing attributes never fail: they take the documented fallbacks.
    void load(const pugi::xml_node& server);

    const QString& serverAddress() const { return m_serverAddress; }
    void setServerAddress(const QString& value) { m_serverAddress = value; }
    const QString& folder() const { return m_folder; }
    void setFolder(const QString& value) { m_folder = value; }
    const QString& cgiAddress() const { return m_cgiAddress; }
    void setCgiAddress(const QString& value) { m_cgiAddress = value; }
    const QString& servletAddress() const { return m_servletAddress; }
    void setServletAddress(const QString& value) { m_servletAddress = value; }
    const QString& serverPort() const { return m_serverPort; }
    void setServerPort(const QString& value) { m_serverPort = value; }
    const QString& uploadCgiAddress() const { return m_uploadCgiAddress; }
    void setUploadCgiAddress(const QString& value) { m_uploadCgiAddress = value; }
    const QString& uploadPath() const { return m_uploadPath; }
    void setUploadPath(const QString& value) { m_uploadPath = value; }
    const QString& uploadDir() const { return m_uploadDir; }
    void setUploadDir(const QString& value) { m_uploadDir = value; }
    const QString& authentificationMode() const { return m_authentificationMode; }
    void setAuthentificationMode(const QString& value) { m_authentificationMode = value; }

    // cgiAddress up to and including its last "/", else the default script folder.
    QString cgiPath() const;
    // "RSA" selects the RSA login; anything else the MD5 login.
    bool isRSA() const { return m_authentificationMode == AUTH_RSA; }

    // Where the client program itself was loaded from. On the desktop this is
    // the executable's file URL; the configuration reader replaces an address
    // or folder taken from it by those of the application URL.
    static QUrl clientLocation();
    static void setClientLocation(const QUrl& location);
    // Scheme, "://", host and ":port" when the port is set.
    static QString clientAddress();
    // Path of the location up to its last "/", ending with "/".
    static QString clientFolder();

    // Forgets the proxy path of the run and the client location (tests).
    static void resetRunState();

private:
    QString m_serverAddress;
    QString m_folder;
    QString m_cgiAddress = QStringLiteral("/cgi-bin/net2java.pl");
    QString m_cgiPath = QStringLiteral("/cgi-bin/");
    QString m_servletAddress = QStringLiteral("");
    QString m_serverPort;
    QString m_uploadCgiAddress = QStringLiteral("/cgi-bin/upload.pl");
    QString m_uploadPath = QStringLiteral("");
    QString m_uploadDir = QStringLiteral("");
    QString m_authentificationMode = AUTH_MD5;
};

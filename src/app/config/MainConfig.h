#pragma once

#include "app/config/ApplicationXmlFile.h"
#include "app/config/ParamsConfig.h"
#include "protocol/events/ManagerBase.h"
#include "protocol/model/ServerConfig.h"
#include "protocol/net/XmlAnswer.h"

#include <QString>

#include <memory>

class IXmlLoaderPersistor;

// The application's xml/config.xml: its server settings, its parameters and
// the whole document (the plugin host reads PLUGINS from it). One instance
// serves every application picked during the run.
class MainConfig : public ManagerBase {
    Q_OBJECT
public:
    static inline const QString MAIN_CONFIG_LOADED = QStringLiteral("mainConfigLoaded");
    static inline const QString CONFIG_PATH = QStringLiteral("xml/config.xml");
    static inline const QString PARSE_ERROR_LOG = QStringLiteral("Impossible de réaliser le parse de la config.xml");
    static inline const QString PARSE_ERROR_MESSAGE = QStringLiteral("Erreur dans le fichier de configuration");

    using Failure = ApplicationXmlFile::Failure;

    explicit MainConfig(QObject* parent = nullptr);
    ~MainConfig() override;

    // The file store that keeps the copy for offline starts; not owned.
    void setPersistor(IXmlLoaderPersistor* persistor) { m_file.setPersistor(persistor); }

    // Starts loading; ends with one "mainConfigLoaded", `loaded()` telling how.
    void initialize();

    const XmlAnswer& properties() const { return m_properties; }
    std::shared_ptr<ServerConfig> serverConfig() const { return m_serverConfig; }
    void setServerConfig(std::shared_ptr<ServerConfig> config) { m_serverConfig = std::move(config); }
    std::shared_ptr<ParamsConfig> paramsConfig() const { return m_paramsConfig; }
    void setParamsConfig(std::shared_ptr<ParamsConfig> config) { m_paramsConfig = std::move(config); }

    const QString& absoluteUrl() const { return m_absoluteUrl; }
    // Kept with a final "/".
    void setAbsoluteUrl(const QString& url);
    bool loaded() const { return m_loaded; }

    // Why the last load failed (None after a success), and the French text
    // that tells the user so; null when there is nothing more to say than
    // that the configuration could not be fetched.
    Failure failure() const { return m_failure; }
    QString failureMessage() const;

    // Scheme, "://", host and port of the application URL; null while unset.
    QString domainFromAbsolute() const;
    // The URL's path up to and including its last "/"; "/" while unset.
    QString folderFromAbsolute() const;

private:
    void xmlLoaded(const XmlAnswer& document);
    void fail(Failure failure);

    ApplicationXmlFile m_file;
    XmlAnswer m_properties;
    std::shared_ptr<ServerConfig> m_serverConfig;
    std::shared_ptr<ParamsConfig> m_paramsConfig;
    QString m_absoluteUrl;
    bool m_loaded = false;
    Failure m_failure = Failure::None;
};

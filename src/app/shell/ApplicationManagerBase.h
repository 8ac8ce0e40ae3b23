#pragma once

#include "app/shell/IApplicationManager.h"
#include "protocol/model/ApplicationModel.h"

#include <QString>

#include <memory>
#include <optional>

class ApplicationThemeBase;
class LogFileWriter;
class MainConfig;
class User;

// Holds what belongs to the server application in use: the chosen model, its
// base URL and database prefix, its configuration file and theme, the session
// user; runs the configuration and theme steps and writes the log file.
class ApplicationManagerBase : public IApplicationManager {
    Q_OBJECT
public:
    static inline const QString LOADING_FINISHED = QStringLiteral("loadingFinished");
    static inline const QString BASE_URL_SET = QStringLiteral("baseUrlSet");
    static inline const QString DB_PREFIX_LOG = QStringLiteral("Utilisation des BDDs à l'adresse: ");
    static inline const QString PORT_LOG = QStringLiteral("Utilisation du port: ");
    static inline const QString GET_IT = QStringLiteral("GET_IT");
    static inline const QString CONFIG_FAILED_TEXT =
        QStringLiteral("Impossible de récupérer la configuration de l'application.");
    static inline const QString WRONG_ADDRESS_TEXT =
        QStringLiteral("L'adresse de l'application est incorrecte ou le serveur est injoignable : ");

    explicit ApplicationManagerBase(QObject* parent = nullptr);
    ~ApplicationManagerBase() override;

    // The per-application database prefix: the lower-case MD5 of the URL as given.
    static QString databasePrefix(const QString& url);
    // The URL with "/" appended when it does not end with one.
    static QString baseUrlOf(const QString& url);

    // Chooses the server application and dispatches "baseUrlSet".
    virtual void setApplicationModel(const ApplicationModel& model);
    const std::optional<ApplicationModel>& applicationModel() const { return m_model; }

    QString baseUrl() const override { return m_baseUrl; }
    void setAddressRefused(const QString& url) override { m_refusedAddress = url; }
    void initializeMainConfig() override;

    MainConfig* mainConfig() const { return m_mainConfig; }
    ApplicationThemeBase* theme() const { return m_theme; }
    // Its "themeLoaded" applies it, its "themeApplied" ends the theme step.
    void setTheme(ApplicationThemeBase* theme);
    // A plain theme when none is set; loads it from the configured path.
    void initializeApplicationTheme();
    void applyTheme(Event* event = nullptr);

    std::shared_ptr<User> user() const { return m_user; }
    void setUser(std::shared_ptr<User> user) { m_user = std::move(user); }

    QString vyWebSiteUrl() const override { return QStringLiteral("https://www.orvik.example"); }
    QString applicationName() const override { return QStringLiteral("Orvik"); }
    QString applicationVersion() const override { return QStringLiteral("4.4"); }
    QString applicationBuildVersion() const override { return QStringLiteral("20101202"); }

    LogFileWriter* logFileWriter() const { return m_logWriter; }

protected:
    // A step is done: "loadingFinished", then "continueLoad".
    void endStep();
    // Called just before "baseUrlSet" is dispatched.
    virtual void armConfigurationStep() {}

private:
    void onMainConfigLoaded(Event& event);
    void onThemeLoaded(Event& event) { applyTheme(&event); }
    void onThemeApplied(Event& event);

    std::optional<ApplicationModel> m_model;
    QString m_baseUrl;
    QString m_refusedAddress;
    std::shared_ptr<User> m_user;
    LogFileWriter* m_logWriter = nullptr;
    MainConfig* m_mainConfig = nullptr;
    ApplicationThemeBase* m_theme = nullptr;
};

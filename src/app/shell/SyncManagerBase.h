#pragma once

#include "protocol/events/ManagerBase.h"

#include <QPointer>
#include <QString>

#include <memory>

class Event;
class IApplicationManager;
class UrlMonitor;

// The network monitor: watches the chosen application's configuration file,
// keeps the global online flag and, after its first status, broadcasts every
// change of reachability with a toast.
class SyncManagerBase : public ManagerBase {
    Q_OBJECT
public:
    static inline const QString BASE_URL_SET = QStringLiteral("baseUrlSet");
    static inline const QString CONFIG_FILE = QStringLiteral("xml/config.xml");
    static inline const QString NETWORK_BACK_TEXT = QStringLiteral("La connexion à internet est à nouveau disponible");
    static inline const QString NETWORK_LOST_TEXT =
        QStringLiteral("Connexion à internet indisponible, certaines fonctionnalités sont désactivées");
    // Runs before every other listener of "baseUrlSet".
    static constexpr int BASE_URL_SET_PRIORITY = 3;

    explicit SyncManagerBase(QObject* parent = nullptr);
    ~SyncManagerBase() override;

    IApplicationManager* applicationManager() const { return m_applicationManager; }
    void setApplicationManager(IApplicationManager* manager);

    bool isInitialized() const { return m_initialized; }
    const QString& lastBaseUrl() const { return m_lastBaseUrl; }
    UrlMonitor* urlMonitor() const { return m_monitor.get(); }

    void reset() { m_initialized = false; }
    void DEBUG_TOGGLE();

private:
    void onBaseUrlSet(Event& event);
    void prepareMonitor();
    void onStatus(bool available);
    void handleValue(bool available);
    void dropMonitor();

    QPointer<IApplicationManager> m_applicationManager;
    std::unique_ptr<UrlMonitor> m_monitor;
    QString m_lastBaseUrl;
    bool m_initialized = false;
};

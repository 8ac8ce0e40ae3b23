#pragma once

#include "app/plugins/AbstractPlugin.h"
#include "app/plugins/PluginKind.h"

#include <QTimer>

// Reloads the map's current extent at a fixed period, so that the server
// draws the same extent again with the data of that moment. One object for
// the whole run: a later load of the plugin starts no second timer.
class TolmerTraficPlugin : public AbstractPlugin {
    Q_OBJECT
public:
    static inline const QString PLUGIN_NAME = QStringLiteral("TolmerTrafic");
    static constexpr int REFRESH_PERIOD_MS = 60000;

    explicit TolmerTraficPlugin(QObject* parent = nullptr);
    ~TolmerTraficPlugin() override;

    static PluginKind kind();

    // Starts the refresh timer; the host calls it once, after creation.
    void addPluginEventListeners() override;
    void onRefreshTimer();

    const QTimer& refreshTimer() const { return m_timer; }
    // Tests shorten the period; a running timer keeps running.
    void setRefreshPeriod(int milliseconds) { m_timer.setInterval(milliseconds); }
    static void setDefaultRefreshPeriod(int milliseconds) { s_defaultPeriod = milliseconds; }

private:
    static inline int s_defaultPeriod = REFRESH_PERIOD_MS;
    QTimer m_timer;
};

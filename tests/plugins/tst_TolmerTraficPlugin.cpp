/*
 * Checks when the traffic plugin refreshes the map, using a map double that counts its resets. The
 * plugin is loaded through the host with a period of 40 ms, and a signal spy on its timer gives
 * the number of ticks to compare with. The period is a static default, so init() shortens it
 * before a plugin is made and cleanup() restores it.
 */
#include "plugins/TolmerTraficPlugin.h"

#include "app/plugins/PluginEvent.h"
#include "app/plugins/PluginManager.h"

#include "../app/ExtrasTestSupport.h"

#include <QSignalSpy>
#include <QtTest>

// The map refresh plugin, loaded through the plugin host with a short period.
class tst_TolmerTraficPlugin : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstRefreshWaitsOnePeriod();
    void laterLoginsKeepOneTimer();
    void configurationWithoutThePluginNeverRefreshes();

private:
    // Loads the plugins of `config` and waits for the end of the chain.
    bool loadConfig(const char* config);
    TolmerTraficPlugin* plugin() const
    {
        return qobject_cast<TolmerTraficPlugin*>(m_host->keptPlugin(PluginManagerBase::TOLMER_TRAFIC));
    }

    // Declared before the host, which keeps a plain pointer to it, so the map is also destroyed
    // after the host.
    std::unique_ptr<MapManagerDouble> m_map;
    std::unique_ptr<PluginManager> m_host;
};

static const char* WITH_PLUGIN = "<PLUGINS><plugin name=\"TolmerTrafic\" path=\"\"/></PLUGINS>";
static constexpr int SHORT_PERIOD_MS = 40;

void tst_TolmerTraficPlugin::init()
{
    TolmerTraficPlugin::setDefaultRefreshPeriod(SHORT_PERIOD_MS);
    m_map = std::make_unique<MapManagerDouble>();
    m_host = std::make_unique<PluginManager>();
    m_host->setMapManager(m_map.get());
    // As the server's list of extensions names it at login.
    m_host->setMustPreloadPluginNames(QStringList{TolmerTraficPlugin::PLUGIN_NAME, QStringLiteral("PresentedInfo")});
    m_host->registerKind(PluginManagerBase::TOLMER_TRAFIC, TolmerTraficPlugin::kind());
}

// The host goes first, and with it the plugin that refreshes the map, so no tick can reach a map
// that no longer exists.
void tst_TolmerTraficPlugin::cleanup()
{
    m_host.reset();
    m_map.reset();
    TolmerTraficPlugin::setDefaultRefreshPeriod(TolmerTraficPlugin::REFRESH_PERIOD_MS);
}

// Returns false if the chain does not end within 5 seconds. The listener refers to a local flag,
// so it is removed before returning; a later load would otherwise write to a variable that is
// gone.
bool tst_TolmerTraficPlugin::loadConfig(const char* config)
{
    bool finished = false;
    const auto token = m_host->addEventListener(PluginEvent::PRELOAD_FINISHED, [&](Event&) { finished = true; });
    pugi::xml_document document;
    document.load_string(config);
    m_host->loadPluginConfig(document.child("PLUGINS"));
    const bool done = QTest::qWaitFor([&] { return finished; }, 5000);
    m_host->removeEventListener(PluginEvent::PRELOAD_FINISHED, token);
    return done;
}

void tst_TolmerTraficPlugin::firstRefreshWaitsOnePeriod()
{
    // The tests run with the short period, so the regular one of 60000 ms, one minute, is checked
    // as a constant only.
    QCOMPARE(TolmerTraficPlugin::REFRESH_PERIOD_MS, 60000);
    QVERIFY(loadConfig(WITH_PLUGIN));
    QVERIFY(plugin());
    QVERIFY(plugin()->refreshTimer().isActive());
    QCOMPARE(plugin()->refreshTimer().interval(), SHORT_PERIOD_MS);
    // Nothing at load: the first refresh comes with the first tick.
    QCOMPARE(m_map->resets, 0);
    // No event loop has run since the reset count was checked as 0, so spy and map start counting
    // from the same point.
    QSignalSpy ticks(&plugin()->refreshTimer(), &QTimer::timeout);
    QVERIFY(QTest::qWaitFor([&] { return ticks.size() >= 2; }, 5000));
    QCOMPARE(m_map->resets, int(ticks.size()));
}

void tst_TolmerTraficPlugin::laterLoginsKeepOneTimer()
{
    QVERIFY(loadConfig(WITH_PLUGIN));
    TolmerTraficPlugin* first = plugin();
    QVERIFY(first);
    // Each login loads the plugins again.
    QVERIFY(loadConfig(WITH_PLUGIN));
    // The second load must keep the same object. A new plugin beside the old one would bring a
    // second timer, and the map would be reset more often than this timer ticks.
    QCOMPARE(plugin(), first);
    QSignalSpy ticks(&first->refreshTimer(), &QTimer::timeout);
    QVERIFY(QTest::qWaitFor([&] { return ticks.size() >= 3; }, 5000));
    // One map refresh per tick of the one timer.
    QCOMPARE(m_map->resets, int(ticks.size()));
}

void tst_TolmerTraficPlugin::configurationWithoutThePluginNeverRefreshes()
{
    QVERIFY(loadConfig("<PLUGINS><plugin name=\"PresentedInfo\" path=\"\" preload=\"0\"/></PLUGINS>"));
    QVERIFY(!plugin());
    // Three periods, 120 ms, leave time for several ticks if a timer had been started in spite of
    // the configuration.
    QTest::qWait(3 * SHORT_PERIOD_MS);
    QCOMPARE(m_map->resets, 0);
}

QTEST_MAIN(tst_TolmerTraficPlugin)
#include "tst_TolmerTraficPlugin.moc"

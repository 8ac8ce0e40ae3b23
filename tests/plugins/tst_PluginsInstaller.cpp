/*
 * Checks that the installers connect the presented-information plugin to the sheet manager the
 * application really uses, with no test double for that manager. The sheet and plugin installers
 * run first, then the plugin is loaded from a small configuration. A sheet request sent to the
 * manager must then reach the server with the plugin's XSL name.
 */
#include "plugins/PluginsInstaller.h"
#include "plugins/PresentedInfoPlugin.h"

#include "app/ports/IFicheInfoManager.h"
#include "app/plugins/PluginEvent.h"
#include "app/plugins/PluginManager.h"
#include "infosheet/sheet/FicheInfoEvent.h"
#include "infosheet/sheet/InfoSheetInstaller.h"

#include "../app/ShellTestSupport.h"
#include "../layers/TestSession.h"
#include "FakeCommandAnswers.h"
#include "FakePresentedInfo.h"

#include <QtTest>

// The installers of the program: the presented-information plugin that the
// application's host makes serves the application's own sheet manager.
class tst_PluginsInstaller : public QObject {
    Q_OBJECT
private slots:
    void init() { m_fixture.setUp(); }
    void cleanup() { m_fixture.tearDown(); }

    void presentedInfoServesTheApplicationsSheets();

private:
    ShellFixture m_fixture;
};

void tst_PluginsInstaller::presentedInfoServesTheApplicationsSheets()
{
    OrvikMobileGP& application = *m_fixture.app;
    FakeCommandAnswers::install(*m_fixture.server);
    openTestSession(*m_fixture.server);
    InfoSheetInstaller::install(application);
    PluginsInstaller::install(application);
    QVERIFY(application.ficheInfoManager);

    // The listener goes in before the configuration is loaded, and the wait below lets the
    // asynchronous parameter request finish. Until then the plugin has no entry to match the sheet
    // with.
    bool finished = false;
    application.pluginManager->addEventListener(PluginEvent::PRELOAD_FINISHED, [&](Event&) { finished = true; });
    application.pluginManager->setMustPreloadPluginNames(QStringList{PresentedInfoPlugin::PLUGIN_NAME});
    pugi::xml_document config;
    config.load_string("<PLUGINS><plugin name=\"PresentedInfo\" path=\"\"/></PLUGINS>");
    application.pluginManager->loadPluginConfig(config.child("PLUGINS"));
    QVERIFY(QTest::qWaitFor([&] { return finished; }, 5000));
    // The cast gives null for a missing instance as well as for one of another type, so the next
    // check covers both.
    auto* plugin = qobject_cast<PresentedInfoPlugin*>(application.pluginManager->PRESENTED_INFO_PLUGIN_INSTANCE());
    QVERIFY(plugin);
    QVERIFY(plugin->isInitialised());

    // Removes the login and parameter requests. Otherwise waitForRequests(1) would be satisfied
    // before the sheet request is sent.
    m_fixture.server->clearRequests();
    auto srm = std::make_shared<SearchResultModel>();
    srm->setNameRech(FakePresentedInfo::SHEET);
    srm->setChampGeo(QStringLiteral("12"));
    FicheInfoEvent getData(FicheInfoEvent::GET_DATA, srm);
    application.ficheInfoManager->dispatchEvent(getData);
    QVERIFY(m_fixture.server->waitForRequests(1));
    const QList<FakeRequest> sent = m_fixture.server->commands(QStringLiteral("GetInfo"));
    QCOMPARE(sent.size(), 1);
    // The XSL value comes from the plugin's parameters, so finding it in the single GetInfo
    // request shows that the plugin handled the event.
    QCOMPARE(sent[0].value("XSL"), FakePresentedInfo::XSL);
}

QTEST_MAIN(tst_PluginsInstaller)
#include "tst_PluginsInstaller.moc"

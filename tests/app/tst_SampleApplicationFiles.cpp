#include "../protocol/PopUpTestApplication.h"
#include "AppTestSupport.h"

#include "FakeServer.h"
#include "app/config/ApplicationTheme.h"
#include "app/config/CapabilitiesConfig.h"
#include "app/config/MainConfig.h"
#include "app/config/ParamsConfig.h"

#include <QtTest>

// The sample application shipped with the fake server reads as the client
// expects, so that every later screen can be tried by hand against it.
class TestSampleApplicationFiles : public QObject {
    Q_OBJECT

    FakeServer server;

private slots:
    // If the server cannot listen, this check fails and Qt Test runs none of the tests that depend
    // on it.
    void initTestCase() { QVERIFY(server.listen()); }
    void cleanup()
    {
        CapabilitiesConfig::resetShared();
        ParamsConfig::resetShared();
    }

    void configuration()
    {
        MainConfig config;
        config.setAbsoluteUrl(server.applicationUrl().toString());
        bool done = false;
        config.addEventListener(MainConfig::MAIN_CONFIG_LOADED, [&done](Event&) { done = true; });
        config.initialize();
        QTRY_VERIFY(done);
        QVERIFY(config.loaded());
        // Built from the port that the server reports, so no fixed port is assumed.
        QCOMPARE(config.serverConfig()->serverAddress(), "http://127.0.0.1:" + QString::number(server.port()));
        QCOMPARE(config.serverConfig()->folder(), QStringLiteral("/demo/"));
        QCOMPARE(config.serverConfig()->cgiAddress(), FakeServer::COMMAND_PATH);
        QCOMPARE(config.paramsConfig()->infoMapSize, QStringLiteral("600@400"));
        QVERIFY(config.paramsConfig()->themePath.isEmpty());
        const pugi::xml_node plugins = config.properties().root().child("PLUGINS");
        // child() returns the first match, so this also fixes which plugin is listed first.
        QCOMPARE(QString(plugins.child("plugin").attribute("name").value()), QStringLiteral("MultimediaBrowser"));
    }

    void theme()
    {
        PopUpTestApplication app;
        ApplicationTheme theme;
        theme.setAbsoluteUrl(server.applicationUrl().toString());
        bool applied = false;
        // Loading and applying are two steps: the first event triggers applyTheme(), and the
        // values below are read only after the second event.
        theme.addEventListener(ApplicationThemeBase::THEME_LOADED, [&theme](Event&) { theme.applyTheme(); });
        theme.addEventListener(ApplicationThemeBase::THEME_APPLIED, [&applied](Event&) { applied = true; });
        theme.initialize();
        QTRY_VERIFY(applied);
        QVERIFY(theme.anonymousAccount()->showLoginWindow);
        QCOMPARE(theme.anonymousAccount()->defaultUsername, QStringLiteral("anonyme"));
        QCOMPARE(theme.copyright(), QStringLiteral("© Commune de Démo – fond cadastral"));
        QCOMPARE(theme.actionBarConfig()->color, 0x2E6DA4u);
        // Only the start is compared: the help address must lie on the fake server.
        QVERIFY(theme.customHelpConfig()->url.startsWith(server.baseUrl().toString()));
        const CapabilitiesConfig* capabilities = theme.capabilitiesConfig();
        QVERIFY(capabilities);
        QVERIFY(capabilities->offline);
        QCOMPARE(capabilities->getInfoSheetEditionAuto(), QStringList{"Adresses"});
        // These are static lookups filled from the theme, not members of the object checked above.
        QVERIFY(CapabilitiesConfig::isMainPOIDistinct("Ecoles"));
        QVERIFY(CapabilitiesConfig::geolocationIcon.endsWith("/demo/images/position160.png"));
        QVERIFY(theme.toolTipConfiguration()->toolTipRounded());
    }
};

QTEST_MAIN(TestSampleApplicationFiles)
#include "tst_SampleApplicationFiles.moc"

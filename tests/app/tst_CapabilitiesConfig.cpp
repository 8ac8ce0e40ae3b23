/*
 * Checks how the CAPABILITIES section of a served theme reaches the rest of the program, mainly
 * through static copies in CapabilitiesConfig, StorageEnvironment and the tap tools. Loading a
 * theme writes those copies, and the tests compare them afterwards. The copies outlive the theme,
 * so init and cleanup both reset them. Some tests load two or three themes in a row, because
 * options differ in what a later theme does to them: some stay, some are withdrawn and one can
 * only be switched off.
 */
#include "../protocol/PopUpTestApplication.h"
#include "AppTestSupport.h"

#include "FakeServer.h"
#include "app/config/ApplicationTheme.h"
#include "app/config/CapabilitiesConfig.h"
#include "mapcore/tools/AllInOneTool.h"
#include "mapcore/tools/LongPressInfoTool.h"
#include "mapcore/tools/PanAndPinchMappingTool.h"
#include "storage/stores/StorageEnvironment.h"

#include <QtTest>

namespace {
// Must stay below the "/c/" base URL set in init.
const QString THEME_FILE = QStringLiteral("/c/xml/theme.xml");
}

class TestCapabilitiesConfig : public QObject {
    Q_OBJECT

    FakeServer server;
    std::unique_ptr<PopUpTestApplication> app;
    std::unique_ptr<ApplicationTheme> theme;
    // The theme gets a plain pointer to this tool, so cleanup releases the theme first.
    std::unique_ptr<LongPressInfoTool> longPress;

    bool loadTheme(const QByteArray& body) { return loadServedTheme(server, *theme, THEME_FILE, body); }

private slots:
    void initTestCase() { QVERIFY(server.listen()); }
    void init()
    {
        app = std::make_unique<PopUpTestApplication>();
        // Before the theme is built, so that nothing left by an earlier test is taken for an
        // effect of this one.
        resetThemeEffects();
        longPress = std::make_unique<LongPressInfoTool>();
        theme = std::make_unique<ApplicationTheme>();
        theme->setAbsoluteUrl(server.url("/c/").toString());
        theme->setLongPressInfoTool(longPress.get());
    }
    void cleanup()
    {
        theme.reset();
        longPress.reset();
        app.reset();
        resetThemeEffects();
    }

    // The body has another section on purpose: the theme is read and applied, yet the shared
    // values keep the defaults listed here.
    void noCapabilitiesChangesNothing()
    {
        QVERIFY(loadTheme("<SEARCH/>"));
        QVERIFY(!theme->capabilitiesConfig());
        QCOMPARE(CapabilitiesConfig::maxOfflineGeometriesStatic(), 400);
        QCOMPARE(CapabilitiesConfig::measureUnitStatic, QStringLiteral("m"));
        QCOMPARE(CapabilitiesConfig::gpsSensorSocketPortStatic, -1);
        QVERIFY(CapabilitiesConfig::autoStorageEnabled);
        QVERIFY(!CapabilitiesConfig::canEditAsAnonymousStatic);
        QCOMPARE(AllInOneTool::INFO_TAP_DELAY, 700.0);
    }

    void activeLayerTurnsHoldsIntoTaps_data()
    {
        QTest::addColumn<QString>("layer");
        QTest::addColumn<double>("delay");
        QTest::newRow("named layer") << "parcelles" << 10.0;
        QTest::newRow("empty name changes nothing") << "" << 700.0;
    }
    void activeLayerTurnsHoldsIntoTaps()
    {
        QFETCH(QString, layer);
        QFETCH(double, delay);
        // Read before the load, because the case with an empty name expects exactly this value
        // afterwards.
        const int pressDelay = longPress->pressDelay();
        // With a layer name, both tap delays and the press delay fall to 10, so a short touch
        // already counts as a hold. With an empty name the tap delays stay at 700 and no active
        // layer is set.
        QVERIFY(loadTheme("<CAPABILITIES activeLayer=\"" + layer.toUtf8() + "\"/>"));
        QCOMPARE(AllInOneTool::INFO_TAP_DELAY, delay);
        QCOMPARE(PanAndPinchMappingTool::INFO_TAP_DELAY, delay);
        QCOMPARE(longPress->pressDelay(), layer.isEmpty() ? pressDelay : 10);
        QCOMPARE(CapabilitiesConfig::clickActiveLayer, layer.isEmpty() ? QString() : layer);
    }

    // Options from attributes and from a child element are copied alike. The test reads the copies
    // and not the section object, since the copying is what it is about.
    void sharedCopiesFollowTheTheme()
    {
        QVERIFY(loadTheme("<CAPABILITIES maxOfflineGeometries=\"50\" useGeometryExtent=\"true\" measureUnit=\"ha\" "
                          "editionPOIColor=\"0x8000FF00\" initialLegend=\"Routes=1@Bati=0\" "
                          "poiDistincts=\"a@b@c,d\" showZoomButtons=\"true\" geolocationOpacity=\"0.7\">"
                          "<userPositionXField>X</userPositionXField></CAPABILITIES>"));
        QCOMPARE(StorageEnvironment::maxOfflineGeometries(), 50);
        QVERIFY(StorageEnvironment::useGeometryExtent());
        QCOMPARE(CapabilitiesConfig::measureUnitStatic, QStringLiteral("ha"));
        // 0x8000FF00 is larger than the highest signed 32-bit number, so the colour has to stay
        // unsigned all the way.
        QCOMPARE(CapabilitiesConfig::editionPOIColorStatic, 0x8000FF00u);
        QCOMPARE(CapabilitiesConfig::initialLegendStatic, QStringLiteral("Routes=1@Bati=0"));
        // Only the comma separates entries here. The "@" stays inside "a@b@c" and is taken apart
        // later by the group functions.
        QCOMPARE(CapabilitiesConfig::poiDistinctsStatic, (QStringList{"a@b@c", "d"}));
        QVERIFY(CapabilitiesConfig::showZoomButtonsStatic);
        QCOMPARE(CapabilitiesConfig::geolocationOpacityStatic, 0.7);
        QCOMPARE(CapabilitiesConfig::userPositionXFieldStatic, QStringLiteral("X"));

        // A later theme without the section leaves everything in place.
        const CapabilitiesConfig* before = theme->capabilitiesConfig();
        QVERIFY(loadTheme(QByteArray()));
        // The same address means the section object was kept, not built again with equal values.
        QCOMPARE(theme->capabilitiesConfig(), before);
        QCOMPARE(StorageEnvironment::maxOfflineGeometries(), 50);
    }

    void distinctGroups_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("main");
        QTest::addColumn<QStringList>("group");
        QTest::newRow("heads a group") << "a" << true << QStringList{"a", "b", "c"};
        QTest::newRow("alone") << "d" << true << QStringList{"d"};
        QTest::newRow("after @ only") << "b" << false << QStringList{"b"};
        QTest::newRow("unknown") << "z" << false << QStringList{"z"};
    }
    // Each entry is a group whose first name, before any "@", is the main one. With "a@b@c" and
    // "d", the name "a" returns all three, whereas "b" is no main name and returns only itself, as
    // the unknown "z" does.
    void distinctGroups()
    {
        QFETCH(QString, name);
        QFETCH(bool, main);
        QFETCH(QStringList, group);
        // Set directly, so no theme needs to be served.
        CapabilitiesConfig::poiDistinctsStatic = {"a@b@c", "d"};
        QCOMPARE(CapabilitiesConfig::isMainPOIDistinct(name), main);
        QCOMPARE(CapabilitiesConfig::getAllPOIDistinctFromPrimary(name), group);
    }

    void infoSheetEditionAuto_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("sheets");
        QTest::newRow("all") << "*" << QStringList{"*"};
        QTest::newRow("two") << "fiche1||fiche2" << QStringList{"fiche1", "fiche2"};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("none") << QString() << QStringList{};
    }
    // Names are separated by "||" and "*" is passed on as it is. Null and empty text both give an
    // empty list, unlike an empty poiLists attribute, which gives one empty entry.
    void infoSheetEditionAuto()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, sheets);
        CapabilitiesConfig capabilities;
        capabilities.infoSheetEditionAuto = text;
        QCOMPARE(capabilities.getInfoSheetEditionAuto(), sheets);
    }

    void positionIconByDensity_data()
    {
        QTest::addColumn<int>("density");
        QTest::addColumn<QByteArray>("icons");
        QTest::addColumn<QString>("chosen");
        const QByteArray all = "geolocationIcon160=\"p160\" geolocationIcon240=\"p240\" geolocationIcon320=\"p320\"";
        QTest::newRow("160") << 160 << all << "p160";
        QTest::newRow("240") << 240 << all << "p240";
        QTest::newRow("320") << 320 << all << "p320";
        // There is no fallback to another density: at 320 with only the 160 icon given, no icon is
        // chosen.
        QTest::newRow("320 with only 160 given") << 320 << QByteArray("geolocationIcon160=\"p160\"") << QString();
        // The 160 icon is the condition for the whole choice, so a fitting 320 icon alone is
        // ignored.
        QTest::newRow("without 160 the others are ignored")
            << 320 << QByteArray("geolocationIcon320=\"p320\"") << QString();
    }
    void positionIconByDensity()
    {
        QFETCH(int, density);
        QFETCH(QByteArray, icons);
        QFETCH(QString, chosen);
        // The icon is chosen while the theme is applied, so the density must be set before the
        // load.
        app->host->setScreenDensity(density);
        QVERIFY(loadTheme("<CAPABILITIES " + icons + "/>"));
        QCOMPARE(CapabilitiesConfig::geolocationIcon, chosen);
    }

    // The right to edit without logging in belongs to the theme just read.
    void anonymousEditIsNotCarriedOver_data()
    {
        QTest::addColumn<QByteArray>("second");
        QTest::newRow("no CAPABILITIES") << QByteArray("<SEARCH/>");
        QTest::newRow("option absent") << QByteArray("<CAPABILITIES offline=\"true\"/>");
        QTest::newRow("option false") << QByteArray("<CAPABILITIES canEditAsAnonymous=\"false\"/>");
    }
    void anonymousEditIsNotCarriedOver()
    {
        QFETCH(QByteArray, second);
        QVERIFY(loadTheme("<CAPABILITIES canEditAsAnonymous=\"true\"/>"));
        // Shows that the first theme did grant the right, otherwise the last check would pass
        // without proving anything.
        QVERIFY(CapabilitiesConfig::canEditAsAnonymousStatic);
        // Unlike the other shared options, this one falls back to false even when the second theme
        // has no CAPABILITIES at all.
        QVERIFY(loadTheme(second));
        QVERIFY(!CapabilitiesConfig::canEditAsAnonymousStatic);
    }

    // The option works in one direction only. A later "false" does not switch the automatic
    // storage on again.
    void autoStorageOnceOffStaysOff()
    {
        QVERIFY(loadTheme("<CAPABILITIES disableAutoStorage=\"true\"/>"));
        QVERIFY(!CapabilitiesConfig::autoStorageEnabled);
        QVERIFY(loadTheme("<CAPABILITIES disableAutoStorage=\"false\"/>"));
        QVERIFY(!CapabilitiesConfig::autoStorageEnabled);
    }

    void gpsRelayMadeForEachPort()
    {
        QList<int> ports;
        // Records the ports instead of making relays. The list is local while the factory is
        // static, so the factory must not be called after this test.
        CapabilitiesConfig::gpsRelayFactory = [&ports](int port) { ports << port; };
        QVERIFY(loadTheme("<CAPABILITIES gpsSensorSocketPort=\"5555\"/>"));
        // A section without the port makes no relay, so the list holds two ports after three
        // loads.
        QVERIFY(loadTheme("<CAPABILITIES/>"));
        QVERIFY(loadTheme("<CAPABILITIES gpsSensorSocketPort=\"5556\"/>"));
        QCOMPARE(ports, (QList<int>{5555, 5556}));
        QCOMPARE(CapabilitiesConfig::gpsSensorSocketPortStatic, 5556);
    }
};

QTEST_MAIN(TestCapabilitiesConfig)
#include "tst_CapabilitiesConfig.moc"

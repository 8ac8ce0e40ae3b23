/*
 * Runs the configuration reader against a fake HTTP server inside the test process and checks
 * which settings, failure codes and shared statics a load leaves behind. A test may first put its
 * own XML or a fault on the server, then builds a Reader on the application URL, calls load() and
 * inspects the MainConfig it holds. The PARAMS tests skip the network and hand a parsed fragment
 * straight to ParamsConfig::load(). Several results land in process-wide statics, so init() has to
 * put these back before each row.
 */
#include "AppTestSupport.h"

#include "app/config/MainConfig.h"
#include "app/config/ParamsConfig.h"
#include "layers/providers/CustomTiledProviders.h"
#include "FakeServer.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/IFormatterFactory.h"
#include "protocol/net/RequestManager.h"
#include "protocol/model/ServerConfig.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// A configuration reader wired to the fake server, counting its results.
struct Reader {
    MainConfig config;
    MemoryFileStore store;
    // Counts MAIN_CONFIG_LOADED events, which are sent for failed loads too. Tests compare it with
    // 1, 2 or 3 to show that each load reports exactly once.
    int results = 0;

    // The store and the URL are set before initialize() runs. The listener captures this, so a
    // Reader has to stay where it was built: a copy's listener would still count into the first
    // object.
    explicit Reader(const QString& url)
    {
        config.setPersistor(&store);
        config.setAbsoluteUrl(url);
        config.addEventListener(MainConfig::MAIN_CONFIG_LOADED, [this](Event&) { ++results; });
    }
    // Loads and waits for the result, then a little longer for any repeat.
    bool load()
    {
        // Taken before initialize(), so a result sent during that call is noticed as well. It also
        // lets load() be called again: on a second load before is 1 and the wait ends at 2.
        const int before = results;
        config.initialize();
        // False means that no result came within 5 seconds. True only means that a result came,
        // good or bad, so callers still check config.loaded().
        if (!QTest::qWaitFor([&] { return results > before; }, 5000))
            return false;
        // Keeps the event loop running so that a second event for the same load would be counted
        // before the test compares results.
        QTest::qWait(50);
        return true;
    }
};

// The node returned points into document, so the caller must keep document alive for as long as it
// uses the node.
pugi::xml_node parse(pugi::xml_document& document, const char* text)
{
    document.load_string(text);
    return document.document_element();
}

} // namespace

class TestMainConfig : public QObject {
    Q_OBJECT

    FakeServer server;

private slots:
    void initTestCase() { QVERIFY(server.listen()); }
    // Called by QTest before each test row. Cleaning up here rather than at the end of a test
    // matters because a failing QVERIFY or QCOMPARE returns at once and would skip any cleanup
    // after it.
    void init()
    {
        DebugLogger::reset();
        ServerConfig::resetRunState();
        ParamsConfig::resetShared();
        RequestManager::IS_ONLINE = true;
        server.clearFaults();
        // Drops the XML that an earlier test put at this address with setFile(). The server still
        // answers there afterwards: sampleApplicationLoads() sets no file and finds a
        // configuration with PLUGINS.
        server.removeFile("/demo/xml/config.xml");
    }

    void fileAddress_data()
    {
        QTest::addColumn<QString>("launchPath");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("address");
        // The file expected when a launch path is set: the one next to the running program,
        // written as a file URL.
        const QString beside = QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/xml/config.xml").toString();
        QTest::newRow("application url") << QString() << "http://h/app/" << "http://h/app/xml/config.xml";
        QTest::newRow("no url") << QString() << QString() << "xml/config.xml";
        // The launch path works as a switch here: "/sdcard/app" does not appear in the expected
        // address, which is the one beside the executable. It takes precedence over a URL that is
        // also given.
        QTest::newRow("launch path wins") << "/sdcard/app" << "http://h/app/" << beside;
        // An empty launch path counts as none, just like the null one in the first row, so the
        // application URL is used.
        QTest::newRow("empty launch path") << "" << "http://h/app/" << "http://h/app/xml/config.xml";
    }
    void fileAddress()
    {
        QFETCH(QString, launchPath);
        QFETCH(QString, url);
        QFETCH(QString, address);
        ApplicationXmlFile::setLaunchPath(launchPath);
        const QString chosen = ApplicationXmlFile::address(url, MainConfig::CONFIG_PATH);
        // The launch path is static, so it is cleared before the comparison. After a failed
        // QCOMPARE this line would not be reached and the path would leak into the next row.
        ApplicationXmlFile::setLaunchPath(QString());
        QCOMPARE(chosen, address);
    }

    void applicationUrlParts_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("folder");
        QTest::newRow("one folder") << "http://carto.example.org/app" << "http://carto.example.org" << "/app/";
        QTest::newRow("port stays with the host")
            << "https://carto.example.org:8443/app/" << "https://carto.example.org:8443" << "/app/";
        QTest::newRow("no path") << "http://carto.example.org" << "http://carto.example.org" << "/";
        QTest::newRow("deep path") << "http://h/a/b/" << "http://h" << "/a/b/";
        QTest::newRow("unset") << QString() << QString() << "/";
    }
    void applicationUrlParts()
    {
        QFETCH(QString, url);
        MainConfig config;
        config.setAbsoluteUrl(url);
        QFETCH(QString, domain);
        QCOMPARE(config.domainFromAbsolute(), domain);
        QFETCH(QString, folder);
        QCOMPARE(config.folderFromAbsolute(), folder);
        // A missing final slash is added by setAbsoluteUrl(), which lets other code append a
        // relative path directly, as offlineReadsTheStoredCopy() does to build its key.
        if (!url.isEmpty())
            QVERIFY(config.absoluteUrl().endsWith('/'));
    }

    // Without a server address of its own, commands go back to the host and
    // port the application came from.
    void serverAddressComesFromTheApplicationUrl_data()
    {
        QTest::addColumn<QByteArray>("serverXml");
        QTest::addColumn<bool>("fromUrl");
        QTest::newRow("no SERVER") << QByteArray() << true;
        // Attributes that are present but empty are treated like a missing SERVER element.
        QTest::newRow("empty address") << QByteArray("<SERVER serverAddress=\"\" folder=\"\"/>") << true;
        QTest::newRow("own address") << QByteArray("<SERVER serverAddress=\"http://other:81\" folder=\"/f/\"/>")
                                     << false;
    }
    void serverAddressComesFromTheApplicationUrl()
    {
        QFETCH(QByteArray, serverXml);
        // For the "no SERVER" row this gives "<CONFIG></CONFIG>", which still parses. The row
        // therefore tests a missing element and not a broken file.
        server.setFile("/demo/xml/config.xml", "<CONFIG>" + serverXml + "</CONFIG>");
        const QUrl url = server.applicationUrl();
        Reader reader(url.toString());
        QVERIFY(reader.load());
        QVERIFY(reader.config.loaded());
        const auto settings = reader.config.serverConfig();
        QFETCH(bool, fromUrl);
        if (fromUrl) {
            QCOMPARE(settings->serverAddress(), "http://127.0.0.1:" + QString::number(url.port()));
            QCOMPARE(settings->folder(), QStringLiteral("/demo/"));
            // A load also updates this static. It joins the server address and PROXY_URL directly,
            // without the "/demo/" folder between them.
            QCOMPARE(ServerConfig::FULL_PROXY_PATH, settings->serverAddress() + ServerConfig::PROXY_URL);
        } else {
            QCOMPARE(settings->serverAddress(), QStringLiteral("http://other:81"));
            QCOMPARE(settings->folder(), QStringLiteral("/f/"));
        }
    }

    void sampleApplicationLoads()
    {
        Reader reader(server.applicationUrl().toString());
        QVERIFY(reader.load());
        QCOMPARE(reader.results, 1);
        QVERIFY(reader.config.loaded());
        QCOMPARE(reader.config.serverConfig()->serverAddress(), "http://127.0.0.1:" + QString::number(server.port()));
        // pugixml returns a null node for a missing child and that converts to false, so this
        // checks that the element is really there.
        QVERIFY(reader.config.properties().root().child("PLUGINS"));
        QVERIFY(reader.config.paramsConfig());
    }

    // A configuration that does not parse is one failure: one result, one log.
    void unreadableConfigurationReportsOnce()
    {
        // The fault has to be set before load() sends its request, because it applies to the next
        // answer.
        server.failNext(FakeFault::brokenXml());
        Reader reader(server.applicationUrl().toString());
        QVERIFY(reader.load());
        QCOMPARE(reader.results, 1);
        QVERIFY(!reader.config.loaded());
        QCOMPARE(reader.config.failure(), MainConfig::Failure::Unreadable);
        QCOMPARE(reader.config.failureMessage(), MainConfig::PARSE_ERROR_MESSAGE);
        QCOMPARE(loggedCount(MainConfig::PARSE_ERROR_LOG), 1);
    }

    void failedReloadKeepsEarlierSettings_data()
    {
        QTest::addColumn<FakeFault>("fault");
        QTest::addColumn<int>("failure");
        // A 404 means the file could not be had, hence Unreachable. The other two rows do get an
        // answer but no usable XML, so an empty body counts as Unreadable, not as Unreachable.
        QTest::newRow("not found") << FakeFault::status(404) << int(MainConfig::Failure::Unreachable);
        QTest::newRow("broken") << FakeFault::brokenXml() << int(MainConfig::Failure::Unreadable);
        QTest::newRow("empty") << FakeFault::emptyBody() << int(MainConfig::Failure::Unreadable);
    }
    void failedReloadKeepsEarlierSettings()
    {
        Reader reader(server.applicationUrl().toString());
        QVERIFY(reader.load());
        // Held from the good first load, to be compared after the second load has failed.
        const auto settings = reader.config.serverConfig();
        const auto params = reader.config.paramsConfig();
        QFETCH(FakeFault, fault);
        server.failNext(fault);
        QVERIFY(reader.load());
        QCOMPARE(reader.results, 2);
        // loaded() describes the latest read only. It turns false here although usable settings
        // from the first read are still in place.
        QVERIFY(!reader.config.loaded());
        QFETCH(int, failure);
        QCOMPARE(int(reader.config.failure()), failure);
        // Compares pointers, not contents: the failed reload must leave the very same objects
        // installed, not equal new ones.
        QCOMPARE(reader.config.serverConfig(), settings);
        QCOMPARE(reader.config.paramsConfig(), params);
        QVERIFY(reader.config.properties().isXml());
    }

    // Offline the copy kept by the last online read is used, once.
    void offlineReadsTheStoredCopy()
    {
        Reader reader(server.applicationUrl().toString());
        QVERIFY(reader.load());
        // Stored copies are filed under the full address, which is the application URL with its
        // final slash followed by the configuration path.
        const QString key = reader.config.absoluteUrl() + MainConfig::CONFIG_PATH;
        QVERIFY(reader.store.files.contains(key));
        QVERIFY(!reader.store.files.value(key).contains("dummy"));

        reader.store.offline = true;
        // Forgets the requests of the online load, so that the empty list checked below speaks for
        // the offline load alone.
        server.clearRequests();
        QVERIFY(reader.load());
        QVERIFY(reader.config.loaded());
        QCOMPARE(reader.results, 2);
        QVERIFY(server.requests().isEmpty());

        // With no stored copy left, an offline load fails as Unreachable. It still sends its
        // result, which brings the count to 3.
        reader.store.files.clear();
        QVERIFY(reader.load());
        QVERIFY(!reader.config.loaded());
        QCOMPARE(reader.config.failure(), MainConfig::Failure::Unreachable);
        QCOMPARE(reader.results, 3);
    }

    void paramsFields_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("infoMapSize");
        QTest::addColumn<QString>("wordMapSize");
        QTest::addColumn<QStringList>("notAllFilled");
        QTest::addColumn<bool>("forceExtent");
        QTest::addColumn<QString>("themePath");
        // An empty PARAMS element does not give every field a filled default: infoMapSize falls
        // back to "600@400" while wordMapSize becomes "". The search list holds one empty string,
        // as splitting an empty text does, and is not an empty list.
        QTest::newRow("empty PARAMS") << QByteArray("<PARAMS/>") << "600@400" << "" << QStringList{""} << false
                                      << "";
        // The list is cut at commas without trimming, so "a,b , c" becomes "a", "b " and " c",
        // blanks included.
        QTest::newRow("given") << QByteArray("<PARAMS infoMapSize=\"300@200\" wordMapSize=\"1@2\" "
                                             "notAllFilledSearch=\"a,b , c\" forceExtentTileCache=\"true\" "
                                             "themePath=\"xml/t2.xml\"/>")
                               << "300@200" << "1@2" << QStringList{"a", "b ", " c"} << true << "xml/t2.xml";
        // The flag is case-sensitive: "TRUE" reads as false. The same row shows that an empty
        // infoMapSize falls back to the default as a missing one does.
        QTest::newRow("flag in capitals") << QByteArray("<PARAMS forceExtentTileCache=\"TRUE\" infoMapSize=\"\"/>")
                                          << "600@400" << "" << QStringList{""} << false << "";
    }
    void paramsFields()
    {
        pugi::xml_document document;
        ParamsConfig params;
        QFETCH(QByteArray, xml);
        params.load(parse(document, xml.constData()));
        QFETCH(QString, infoMapSize);
        QCOMPARE(params.infoMapSize, infoMapSize);
        QFETCH(QString, wordMapSize);
        QCOMPARE(params.wordMapSize, wordMapSize);
        QFETCH(QStringList, notAllFilled);
        QCOMPARE(params.notAllFilledArray, notAllFilled);
        QFETCH(bool, forceExtent);
        QCOMPARE(params.forceExtent, forceExtent);
        QFETCH(QString, themePath);
        QCOMPARE(params.themePath, themePath);
        // None of the rows gives an export size, so the default must survive each of them.
        QCOMPARE(params.exportMapSize, ParamsConfig::DEFAULT_EXPORT_MAP_SIZE);
    }

    // Without a PARAMS element paramsConfig() is still set and holds the DEFAULT_ constants.
    void noParamsKeepsDefaults()
    {
        server.setFile("/demo/xml/config.xml", "<CONFIG><SERVER/></CONFIG>");
        Reader reader(server.applicationUrl().toString());
        QVERIFY(reader.load());
        QCOMPARE(reader.config.paramsConfig()->wordMapSize, ParamsConfig::DEFAULT_WORD_MAP_SIZE);
        QCOMPARE(reader.config.paramsConfig()->infoMapSize, ParamsConfig::DEFAULT_INFO_MAP_SIZE);
    }

    void tileLevelStatics_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("ignore");
        QTest::addColumn<int>("levels");
        // A skipLowTMSLevels other than 0 takes precedence: its 3 replaces the 1 of
        // tmsLevelsToIgnore, and the ignore flag is set whether online or not.
        QTest::newRow("skip wins, online") << QByteArray("<PARAMS skipLowTMSLevels=\"3\" tmsLevelsToIgnore=\"1\"/>")
                                           << true << true << 3;
        QTest::newRow("skip wins, offline") << QByteArray("<PARAMS skipLowTMSLevels=\"3\" tmsLevelsToIgnore=\"1\"/>")
                                            << false << true << 3;
        // On its own, tmsLevelsToIgnore stores its count in both modes but raises the flag only
        // when offline. So 2 gives false and 2 online, true and 2 offline.
        QTest::newRow("ignore online") << QByteArray("<PARAMS tmsLevelsToIgnore=\"2\"/>") << true << false << 2;
        QTest::newRow("ignore offline") << QByteArray("<PARAMS tmsLevelsToIgnore=\"2\"/>") << false << true << 2;
        // The number is read leniently: blanks around it and hexadecimal are accepted, so " 0x4 "
        // gives 4. In the rows below, "2.9" is cut to 2 and text that is no number gives 0.
        QTest::newRow("hexadecimal, blanks") << QByteArray("<PARAMS tmsLevelsToIgnore=\" 0x4 \"/>") << true << false
                                             << 4;
        QTest::newRow("real cut toward zero") << QByteArray("<PARAMS tmsLevelsToIgnore=\"2.9\"/>") << true << false
                                              << 2;
        QTest::newRow("not a number") << QByteArray("<PARAMS tmsLevelsToIgnore=\"deux\"/>") << true << false << 0;
        // Run offline, where a given count would raise the flag. That it stays false shows that a
        // skip value of 0 has no effect.
        QTest::newRow("skip 0 changes nothing") << QByteArray("<PARAMS skipLowTMSLevels=\"0\"/>") << false << false
                                                << 0;
    }
    void tileLevelStatics()
    {
        QFETCH(bool, online);
        // Has to be set before load(), which reads it to decide on the flag. init() sets it back
        // to true for the next row.
        RequestManager::IS_ONLINE = online;
        pugi::xml_document document;
        ParamsConfig params;
        QFETCH(QByteArray, xml);
        params.load(parse(document, xml.constData()));
        QFETCH(bool, ignore);
        QCOMPARE(CustomTiledProviders::ignoreBottomTMSLevels, ignore);
        QFETCH(int, levels);
        QCOMPARE(CustomTiledProviders::tmsLevelsToIgnore, levels);
    }

    void useSearchFieldsSetsTheCommandBuilder_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        QTest::newRow("true") << QByteArray("<PARAMS useSearchFields=\"true\"/>") << false << true;
        // An empty attribute counts as given and switches the setting off, while a missing
        // attribute leaves it alone. Both rows start from true so that the two cases can be told
        // apart.
        QTest::newRow("present but empty") << QByteArray("<PARAMS useSearchFields=\"\"/>") << true << false;
        QTest::newRow("missing keeps it") << QByteArray("<PARAMS/>") << true << true;
    }
    void useSearchFieldsSetsTheCommandBuilder()
    {
        // getInstance() hands out one shared builder, so each row sets its own starting value and
        // the test puts back false at the end.
        IFormatterFactory* builder = FormatterFactory::getInstance();
        QFETCH(bool, before);
        builder->setUseChampsValues(before);
        pugi::xml_document document;
        ParamsConfig params;
        QFETCH(QByteArray, xml);
        params.load(parse(document, xml.constData()));
        QFETCH(bool, after);
        QCOMPARE(builder->useChampsValues(), after);
        builder->setUseChampsValues(false);
    }
};

QTEST_MAIN(TestMainConfig)
#include "tst_MainConfig.moc"

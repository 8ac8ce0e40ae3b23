/*
 * Tests how the plugin host reads PLUGINS configuration, picks which plugins to preload and runs
 * them one after another until a single end event. Scripted plugins, created through factories
 * registered on the host, write their start and end into a shared journal, so a test compares one
 * list to check order, omissions and the end. Each test follows the same path: register kinds, set
 * the allowed or forbidden names, load the XML, then wait for the end event or check that it has
 * already come. Names and kinds have to be set before the load, because the load is what starts
 * the chain. The last test sends the same chain through a whole application object fed by a local
 * server.
 */
#include "app/plugins/AbstractPlugin.h"
#include "app/shell/ActionEvent.h"
#include "app/shell/ApplicationManager.h"
#include "app/config/MainConfig.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/OrvikMobileGP.h"
#include "app/plugins/Plugin.h"
#include "app/plugins/PluginEvent.h"
#include "app/plugins/PluginManager.h"
#include "mapcore/tools/ToolManager.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/RequestManager.h"
#include "storage/stores/StorageEnvironment.h"

#include "AppTestSupport.h"
#include "FakeServer.h"

#include <QTest>
#include <QTimer>

namespace {

// How a test plugin ends its start.
enum class Report { Later, AtOnce, Never, NoListener };

// A plugin of the tests: records its starts and reports as told.
class TestPlugin : public AbstractPlugin {
public:
    // The journal is borrowed and has to outlive the plugin, which writes to it on every start and
    // finish, even when a queued finish runs later from the event loop.
    explicit TestPlugin(QStringList* journal, Report report)
        : m_journal(journal)
        , m_report(report)
    {
    }

    // The counter goes up on every call, whatever the report mode, so a test can tell whether a
    // kept plugin was set up again. With NoListener nothing is attached to DEFAULT_ACTION, so
    // start() does not run and the journal stays silent about this plugin.
    void addPluginEventListeners() override
    {
        ++listenerSetups;
        if (m_report != Report::NoListener)
            addEventListener(DEFAULT_ACTION, [this](Event&) { start(); });
    }

    // AtOnce finishes while the host is still inside its own dispatch, which exercises re-entry.
    // Later goes through the event loop, with the plugin as context object, so Qt drops the call
    // if the plugin is destroyed first. Never does neither and leaves the host to its time limit.
    void start()
    {
        *m_journal << "start " + getName();
        if (m_report == Report::AtOnce)
            finish();
        else if (m_report == Report::Later)
            QTimer::singleShot(0, this, [this] { finish(); });
    }
    // The journal entry comes before the report, because moduleInitialized() may start the next
    // plugin before it returns. In the reverse order "done A" could land after "start C".
    void finish()
    {
        *m_journal << "done " + getName();
        moduleInitialized();
    }

    int listenerSetups = 0;

private:
    // Not owned; it points to the fixture's journal or to a local one in the last test.
    QStringList* m_journal;
    Report m_report;
};

// Wraps the given plugin elements in a first PLUGINS element and adds a second one holding
// "Second". That one is a decoy: if the host read it too, the plugin counts and logs would differ.
QByteArray pluginsXml(const QByteArray& body)
{
    return "<CONFIG><PLUGINS>" + body + "</PLUGINS><PLUGINS><plugin name=\"Second\"/></PLUGINS></CONFIG>";
}

} // namespace

// Fixture built on one fresh host per test. Qt Test calls init() and cleanup() around each test
// function, and around each row of the data-driven ones, so no list, kind or counter is carried
// over between them.
class tst_PluginManager : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void pluginElementIsRead_data();
    void pluginElementIsRead();
    void pathAttributeNeverLoadsCode();
    void componentContainerDefaultsToDragPanel_data();
    void componentContainerDefaultsToDragPanel();
    void pluginEventKeepsItsArguments_data();
    void pluginEventKeepsItsArguments();

    void withoutPluginsThePreloadEndsAtOnce_data();
    void withoutPluginsThePreloadEndsAtOnce();
    void onlyNamesTheTreeAllowsArePreloaded();
    void preloadZeroIsNeverStarted();
    void unknownNameIsLoggedAndTheChainGoesOn();
    void pluginsReportingAtOnceRunInOrderWithOneEnd();
    void newPluginGetsTheHostAndItsConfiguration();
    void keptPluginIsResumedOnALaterLogin();
    void refreshKindKeepsOneInstanceAcrossLogins();
    void silentPluginEndsItsPreloadAfterTheTimeLimit();
    void lateReportDoesNotEndThePreloadTwice();
    void lookupByNameTakesTheFirstAndLogsMissingOnes();
    void instanceBeforeLoadIsLogged();

    void loadPluginsRunsTheChainThenAsksForTheServices();

private:
    // Loads `xml`'s first PLUGINS into the host and waits for its end.
    bool runPreload(const QByteArray& xml, int timeoutMs = 2000);
    void registerTestKind(const QString& name, Report report, bool kept = false,
                          std::function<void(IPlugin&)> resume = {});

    // Rebuilt in init() and dropped in cleanup(), while the journal its plugins write to is still
    // alive.
    std::unique_ptr<PluginManager> m_host;
    QStringList m_journal;
    // Number of PRELOAD_FINISHED events seen by the current host. It is a count and not a flag, so
    // that a second end for one load shows up.
    int m_finished = 0;
    // Borrowed pointers in order of creation. Ownership leaves with the factory's return value, so
    // an entry is usable only while the receiver keeps that plugin.
    QList<TestPlugin*> m_created;
    // pugixml nodes are handles into their document. Holding it here keeps the loaded tree valid
    // after runPreload() returns, while a local document would be gone by then.
    pugi::xml_document m_document;
};

void tst_PluginManager::init()
{
    // Tests compare exact log counts, such as one entry for an unknown name, so entries left by an
    // earlier test would add to them.
    DebugLogger::reset();
    m_journal.clear();
    m_created.clear();
    m_finished = 0;
    m_host = std::make_unique<PluginManager>();
    // The end goes into both the counter and the journal: the counter tells how often it came, the
    // journal whether it came after the last plugin.
    m_host->addEventListener(PluginEvent::PRELOAD_FINISHED, [this](Event&) {
        ++m_finished;
        m_journal << "finished";
    });
}

void tst_PluginManager::cleanup()
{
    m_host.reset();
    // The launch path is set through a static call, outside the host, so a test that changes it
    // would otherwise affect the following ones.
    ApplicationXmlFile::setLaunchPath({});
}

void tst_PluginManager::registerTestKind(const QString& name, Report report, bool kept,
                                         std::function<void(IPlugin&)> resume)
{
    PluginKind kind;
    // Runs when the host needs a new instance, not at registration. So m_created also tells how
    // many instances were made: one entry after three logins means the first was reused.
    kind.create = [this, report] {
        auto plugin = std::make_unique<TestPlugin>(&m_journal, report);
        // The raw pointer has to be noted before the return, which moves the unique_ptr away.
        m_created << plugin.get();
        return plugin;
    };
    kind.kept = kept;
    kind.resume = std::move(resume);
    m_host->registerKind(name, std::move(kind));
}

// Returns true once one more end event has arrived than before the call, or false when the time
// limit passes. It works for repeated logins on one host: with m_finished at 1, it waits for 2.
bool tst_PluginManager::runPreload(const QByteArray& xml, int timeoutMs)
{
    // Read before the load, because plugins that report at once can end the preload inside
    // loadPluginConfig(). Read afterwards, the count would already include that end and the wait
    // would run out.
    const int before = m_finished;
    m_document.reset();
    m_document.load_string(xml.constData());
    // child() gives the first matching element, or a null node when there is none; the host
    // receives either as it is.
    m_host->loadPluginConfig(m_document.document_element().child("PLUGINS"));
    return QTest::qWaitFor([&] { return m_finished > before; }, timeoutMs);
}

// Only the literal "0" switches preloading off. A missing, empty or "false" value leaves it on, so
// these rows keep the attribute from being read as a general boolean.
void tst_PluginManager::pluginElementIsRead_data()
{
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<bool>("mustPreload");
    QTest::addColumn<QStringList>("components");
    QTest::newRow("preload 0") << QByteArray("<plugin name=\"P\" preload=\"0\"/>") << false << QStringList();
    QTest::newRow("no preload") << QByteArray("<plugin name=\"P\"/>") << true << QStringList();
    QTest::newRow("preload empty") << QByteArray("<plugin name=\"P\" preload=\"\"/>") << true << QStringList();
    QTest::newRow("preload false") << QByteArray("<plugin name=\"P\" preload=\"false\"/>") << true << QStringList();
    // "b" sits inside a group element, so reading direct children alone would give only "a". The
    // expected list also fixes document order.
    QTest::newRow("components at any depth")
        << QByteArray("<plugin name=\"P\"><component name=\"a\" container=\"1\"/>"
                      "<group><component name=\"b\"/></group></plugin>")
        << true << QStringList{"a", "b"};
}

void tst_PluginManager::pluginElementIsRead()
{
    QFETCH(QByteArray, element);
    QFETCH(bool, mustPreload);
    QFETCH(QStringList, components);
    pugi::xml_document document;
    QVERIFY(document.load_string(element.constData()));
    Plugin plugin;
    plugin.loadFromXML(document.document_element());
    QCOMPARE(plugin.getName(), QStringLiteral("P"));
    QCOMPARE(plugin.mustPreload(), mustPreload);
    QStringList names;
    for (const XmlAnswer& component : plugin.getComponentsConfig()) {
        QCOMPARE(component.localName(), QStringLiteral("component"));
        names << QString::fromUtf8(component.root().attribute("name").value());
    }
    QCOMPARE(names, components);
    // Reading the XML only fills the descriptor; neither loading nor creating an instance may
    // happen as a side effect.
    QVERIFY(!plugin.isLoaded());
    QVERIFY(!plugin.isCreated());
}

void tst_PluginManager::pathAttributeNeverLoadsCode()
{
    // A module address that exists and could be loaded: it is only kept.
    const QString library = QCoreApplication::applicationFilePath();
    const QByteArray xml = "<CONFIG><PLUGINS><plugin name=\"Module\" path=\"" + library.toUtf8()
        + "\"/></PLUGINS></CONFIG>";
    // The name is allowed so that the chain really reaches the plugin. With no kind registered it
    // is marked loaded, no instance is created, and the unknown name is logged once.
    m_host->setMustPreloadPluginNames(QStringList{"Module"});
    QVERIFY(runPreload(xml));
    Plugin* plugin = m_host->getPluginByName("Module");
    QVERIFY(plugin);
    QCOMPARE(plugin->getPath(), library);
    QVERIFY(plugin->isLoaded());
    QVERIFY(!plugin->isCreated());
    QCOMPARE(loggedCount(PluginManagerBase::UNKNOWN_KIND_LOG + "Module"), 1);

    // Started beside the program's own file, the address is taken from there.
    ApplicationXmlFile::setLaunchPath("/x");
    pugi::xml_document document;
    document.load_string("<plugin name=\"M\" path=\"mod.swf\"/>");
    Plugin beside;
    // The relative "mod.swf" is expected under the program's directory and not under "/x". The
    // launch path has to be set before this.
    beside.loadFromXML(document.document_element());
    QCOMPARE(beside.getPath(), QCoreApplication::applicationDirPath() + "/mod.swf");
}

void tst_PluginManager::componentContainerDefaultsToDragPanel_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    QTest::newRow("tab navigator") << "tabs" << PluginManagerBase::TAB_NAVIGATOR;
    QTest::newRow("custom") << "custom" << PluginManagerBase::CUSTOM_COMPONENT;
    QTest::newRow("empty container") << "empty" << PluginManagerBase::DRAG_PANEL;
    QTest::newRow("no such component") << "nowhere" << PluginManagerBase::DRAG_PANEL;
}

// Takes the configuration along the way from descriptor to plugin without a host. An empty
// container attribute and an unknown component name both have to give the drag panel.
void tst_PluginManager::componentContainerDefaultsToDragPanel()
{
    QFETCH(QString, name);
    QFETCH(QString, container);
    pugi::xml_document document;
    document.load_string("<plugin name=\"P\"><component name=\"tabs\" container=\"1\"/>"
                         "<component name=\"custom\" container=\"-1\"/><component name=\"empty\" container=\"\"/>"
                         "</plugin>");
    Plugin descriptor;
    descriptor.loadFromXML(document.document_element());
    TestPlugin plugin(&m_journal, Report::AtOnce);
    plugin.setComponentsConfig(descriptor.getComponentsConfig());
    QCOMPARE(plugin.getComponentContainerByName(name), container);
}

void tst_PluginManager::pluginEventKeepsItsArguments_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("hasCallBack");
    QTest::addColumn<bool>("hasXml");
    QTest::addColumn<int>("params");
    QTest::newRow("plugin loaded") << PluginEvent::PLUGIN_LOADED << true << false << 0;
    QTest::newRow("xml loaded") << PluginEvent::ON_XML_LOADED << false << true << 0;
    QTest::newRow("other") << PluginEvent::LOAD_FINISHED << false << false << 2;
}

// Every row passes two arguments, but the event type decides where they go. PLUGIN_LOADED takes
// the first as callback and ON_XML_LOADED takes it as XML, both leaving 0 parameters; another type
// keeps both as parameters, hence 2, and has neither callback nor XML.
void tst_PluginManager::pluginEventKeepsItsArguments()
{
    QFETCH(QString, type);
    QFETCH(bool, hasCallBack);
    QFETCH(bool, hasXml);
    QFETCH(int, params);
    const QVariant first = type == PluginEvent::PLUGIN_LOADED
        ? QVariant::fromValue(PluginEvent::CallBack([] {}))
        : QVariant::fromValue(XmlAnswer::parseText("<A/>"));
    const PluginEvent event = PluginEvent::withArguments(type, {first, 2});
    QVERIFY(event.bubbles());
    QVERIFY(event.cancelable());
    QCOMPARE(bool(event.callBack()), hasCallBack);
    QCOMPARE(event.xmlLoaded().isXml(), hasXml);
    QCOMPARE(event.paramsForMethod().size(), params);
    const std::unique_ptr<Event> copy = event.clone();
    // clone() returns the base type, so the cast proves the copy is still a PluginEvent and was
    // not cut down to a plain Event.
    auto* typed = dynamic_cast<PluginEvent*>(copy.get());
    QVERIFY(typed);
    QCOMPARE(typed->paramsForMethod().size(), params);
    QCOMPARE(typed->xmlLoaded().isXml(), hasXml);
}

void tst_PluginManager::withoutPluginsThePreloadEndsAtOnce_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::newRow("no PLUGINS") << QByteArray("<CONFIG/>");
    QTest::newRow("empty PLUGINS") << QByteArray("<CONFIG><PLUGINS/></CONFIG>");
}

// Does not use runPreload(), since that would also accept an end arriving later through the event
// loop. Here the count has to be 1 as soon as the load call returns, for a null node as well as
// for an empty element.
void tst_PluginManager::withoutPluginsThePreloadEndsAtOnce()
{
    QFETCH(QByteArray, xml);
    m_document.load_string(xml.constData());
    m_host->loadPluginConfig(m_document.document_element().child("PLUGINS"));
    QCOMPARE(m_finished, 1);
    QVERIFY(m_host->plugins().isEmpty());
}

void tst_PluginManager::onlyNamesTheTreeAllowsArePreloaded()
{
    registerTestKind(PluginManagerBase::MULTIMEDIA_BROWSER, Report::Later);
    registerTestKind(PluginManagerBase::PRESENTED_INFO, Report::Later);
    const QByteArray xml = pluginsXml("<plugin name=\"MultimediaBrowser\"/><plugin name=\"PresentedInfo\"/>");

    // The application's host allows nothing until the tree names it.
    QVERIFY(runPreload(xml));
    QCOMPARE(m_journal, QStringList{"finished"});

    m_journal.clear();
    m_host->setMustPreloadPluginNames(QStringList{"PresentedInfo"});
    // This is the second load on the same host, and the plugin list is replaced, not extended: two
    // loads of two plugins still leave 2 entries below, not 4.
    QVERIFY(runPreload(xml));
    QCOMPARE(m_journal, (QStringList{"start PresentedInfo", "done PresentedInfo", "finished"}));
    QCOMPARE(loggedCount(PluginManagerBase::LOADING_LOG + "PresentedInfo"), 1);
    QVERIFY(!m_host->getPluginByName(PluginManagerBase::MULTIMEDIA_BROWSER)->isLoaded());
    // Only the first PLUGINS element counts.
    QCOMPARE(m_host->plugins().size(), 2);

    // A host without a list allows every name but the forbidden ones.
    m_journal.clear();
    // No list at all is different from a list without the name: nullopt lifts the restriction, and
    // then the forbidden names alone decide.
    m_host->setMustPreloadPluginNames(std::nullopt);
    m_host->setNeverPreloadPluginNames({"PresentedInfo"});
    QVERIFY(runPreload(xml));
    QCOMPARE(m_journal, (QStringList{"start MultimediaBrowser", "done MultimediaBrowser", "finished"}));
}

// The attribute wins over the allowed list: "A" is named in it, yet preload="0" keeps it from
// being started or marked loaded.
void tst_PluginManager::preloadZeroIsNeverStarted()
{
    registerTestKind("A", Report::AtOnce);
    registerTestKind("B", Report::AtOnce);
    m_host->setMustPreloadPluginNames(QStringList{"A", "B"});
    QVERIFY(runPreload(pluginsXml("<plugin name=\"A\" preload=\"0\"/><plugin name=\"B\"/>")));
    QCOMPARE(m_journal, (QStringList{"start B", "done B", "finished"}));
    QVERIFY(!m_host->getPluginByName("A")->isLoaded());
}

void tst_PluginManager::unknownNameIsLoggedAndTheChainGoesOn()
{
    registerTestKind("Known", Report::Later);
    m_host->setMustPreloadPluginNames(QStringList{"Unknown", "Known"});
    QVERIFY(runPreload(pluginsXml("<plugin name=\"Unknown\"/><plugin name=\"Known\"/>")));
    QCOMPARE(m_journal, (QStringList{"start Known", "done Known", "finished"}));
    QCOMPARE(loggedCount(PluginManagerBase::UNKNOWN_KIND_LOG + "Unknown"), 1);
    // An unknown name still counts as loaded, although there is no instance behind it. That is how
    // the chain gets past it to "Known".
    QVERIFY(m_host->getPluginByName("Unknown")->isLoaded());
    QCOMPARE(m_finished, 1);
}

void tst_PluginManager::pluginsReportingAtOnceRunInOrderWithOneEnd()
{
    registerTestKind("A", Report::AtOnce);
    registerTestKind("B", Report::NoListener);
    registerTestKind("C", Report::AtOnce);
    m_host->setMustPreloadPluginNames(QStringList{"A", "B", "C"});
    QVERIFY(runPreload(pluginsXml("<plugin name=\"A\"/><plugin name=\"B\"/><plugin name=\"C\"/>")));
    QCOMPARE(m_journal, (QStringList{"start A", "done A", "start C", "done C", "finished"}));
    // B leaves no journal entry because it has no start listener, yet it was created like the
    // others, so the count is 3.
    QCOMPARE(m_created.size(), 3);
    // Lets the event loop run, so that a second end still queued would arrive before the count is
    // checked.
    QTest::qWait(20);
    QCOMPARE(m_finished, 1);
}

void tst_PluginManager::newPluginGetsTheHostAndItsConfiguration()
{
    ToolManager tools;
    m_host->setToolManager(&tools);
    registerTestKind("A", Report::Later);
    m_host->setMustPreloadPluginNames(QStringList{"A"});
    QVERIFY(runPreload(pluginsXml("<plugin name=\"A\"><component name=\"c\" container=\"1\"/></plugin>")));
    QCOMPARE(m_created.size(), 1);
    TestPlugin* plugin = m_created.first();
    QCOMPARE(plugin->getManager(), static_cast<IPluginManager*>(m_host.get()));
    QCOMPARE(plugin->getManager()->toolManager(), &tools);
    QCOMPARE(plugin->getName(), QStringLiteral("A"));
    QCOMPARE(plugin->getComponentContainerByName("c"), QStringLiteral("1"));
    QCOMPARE(plugin->listenerSetups, 1);
    // The descriptor has to hand out the very instance the factory made, not another one.
    QCOMPARE(m_host->getPluginByName("A")->getInstance(), plugin);
}

void tst_PluginManager::keptPluginIsResumedOnALaterLogin()
{
    bool online = true;
    int resumes = 0;
    // The resume function stands in for the factory from the second login on. It reports through
    // the event loop or directly, depending on `online`, which the test switches between loads.
    registerTestKind(PluginManagerBase::MULTIMEDIA_BROWSER, Report::Later, true, [&](IPlugin& kept) {
        ++resumes;
        auto& plugin = static_cast<TestPlugin&>(kept);
        if (online)
            QTimer::singleShot(0, &plugin, [&plugin] { plugin.finish(); });
        else
            plugin.finish();
    });
    m_host->setMustPreloadPluginNames(QStringList{"MultimediaBrowser"});
    const QByteArray xml = pluginsXml("<plugin name=\"MultimediaBrowser\"/>");
    QVERIFY(runPreload(xml));
    IPlugin* first = m_host->MULTIMEDIA_PLUGIN_INSTANCE();
    QVERIFY(first);
    // The first login creates the plugin and must not resume it; only the reuse below raises the
    // count to 1.
    QCOMPARE(resumes, 0);

    QVERIFY(runPreload(xml));
    QCOMPARE(resumes, 1);
    QCOMPARE(m_host->MULTIMEDIA_PLUGIN_INSTANCE(), first);
    QCOMPARE(m_host->getPluginByName("MultimediaBrowser")->getInstance(), first);

    // Offline the kept plugin reports at once, inside the load.
    online = false;
    m_document.load_string(xml.constData());
    // The count is taken and the host called directly, without a wait, because the end has to
    // arrive before loadPluginConfig() returns.
    const int before = m_finished;
    m_host->loadPluginConfig(m_document.document_element().child("PLUGINS"));
    QCOMPARE(m_finished, before + 1);
    QCOMPARE(m_created.size(), 1);
    QVERIFY(!m_host->MULTIMEDIA_DB_PLUGIN_INSTANCE());
    QVERIFY(!m_host->PRESENTED_INFO_PLUGIN_INSTANCE());
}

// No resume function is registered, so this also covers a kept kind with an empty one: the second
// and third logins reuse the instance and still end their preload.
void tst_PluginManager::refreshKindKeepsOneInstanceAcrossLogins()
{
    registerTestKind(PluginManagerBase::TOLMER_TRAFIC, Report::NoListener, true);
    m_host->setMustPreloadPluginNames(QStringList{"TolmerTrafic"});
    const QByteArray xml = pluginsXml("<plugin name=\"TolmerTrafic\"/>");
    for (int login = 0; login < 3; ++login)
        QVERIFY(runPreload(xml));
    QCOMPARE(m_created.size(), 1);
    // Its refresh was set up once, not once per login.
    QCOMPARE(m_created.first()->listenerSetups, 1);
    QCOMPARE(m_finished, 3);
}

void tst_PluginManager::silentPluginEndsItsPreloadAfterTheTimeLimit()
{
    registerTestKind("Silent", Report::Never);
    registerTestKind("Next", Report::AtOnce);
    m_host->setMustPreloadPluginNames(QStringList{"Silent", "Next"});
    // Short enough to run out well inside the 2000 ms wait. The silent plugin is then passed over,
    // which is why the journal has its start but no "done Silent" before "start Next".
    m_host->setPreloadTimeout(50);
    QVERIFY(runPreload(pluginsXml("<plugin name=\"Silent\"/><plugin name=\"Next\"/>"), 2000));
    QCOMPARE(m_journal, (QStringList{"start Silent", "start Next", "done Next", "finished"}));
    QCOMPARE(loggedCount("L'extension Silent" + PluginManagerBase::SILENT_LOG_END), 1);

    // Its report after the limit changes nothing.
    m_created.first()->finish();
    // Twice the 50 ms limit, so a timer still running from the preload would fire before the
    // check.
    QTest::qWait(100);
    QCOMPARE(m_finished, 1);
}

void tst_PluginManager::lateReportDoesNotEndThePreloadTwice()
{
    // A multimedia plugin started offline also reports when the network returns.
    registerTestKind(PluginManagerBase::MULTIMEDIA_BROWSER, Report::AtOnce, true);
    m_host->setMustPreloadPluginNames(QStringList{"MultimediaBrowser"});
    QVERIFY(runPreload(pluginsXml("<plugin name=\"MultimediaBrowser\"/>")));
    QCOMPARE(m_finished, 1);
    m_created.first()->finish();
    // Calls the host directly as well, with no preload pending. A report outside a running chain
    // has to be ignored, or the application would go on to its next step twice.
    m_host->moduleInitialized();
    QTest::qWait(20);
    QCOMPARE(m_finished, 1);
}

void tst_PluginManager::lookupByNameTakesTheFirstAndLogsMissingOnes()
{
    // The configuration is wanted here only for lookups, so the name is barred from starting.
    m_host->setNeverPreloadPluginNames({"Twin"});
    QVERIFY(runPreload(pluginsXml("<plugin name=\"Twin\" path=\"first\"/><plugin name=\"Twin\" path=\"second\"/>")));
    QCOMPARE(m_host->getPluginByName("Twin")->getPath(), QStringLiteral("first"));
    QVERIFY(!m_host->getPluginByName("Absent"));
    QCOMPARE(loggedCount("L'extension Absent n'est pas configurée dans le fichier de configuration"), 1);
    QCOMPARE(DebugLogger::cacheLog().back().type(), DebugMessage::ERROR);

    // Loading a name that is not listed starts nothing and calls nothing back.
    bool called = false;
    // The failed lookup inside this call writes the same log entry as the direct one above, which
    // brings the count from 1 to 2.
    m_host->loadPluginByName("Absent", [&](Plugin*, PluginEvent*) { called = true; });
    QVERIFY(!called);
    QCOMPARE(loggedCount("L'extension Absent n'est pas configurée dans le fichier de configuration"), 2);
}

void tst_PluginManager::instanceBeforeLoadIsLogged()
{
    m_host->setNeverPreloadPluginNames({"Later"});
    QVERIFY(runPreload(pluginsXml("<plugin name=\"Later\"/>")));
    QVERIFY(!m_host->getPluginByName("Later")->getInstance());
    // Looks at the newest log entry, so nothing that logs may be put between getInstance() and
    // these checks.
    QCOMPARE(DebugLogger::cacheLog().back().message(), QStringLiteral("Le plug-in Later n'est pas encore chargé"));
    QCOMPARE(DebugLogger::cacheLog().back().methodName(), QStringLiteral("getInstance()"));

    // A load on demand arms its callback with the plugin and the event asked for.
    registerTestKind("Later", Report::AtOnce);
    Plugin* given = nullptr;
    QVariantList params;
    m_host->loadPluginByName(
        "Later",
        [&](Plugin* plugin, PluginEvent* event) {
            given = plugin;
            if (event)
                params = event->paramsForMethod();
        },
        true, "custom", {1, 2});
    QCOMPARE(given, m_host->getPluginByName("Later"));
    // The argument list arrives as one parameter that is itself a list: {1, 2} gives size 1 here
    // and size 2 one level down.
    QCOMPARE(params.size(), 1);
    QCOMPARE(params.first().toList().size(), 2);
}

void tst_PluginManager::loadPluginsRunsTheChainThenAsksForTheServices()
{
    FakeServer server;
    QVERIFY(server.listen());
    OrvikMobileGP app;
    app.initialize();
    MemoryFileStore store;
    // The store and the address have to be in place before initialize(), which starts the loading.
    // The listener is also added first, so that the event cannot be missed.
    MainConfig* config = app.applicationManager->mainConfig();
    config->setPersistor(&store);
    config->setAbsoluteUrl(server.applicationUrl().toString());
    bool loaded = false;
    config->addEventListener(MainConfig::MAIN_CONFIG_LOADED, [&](Event&) { loaded = true; });
    config->initialize();
    QVERIFY(QTest::qWaitFor([&] { return loaded; }, 5000));
    QVERIFY(config->loaded());

    // The sample preloads MultimediaBrowser and PresentedInfo (the other
    // plugins it lists are not allowed here).
    QStringList journal;
    QList<TestPlugin*> created;
    // registerTestKind() serves only the fixture's host; this test uses the application's own
    // manager, so it fills the kinds itself, with a local journal and list.
    for (const QString& name : {PluginManagerBase::MULTIMEDIA_BROWSER, PluginManagerBase::PRESENTED_INFO}) {
        PluginKind kind;
        kind.create = [&journal, &created] {
            auto plugin = std::make_unique<TestPlugin>(&journal, Report::Later);
            created << plugin.get();
            return plugin;
        };
        kind.kept = true;
        app.pluginManager->registerKind(name, std::move(kind));
    }
    app.pluginManager->setMustPreloadPluginNames(QStringList{"MultimediaBrowser", "PresentedInfo"});
    QStringList actions;
    // Records every action passing through the navigator, including the LOAD_PLUGINS sent by the
    // test itself. That is why two actions are awaited: the one sent, then LOAD_SERVICES,
    // requested once the chain has ended.
    app.navigator()->addEventListener(ActionEvent::EXECUTE_ACTION, [&](Event& e) {
        actions << static_cast<ActionEvent&>(e).actionId();
    });

    ActionEvent load(ActionEvent::EXECUTE_ACTION, MobileConstants::LOAD_PLUGINS);
    app.navigator()->dispatchEvent(load);
    QVERIFY(QTest::qWaitFor([&] { return actions.size() == 2; }, 2000));
    QCOMPARE(actions, (QStringList{MobileConstants::LOAD_PLUGINS, MobileConstants::LOAD_SERVICES}));
    // This journal has no "finished" entry, because the fixture's end listener is attached to its
    // own host and not to the application's manager.
    QCOMPARE(journal, (QStringList{"start MultimediaBrowser", "done MultimediaBrowser", "start PresentedInfo",
                                   "done PresentedInfo"}));
    QCOMPARE(loggedCount("Chargement des extensions..."), 1);
    QCOMPARE(created.size(), 2);
    QCOMPARE(created.first()->getManager()->applicationManager(),
             static_cast<IApplicationManager*>(app.applicationManager));
    QCOMPARE(created.first()->getManager()->toolManager(), app.toolManager);
    // Both are reset through static calls, so their state lies outside `app` and does not go away
    // with it.
    RequestManager::resetInstance();
    StorageEnvironment::reset();
}

// The test class with Q_OBJECT is defined in this source file and not in a header, so the moc
// output has to be included after it for the class to link.
QTEST_MAIN(tst_PluginManager)
#include "tst_PluginManager.moc"

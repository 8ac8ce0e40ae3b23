/*
 * Tests the directory variant of the multimedia plugin at two levels. Some tests hand parameters
 * and sheets straight to a plugin object and check keys and names; the others start the whole
 * application on a fake server, load the plugin through the plugin manager and look at the widgets
 * it adds to a sheet. In those, init prepares the stores, session and installers, load() waits for
 * the end of the preload, openSchool() shows a sheet and receiveAgain() repeats its data event.
 * Timeouts, the viewer flag and the pool type are process-wide statics, so cleanup puts them back.
 */
#include "plugins/multimedia/IMultimediaComponent.h"
#include "plugins/multimedia/MultimediaBrowserPlugin.h"
// The viewer's header uses the controller's type.
#include "plugins/multimedia/MBController.h"
#include "plugins/multimedia/MultimediaPopUp.h"
#include "plugins/PluginsInstaller.h"

#include "infosheet/sheet/FicheInfo.h"
#include "infosheet/sheet/FicheInfoEvent.h"
#include "infosheet/sheet/InfoSheetInstaller.h"
#include "infosheet/sheet/InfoSheetView.h"

#include "app/ports/IFicheInfoManager.h"
#include "app/shell/MobileConstants.h"
#include "app/plugins/PluginEvent.h"
#include "app/plugins/PluginManager.h"
#include "protocol/events/EventBroker.h"
#include "protocol/events/SyncManagerEvent.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/FilePersistor.h"
#include "storage/stores/MGESearchResultModel.h"

#include "../app/ShellTestSupport.h"
#include "../app/TempStorage.h"
#include "../layers/TestSession.h"
#include "FakeCommandAnswers.h"
#include "FakeInfoSheets.h"
#include "FakeMultimediaPlugin.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The names are escaped, so a test may pass any text. No disk path is included, unlike in the
// answer of the fake server.
XmlAnswer parameters(const QString& infoNames)
{
    return XmlAnswer::parseText(QStringLiteral("<RESPONSE><status code=\"0\"/><parameters id=\"infoNames\" value=\"")
                                + infoNames.toHtmlEscaped() + QStringLiteral("\"/></RESPONSE>"));
}

// The single field F is the first value of the sheet, which serves as the key when no special
// field is configured. The layer is inserted as it is and must be XML-safe.
XmlAnswer sheet(const QString& layer, const QString& firstValue)
{
    return XmlAnswer::parseText(QStringLiteral("<INFOSHEET><COUCHE><NAME>") + layer
                                + QStringLiteral("</NAME></COUCHE><INFO><VALEUR_INFO><NAME>F</NAME><COL_VALEUR><VAL>")
                                + firstValue.toHtmlEscaped()
                                + QStringLiteral("</VAL></COL_VALEUR></VALEUR_INFO></INFO></INFOSHEET>"));
}

// Counting, instead of finding one, lets a test tell a doubled widget from a single one. Deeper
// descendants are left out, so the parent passed must be the direct one.
int namedCount(QWidget* parent, const QString& name)
{
    return int(parent->findChildren<QWidget*>(name, Qt::FindDirectChildrenOnly).size());
}

} // namespace

// The multimedia plugin of the directory variant: its parameters, their
// cache, the multimedia key and what it adds to the sheets of the sample.
class tst_MultimediaBrowserPlugin : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void specialCharactersAreReplaced_data();
    void specialCharactersAreReplaced();
    void multimediaKey_data();
    void multimediaKey();
    void configuredSheets_data();
    void configuredSheets();

    void onlineStartCachesParametersForAnOfflineStart();
    void offlineStartWithoutCacheEndsAtOnceAndFetchesWhenTheNetworkReturns();
    void unansweredParametersEndTheStartAfterTheTimeLimit_data();
    void unansweredParametersEndTheStartAfterTheTimeLimit();
    void unreadableCachedParametersEndTheStartWithAWarning();

    void configuredSheetGetsOnePanelAndOneButton();
    void unconfiguredSheetDropsTheButtonUnlessTheViewerIsOpen_data();
    void unconfiguredSheetDropsTheButtonUnlessTheViewerIsOpen();
    void shapeAddedOfflineIsKeyedByItsAdditionHash();
    void theOtherVariantLeavesThePanelAndButtonOfThisOne();

private:
    bool load(const char* plugins = "<PLUGINS><plugin name=\"MultimediaBrowser\" path=\"\"/></PLUGINS>");
    // Null until the manager holds an instance of this class, so tests call it after load() has
    // succeeded.
    MultimediaBrowserPlugin* plugin() const
    {
        return qobject_cast<MultimediaBrowserPlugin*>(m_fixture.app->pluginManager->MULTIMEDIA_PLUGIN_INSTANCE());
    }
    // The sheet screen of a school, laid out and hooked.
    bool openSchool(const QString& id);
    // Null while another kind of view is active, for instance before the navigation has finished.
    InfoSheetView* screen() const
    {
        return qobject_cast<InfoSheetView*>(m_fixture.app->viewNavigator()->activeView());
    }
    void receiveAgain();
    std::optional<QString> cached();
    bool waitForCache();

    ShellFixture m_fixture;
    // Number of PRELOAD_FINISHED events seen since init; load() waits for it to grow.
    int m_reports = 0;
};

void tst_MultimediaBrowserPlugin::init()
{
    // The stores write on a short tick.
    QueuedPersistor::setIntervals(20, 20, 20);
    m_fixture.setUp();
    // The stores, as at the end of the start-up.
    m_fixture.app->applicationComplete();
    // applicationComplete does not guarantee that the stores are ready on return, so the event
    // loop runs until the user store exists, for 5 s at most.
    QVERIFY(QTest::qWaitFor([this] { return m_fixture.app->userPersistor(); }, 5000));
    FakeCommandAnswers::install(*m_fixture.server);
    openTestSession(*m_fixture.server);
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
    InfoSheetInstaller::install(*m_fixture.app);
    PluginsInstaller::install(*m_fixture.app);
    // The list has to be set before load() reads a configuration, since it names the plugins the
    // preload deals with.
    m_fixture.app->pluginManager->setMustPreloadPluginNames(QStringList{MultimediaBrowserPlugin::PLUGIN_NAME});
    m_fixture.app->pluginManager->addEventListener(PluginEvent::PRELOAD_FINISHED, [this](Event&) { ++m_reports; });
    // One test object serves all the rows, so the count of the previous one must not carry over.
    m_reports = 0;
    MultimediaPopUp::IS_POPUP_OPENED = false;
}

void tst_MultimediaBrowserPlugin::cleanup()
{
    m_fixture.tearDown();
    TempStorage::closeDatabases();
    QueuedPersistor::resetIntervals();
    // One test shortens this limit to 100 ms; left in place, it would cut short the starts of
    // later tests.
    MultimediaBrowserPluginBase::setParametersTimeout(MultimediaBrowserPluginBase::PARAMETERS_TIMEOUT_MS);
    // The "viewer open" row leaves the flag set, which would keep the picture button on sheets of
    // later tests.
    MultimediaPopUp::IS_POPUP_OPENED = false;
    ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
}

// Returns true once the preload has ended, which does not mean that the parameters arrived: an
// offline start without cache also gives true while the plugin stays uninitialised.
bool tst_MultimediaBrowserPlugin::load(const char* plugins)
{
    // The count is taken before loading because the report may come during loadPluginConfig
    // itself; read afterwards, it would already include that report and the wait would run out.
    const int before = m_reports;
    pugi::xml_document config;
    config.load_string(plugins);
    m_fixture.app->pluginManager->loadPluginConfig(config.child("PLUGINS"));
    // The configuration document is local to this function, so its nodes stay valid throughout
    // this wait but not after it.
    return QTest::qWaitFor([&] { return m_reports > before; }, 5000);
}

// Succeeds when the picture button is on the screen, the sign that the plugin has handled the
// sheet. It is therefore usable only after load() and with a configured info name; otherwise it
// fails after 5 s.
bool tst_MultimediaBrowserPlugin::openSchool(const QString& id)
{
    auto srm = std::make_shared<SearchResultModel>();
    srm->setInfoName(FakeInfoSheets::SCHOOLS);
    srm->setChampGeo(id);
    NavigationEvent go(NavigationEvent::GO_TO_VIEW, MobileConstants::INFOSHEET_VIEW, QVariant::fromValue(srm));
    m_fixture.app->navigator()->dispatchEvent(go);
    // The check for a screen comes first because the active view may still be a different one
    // while the loop runs.
    return QTest::qWaitFor(
        [this] { return screen() && namedCount(screen()->mainContainer(), MultimediaBrowserPluginBase::MM_PICTURE_BUTTON_NAME); },
        5000);
}

// Sends the data event for the sheet already shown, reading its current search result. Tests that
// swap the source or the result must do so before calling this.
void tst_MultimediaBrowserPlugin::receiveAgain()
{
    FicheInfo* body = screen()->ficheInfo();
    FicheInfoEvent received(FicheInfoEvent::DATA_RECEIVED, body->srm(), body);
    m_fixture.app->ficheInfoManager->dispatchEvent(received);
}

// Gives the cached parameters, or nullopt both when the store has no entry and when it did not
// answer within 500 ms.
std::optional<QString> tst_MultimediaBrowserPlugin::cached()
{
    // The store answers from its own queue, once a real event loop runs it;
    // the answer may come after this call gave up.
    struct Answer {
        bool done = false;
        std::optional<QString> value;
    };
    // Shared with the callback, so an answer arriving after this function returned still writes to
    // live memory.
    auto answer = std::make_shared<Answer>();
    m_fixture.app->filePersistor()->getFile(MultimediaBrowserPluginBase::cacheKey(),
                                            [answer](const QString& key, const QString& data) {
                                                // A null key reports that nothing is stored. An
                                                // entry with empty data still counts as found.
                                                if (!key.isNull())
                                                    answer->value = data;
                                                answer->done = true;
                                            });
    QEventLoop loop;
    QTimer tick;
    // The callback does not touch the loop, which may be gone when it runs. Polling the flag also
    // catches an answer given before exec(), when a quit() would have been lost.
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (answer->done)
            loop.quit();
    });
    tick.start(5);
    // Bounds the wait if the store never answers.
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
    return answer->value;
}

// Asks again because the write is asynchronous and an early read finds nothing. An attempt lasts
// from about one 5 ms tick up to 500 ms, so the 20 attempts end after 10 s at the latest. It
// proves that an entry exists, not that it can be parsed.
bool tst_MultimediaBrowserPlugin::waitForCache()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (cached())
            return true;
    }
    return false;
}

void tst_MultimediaBrowserPlugin::specialCharactersAreReplaced_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("accents") << "éèëê àâä ôöò ùüû ïîì ñ" << "eeee aaa ooo uuu iii n";
    // The colon becomes a space but the slash stays, as it separates the layer from the value in a
    // key.
    QTest::newRow("colon and slash") << "Forêt/A:12" << "Foret/A 12";
    // Each reserved character turns into one space, so the length of the text does not change.
    QTest::newRow("reserved characters") << "a*b?c|d<e>f\\g\"h" << "a b c d e f g h";
    // The replacement covers the listed small letters only: É and ç pass through unchanged.
    QTest::newRow("capitals and cedilla kept") << "Élagage ç" << "Élagage ç";
}

void tst_MultimediaBrowserPlugin::specialCharactersAreReplaced()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(MultimediaBrowserPluginBase::replaceSpecialCharacters(text), expected);
}

void tst_MultimediaBrowserPlugin::multimediaKey_data()
{
    QTest::addColumn<QString>("infoNames");
    QTest::addColumn<QString>("layer");
    QTest::addColumn<QString>("infoName");
    QTest::addColumn<QString>("firstValue");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("warning");
    // Commas separate the entries and "||" introduces an entry's field: Arbres has none, Bancs has
    // ident.
    const QString trees = QStringLiteral("Arbres,Bancs||ident");
    // With ident the key uses the id of the search result, 7, and ignores the value "Banc vert".
    QTest::newRow("ident takes the object's id") << trees << "Bancs" << "Bancs" << "Banc vert" << "Bancs/7" << "";
    QTest::newRow("plain entry takes the first value") << trees << "Arbres" << "Arbres" << "Chêne" << "Arbres/Chene"
                                                       << "";
    // The entry is looked up by the result's info name, Mobilier, which has none, so the first
    // value is used. The part before the slash is still the layer, Bancs.
    QTest::newRow("info name without entry takes the first value")
        << "Bancs||ident" << "Bancs" << "Mobilier" << "Banc vert" << "Bancs/Banc vert" << "";
    // A separator without a field is logged but tolerated: the key is built as for a plain entry.
    QTest::newRow("empty field after the separator") << "Arbres||" << "Arbres" << "Arbres" << "Chêne"
                                                     << "Arbres/Chene" << MultimediaBrowserPluginBase::SEPARATOR_WARNING;
    // A field other than ident is not supported by this variant, so there is a warning and an
    // empty key.
    QTest::newRow("other specific field") << "Arbres||NUM" << "Arbres" << "Arbres" << "Chêne" << ""
                                          << MultimediaBrowserPluginBase::SPECIFIC_FIELD_WARNING;
    // Layer and value are both cleaned: Forêt loses its accent and A:12 becomes "A 12".
    QTest::newRow("colon of the value") << "Forêt" << "Forêt" << "Forêt" << "A:12" << "Foret/A 12" << "";
    // Without a value no key is built; a bare "Arbres/" would not identify any object.
    QTest::newRow("no value") << "Arbres" << "Arbres" << "Arbres" << "" << ""
                              << MultimediaBrowserPluginBase::NO_ELEMENTS_LOG;
}

void tst_MultimediaBrowserPlugin::multimediaKey()
{
    QFETCH(QString, infoNames);
    QFETCH(QString, layer);
    QFETCH(QString, infoName);
    QFETCH(QString, firstValue);
    QFETCH(QString, key);
    QFETCH(QString, warning);
    RequestManager::IS_ONLINE = false;
    MultimediaBrowserPlugin multimedia;
    multimedia.getMultimediaParameterHandler(parameters(infoNames));
    auto srm = std::make_shared<SearchResultModel>();
    srm->setInfoName(infoName);
    srm->setChampGeo(QStringLiteral("7"));
    // Resetting just before the call makes the count below cover getMultimediaID alone, not the
    // reading of the parameters.
    DebugLogger::reset();
    QCOMPARE(multimedia.getMultimediaID(srm, sheet(layer, firstValue).root()), key);
    // Rows without a warning check the key only; they do not assert that the log is empty.
    if (!warning.isEmpty())
        QCOMPARE(loggedCount(warning), 1);
}

void tst_MultimediaBrowserPlugin::configuredSheets_data()
{
    QTest::addColumn<QString>("infoNames");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("configured");
    QTest::newRow("plain entry") << "Arbres,Bancs||ident" << "Arbres" << true;
    QTest::newRow("entry with a field") << "Arbres,Bancs||ident" << "Bancs" << true;
    QTest::newRow("case counts") << "Arbres,Bancs||ident" << "bancs" << false;
    // The space after the comma belongs to the name, so this entry is " Bancs" and does not match
    // "Bancs".
    QTest::newRow("entries are not trimmed") << "Arbres, Bancs||ident" << "Bancs" << false;
    // What follows "||" is cut off before comparing, so it cannot pass for an info name.
    QTest::newRow("field part is no name") << "Arbres,Bancs||ident" << "ident" << false;
}

void tst_MultimediaBrowserPlugin::configuredSheets()
{
    QFETCH(QString, infoNames);
    QFETCH(QString, name);
    QFETCH(bool, configured);
    RequestManager::IS_ONLINE = false;
    MultimediaBrowserPlugin multimedia;
    // Before any parameters the list is empty, so the names tested below can come only from the
    // answer.
    QVERIFY(multimedia.getInfoNames().isEmpty());
    multimedia.getMultimediaParameterHandler(parameters(infoNames));
    QCOMPARE(multimedia.isInfoNameInConfig(name), configured);
}

void tst_MultimediaBrowserPlugin::onlineStartCachesParametersForAnOfflineStart()
{
    QVERIFY(load());
    const QList<FakeRequest> asked = m_fixture.server->commands(QStringLiteral("Plugin"));
    // A start online costs exactly one command; the offline part below relies on this count
    // staying at 1.
    QCOMPARE(asked.size(), 1);
    QCOMPARE(FakeCommandAnswers::actionItems(asked[0]).value("NAME"), MultimediaBrowserPlugin::EXTENSION_ACTION);
    QCOMPARE(asked[0].value("PLUGIN_ACTION"), QStringLiteral("GetParameters"));
    QVERIFY(plugin()->isInitialised());
    QCOMPARE(plugin()->getInfoNames(), FakeMultimediaPlugin::INFO_NAMES.split(QLatin1Char(',')));
    QCOMPARE(plugin()->getDiskPath(), FakeMultimediaPlugin::DISK_PATH);
    QVERIFY(m_fixture.app->multimediaPersistor);
    // The cache is written asynchronously. Without this wait the offline plugin could look for it
    // too early and end without parameters.
    QVERIFY(waitForCache());

    // A later start without network reads the same parameters back.
    RequestManager::IS_ONLINE = false;
    // A second plugin on the same application shares its stores but none of the first one's
    // parameters, so whatever it knows was read from the cache.
    MultimediaBrowserPlugin offline(m_fixture.app.get());
    offline.defaultActionHandler();
    QVERIFY(QTest::qWaitFor([&] { return offline.isInitialised(); }, 5000));
    QCOMPARE(offline.getInfoNames(), plugin()->getInfoNames());
    // Still the one command of the online start: the offline plugin asked the server nothing.
    QCOMPARE(m_fixture.server->commands(QStringLiteral("Plugin")).size(), 1);
}

void tst_MultimediaBrowserPlugin::offlineStartWithoutCacheEndsAtOnceAndFetchesWhenTheNetworkReturns()
{
    RequestManager::IS_ONLINE = false;
    // Having no parameters must not hold up the start: the preload is reported as finished
    // although nothing was read.
    QVERIFY(load());
    QVERIFY(!plugin()->isInitialised());
    QVERIFY(m_fixture.server->commands(QStringLiteral("Plugin")).isEmpty());
    // Sheets stay untouched without parameters.
    QVERIFY(!m_fixture.app->multimediaPersistor);

    // The flag is raised before the broadcast, so a listener that fetches at once already finds
    // the network available.
    RequestManager::IS_ONLINE = true;
    SyncManagerEvent back(SyncManagerEvent::ON_NETWORK_CHANGE, true);
    EventBroker::broadcast(back);
    QVERIFY(QTest::qWaitFor([this] { return plugin()->isInitialised(); }, 5000));
    QCOMPARE(m_fixture.server->commands(QStringLiteral("Plugin")).size(), 1);
    // Listened to once: a second return asks nothing more.
    EventBroker::broadcast(back);
    // Gives a wrongly repeated request time to arrive before the count is compared again.
    QTest::qWait(50);
    QCOMPARE(m_fixture.server->commands(QStringLiteral("Plugin")).size(), 1);
}

void tst_MultimediaBrowserPlugin::unansweredParametersEndTheStartAfterTheTimeLimit_data()
{
    QTest::addColumn<FakeFault>("fault");
    // An error status and XML that cannot be parsed must end the same way, through the time limit
    // and with one log entry.
    QTest::newRow("error answer") << FakeFault::error(12);
    QTest::newRow("broken answer") << FakeFault::brokenXml();
}

void tst_MultimediaBrowserPlugin::unansweredParametersEndTheStartAfterTheTimeLimit()
{
    QFETCH(FakeFault, fault);
    // Must precede load(), which starts the wait for the parameters; 100 ms keeps it far below the
    // 5 s that load() allows.
    MultimediaBrowserPluginBase::setParametersTimeout(100);
    m_fixture.server->failCommand(QStringLiteral("Plugin"), fault);
    // Well before the host's own limit.
    QVERIFY(load());
    QVERIFY(!plugin()->isInitialised());
    QCOMPARE(loggedCount(MultimediaBrowserPluginBase::PARAMETERS_TIMEOUT_LOG), 1);
}

void tst_MultimediaBrowserPlugin::unreadableCachedParametersEndTheStartWithAWarning()
{
    // The text breaks off inside a tag, so it is stored and found like any other entry but fails
    // to parse.
    m_fixture.app->filePersistor()->putFile(MultimediaBrowserPluginBase::cacheKey(), QStringLiteral("<RESPONSE><param"));
    QVERIFY(waitForCache());
    RequestManager::IS_ONLINE = false;
    QVERIFY(load());
    QVERIFY(!plugin()->isInitialised());
    // The start ends normally and leaves one warning, with the plugin uninitialised as if there
    // were no cache.
    QCOMPARE(loggedCount(MultimediaBrowserPluginBase::CACHE_PARSE_WARNING), 1);
}

void tst_MultimediaBrowserPlugin::configuredSheetGetsOnePanelAndOneButton()
{
    QVERIFY(load());
    QVERIFY(openSchool(QStringLiteral("12")));
    QWidget* content = screen()->ficheInfo()->mainContentComponent();
    // The panel is searched for as a widget and then cross-cast to its interface. A missing widget
    // gives null here too, which the next check catches.
    auto* panel = dynamic_cast<IMultimediaComponent*>(
        content->findChild<QWidget*>(MultimediaBrowserPluginBase::MULTIMEDIA_COMPONENT_NAME));
    QVERIFY(panel);
    // The school's key is its layer, a slash and the id: Ecoles/12.
    QCOMPARE(panel->getChampGeo(), QStringLiteral("Ecoles/12"));
    QCOMPARE(plugin()->getActualMultimediaComponent(), panel);
    // Index 1 asserts the position as well: the button is the second item of the layout.
    auto* button = qobject_cast<QPushButton*>(screen()->mainContainerLayout()->itemAt(1)->widget());
    QVERIFY(button);
    QCOMPARE(button->objectName(), MultimediaBrowserPluginBase::MM_PICTURE_BUTTON_NAME);
    QCOMPARE(button->text(), QStringLiteral("Ajouter une image"));

    // The same sheet received twice must reuse what is there; a second panel or button would make
    // a count 2.
    receiveAgain();
    QCOMPARE(namedCount(content, MultimediaBrowserPluginBase::MULTIMEDIA_COMPONENT_NAME), 1);
    QCOMPARE(namedCount(screen()->mainContainer(), MultimediaBrowserPluginBase::MM_PICTURE_BUTTON_NAME), 1);
}

void tst_MultimediaBrowserPlugin::unconfiguredSheetDropsTheButtonUnlessTheViewerIsOpen_data()
{
    QTest::addColumn<bool>("viewerOpen");
    QTest::newRow("viewer closed") << false;
    QTest::newRow("viewer open") << true;
}

void tst_MultimediaBrowserPlugin::unconfiguredSheetDropsTheButtonUnlessTheViewerIsOpen()
{
    QFETCH(bool, viewerOpen);
    QVERIFY(load());
    QVERIFY(openSchool(QStringLiteral("12")));
    // Set after the sheet has opened, so that in both rows the button exists before the sheet
    // changes.
    MultimediaPopUp::IS_POPUP_OPENED = viewerOpen;
    FicheInfo* body = screen()->ficheInfo();
    // Replaces the content of the open sheet by that of a class, which is not configured, without
    // navigating to another screen.
    body->setSourceXML(XmlAnswer::parseText(
        QString::fromUtf8(FakeInfoSheets().sheetAnswer(FakeInfoSheets::CLASSES, QStringLiteral("1"), false))));
    receiveAgain();
    QCOMPARE(namedCount(body->mainContentComponent(), MultimediaBrowserPluginBase::MULTIMEDIA_COMPONENT_NAME), 0);
    // The panel goes in both rows, but an open viewer keeps the button: 1 when it is open, 0 when
    // it is closed.
    QCOMPARE(namedCount(screen()->mainContainer(), MultimediaBrowserPluginBase::MM_PICTURE_BUTTON_NAME),
             viewerOpen ? 1 : 0);
}

void tst_MultimediaBrowserPlugin::shapeAddedOfflineIsKeyedByItsAdditionHash()
{
    QVERIFY(load());
    QVERIFY(openSchool(QStringLiteral("12")));
    FicheInfo* body = screen()->ficheInfo();
    // The panel made on opening carries the key Ecoles/12. It is removed so that the next event
    // has to build a new one from the new search result.
    delete body->mainContentComponent()->findChild<QWidget*>(MultimediaBrowserPluginBase::MULTIMEDIA_COMPONENT_NAME);
    auto edit = std::make_shared<ModifGeomEdition>();
    edit->setInfoName(FakeInfoSheets::SCHOOLS);
    // A shape added offline has no id of its own yet, so this hash is what identifies it.
    edit->setAdditionHash(QStringLiteral("a1b2"));
    auto added = std::make_shared<MGESearchResultModel>(edit);
    added->setInfoName(FakeInfoSheets::SCHOOLS);
    // Has to come before receiveAgain(), which passes the body's current search result to the
    // event.
    body->setSrm(added);
    receiveAgain();
    auto* panel = dynamic_cast<IMultimediaComponent*>(
        body->mainContentComponent()->findChild<QWidget*>(MultimediaBrowserPluginBase::MULTIMEDIA_COMPONENT_NAME));
    QVERIFY(panel);
    // The key is the prefix plus the hash a1b2, with neither a layer nor a slash.
    QCOMPARE(panel->getChampGeo(), QStringLiteral("ID_ADDITION_PREFIX_a1b2"));
}

void tst_MultimediaBrowserPlugin::theOtherVariantLeavesThePanelAndButtonOfThisOne()
{
    // The database variant configures the classes only; it hooks the school's sheet too.
    m_fixture.app->pluginManager->setMustPreloadPluginNames(
        QStringList{MultimediaBrowserPlugin::PLUGIN_NAME, QStringLiteral("MultimediaBrowserDB")});
    QVERIFY(load("<PLUGINS><plugin name=\"MultimediaBrowser\" path=\"\"/>"
                 "<plugin name=\"MultimediaBrowserDB\" path=\"\"/></PLUGINS>"));
    // Makes sure the second variant is really there; without it the counts below would hold for no
    // reason.
    QVERIFY(m_fixture.app->pluginManager->MULTIMEDIA_DB_PLUGIN_INSTANCE());
    QVERIFY(openSchool(QStringLiteral("12")));
    // Lets both variants handle the sheet once more. The counts of 1 then show that the other one
    // neither removed the panel and button (0) nor added its own (2).
    receiveAgain();
    QCOMPARE(namedCount(screen()->ficheInfo()->mainContentComponent(),
                        MultimediaBrowserPluginBase::MULTIMEDIA_COMPONENT_NAME),
             1);
    QCOMPARE(namedCount(screen()->mainContainer(), MultimediaBrowserPluginBase::MM_PICTURE_BUTTON_NAME), 1);
}

// With Qt Widgets, QTEST_MAIN creates the QApplication that the sheets and buttons need.
QTEST_MAIN(tst_MultimediaBrowserPlugin)
#include "tst_MultimediaBrowserPlugin.moc"

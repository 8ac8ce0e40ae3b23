/*
 * Checks how PlanInteractifManagerBase obtains the tree of application functions, turns its XML
 * into menu items and deals the groups out to the map, search, layer, extras and plugin managers.
 * Recording doubles take the place of those managers. Tests of getOrvikFunctionalities() go
 * through the fake server or, offline, the in-memory store, and wait on the event loop. The others
 * pass XML straight to handleAnswer() or parseItems() and check at once. m_ends collects the
 * closing event of each load, CONTINUE_LOAD or FUNCTIONALITIES_FAILED, so comparing the entire
 * list also catches a load that ends twice.
 */
#include "app/ports/ILayerSwitchManager.h"
#include "app/ports/IMapManager.h"
#include "app/ports/IProxSearchManager.h"
#include "app/ports/ITextSearchManager.h"
#include "app/menu/OrvikFunctionType.h"
#include "app/menu/PlanInteractifManagerBase.h"
#include "app/menu/ProxSearch.h"
#include "app/shell/QueueLoadingEvent.h"
#include "app/menu/TextSearch.h"
#include "AppTestSupport.h"
#include "FakeCommandAnswers.h"
#include "FakeServer.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/RequestManager.h"
#include "protocol/model/ServerConfig.h"
#include "protocol/model/User.h"
#include "protocol/net/XmlAnswer.h"
#include "storage/stores/PersistorBase.h"

#include <QtTest>

namespace {

// Id of the session user, expected after the name and an exclamation mark in the USER value of a
// command.
const QString SESSION = QStringLiteral("T7EES3SS");
// Application part of the storage keys: 0a1b2c_ORVIK_FUNC for the application's copy,
// demo_0a1b2c_ORVIK_FUNC for the user's.
const QString PREFIX = QStringLiteral("0a1b2c");

struct MapDouble : IMapManager {
    // One entry per call, so that no call at all (no entry) can be told from a call with no
    // services (one empty entry).
    QList<QStringList> serviceLists;
    void setServiceNamesToLoad(const QStringList& names) override { serviceLists << names; }
    // Before the first call the index is -1, for which QList::value() returns an empty list
    // instead of failing as at() would.
    QStringList serviceNamesToLoad() const override { return serviceLists.value(serviceLists.size() - 1); }
    pugi::xml_node initialLegend() const override { return {}; }
    QString currentExtentFormattedOrvik() const override { return {}; }
    QString outputSize() const override { return {}; }
    MapContainer* mapContainer() const override { return nullptr; }
    void resetExtent() override {}
    RequestCallback sendToMapCallback() override { return {}; }
    void listenToMapReceived(QObject*, MapReceivedListener) override {}
};

// Startup names are kept apart from the trees because they arrive during parsing, through
// parseItems(), and the trees only when an answer is handled.
struct ProxDouble : IProxSearchManager {
    QList<MenuItemList> trees;
    QStringList startupNames;
    void setProxMenuItems(const MenuItemList& items) override { trees << items; }
    void addStartupProxSearchName(const QString& name) override { startupNames << name; }
    void reset(bool) override {}
    void setMarkerAsHighlighted(const SearchResultModel&, bool, bool) override {}
};

struct TextDouble : ITextSearchManager {
    QList<MenuItemList> searches;
    void setTextSearches(const MenuItemList& items) override { searches << items; }
};

struct SwitchDouble : ILayerSwitchManager {
    // Unset until the manager calls the setter, which lets a test tell "set to false" from "not
    // touched".
    std::optional<bool> lookUp;
    // Null unless a test supplies an entry, which stands for a map without a Google layer.
    MenuItemPtr google;
    QList<MenuItemList> menus;
    void setLookUpServices(bool value) override { lookUp = value; }
    MenuItemPtr getGoogleMapsMenuItem() override { return google; }
    void setMenuItems(const MenuItemList& items) override { menus << items; }
};

// The extras manager as the tree sees it: what it was given, in order.
struct ExtrasDouble : QObject {
    // The two methods are neither virtual nor slots: the manager's setter is a template on this
    // type, so they are bound by name at compile time. Both write to one list so that their
    // relative order can be checked, for example "set:0" before "add:Voirie,Parcelles".
    QStringList calls;
    void addExtraMenuItems(const MenuItemList& items)
    {
        QStringList labels;
        for (const MenuItemPtr& item : items)
            labels << item->label();
        calls << "add:" + labels.join(',');
    }
    void setExtrasItems(const MenuItemList& items) { calls << QString("set:%1").arg(items.size()); }
};

struct PluginsDouble : QObject {
    std::optional<QStringList> names;
    // Hands back what was last set. The manager can thus read the names already there and add to
    // them, as pluginNamesAccumulateEachOnce() expects.
    std::optional<QStringList> mustPreloadPluginNames() const { return names; }
    void setMustPreloadPluginNames(const QStringList& value) { names = value; }
};

// Reads one level only. Sub-entries have to be listed through a separate call on children().
QStringList labels(const MenuItemList& items)
{
    QStringList out;
    for (const MenuItemPtr& item : items)
        out << item->label();
    return out;
}

// Wraps groups as the server would. Code 0 is the one status taken as success, so a test has to
// pass another code to get an error answer.
QByteArray tree(const QByteArray& groups, const QByteArray& code = "0")
{
    return "<FUNCTIONS><status code=\"" + code + "\"/>" + groups + "</FUNCTIONS>";
}

} // namespace

class tst_PlanInteractifManagerBase : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The server starts once and stays up for the entire run. init() only clears what the
        // previous test left in it.
        QVERIFY(m_server.listen());
        FakeCommandAnswers::install(m_server);
    }

    void init()
    {
        m_server.clearRequests();
        m_server.clearFaults();
        // A test may have put its own answer on "Plugin". Removing it before the standard answers
        // are installed brings the sample tree back.
        m_server.removeAnswer("Plugin");
        FakeCommandAnswers::install(m_server);
        DebugLogger::reset();
        FormatterFactory::reset();
        auto config = std::make_shared<ServerConfig>();
        // The last character is cut off because the folder below starts with a slash of its own.
        config->setServerAddress(m_server.baseUrl().toString().chopped(1));
        config->setFolder("/demo/");
        config->setServerPort("8100");
        FormatterFactory::getInstance()->setServerConfig(config);
        auto user = std::make_shared<User>("demo", "demo");
        user->setId(SESSION);
        FormatterFactory::getInstance()->setUser(user);
        RequestManager::resetInstance();
        // A static flag shared by the process, so it is set for each test instead of relying on
        // what an earlier one left behind.
        RequestManager::IS_ONLINE = true;
        // Also static, and part of each storage key, so it must be set before a test asks for
        // persistorID().
        PersistorBase::PREFIX_APPNAME = PREFIX;

        m_store = MemoryFileStore();
        m_map = std::make_unique<MapDouble>();
        m_prox = std::make_unique<ProxDouble>();
        m_text = std::make_unique<TextDouble>();
        m_switch = std::make_unique<SwitchDouble>();
        m_extras = std::make_unique<ExtrasDouble>();
        m_plugins = std::make_unique<PluginsDouble>();
        // The store is reached through a function returning the address of m_store. That address
        // stays the same when init() assigns a new store, and a test can fill the store or switch
        // it offline after the manager is built.
        m_manager = std::make_unique<PlanInteractifManagerBase>([this] { return &m_store; });
        m_manager->setMapManager(m_map.get());
        m_manager->setProxSearchManager(m_prox.get());
        m_manager->setTextSearchManager(m_text.get());
        m_manager->setLayerSwitchManager(m_switch.get());
        m_manager->setExtrasManager(m_extras.get());
        m_manager->setPluginManager(m_plugins.get());
        m_ends.clear();
        // The type is captured by value because the loop variable refers to an element of a
        // temporary list, which is gone by the time the event arrives.
        for (const QString& type : {QueueLoadingEvent::CONTINUE_LOAD, PlanInteractifManagerBase::FUNCTIONALITIES_FAILED})
            m_manager->addEventListener(type, [this, type](Event&) { m_ends << type; });
    }

    void cleanup()
    {
        // Prints the cached log of a failed test here, before the next init() resets the logger.
        if (QTest::currentTestFailed()) {
            for (const auto& m : DebugLogger::cacheLog())
                qInfo() << m.message();
        }
        // The manager holds plain pointers to the doubles, and init() replaces the doubles before
        // it builds the next manager, so the old manager has to go first.
        m_manager.reset();
        RequestManager::resetInstance();
        PersistorBase::PREFIX_APPNAME = QString();
        FormatterFactory::reset();
    }

    void theSampleTreeReachesEveryConsumer()
    {
        m_manager->getOrvikFunctionalities();
        // Waits for the answer from the fake server. The consumers have been served by the time
        // CONTINUE_LOAD is sent, so the checks below need no further waiting.
        QTRY_COMPARE(m_ends, QStringList{QueueLoadingEvent::CONTINUE_LOAD});

        const QList<FakeRequest> sent = m_server.commands("Plugin");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().value("USER"), "demo!" + SESSION);
        QCOMPARE(sent.first().value("ACTION"), QString("Plugin!NAME=MobileOstrel.action"));
        QCOMPARE(sent.first().value("PLUGIN_ACTION"), QString("GetFunctions"));

        QCOMPARE(m_prox->trees.size(), 1);
        QCOMPARE(labels(m_prox->trees.first()), (QStringList{"Ecoles", "Ecoles primaires"}));
        // The cast shows that entries of the proximity group become ProxSearch objects and not
        // plain menu items.
        QVERIFY(dynamic_cast<ProxSearch*>(m_prox->trees.first().first().get()));
        QCOMPARE(m_prox->startupNames, QStringList{"Ecoles"});
        QCOMPARE(m_text->searches.size(), 1);
        auto* address = dynamic_cast<TextSearch*>(m_text->searches.first().first().get());
        QVERIFY(address);
        QCOMPARE(address->filterName(), QString("ADRESSE"));
        QVERIFY(address->isInteractive());
        // The list is emptied first; the hidden layer never arrives.
        QCOMPARE(m_extras->calls, (QStringList{"set:0", "add:Voirie,Parcelles", "add:Plan,Orthophoto"}));
        // The map gets its names in a single call. The same two services also appear in the extras
        // calls above, so this group feeds two consumers.
        QCOMPARE(m_map->serviceLists, (QList<QStringList>{QStringList{"Plan", "Orthophoto"}}));
        QCOMPARE(m_plugins->names,
                 std::optional<QStringList>(
                     QStringList{"MultimediaBrowser", "MultimediaBrowserDB", "TolmerTrafic", "PresentedInfo"}));
        QCOMPARE(m_switch->lookUp, std::optional<bool>(false));
        QCOMPARE(loggedCount("Ajout de 2 item de Prox"), 1);
        QCOMPARE(loggedCount("Ajout de 1 recherches Text"), 1);
        QCOMPARE(loggedCount("Extensions à charger: MultimediaBrowser,MultimediaBrowserDB,TolmerTrafic,PresentedInfo"),
                 1);

        // User name, application prefix and a fixed suffix, joined as demo_0a1b2c_ORVIK_FUNC. An
        // accepted answer is stored under this key for offline use.
        const QString key = "demo_" + PREFIX + "_ORVIK_FUNC";
        QCOMPARE(m_manager->persistorID(), key);
        QVERIFY(m_store.files.value(key).contains("MultimediaBrowser"));
    }

    // A missing status, a status without a code and plain text are treated just like code 3:
    // success has to be stated, not assumed.
    void anErrorAnswerIsReportedAndTheStoredTreeStays_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("alert");
        const QString errorLog = "Erreur lors de la récupération du fonctionnel Orvik: ";
        const QString errorAlert = "Erreur lors de la récupération du fonctionnel Orvik";
        QTest::newRow("status other than 0") << tree("<ITEM id=\"prox\"/>", "3") << errorLog << errorAlert;
        QTest::newRow("no status") << QByteArray("<FUNCTIONS><ITEM id=\"prox\"/></FUNCTIONS>") << errorLog
                                   << errorAlert;
        QTest::newRow("status without code") << QByteArray("<FUNCTIONS><status/></FUNCTIONS>") << errorLog
                                             << errorAlert;
        QTest::newRow("plain text") << QByteArray("KO") << errorLog << errorAlert;
    }

    void anErrorAnswerIsReportedAndTheStoredTreeStays()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, logged);
        QFETCH(QString, alert);
        const QString key = m_manager->persistorID();
        // A valid tree is stored beforehand, so that the test can see whether the bad answer
        // overwrites it.
        const QString good = QString::fromUtf8(tree("<ITEM id=\"plugins\"><ITEM name=\"Refresh\"/></ITEM>"));
        m_store.files.insert(key, good);
        m_server.setAnswer("Plugin", answer);

        m_manager->getOrvikFunctionalities();
        QTRY_COMPARE(m_ends, QStringList{PlanInteractifManagerBase::FUNCTIONALITIES_FAILED});
        QCOMPARE(loggedCount(logged), 1);
        // The alert text is read from the log, where it is recorded as a message that was not
        // shown.
        QCOMPARE(loggedCount("message not shown: " + alert), 1);
        QCOMPARE(m_store.files.value(key), good);
        // No consumer has been touched: the status is checked before anything is handed out, so a
        // failed load does not even empty the extras list.
        QVERIFY(m_extras->calls.isEmpty());
        QVERIFY(!m_switch->lookUp);

        // The kept tree still serves offline.
        m_ends.clear();
        m_store.offline = true;
        // A second load on the same manager, now offline, succeeds from the stored copy, so the
        // earlier failure leaves nothing behind that blocks it.
        m_manager->getOrvikFunctionalities();
        QTRY_COMPARE(m_ends, QStringList{QueueLoadingEvent::CONTINUE_LOAD});
        QCOMPARE(m_plugins->names, std::optional<QStringList>(QStringList{"Refresh"}));
    }

    void offlineTheStoredTreeIsReplayed_data()
    {
        QTest::addColumn<bool>("underUser");
        QTest::addColumn<bool>("underApplication");
        QTest::addColumn<QString>("plugin");
        // Both copies are present here and the user's wins. The application's copy is used only
        // when the user has none.
        QTest::newRow("user's copy first") << true << true << "User";
        QTest::newRow("application's copy alone") << false << true << "Application";
    }

    void offlineTheStoredTreeIsReplayed()
    {
        QFETCH(bool, underUser);
        QFETCH(bool, underApplication);
        QFETCH(QString, plugin);
        // The plugin name marks the copy: whichever name reaches the plugin manager tells which
        // file was read.
        const auto copy = [](const QString& name) {
            return QString::fromUtf8(tree("<ITEM id=\"plugins\"><ITEM name=\"" + name.toUtf8() + "\"/></ITEM>"));
        };
        if (underUser)
            m_store.files.insert(m_manager->persistorID(), copy("User"));
        if (underApplication)
            m_store.files.insert(m_manager->persistorIDAnonymous(), copy("Application"));
        m_store.offline = true;
        // Snapshot of all the files, compared at the end to prove that a replay neither rewrites a
        // copy nor adds one under the other key.
        const auto before = m_store.files;

        m_manager->getOrvikFunctionalities();
        QTRY_COMPARE(m_ends, QStringList{QueueLoadingEvent::CONTINUE_LOAD});
        QCOMPARE(m_plugins->names, std::optional<QStringList>(QStringList{plugin}));
        QCOMPARE(m_server.commands("Plugin").size(), 0);
        // A replayed copy is not written back.
        QCOMPARE(m_store.files, before);
    }

    void offlineWithoutAUsableCopyTheChainStops_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("alert");
        // The message names the application's key, without the user part, even though a user is
        // logged in: that copy is the last one tried.
        const QString nothing = "Impossible de récupérer " + PREFIX + "_ORVIK_FUNC";
        QTest::newRow("nothing stored") << QString() << nothing;
        // XML that breaks off is reported just like a missing copy.
        QTest::newRow("damaged copy") << QString("<FUNCTIONS><status code=") << nothing;
        QTest::newRow("empty copy") << QString("")
                                    << "L'extension Ostrel Grand Public n'est pas définie comme extension de "
                                       "l'application Orvik";
    }

    void offlineWithoutAUsableCopyTheChainStops()
    {
        QFETCH(QString, stored);
        QFETCH(QString, alert);
        // A null string stands for no file at all. An empty one is still stored, since a file
        // without content leads to a different alert.
        if (!stored.isNull())
            m_store.files.insert(m_manager->persistorIDAnonymous(), stored);
        m_store.offline = true;
        m_manager->getOrvikFunctionalities();
        QTRY_COMPARE(m_ends, QStringList{PlanInteractifManagerBase::FUNCTIONALITIES_FAILED});
        QCOMPARE(loggedCount("message not shown: " + alert), 1);
    }

    void withoutSessionUserTheApplicationKeyIsUsed()
    {
        FormatterFactory::getInstance()->setUser(nullptr);
        // With no user the name part and its underscore both disappear, so the two keys become the
        // same.
        QCOMPARE(m_manager->persistorID(), PREFIX + "_ORVIK_FUNC");
        QCOMPARE(m_manager->persistorIDAnonymous(), PREFIX + "_ORVIK_FUNC");
    }

    // The warning column stays empty for entries that are left out on purpose. Only entries
    // lacking a required element are logged as invalid.
    void entriesAreKeptOrDroppedByTheirElement_data()
    {
        QTest::addColumn<QByteArray>("group");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QString>("warning");

        // A1 has no visible attribute of its own but goes with its parent A; it is not moved up to
        // the level of B.
        QTest::newRow("hidden drops the subtree")
            << QByteArray(R"(<ITEM id="extras"><ITEM name="A" visible="false"><ITEM name="A1"/></ITEM>)"
                          R"(<ITEM name="B"/></ITEM>)")
            << QStringList{"B"} << QString();
        QTest::newRow("not for this client drops the subtree")
            << QByteArray(R"(<ITEM id="extras"><ITEM name="A"><AVAILABLE_FOR_FLEX>false</AVAILABLE_FOR_FLEX>)"
                          R"(<ITEM name="A1"/></ITEM><ITEM name="B"/></ITEM>)")
            << QStringList{"B"} << QString();
        // Only the text "false" excludes an entry. Anything else, even "non", leaves it in.
        QTest::newRow("available with other text is kept")
            << QByteArray(R"(<ITEM id="extras"><ITEM name="A"><AVAILABLE_FOR_FLEX>true</AVAILABLE_FOR_FLEX></ITEM>)"
                          R"(<ITEM name="B"><AVAILABLE_FOR_FLEX>non</AVAILABLE_FOR_FLEX></ITEM></ITEM>)")
            << QStringList{"A", "B"} << QString();
        // "Sans" is dropped for want of an image and takes its sub-entry S1 along, although S1 has
        // one. "Avec" shows that an image is enough and that TYPEFONCTION may be absent.
        QTest::newRow("proximity search without image")
            << QByteArray(R"(<ITEM id="prox"><ITEM name="Sans"><TYPEFONCTION>1</TYPEFONCTION><ITEM name="S1">)"
                          R"(<IMAGE>i.png</IMAGE></ITEM></ITEM><ITEM name="Avec"><IMAGE>i.png</IMAGE></ITEM></ITEM>)")
            << QStringList{"Avec"} << "Element Sans non valide";
        // Type 1 requires a filter in the text group, while the type 0 entry "Aide" is kept
        // without one.
        QTest::newRow("text search without filter")
            << QByteArray(R"(<ITEM id="text"><ITEM name="Rue"><TYPEFONCTION>1</TYPEFONCTION></ITEM>)"
                          R"(<ITEM name="Aide"><TYPEFONCTION>0</TYPEFONCTION></ITEM></ITEM>)")
            << QStringList{"Aide"} << "Element Rue non valide";
    }

    void entriesAreKeptOrDroppedByTheirElement()
    {
        QFETCH(QByteArray, group);
        QFETCH(QStringList, kept);
        QFETCH(QString, warning);
        const XmlAnswer answer = XmlAnswer::parse(tree(group));
        const MenuItemList groups = m_manager->parseItems(answer.root());
        // tree() also puts a status element beside the group, so a count of 1 shows that it is not
        // taken for an entry.
        QCOMPARE(groups.size(), 1);
        QVERIFY(groups.first()->childrenSet());
        QCOMPARE(labels(groups.first()->children()), kept);
        if (!warning.isEmpty())
            QCOMPARE(loggedCount(warning), 1);
    }

    void theGroupContextChoosesTheKind()
    {
        const XmlAnswer answer = XmlAnswer::parse(tree(
            R"(<ITEM id="prox"><ITEM name="Groupe"><TYPEFONCTION>0</TYPEFONCTION><IMAGE>g.png</IMAGE>)"
            R"(<ITEM name="Fille"><TYPEFONCTION>1</TYPEFONCTION><IMAGE>f.png</IMAGE></ITEM></ITEM>)"
            R"(<ITEM id="sub" name="Propre"><IMAGE>s.png</IMAGE><ITEM name="Simple"/></ITEM></ITEM>)"
            R"(<ITEM id="text"><ITEM name="Aide"/></ITEM>)"));
        const MenuItemList groups = m_manager->parseItems(answer.root());
        // The groups carry ids but no names, hence the empty labels.
        QCOMPARE(labels(groups), (QStringList{"", ""}));
        QVERIFY(!dynamic_cast<ProxSearch*>(groups.at(0).get()));

        const MenuItemList prox = groups.at(0)->children();
        auto* group = dynamic_cast<ProxSearch*>(prox.at(0).get());
        QVERIFY(group);
        // Type 0 marks an entry that only groups others and is not requested itself; its type 1
        // child is requested. Both are ProxSearch objects because they sit under the "prox" group.
        QVERIFY(group->dontRequestMe());
        auto* child = dynamic_cast<ProxSearch*>(group->children().at(0).get());
        QVERIFY(child);
        QVERIFY(!child->dontRequestMe());
        // A sub-group with an id of its own makes its children plain entries.
        QVERIFY(dynamic_cast<ProxSearch*>(prox.at(1).get()));
        const MenuItemPtr simple = prox.at(1)->children().at(0);
        QVERIFY(!dynamic_cast<ProxSearch*>(simple.get()));
        // Being in the "text" group is not enough: without a TYPEFONCTION the entry remains a
        // plain menu item.
        QVERIFY(!dynamic_cast<TextSearch*>(groups.at(1)->children().at(0).get()));
    }

    void aStartupSearchIsRegisteredEvenWhenDropped()
    {
        // "Ecoles" has no image and so is left out of the menu, yet its startup name is still
        // passed on. "Parcs" shows the reverse: it is kept, but startup="false" registers nothing.
        const XmlAnswer answer = XmlAnswer::parse(
            tree(R"(<ITEM id="prox"><ITEM name="Ecoles" startup="true"><TYPEFONCTION>1</TYPEFONCTION></ITEM>)"
                 R"(<ITEM name="Parcs" startup="false"><IMAGE>p.png</IMAGE></ITEM></ITEM>)"));
        const MenuItemList groups = m_manager->parseItems(answer.root());
        QCOMPARE(labels(groups.first()->children()), QStringList{"Parcs"});
        QCOMPARE(m_prox->startupNames, QStringList{"Ecoles"});
    }

    void googleMapsEntriesAreLeftOutWhenExcluded()
    {
        const QByteArray group = R"(<ITEM id="services"><ITEM name="Google Maps"><TYPEFONCTION>12</TYPEFONCTION>)"
                                 R"(</ITEM><ITEM name="Plan"/></ITEM>)";
        QCOMPARE(labels(m_manager->parseItems(XmlAnswer::parse(tree(group)).root()).first()->children()),
                 (QStringList{"Google Maps", "Plan"}));
        // The flag acts while parsing, so the same XML is parsed again to see its effect. Items
        // built earlier are not changed by it.
        m_manager->setExcludeGoogleMaps(true);
        QCOMPARE(labels(m_manager->parseItems(XmlAnswer::parse(tree(group)).root()).first()->children()),
                 QStringList{"Plan"});
    }

    void theServicesGroupSetsTheMapServices_data()
    {
        QTest::addColumn<QByteArray>("groups");
        QTest::addColumn<QList<QStringList>>("serviceLists");
        // "Fonds" is itself handed to the map, followed by its sub-entries and only then its
        // sibling: Fonds, Plan, Ortho, Cadastre.
        QTest::newRow("depth first, each before its sub-entries")
            << QByteArray(R"(<ITEM id="services"><ITEM name="Fonds"><ITEM name="Plan"/><ITEM name="Ortho"/></ITEM>)"
                          R"(<ITEM name="Cadastre"/></ITEM>)")
            << QList<QStringList>{{"Fonds", "Plan", "Ortho", "Cadastre"}};
        // A services group whose entries are all hidden still results in a call, with an empty
        // list. The next row has no such group and expects no call, so the map keeps its list.
        QTest::newRow("no valid entry gives the empty list")
            << QByteArray(R"(<ITEM id="services"><ITEM name="Plan" visible="false"/></ITEM>)")
            << QList<QStringList>{QStringList{}};
        QTest::newRow("no services group leaves the map's list")
            << QByteArray(R"(<ITEM id="extras"><ITEM name="Voirie"/></ITEM>)") << QList<QStringList>{};
    }

    void theServicesGroupSetsTheMapServices()
    {
        QFETCH(QByteArray, groups);
        QFETCH(QList<QStringList>, serviceLists);
        // handleAnswer() finishes within the call, closing event included, so the results are
        // compared without waiting.
        m_manager->handleAnswer(XmlAnswer::parse(tree(groups)), true);
        QCOMPARE(m_map->serviceLists, serviceLists);
        QCOMPARE(m_ends, QStringList{QueueLoadingEvent::CONTINUE_LOAD});
    }

    void pluginNamesAccumulateEachOnce()
    {
        // A is listed twice here and B comes back in the second answer. The outcome is A, B, C:
        // each name once, in order of first appearance, with earlier names kept.
        const QByteArray first = R"(<ITEM id="plugins"><ITEM name="A"/><ITEM name="B"/><ITEM name="A"/></ITEM>)";
        const QByteArray second = R"(<ITEM id="plugins"><ITEM name="C"/><ITEM name="B"/></ITEM>)";
        m_manager->handleAnswer(XmlAnswer::parse(tree(first)), true);
        QCOMPARE(loggedCount("Extensions à charger: A,B"), 1);
        m_manager->handleAnswer(XmlAnswer::parse(tree(second)), true);
        QCOMPARE(m_plugins->names, std::optional<QStringList>(QStringList{"A", "B", "C"}));
    }

    void aMissingConsumerIsLoggedAndTheChainGoesOn()
    {
        // The type is spelled out because nullptr gives the template nothing to deduce it from.
        m_manager->setExtrasManager<ExtrasDouble>(nullptr);
        m_manager->setPluginManager<PluginsDouble>(nullptr);
        m_manager->handleAnswer(XmlAnswer::parse(tree(R"(<ITEM id="extras"><ITEM name="V"/></ITEM>)"
                                                      R"(<ITEM id="plugins"><ITEM name="P"/></ITEM>)")),
                                true);
        QCOMPARE(loggedCount("Impossible de trouver l'extrasManager"), 1);
        QCOMPARE(loggedCount("Impossible de déterminer le PluginManager"), 1);
        // Two missing consumers cost two log lines, but the load still ends with success, so the
        // steps after it are not held up.
        QCOMPARE(m_ends, QStringList{QueueLoadingEvent::CONTINUE_LOAD});
    }

    // "GM" makes way for the switcher's own Google entry in the same position, or disappears if
    // there is none. "Ortho" is also of type 12 but keeps its place and label.
    void theBuiltMapGetsTheBaseMapsOnce_data()
    {
        QTest::addColumn<bool>("googleLayer");
        QTest::addColumn<QStringList>("menu");
        QTest::newRow("the switcher's Google entry") << true << QStringList{"Plan", "Google", "Ortho"};
        QTest::newRow("no Google layer") << false << QStringList{"Plan", "Ortho"};
    }

    void theBuiltMapGetsTheBaseMapsOnce()
    {
        QFETCH(bool, googleLayer);
        QFETCH(QStringList, menu);
        if (googleLayer) {
            m_switch->google = std::make_shared<MenuItem>();
            m_switch->google->setLabel("Google");
        }
        // The answer is handled before the map exists, so the manager has to keep the base maps
        // until MAP_BUILT arrives.
        m_manager->handleAnswer(
            XmlAnswer::parse(tree(R"(<ITEM id="services"><ITEM name="Plan"><TYPEFONCTION>11</TYPEFONCTION></ITEM>)"
                                  R"(<ITEM name="GM"><TYPEFONCTION>12</TYPEFONCTION></ITEM>)"
                                  R"(<ITEM name="Ortho"><TYPEFONCTION>12</TYPEFONCTION></ITEM></ITEM>)")),
            true);
        Event built(IMapManager::MAP_BUILT);
        m_map->dispatchEvent(built);
        QCOMPARE(m_switch->menus.size(), 1);
        QCOMPARE(labels(m_switch->menus.first()), menu);
        // The event may be sent again, but the menu is handed over once: a second hand-over would
        // make the size 2.
        Event again(IMapManager::MAP_BUILT);
        m_map->dispatchEvent(again);
        QCOMPARE(m_switch->menus.size(), 1);
    }

    void theBuiltMapWithoutSwitcherIsLogged()
    {
        // Removes the switcher set by init(). The missing consumer is noticed when the map reports
        // itself built, even though no answer has been handled yet.
        m_manager->setLayerSwitchManager(nullptr);
        Event built(IMapManager::MAP_BUILT);
        m_map->dispatchEvent(built);
        QCOMPARE(loggedCount("Impossible de déterminer le LayerSwitchManager"), 1);
    }

    void aDeeplyNestedAnswerIsReadWithoutExhaustingTheStack()
    {
        // Reading with one function call per level would nest 100000 calls and overflow the stack,
        // so the walk over the entries must not recurse with the depth of the answer.
        const int depth = 100000;
        QByteArray nested;
        for (int i = 0; i < depth; ++i)
            nested += "<ITEM name=\"n\">";
        for (int i = 0; i < depth; ++i)
            nested += "</ITEM>";
        m_manager->handleAnswer(XmlAnswer::parse(tree("<ITEM id=\"extras\">" + nested + "</ITEM>")), true);
        QCOMPARE(m_ends, QStringList{QueueLoadingEvent::CONTINUE_LOAD});
        // Just the emptying call and one addition: the entire chain hangs below a single top
        // entry, so its depth does not multiply the calls.
        QCOMPARE(m_extras->calls.size(), 2);
    }

private:
    // Outlives the single tests, unlike the doubles below, which init() makes anew each time.
    FakeServer m_server;
    MemoryFileStore m_store;
    std::unique_ptr<MapDouble> m_map;
    std::unique_ptr<ProxDouble> m_prox;
    std::unique_ptr<TextDouble> m_text;
    std::unique_ptr<SwitchDouble> m_switch;
    std::unique_ptr<ExtrasDouble> m_extras;
    std::unique_ptr<PluginsDouble> m_plugins;
    // Declared after the doubles it points to, so that it is also destroyed before them when the
    // test object itself goes away.
    std::unique_ptr<PlanInteractifManagerBase> m_manager;
    QStringList m_ends;
};

QTEST_MAIN(tst_PlanInteractifManagerBase)
#include "tst_PlanInteractifManagerBase.moc"

/*
 * Runs an AnalysisManagerBase against a local FakeServer and a MapManagerDouble, checking which
 * commands go out and how the answers become children of a menu entry. A menu request travels
 * through the static EventBroker, the manager sends a BuildAnalyse command, and the scripted map
 * answer comes back through the event loop, so the tests wait before they compare. Two recorders
 * connected in init(), m_launched and m_added, keep what the manager announced. Broker, request
 * manager, formatters and logger are process-wide, so init() and cleanup() reset them around each
 * test.
 */
#include "AppTestSupport.h"
#include "ExtrasTestSupport.h"
#include "app/menu/AnalysisEvent.h"
#include "app/menu/AnalysisManagerBase.h"
#include "app/menu/AnalysisManagerEvent.h"
#include "app/menu/MenuOrvikEvent.h"
#include "protocol/events/EventBroker.h"

#include <QtTest>

namespace {

// A map answer whose legend holds the given COUCHE elements.
QByteArray mapWithLegend(const QByteArray& layers)
{
    // The layers are spliced in unescaped, so the caller must pass well-formed XML. An empty
    // argument gives a legend without layers, which the removal test uses.
    return "<MAP><SRC>map.png</SRC><LEFT>650000</LEFT><RIGHT>660000</RIGHT><TOP>6866000</TOP>"
           "<BOTTOM>6860000</BOTTOM><LEGENDE><LEGENDE_34>"
        + layers + "</LEGENDE_34></LEGENDE></MAP>";
}

// The two classes have opposite gaps, so one answer covers both sides of each fallback. The first
// has no texte but a gif, giving "faible" and g1.png; the second has a texte but no gif, giving
// "Forte densité" and p2.png.
const QByteArray DENSITY = "<COUCHE libelle=\"Densité\">"
                           "<ITEMANALYSE libelle=\"faible\" texte=\"\" gif=\"g1.png\" pathIcon=\"p1.png\"/>"
                           "<ITEMANALYSE libelle=\"forte\" texte=\"Forte densité\" gif=\"\" pathIcon=\"p2.png\"/>"
                           "</COUCHE>";

} // namespace

class tst_AnalysisManagerBase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menuRequestLaunchesTheAnalysisAndReadsItsClasses();
    void answerWithoutClassesKeepsTheEntry_data();
    void answerWithoutClassesKeepsTheEntry();
    void secondLaunchBeforeTheFirstAnswerReadsOnlyTheSecond();
    void filterModeAnswersGoToTheFilterCallback_data();
    void filterModeAnswersGoToTheFilterCallback();
    void removingAlwaysAsksForTheMapAgain_data();
    void removingAlwaysAsksForTheMapAgain();
    void withoutMapManagerNothingIsSent();

private:
    void answerAnalysesWith(const QByteArray& body);
    void request(const MenuItemPtr& entry);
    bool waitForCommands(const QString& word, int count);

    // The server is created once and serves all the tests, while the map double and the manager
    // are rebuilt for each. The manager is declared after the double it points to, so it is also
    // destroyed before it.
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<MapManagerDouble> m_map;
    std::unique_ptr<AnalysisManagerBase> m_manager;
    // Names carried by ANALYSIS_LAUNCHED, in order of arrival.
    QStringList m_launched;
    // Entry and classes of each "onAddChildren".
    QList<std::pair<MenuItemPtr, MenuItemList>> m_added;
};

void tst_AnalysisManagerBase::initTestCase()
{
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
}

void tst_AnalysisManagerBase::init()
{
    m_server->clearAnswers();
    m_server->clearRequests();
    // Comes after clearAnswers(), which would otherwise drop these default answers again.
    FakeCommandAnswers::install(*m_server);
    DebugLogger::reset();
    // Must come before the manager is built and the recorder subscribes, or their own
    // subscriptions would be wiped and menu requests would reach nobody.
    EventBroker::clearAllSubscriptions();
    useFakeServer(*m_server);
    m_map = std::make_unique<MapManagerDouble>();
    m_manager = std::make_unique<AnalysisManagerBase>();
    // The manager gets a raw pointer; the fixture keeps ownership of the double.
    m_manager->setMapManager(m_map.get());
    m_launched.clear();
    m_added.clear();
    EventBroker::subscribe(AnalysisEvent::ANALYSIS_LAUNCHED, this, [this](Event& e) {
        m_launched << static_cast<AnalysisEvent&>(e).analysisName();
    });
    m_manager->addEventListener(AnalysisManagerEvent::ON_ADD_CHILDREN, [this](Event& e) {
        auto& added = static_cast<AnalysisManagerEvent&>(e);
        m_added.append({added.menuItem(), added.children()});
    });
}

void tst_AnalysisManagerBase::cleanup()
{
    // The manager goes first because it still points to the map double.
    m_manager.reset();
    m_map.reset();
    EventBroker::clearAllSubscriptions();
    RequestManager::resetInstance();
    FormatterFactory::reset();
}

void tst_AnalysisManagerBase::answerAnalysesWith(const QByteArray& body)
{
    // The answer is chosen by command word and stays in place until it is replaced, so a test can
    // swap it between two launches.
    m_server->setAnswer(QStringLiteral("BuildAnalyse"), body);
}

// The event is a local and the tests read the manager's state straight after this returns, so
// delivery has to happen inside the broadcast call.
void tst_AnalysisManagerBase::request(const MenuItemPtr& entry)
{
    MenuOrvikEvent event(MenuOrvikEvent::ON_ANALYSIS_REQUESTED, entry);
    EventBroker::broadcast(event);
}

bool tst_AnalysisManagerBase::waitForCommands(const QString& word, int count)
{
    return QTest::qWaitFor([&] { return receivedCommands(*m_server, word).size() >= count; }, 5000);
}

void tst_AnalysisManagerBase::menuRequestLaunchesTheAnalysisAndReadsItsClasses()
{
    answerAnalysesWith(mapWithLegend(DENSITY));
    const MenuItemPtr entry = extrasEntry(QStringLiteral("Densité"), 2, true);
    request(entry);
    // No event loop has run since the request, so the server's answer cannot have been read yet:
    // the name is noted at launch.
    QCOMPARE(m_manager->pendingAnalysisName(), QStringLiteral("Densité"));
    QVERIFY(QTest::qWaitFor([this] { return !m_added.isEmpty(); }, 5000));

    // m_added is filled from an answer, so a BuildAnalyse has reached the server by now and
    // first() has an element.
    const QHash<QString, QString> action = receivedCommands(*m_server, "BuildAnalyse").first();
    QCOMPARE(action.value("NAME"), QStringLiteral("Densité"));
    QCOMPARE(action.value("CLEARANALYSE"), QStringLiteral("0"));
    QCOMPARE(action.value("INTERACTIVE"), QStringLiteral("0"));
    QCOMPARE(action.value("EMPRISE"), MapManagerDouble::EXTENT);
    QCOMPARE(action.value("OUTPUTSIZE"), MapManagerDouble::SIZE);
    QCOMPARE(action.value("SHOWECHELLE"), QStringLiteral("0"));
    // The same 2 that was given to extrasEntry() above.
    QCOMPARE(action.value("TYPE"), QStringLiteral("2"));
    QCOMPARE(m_launched, QStringList{QStringLiteral("Densité")});
    QCOMPARE(m_map->mapAnswers, 1);

    // The label falls back to libelle, the icon to pathIcon.
    QCOMPARE(m_added.size(), 1);
    QCOMPARE(m_added.first().first, entry);
    const MenuItemList& classes = entry->children();
    QCOMPARE(m_added.first().second, classes);
    QCOMPARE(classes.size(), 2);
    QCOMPARE(classes.at(0)->label(), QStringLiteral("faible"));
    QCOMPARE(classes.at(0)->iconPath(), QStringLiteral("g1.png"));
    QCOMPARE(classes.at(1)->label(), QStringLiteral("Forte densité"));
    QCOMPARE(classes.at(1)->iconPath(), QStringLiteral("p2.png"));
    // Reading the classes ends the wait for this analysis.
    QVERIFY(m_manager->pendingAnalysisName().isNull());
}

void tst_AnalysisManagerBase::answerWithoutClassesKeepsTheEntry_data()
{
    QTest::addColumn<QByteArray>("layers");
    QTest::addColumn<bool>("staysPending");
    // What counts is whether the legend names the analysis. With only "Voirie" in it the analysis
    // is still awaited; in the next row "Densité" is found, so the wait is over although it brings
    // no classes.
    QTest::newRow("legend without the analysis") << QByteArray("<COUCHE libelle=\"Voirie\"/>") << true;
    QTest::newRow("analysis without classes")
        << QByteArray("<COUCHE libelle=\"Densité\"><STYLE iVisible=\"1\"/></COUCHE>") << false;
}

void tst_AnalysisManagerBase::answerWithoutClassesKeepsTheEntry()
{
    QFETCH(QByteArray, layers);
    QFETCH(bool, staysPending);
    answerAnalysesWith(mapWithLegend(layers));
    const MenuItemPtr entry = extrasEntry(QStringLiteral("Densité"), 2, true);
    // The entry starts with a child of its own, so the test can tell "children left alone" from
    // "children emptied".
    const MenuItemList earlier{extrasEntry(QStringLiteral("ancienne"), -1)};
    entry->setChildren(earlier);
    request(entry);
    // No ON_ADD_CHILDREN is expected here, so the map answer count is the sign that the answer has
    // been handled.
    QVERIFY(QTest::qWaitFor([this] { return m_map->mapAnswers == 1; }, 5000));
    QCOMPARE(entry->children(), earlier);
    QVERIFY(m_added.isEmpty());
    QCOMPARE(m_manager->pendingAnalysisName().isNull(), !staysPending);
    if (!staysPending)
        return;
    // A later answer that holds the classes brings them.
    answerAnalysesWith(mapWithLegend(DENSITY));
    // No entry is passed this time: the classes reach the one still pending from the menu request.
    // They replace "ancienne" rather than join it, hence 2 children and not 3.
    m_manager->launchAnalysis(QStringLiteral("Densité"), 2, false);
    QVERIFY(QTest::qWaitFor([this] { return !m_added.isEmpty(); }, 5000));
    QCOMPARE(entry->children().size(), 2);
}

void tst_AnalysisManagerBase::secondLaunchBeforeTheFirstAnswerReadsOnlyTheSecond()
{
    // Each answer holds both layers, so the first entry would get its classes too if the manager
    // still kept it. The second request takes its place, and two map answers give a single
    // addition.
    answerAnalysesWith(mapWithLegend(DENSITY
                                     + "<COUCHE libelle=\"Revenus\"><ITEMANALYSE libelle=\"bas\"/></COUCHE>"));
    const MenuItemPtr first = extrasEntry(QStringLiteral("Densité"), 2, true);
    const MenuItemPtr second = extrasEntry(QStringLiteral("Revenus"), 2, true);
    request(first);
    request(second);
    // Waits for both answers; stopping at the first would miss an addition made by the second.
    QVERIFY(QTest::qWaitFor([this] { return m_map->mapAnswers == 2; }, 5000));
    QCOMPARE(m_added.size(), 1);
    QCOMPARE(m_added.first().first, second);
    QVERIFY(!first->hasChildren());
    QCOMPARE(second->children().first()->label(), QStringLiteral("bas"));
}

void tst_AnalysisManagerBase::filterModeAnswersGoToTheFilterCallback_data()
{
    QTest::addColumn<bool>("withCallback");
    QTest::newRow("with a filter callback") << true;
    QTest::newRow("without one nothing is sent") << false;
}

void tst_AnalysisManagerBase::filterModeAnswersGoToTheFilterCallback()
{
    QFETCH(bool, withCallback);
    int filterAnswers = 0;
    if (withCallback)
        m_manager->setLoadFiltersCallback([&filterAnswers](const XmlAnswer&) { ++filterAnswers; });
    // The last argument turns filter mode on, which is sent as INTERACTIVE "1" instead of "0".
    m_manager->launchAnalysis(QStringLiteral("Densité"), 2, true);
    // A menu-free launch leaves nothing pending.
    QVERIFY(m_manager->pendingAnalysisName().isNull());
    if (withCallback) {
        QVERIFY(QTest::qWaitFor([&filterAnswers] { return filterAnswers == 1; }, 5000));
        QCOMPARE(receivedCommands(*m_server, "BuildAnalyse").first().value("INTERACTIVE"), QStringLiteral("1"));
    } else {
        // The refusal is logged before launchAnalysis() returns. The short wait that follows gives
        // a stray request time to reach the server.
        QCOMPARE(loggedCount(AnalysisManagerBase::NO_CALLBACK_LOG), 1);
        QTest::qWait(50);
        QVERIFY(m_server->requests().isEmpty());
    }
    // Holds for both rows: a filter answer goes to the callback instead of the map, and filter
    // mode announces no launch.
    QCOMPARE(m_map->mapAnswers, 0);
    QVERIFY(m_launched.isEmpty());
}

void tst_AnalysisManagerBase::removingAlwaysAsksForTheMapAgain_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("map answer") << mapWithLegend("");
    // Holds no MAP element at all; the map must be asked for again whatever the removal answers.
    QTest::newRow("answer without a map") << QByteArray("<RESULT>ok</RESULT>");
}

void tst_AnalysisManagerBase::removingAlwaysAsksForTheMapAgain()
{
    QFETCH(QByteArray, answer);
    m_server->setAnswer(QStringLiteral("RemoveAnalyse"), answer);
    m_manager->removeAnalysis(QStringLiteral("Densité"));
    QVERIFY(QTest::qWaitFor([this] { return m_map->resets == 1; }, 5000));
    const QHash<QString, QString> action = receivedCommands(*m_server, "RemoveAnalyse").first();
    QCOMPARE(action.value("ANALYSES"), QStringLiteral("Densité"));
    QCOMPARE(action.value("EMPRISE"), MapManagerDouble::EXTENT);
    QCOMPARE(action.value("OUTPUTSIZE"), MapManagerDouble::SIZE);
    // The answer is not read as a map.
    QCOMPARE(m_map->mapAnswers, 0);
}

void tst_AnalysisManagerBase::withoutMapManagerNothingIsSent()
{
    AnalysisManagerBase alone;
    // The application's manager would answer too: only the one without a map is under test.
    m_manager.reset();
    alone.setMapManager(nullptr);
    request(extrasEntry(QStringLiteral("Densité"), 2, true));
    alone.removeAnalysis(QStringLiteral("Densité"));
    // The push of a new session launches directly: no extent to send either.
    alone.launchAnalysis(QStringLiteral("Densité"), 2, false);
    // One line for each refused call: the menu request, the removal and the direct launch.
    QCOMPARE(loggedCount(AnalysisManagerBase::NO_MAP_MANAGER_LOG), 3);
    QVERIFY(m_launched.isEmpty());
    // A refused request must not leave its name behind, or the manager would wait for an answer
    // that never comes.
    QVERIFY(alone.pendingAnalysisName().isNull());
    QTest::qWait(50);
    QVERIFY(m_server->requests().isEmpty());
}

QTEST_MAIN(tst_AnalysisManagerBase)
#include "tst_AnalysisManagerBase.moc"

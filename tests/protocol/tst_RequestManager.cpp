/*
 * Drives the RequestManager queue through HTTP exchanges with a FakeServer, which answers by
 * command word and injects faults, then checks what was sent, what was delivered and what was
 * reported. One server listens for the whole run, while init() rebuilds the queue singleton, the
 * factory's user and configuration, the logs and the subscriptions before each test. Events and
 * callbacks are written to one list, m_log, so their relative order can be compared as a single
 * sequence. Exchanges are asynchronous: a test queues requests, spins the event loop until a
 * condition holds, then reads m_log, the commands the server received and the cached log lines.
 */
#include "FakeCommandAnswers.h"
#include "FakeServer.h"
#include "AnswerFuzz.h"

#include "protocol/log/CommandLogMask.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/events/EventBroker.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/RequestManager.h"
#include "protocol/net/RequestManagerEvent.h"
#include "protocol/model/ServerConfig.h"
#include "protocol/events/SyncManagerEvent.h"
#include "protocol/log/TraceLogger.h"
#include "protocol/model/User.h"
#include "protocol/net/XMLErrorEvent.h"
#include "protocol/net/XmlAnswer.h"

#include <QtTest>

#include <stdexcept>


namespace {

// Also the string to search for: tests look for it in log lines, where it must be masked, and in
// posted bodies, where it must be intact.
const QString SESSION = QStringLiteral("S3CR3TS3SS10N");

// n shifts the first coordinate so that a map can be recognised on the server: mapBody(3) starts
// from 650000 + 3 and is found there as EMPRISE=650003@. The factory is fetched on each call
// because init() resets it between tests.
QString mapBody(int n)
{
    return FormatterFactory::getInstance()->createCartoCommand(
        QString("%1@6860000@800@600!TOOLTIPS=0").arg(650000 + n), "800@600");
}

// Written by hand so that any word can be sent, whether or not the factory has a command for it.
// USER comes first, so the body contains "&ACTION", which a cancel key needs. n only makes bodies
// differ: plainBody("Custom", 1) ends in &ACTION=Custom!N%3D1&PORT=8100.
QString plainBody(const QString& word, int n = 0)
{
    return "USER=demo!" + SESSION + "&ACTION=" + word + "!N%3D" + QString::number(n) + "&PORT=8100";
}

// The flag is set before the broadcast, so a listener that reads IS_ONLINE while handling the
// event sees the new state. A test that assigns IS_ONLINE alone plays a change the queue has not
// been told about.
void networkChange(bool available)
{
    RequestManager::IS_ONLINE = available;
    SyncManagerEvent event(SyncManagerEvent::ON_NETWORK_CHANGE, available);
    EventBroker::broadcast(event);
}

// A negative type matches a message of any type. The search covers everything cached since the
// last DebugLogger::reset(), so a line from an earlier step of the same test matches too. Reading
// message() also builds a line whose text was deferred, so do not call this before checking
// isSettled().
bool logged(const QString& text, int type = -1)
{
    for (const DebugMessage& m : DebugLogger::cacheLog()) {
        if (m.message().contains(text) && (type < 0 || m.type() == type))
            return true;
    }
    return false;
}

} // namespace

// QtTest finds the tests through the private slots: initTestCase() runs once, init() and cleanup()
// run around each test and each data row, and a slot ending in _data fills the rows of the slot it
// is named after. The two names of such a pair must change together. A _data slot runs before
// init(), so it cannot count on the state init() prepares.
class TestRequestManager : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sendsInOrderOneAtATime();
    void lockAndReleaseOrder();
    void callbackParameters();
    void triage_data();
    void triage();
    void aCommandOfAnExpiredSessionGoesAgainInTheNewOne();
    void claimedAnswerReleasesWithoutCallback();
    void permissionErrorCarriesTheRefusedBody();
    void cancelKey_data();
    void cancelKey();
    void mapImagesCancelEachOther();
    void cancelledRequestWhoseExchangeFailsEndsAtOnce_data();
    void cancelledRequestWhoseExchangeFailsEndsAtOnce();
    void cancelledWhileWaitingForResendEndsAtOnce();
    void cancelledWhileHeldOfflineIsNotResent();
    void searchesCancelOnlyTheirWholeName();
    void offlineRequestWaitsForTheNextCommand();
    void heldRequestIsResentWhenTheNetworkReturns();
    void networkReturnRestartsTheExchangeInFlight();
    void boundedResends_data();
    void boundedResends();
    void staleResendTimerDoesNothing();
    void threadKillEmptiesTheQueue();
    void cancelRequestSendsThreadKill();
    void throwingCallbackStillEndsItsRequest();
    void throwingTriageListenerStillReleases_data();
    void throwingTriageListenerStillReleases();
    void logsMaskSecretsButPostsTheBodyUnchanged();
    void queueLinesNobodyReadsAreNotBuilt();
    void missingEndpointEndsTheRequest();
    void silentExchangeCountsAsTransportFailure();
    void mutatedAnswersNeverStallTheQueue();
    void answerTruncatedAtEveryByte();
    void answersOfExtremeSize_data();
    void answersOfExtremeSize();
    void dataCommandsAreKnownByTheirWord_data();
    void dataCommandsAreKnownByTheirWord();
    void lostAnswerOfADataCommandIsNotResent_data();
    void lostAnswerOfADataCommandIsNotResent();
    void dataCommandIsResentWhenItCannotHaveArrived_data();
    void dataCommandIsResentWhenItCannotHaveArrived();
    void dataCommandWaitingForItsAnswerIsNotRestartedByTheNetworkReturn();
    void noRequestOutlivesARunOfFaults();
    void expiredCommandsAreKeptOnlyForTheirOwnUser();

private:
    // One locking command answered by `answer`: it must end, leave the busy
    // state, and an unreadable answer must be reported and never reach the
    // callback. Returns the outcome; *fault says what went wrong, if anything.
    QString runAnswer(const QByteArray& answer, QString* fault);
    // Listens on the singleton that exists at the time of the call, so it has to follow
    // resetInstance().
    void record(const QString& type);
    RequestCallback callback(const QString& name);
    std::unique_ptr<FakeServer> m_server;
    // Holds event types, with the two busy-state events shortened to "Lock" and "Release", and
    // callback entries that start with "cb:", so filter("cb:") picks out the callbacks. Cleared by
    // init() and at the start of each runAnswer().
    QStringList m_log;
    // What reached the queue's handler of uncaught errors.
    QStringList m_reported;
};

void TestRequestManager::initTestCase()
{
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
    // Installed once for the whole run. init() does not reinstall these answers, it only removes
    // "Custom", so that is the word a test should give an answer of its own.
    FakeCommandAnswers::install(*m_server);
}

// Puts back everything a previous test may have changed. The order matters: logs, subscriptions
// and factory are cleared first, the factory then gets its configuration and user, and the queue
// is created last, when all it depends on is in place.
void TestRequestManager::init()
{
    m_server->clearFaults();
    m_server->clearRequests();
    m_server->removeAnswer("Custom");
    DebugLogger::reset();
    EventBroker::clearAllSubscriptions();
    FormatterFactory::reset();
    auto config = std::make_shared<ServerConfig>();
    // The last character of the base URL is cut because the folder set on the next line brings its
    // own leading slash.
    config->setServerAddress(m_server->baseUrl().toString().chopped(1));
    config->setFolder("/demo/");
    config->setServerPort("8100");
    FormatterFactory::getInstance()->setServerConfig(config);
    auto user = std::make_shared<User>("demo", "demo");
    // The same id that plainBody() writes, so one search string covers handmade bodies and those
    // built by the factory.
    user->setId(SESSION);
    FormatterFactory::getInstance()->setUser(user);

    // Has to come after clearAllSubscriptions(): the queue learns of network changes through the
    // broker, and clearing afterwards would leave the new instance deaf to networkChange().
    RequestManager::resetInstance();
    RequestManager::IS_ONLINE = true;
    RequestManager* queue = RequestManager::getInstance();
    // Short waits let several resends fit into the default QTRY timeout. Tests that must catch a
    // request while it waits for its resend set longer ones.
    queue->setResendDelays(30, 30);
    m_log.clear();
    m_reported.clear();
    // Collects the text of what callbacks and listeners throw, so that a test can compare it. Only
    // std::exception is caught here, so tests must throw types derived from it; anything else
    // would leave the handler.
    RequestManager::setUncaughtErrorHandler([this](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            m_reported.append(QString::fromUtf8(e.what()));
        }
    });
    // Registered before any listener that a test adds. throwingTriageListenerStillReleases()
    // relies on this: it expects the event in m_log although its own, later listener throws.
    for (const QString& type : {RequestManager::LOCK_APPLICATION, RequestManager::RELEASE_APPLICATION,
                                RequestManager::SESSION_EXPIRED, RequestManager::SERVICE_STOPPED,
                                RequestManager::SECURITY_ERROR, RequestManager::ERROR_IN_CONNECTION,
                                XMLErrorEvent::ERROR, XMLErrorEvent::PERMISSION_ERROR,
                                XMLErrorEvent::EXPORT_SERVICE_UNAVAILABLE})
        record(type);
}

// QtTest calls this even when a check has failed and left the test early, so settings shared by
// all tests are put back here and not at the end of each test. The sink goes first, because a
// test's sink may refer to a list that was local to it and resetInstance() comes after.
void TestRequestManager::cleanup()
{
    TraceLogger::setSink({});
    TraceLogger::setConsoleEnabled(true);
    RequestManager::setUncaughtErrorHandler({});
    RequestManager::resetInstance();
}

void TestRequestManager::record(const QString& type)
{
    RequestManager::getInstance()->addEventListener(type, [this](Event& e) {
        // Only the two busy-state names are shortened. Other types are kept as they are, so
        // expected sequences contain their real values, such as "SessionExpired" or
        // "SecurityError".
        QString name = e.type();
        if (name == RequestManager::LOCK_APPLICATION)
            name = "Lock";
        else if (name == RequestManager::RELEASE_APPLICATION)
            name = "Release";
        m_log.append(name);
    });
}

// name is captured by value because the callback runs long after this call has returned. An XML
// answer is logged by its root element, as in "cb:A:SERVICES", and an answer without markup by its
// content, as in "cb:X:text=8100".
RequestCallback TestRequestManager::callback(const QString& name)
{
    return [this, name](const XmlAnswer& xml) {
        m_log.append("cb:" + name + ":" + (xml.isText() ? "text=" + xml.toString() : xml.localName()));
    };
}

void TestRequestManager::sendsInOrderOneAtATime()
{
    RequestManager* queue = RequestManager::getInstance();
    QStringList seenAtArrival;
    // Context object of the connection below. The server outlives this test but the lambda refers
    // to locals; the guard is declared after the list, so it is destroyed first and takes the
    // connection with it.
    QObject guard;
    // Notes what had already been logged when a command reached the server, which shows whether
    // the previous answer had been handled by then.
    connect(m_server.get(), &FakeServer::requestReceived, &guard,
            [&](const FakeRequest& r) { seenAtArrival.append(r.commandWord + "|" + m_log.join(",")); });
    m_server->failNext(FakeFault::delay(60));
    queue->sendRequest(plainBody("GetServices"), callback("A"));
    queue->sendRequest(plainBody("GetLegend"), callback("B"));
    queue->sendRequest(plainBody("GetServices", 2), callback("C"));
    // The request in flight is counted too. No event loop has run since the first send, so the
    // figure cannot have changed in between.
    QCOMPARE(queue->requestsLeft(), 3);
    QTRY_COMPARE(m_log.filter("cb:").size(), 3);
    QCOMPARE(m_log.filter("cb:"), (QStringList{"cb:A:SERVICES", "cb:B:MAP", "cb:C:SERVICES"}));
    // Each command left only once the previous answer had been handled.
    QCOMPARE(seenAtArrival.size(), 3);
    // At the arrival of the second command the entry reads
    // "GetLegend|Lock,Release,cb:A:SERVICES,Lock": the first request is finished, callback
    // included, before the second one takes the busy state and leaves.
    QVERIFY2(seenAtArrival[1].startsWith("GetLegend|") && seenAtArrival[1].endsWith("cb:A:SERVICES,Lock"),
             qPrintable(seenAtArrival.join(" ; ")));
    QVERIFY(seenAtArrival[2].endsWith("cb:B:MAP,Lock"));
    QCOMPARE(queue->requestsLeft(), 0);
    QVERIFY(!queue->isProcessingRequest());
}

// Release comes before the callback, so a callback already runs outside the busy state of its own
// request.
void TestRequestManager::lockAndReleaseOrder()
{
    RequestManager* queue = RequestManager::getInstance();
    queue->sendRequest(plainBody("GetServices"), callback("locking"));
    // The fourth argument sends the request without a Lock event and the fifth makes it
    // cancelable. Its Release is sent all the same, which is why the expected list has three
    // releases for two locks.
    queue->sendRequest(mapBody(1), callback("noLock"), std::nullopt, true, true);
    queue->sendRequest(plainBody("Disconnect")); // no callback
    QTRY_COMPARE(m_server->requestCount(), 3);
    // The server's count is reached when the last command arrives, before its answer is handled.
    // Disconnect has no callback, so the third Release is the final entry and marks the end of the
    // sequence.
    QTRY_COMPARE(m_log.count("Release"), 3);
    QCOMPARE(m_log, (QStringList{"Lock", "Release", "cb:locking:SERVICES", "Release", "cb:noLock:MAP", "Lock",
                                 "Release"}));
}

void TestRequestManager::callbackParameters()
{
    RequestManager* queue = RequestManager::getInstance();
    QVariantList received;
    int oneArgCalls = 0;
    queue->sendRequest(plainBody("GetServices"),
                       [&](const XmlAnswer&, const QVariantList& params) { received = params; },
                       QVariantList{42, "x"});
    // A callback that takes only the answer is accepted together with parameters; it just does not
    // get to see them.
    queue->sendRequest(plainBody("GetServices", 1), [&](const XmlAnswer&) { ++oneArgCalls; }, QVariantList{1});
    // Requests are handled in order, so once the second callback has run, the first has stored its
    // parameters as well.
    QTRY_COMPARE(oneArgCalls, 1);
    QCOMPARE(received, (QVariantList{42, "x"}));
}

// Each row gives the fault for the first exchange, the answer the server has for "Custom", the
// full expected event sequence, the number of posts and a log line to look for. An empty logLine
// means that the log is not checked.
void TestRequestManager::triage_data()
{
    QTest::addColumn<FakeFault>("fault");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("posts");
    QTest::addColumn<QString>("logLine");

    const QByteArray normal = "<?xml version=\"1.0\"?><ANSWER><A> </A></ANSWER>";
    QTest::newRow("ordinary") << FakeFault() << normal << QStringList{"Lock", "Release", "cb:X:ANSWER"} << 1 << "";
    QTest::newRow("warning reaches the callback after its log line")
        << FakeFault::warning(3) << normal << QStringList{"Lock", "Release", "cb:X:WARNING"} << 1
        << "XML de type WARNING: <WARNING code=\"3\">";
    QTest::newRow("text without markup") << FakeFault::textBody() << normal
                                         << QStringList{"Lock", "Release", "cb:X:text=8100"} << 1 << "";
    QTest::newRow("empty") << FakeFault::emptyBody() << normal << QStringList{"Lock", "Release"} << 1 << "XML vide";
    // An answer of blanks counts as empty: it is logged as "XML vide", not resent, and its
    // callback is not run.
    QTest::newRow("whitespace only") << FakeFault() << QByteArray(" \n") << QStringList{"Lock", "Release"} << 1
                                     << "XML vide";
    // An answer that begins with a brace is taken as a sign of a stopped service and not as
    // unreadable XML, so it is not resent.
    QTest::newRow("brace") << FakeFault::jsonBody() << normal << QStringList{"Lock", "ServiceStopped", "Release"} << 1
                           << "";
    // For an ERROR root the code picks the event: 66 gives SessionExpired, 65 PermissionError, 60
    // exportServiceUnavailable, and 3 or no code at all the general Error. In each case there is
    // one post, the event comes between Lock and Release, and the callback is not run.
    QTest::newRow("error 66") << FakeFault::error(66) << normal << QStringList{"Lock", "SessionExpired", "Release"}
                              << 1 << "XML de type ERROR: <ERROR code=\"66\"/>";
    QTest::newRow("error 65") << FakeFault::error(65) << normal << QStringList{"Lock", "PermissionError", "Release"}
                              << 1 << "XML de type ERROR";
    QTest::newRow("error 60") << FakeFault::error(60) << normal
                              << QStringList{"Lock", "exportServiceUnavailable", "Release"} << 1 << "XML de type ERROR";
    QTest::newRow("error 3") << FakeFault::error(3) << normal << QStringList{"Lock", "Error", "Release"} << 1
                             << "XML de type ERROR";
    QTest::newRow("error without code") << FakeFault() << QByteArray("<ERROR>panne</ERROR>")
                                        << QStringList{"Lock", "Error", "Release"} << 1 << "XML de type ERROR";
    // The root is recognised by its local name, so a prefix does not hide an error: o:ERROR with
    // code 66 still ends in SessionExpired.
    QTest::newRow("namespaced error") << FakeFault() << QByteArray("<o:ERROR xmlns:o=\"urn:o\" code=\"66\"/>")
                                      << QStringList{"Lock", "SessionExpired", "Release"} << 1 << "";
    // A resend sends Lock again without a Release in between, hence two locks and one release for
    // two posts. A listener must therefore not count locks against releases.
    QTest::newRow("unreadable once, resent") << FakeFault::brokenXml() << normal
                                             << QStringList{"Lock", "Lock", "Release", "cb:X:ANSWER"} << 2
                                             << "ERROR lors du décodage du XML: ";
    QTest::newRow("404 once, resent") << FakeFault::status(404) << normal
                                      << QStringList{"Lock", "Lock", "Release", "cb:X:ANSWER"} << 2
                                      << "Erreur du Perl (404)";
    // The only resent status here with an event of its own: SecurityError comes between the failed
    // exchange and the Lock of the resend.
    QTest::newRow("403 once, resent") << FakeFault::status(403) << normal
                                      << QStringList{"Lock", "SecurityError", "Lock", "Release", "cb:X:ANSWER"} << 2
                                      << "HTTPStatusEvent Error : 403 Forbidden";
    // A connection cut in the middle of the answer is treated like an HTTP failure, down to the
    // same log text, which names 404 whatever the actual cause was.
    QTest::newRow("cut connection, resent") << FakeFault::truncated() << normal
                                            << QStringList{"Lock", "Lock", "Release", "cb:X:ANSWER"} << 2
                                            << "Erreur du Perl (404)";
}

void TestRequestManager::triage()
{
    QFETCH(FakeFault, fault);
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, events);
    QFETCH(int, posts);
    QFETCH(QString, logLine);
    m_server->setAnswer("Custom", answer);
    // Rows without a fault test their own answer directly. In the other rows the fault is used up
    // by the first exchange, so a resend gets the normal answer.
    if (fault.kind != FakeFault::Kind::None)
        m_server->failNext(fault);
    RequestManager* queue = RequestManager::getInstance();
    queue->sendRequest(plainBody("Custom"), callback("X"));
    // Stays true through the wait for a resend and until the callback has run, so m_log is
    // complete once this passes.
    QTRY_VERIFY(!queue->isProcessingRequest());
    QCOMPARE(m_log, events);
    QCOMPARE(m_server->requestCount(), posts);
    if (!logLine.isEmpty())
        QVERIFY2(logged(logLine), qPrintable(logLine));
    // The queue moves on.
    queue->sendRequest(plainBody("GetServices"), callback("next"));
    QTRY_COMPARE(m_log.last(), QStringLiteral("cb:next:SERVICES"));
}

void TestRequestManager::aCommandOfAnExpiredSessionGoesAgainInTheNewOne()
{
    RequestManager* queue = RequestManager::getInstance();
    m_server->setAnswer("Custom", "<ANSWER/>");
    // Limited to one refusal. It falls on the first "Custom" sent, the one that carries a session,
    // and later ones get the normal answer.
    m_server->failCommand("Custom", FakeFault::error(66), 1);
    queue->sendRequest(plainBody("Custom"), callback("save"));
    // Without a session there is nothing to send again.
    queue->sendRequest("ACTION=Custom!N%3D9&PORT=8100", callback("open"));
    QTRY_VERIFY(!queue->isProcessingRequest());
    QCOMPARE(m_log.filter("cb:"), QStringList{"cb:open:ANSWER"});
    QCOMPARE(queue->expiredCount(), 1);

    // Only the USER value is replaced. The rest of the body, including N%3D0, goes out as it was
    // first written.
    queue->resendExpired("demo!NEW5E55");
    QTRY_COMPARE(m_log.filter("cb:"), (QStringList{"cb:open:ANSWER", "cb:save:ANSWER"}));
    QCOMPARE(queue->expiredCount(), 0);
    const QList<FakeRequest> sent = m_server->commands("Custom");
    // The refused save, the command without a session, and the save sent again.
    QCOMPARE(sent.size(), 3);
    QCOMPARE(sent.last().body, QByteArray("USER=demo!NEW5E55&ACTION=Custom!N%3D0&PORT=8100"));
    // Once only.
    queue->resendExpired("demo!NEW5E55");
    // There is no event to wait for when nothing should happen, so a short wait gives a stray post
    // the time to arrive.
    QTest::qWait(50);
    QCOMPARE(m_server->commands("Custom").size(), 3);
}

void TestRequestManager::claimedAnswerReleasesWithoutCallback()
{
    RequestManager* queue = RequestManager::getInstance();
    QStringList order;
    // Two different events announce an answer: first the one of RequestManager, then the one of
    // RequestManagerEvent, which carries the response text.
    queue->addEventListener(RequestManager::ON_RESPONSE, [&](Event&) { order.append("onResponse"); });
    queue->addEventListener(RequestManagerEvent::ON_RESPONSE, [&](Event& e) {
        order.append("onResponseEvent:" + QString::number(static_cast<RequestManagerEvent&>(e).response().size() > 0));
        // Preventing the default of this event claims the answer: the callback is skipped, but
        // Release still follows, so the busy state ends as usual.
        e.preventDefault();
    });
    queue->sendRequest(plainBody("GetServices"), callback("X"));
    QTRY_VERIFY(!queue->isProcessingRequest());
    QCOMPARE(order, (QStringList{"onResponse", "onResponseEvent:1"}));
    QCOMPARE(m_log, (QStringList{"Lock", "Release"}));
}

void TestRequestManager::permissionErrorCarriesTheRefusedBody()
{
    RequestManager* queue = RequestManager::getInstance();
    // These strings start out null, which is different from empty, so isNull() tells whether the
    // listener ran and what it was given.
    QString refused;
    QString forbidden;
    QString xmlText;
    queue->addEventListener(XMLErrorEvent::PERMISSION_ERROR, [&](Event& e) {
        auto& error = static_cast<XMLErrorEvent&>(e);
        refused = error.request();
        forbidden = error.getForbiddenAction();
        xmlText = error.xml().toString();
    });
    // No fault is injected here. The refusal with code 65 is the fake server's own reply to a
    // plugin it does not have.
    const QString body = FormatterFactory::getInstance()->createPluginCommand("Absent.action", {{"PLUGIN_ACTION", "X!Y"}});
    queue->sendRequest(body, callback("X"));
    QTRY_VERIFY(!refused.isNull());
    QCOMPARE(refused, body);
    QVERIFY(xmlText.startsWith("<ERROR code=\"65\">"));
    QVERIFY(!forbidden.isNull());
    QVERIFY(forbidden.startsWith("Absent.action"));
    QVERIFY(m_log.filter("cb:").isEmpty());

    // With an empty answer no forbidden action is named, although the request itself names the
    // plugin: the request alone is not enough.
    XMLErrorEvent none(XMLErrorEvent::PERMISSION_ERROR, XmlAnswer(), "ACTION=Plugin!NAME%3DAbsent.action");
    QVERIFY(none.getForbiddenAction().isNull());
}

// A key starts at "&ACTION" and normally ends with the command word, so one map image replaces
// another whatever its extent. A search also keeps its first parameter, the name, because searches
// of different names must not replace each other.
void TestRequestManager::cancelKey_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("key");
    QTest::newRow("map image") << "USER=a!b&ACTION=BuildMap!EMPRISE%3D1%402!TOOLTIPS%3D0&XSL=null"
                               << "&ACTION=BuildMap";
    QTest::newRow("search keeps its name") << "USER=a!b&ACTION=Recherche!NAME%3DEcoles!INTERACTIVE%3D0&XSL=null"
                                           << "&ACTION=Recherche!NAME%3DEcoles";
    // Here the name is ended by the next "&" and not by a "!", and the key must come out the same.
    QTest::newRow("search with one parameter") << "USER=a!b&ACTION=Recherche!NAME%3DEcoles&XSL=null"
                                               << "&ACTION=Recherche!NAME%3DEcoles";
    QTest::newRow("word alone") << "USER=a!b&ACTION=GetServices&PORT=1" << "&ACTION=GetServices";
    // The key needs the ampersand before ACTION. A body that starts with ACTION has no key, which
    // is reported as a null string.
    QTest::newRow("no &ACTION") << "ACTION=BuildMap!EMPRISE%3D1" << QString();
}

void TestRequestManager::cancelKey()
{
    QFETCH(QString, body);
    QFETCH(QString, key);
    QCOMPARE(RequestManager::getCancelKey(body), key);
    // QCOMPARE treats a null and an empty QString as equal, so whether the key is null has to be
    // compared separately.
    QCOMPARE(RequestManager::getCancelKey(body).isNull(), key.isNull());
    if (!key.isNull())
        QVERIFY(RequestManager::matchesCancelKey(body, key));
    // A longer name that begins with the key is another search.
    QVERIFY(!RequestManager::matchesCancelKey("USER=a!b&ACTION=Recherche!NAME%3DEcoles%20primaires!X",
                                              "&ACTION=Recherche!NAME%3DEcoles"));
    // The key also matches when the body ends right after it, with no delimiter to follow.
    QVERIFY(RequestManager::matchesCancelKey("USER=a!b&ACTION=Recherche!NAME%3DEcoles", "&ACTION=Recherche!NAME%3DEcoles"));
}

void TestRequestManager::mapImagesCancelEachOther()
{
    RequestManager* queue = RequestManager::getInstance();
    // Holds the first map in flight while the others are queued, so both kinds of cancelling are
    // met: map1 during its exchange and map2 before it was ever sent.
    m_server->failNext(FakeFault::delay(80));
    queue->sendRequest(mapBody(1), callback("map1"), std::nullopt, true, true);
    QVERIFY(m_server->waitForRequests(1));
    const RequestPtr inFlight = queue->latestRequest();
    queue->sendRequest(mapBody(2), callback("map2"), std::nullopt, true, true);
    // Has the same command word as the maps but is not cancelable, so map3 leaves it in place and
    // is sent after it.
    queue->sendRequest(plainBody("BuildMap", 9), callback("notCancelable"), std::nullopt, true, false);
    queue->sendRequest(mapBody(3), callback("map3"), std::nullopt, true, true);
    QVERIFY(inFlight->killed());
    QCOMPARE(queue->requestsLeft(), 2); // the one not cancelable and the newest; the killed one left the queue
    QTRY_COMPARE(m_log.filter("cb:").size(), 2);
    // The killed request adds neither a callback nor a Release, although its exchange runs to its
    // end. No Lock appears because all four requests were sent without one.
    QCOMPARE(m_log, (QStringList{"Release", "cb:notCancelable:MAP", "Release", "cb:map3:MAP"}));
    const QList<FakeRequest> maps = m_server->commands("BuildMap");
    // map1, the one not cancelable, and map3; map2 was taken from the queue before it left.
    QCOMPARE(maps.size(), 3);
    QVERIFY(maps[2].value("ACTION").contains("EMPRISE=650003@"));
}

// Each fault is delayed so that the second map can cancel the first while its exchange is still
// running. In the last row the server stays silent for 400 while the client gives up after 60.
void TestRequestManager::cancelledRequestWhoseExchangeFailsEndsAtOnce_data()
{
    QTest::addColumn<FakeFault>("fault");
    QTest::addColumn<int>("transferTimeout");
    QTest::newRow("server error") << FakeFault::status(502).withDelay(80) << 0;
    QTest::newRow("not found") << FakeFault::status(404).withDelay(80) << 0;
    QTest::newRow("cut connection") << FakeFault::truncated().withDelay(80) << 0;
    QTest::newRow("silent exchange") << FakeFault::delay(400) << 60;
}

// A map image cancelled by a pan does not hold the next one behind its resends.
void TestRequestManager::cancelledRequestWhoseExchangeFailsEndsAtOnce()
{
    QFETCH(FakeFault, fault);
    QFETCH(int, transferTimeout);
    RequestManager* queue = RequestManager::getInstance();
    // Far longer than the 2000 allowed below, so the test fails if the second map has to wait for
    // a resend of the first.
    queue->setResendDelays(10000, 10000);
    if (transferTimeout > 0)
        queue->setTransferTimeout(transferTimeout);
    m_server->failNext(fault);
    queue->sendRequest(mapBody(1), callback("map1"), std::nullopt, false, true);
    QVERIFY(m_server->waitForRequests(1));
    queue->sendRequest(mapBody(2), callback("map2"), std::nullopt, false, true);
    QTRY_COMPARE_WITH_TIMEOUT(m_log.filter("cb:").size(), 1, 2000);
    // Two locks and one release: the cancelled map leaves the busy state to its successor, whose
    // Release ends it for both.
    QCOMPARE(m_log, (QStringList{"Lock", "Lock", "Release", "cb:map2:MAP"}));
    const QList<FakeRequest> maps = m_server->commands("BuildMap");
    QCOMPARE(maps.size(), 2);
    QVERIFY(maps[1].value("ACTION").contains("EMPRISE=650002@"));
    QVERIFY(!queue->isProcessingRequest());
}

void TestRequestManager::cancelledWhileWaitingForResendEndsAtOnce()
{
    RequestManager* queue = RequestManager::getInstance();
    queue->setResendDelays(10000, 10000);
    m_server->failNext(FakeFault::status(502));
    queue->sendRequest(mapBody(1), callback("map1"), std::nullopt, false, true);
    // This line shows that the failure has been handled, so the request is now waiting for its
    // resend. It still counts as being processed, though no exchange is running.
    QTRY_VERIFY(logged("Erreur du Perl (404)"));
    QVERIFY(queue->isProcessingRequest());
    // Unlike in the previous test, the cancelling comes during the wait, so it has to end that
    // wait itself; no answer is due that could do it.
    queue->sendRequest(mapBody(2), callback("map2"), std::nullopt, false, true);
    QTRY_COMPARE_WITH_TIMEOUT(m_log.filter("cb:").size(), 1, 2000);
    QCOMPARE(m_log, (QStringList{"Lock", "Lock", "Release", "cb:map2:MAP"}));
    QCOMPARE(m_server->commands("BuildMap").size(), 2);
}

void TestRequestManager::cancelledWhileHeldOfflineIsNotResent()
{
    RequestManager* queue = RequestManager::getInstance();
    m_server->failNext(FakeFault::status(500).withDelay(40));
    queue->sendRequest(mapBody(1), callback("map1"), std::nullopt, false, true);
    QVERIFY(m_server->waitForRequests(1));
    RequestManager::IS_ONLINE = false; // lost while the exchange runs: the failure holds it
    // Leaves time for the failure, due after 40, and for a resend after the usual 30, which must
    // not happen while offline.
    QTest::qWait(150);
    QVERIFY(queue->isProcessingRequest());
    // Replaces the held map while the network is still away. When it returns, only map2 may go
    // out, so the server sees two posts and not three.
    queue->sendRequest(mapBody(2), callback("map2"), std::nullopt, false, true);
    networkChange(true);
    QTRY_COMPARE(m_log.filter("cb:").size(), 1);
    QCOMPARE(m_log.filter("cb:"), QStringList{"cb:map2:MAP"});
    const QList<FakeRequest> maps = m_server->commands("BuildMap");
    QCOMPARE(maps.size(), 2);
    QVERIFY(maps[1].value("ACTION").contains("EMPRISE=650002@"));
}

void TestRequestManager::searchesCancelOnlyTheirWholeName()
{
    RequestManager* queue = RequestManager::getInstance();
    IFormatterFactory* builder = FormatterFactory::getInstance();
    // Keeps the first command in flight so that the searches stay in the queue, where they can be
    // counted.
    m_server->failNext(FakeFault::delay(60));
    queue->sendRequest(plainBody("GetServices"), callback("first"));
    queue->sendRequest(builder->createSearchCommand("Ecoles primaires", {}, false, false, false), callback("primaires"),
                       std::nullopt, true, true);
    queue->sendRequest(builder->createSearchCommand("Ecoles", {}, false, false, false), callback("ecoles1"),
                       std::nullopt, true, true);
    // The command in flight and two searches: "Ecoles" has not cancelled "Ecoles primaires",
    // although the longer name begins with the shorter one.
    QCOMPARE(queue->requestsLeft(), 3);
    queue->sendRequest(builder->createSearchCommand("Ecoles", {}, false, false, false), callback("ecoles2"),
                       std::nullopt, true, true);
    // Still three, because the second "Ecoles" search took out the first before joining the queue.
    QCOMPARE(queue->requestsLeft(), 3);
    QTRY_COMPARE(m_log.filter("cb:").size(), 3);
    QCOMPARE(m_log.filter("cb:"), (QStringList{"cb:first:SERVICES", "cb:primaires:RESULTAT", "cb:ecoles2:RESULTAT"}));
}

void TestRequestManager::offlineRequestWaitsForTheNextCommand()
{
    RequestManager* queue = RequestManager::getInstance();
    RequestManager::IS_ONLINE = false;
    queue->sendRequest(plainBody("GetServices"), callback("A"));
    QVERIFY(logged("une requête a tentée d'être envoyée alors que la connexion est offline : ", DebugMessage::WARN));
    // Must be read before anything else is logged: the warning has to be the last entry, and the
    // reference points into the cache.
    const DebugMessage& warning = DebugLogger::cacheLog().back();
    QVERIFY(warning.className().isNull());
    QVERIFY(warning.methodName().isNull() || warning.methodName().isEmpty());
    QVERIFY(!warning.message().contains(SESSION));

    // A request that was never sent is not started by the return of the network. It stays queued
    // and leaves when the next command is added, ahead of that command.
    networkChange(true);
    QTest::qWait(50);
    QCOMPARE(m_server->requestCount(), 0);
    QCOMPARE(queue->requestsLeft(), 1);

    queue->sendRequest(plainBody("GetLegend"), callback("B"));
    QTRY_COMPARE(m_log.filter("cb:").size(), 2);
    QCOMPARE(m_log.filter("cb:"), (QStringList{"cb:A:SERVICES", "cb:B:MAP"}));
}

void TestRequestManager::heldRequestIsResentWhenTheNetworkReturns()
{
    RequestManager* queue = RequestManager::getInstance();
    m_server->failNext(FakeFault::status(500).withDelay(40));
    queue->sendRequest(plainBody("GetServices"), callback("A"));
    QVERIFY(m_server->waitForRequests(1));
    RequestManager::IS_ONLINE = false; // lost while the exchange runs
    QTest::qWait(150);
    QCOMPARE(m_server->requestCount(), 1); // held: no resend timer
    QVERIFY(queue->isProcessingRequest());
    // A network event that reports a loss must not trigger the resend; only the one that reports
    // the return does.
    networkChange(false);
    QTest::qWait(20);
    QCOMPARE(m_server->requestCount(), 1);
    networkChange(true);
    QTRY_COMPARE(m_log.filter("cb:").size(), 1);
    QCOMPARE(m_server->requestCount(), 2);
    // The resend locks again, and the request as a whole releases once.
    QCOMPARE(m_log, (QStringList{"Lock", "Lock", "Release", "cb:A:SERVICES"}));
}

void TestRequestManager::networkReturnRestartsTheExchangeInFlight()
{
    RequestManager* queue = RequestManager::getInstance();
    // The delay is used up by the first exchange, so the restarted one is answered at once, well
    // before the abandoned one would be.
    m_server->failNext(FakeFault::delay(100));
    queue->sendRequest(plainBody("GetServices"), callback("A"));
    QVERIFY(m_server->waitForRequests(1));
    networkChange(true);
    QTRY_COMPARE(m_log.filter("cb:").size(), 1);
    QTest::qWait(150); // the abandoned first exchange delivers nothing
    QCOMPARE(m_log.filter("cb:").size(), 1);
    // The restart really posts again, so the server sees the command twice while the caller gets a
    // single answer.
    QCOMPARE(m_server->requestCount(), 2);
}

// The method column is the name under which the abandonment is logged. It tells an answer that
// could not be read from an exchange that failed.
void TestRequestManager::boundedResends_data()
{
    QTest::addColumn<FakeFault>("fault");
    QTest::addColumn<QString>("method");
    QTest::newRow("unreadable") << FakeFault::brokenXml() << "completeHandler";
    QTest::newRow("transport") << FakeFault::status(502) << "onServiceStopped";
}

void TestRequestManager::boundedResends()
{
    QFETCH(FakeFault, fault);
    QFETCH(QString, method);
    // Given without a count, so every copy of the command fails and the limit on resends is what
    // ends it.
    m_server->failCommand("GetServices", fault);
    RequestManager* queue = RequestManager::getInstance();
    queue->sendRequest(plainBody("GetServices"), callback("never"));
    queue->sendRequest(plainBody("GetLegend"), callback("after"));
    QTRY_COMPARE_WITH_TIMEOUT(m_log.filter("cb:").size(), 1, 3000);
    // The first send plus the resends. The log text below says 6 sends, so MAX_RESENDS is 5 and
    // that literal has to change with it.
    QCOMPARE(m_server->commands("GetServices").size(), RequestManager::MAX_RESENDS + 1);
    QCOMPARE(m_log.filter("cb:"), QStringList{"cb:after:MAP"});
    // One Lock per send of the failing command, 6 in all, and one for GetLegend: 5 + 2 = 7.
    QCOMPARE(m_log.count("Lock"), RequestManager::MAX_RESENDS + 2);
    // One release for the abandoned request, before the next one leaves.
    QCOMPARE(m_log.mid(RequestManager::MAX_RESENDS + 1),
             (QStringList{"Release", "Lock", "Release", "cb:after:MAP"}));
    bool found = false;
    for (const DebugMessage& m : DebugLogger::cacheLog())
        found = found || (m.message().startsWith("Requête abandonnée après 6 envois") && m.methodName() == method
                          && m.type() == DebugMessage::ERROR && !m.message().contains(SESSION));
    QVERIFY(found);
}

void TestRequestManager::staleResendTimerDoesNothing()
{
    RequestManager* queue = RequestManager::getInstance();
    // Long enough to act while the resend is still waiting; the waits of 120 below then outlast
    // the timer, so that a stale one would show as an extra post.
    queue->setResendDelays(60, 60);
    m_server->failNext(FakeFault::brokenXml());
    queue->sendRequest(plainBody("GetServices"), callback("A"));
    QTRY_VERIFY(logged("ERROR lors du décodage du XML"));
    queue->onRequestProcessed(); // given up from outside while its resend waits
    QTest::qWait(120);
    QCOMPARE(m_server->requestCount(), 1);
    QVERIFY(!queue->isProcessingRequest());

    // Replaced by a ThreadKill while its resend waits.
    m_server->failNext(FakeFault::brokenXml());
    queue->sendRequest(plainBody("GetServices", 1), callback("B"));
    QTRY_COMPARE(m_server->requestCount(), 2);
    // Checks the last entry and does not use logged(), because the decoding error of the first
    // request is still in the cache and would match at once.
    QTRY_VERIFY(queue->isProcessingRequest() && DebugLogger::cacheLog().back().message().contains("décodage"));
    queue->addRequestToStack(std::make_shared<Request>("ACTION=ThreadKill!SESSION_ID%3DX&PORT=8100"));
    QTest::qWait(120);
    // One send for each of the two requests. The timer of the second found its request replaced
    // and sent nothing.
    QCOMPARE(m_server->commands("GetServices").size(), 2);
    QCOMPARE(m_server->commands("ThreadKill").size(), 1);
    QVERIFY(m_log.filter("cb:").isEmpty());
}

void TestRequestManager::threadKillEmptiesTheQueue()
{
    RequestManager* queue = RequestManager::getInstance();
    m_server->failNext(FakeFault::delay(80));
    queue->sendRequest(plainBody("GetServices"), callback("inFlight"));
    queue->sendRequest(plainBody("GetLegend"), callback("waiting"));
    QVERIFY(m_server->waitForRequests(1));
    const RequestPtr inFlight = queue->latestRequest();
    // A ThreadKill does not join the end of the queue: it leaves at once and what was waiting is
    // dropped.
    queue->addRequestToStack(
        std::make_shared<Request>("ACTION=ThreadKill!SESSION_ID%3D" + SESSION + "&PORT=8100", callback("kill")));
    // The limit of 40 is half the delay of the running exchange, so the kill command cannot have
    // waited for that exchange.
    QVERIFY(m_server->waitForRequests(2, 40)); // at once, while the other exchange runs
    // The request in flight is not marked as killed, yet its answer is not delivered: the wait of
    // 120 outlasts its delay of 80, and the only callback logged is that of the kill command.
    QVERIFY(!inFlight->killed());
    QTRY_COMPARE(m_log.filter("cb:").size(), 1);
    QTest::qWait(120);
    QCOMPARE(m_log.filter("cb:"), QStringList{"cb:kill:OK"});
    QCOMPARE(m_server->commands("GetLegend").size(), 0);
    QCOMPARE(queue->requestsLeft(), 0);
}

void TestRequestManager::cancelRequestSendsThreadKill()
{
    RequestManager* queue = RequestManager::getInstance();
    queue->cancelRequest();
    QCOMPARE(m_log, (QStringList{"Lock", "Release"})); // sent at once, released before its answer
    QTRY_COMPARE(m_server->commands("ThreadKill").size(), 1);
    // A third entry follows once the answer has come, and the test waits for it so that this
    // exchange is over before it returns.
    QTRY_COMPARE(m_log.size(), 3);
    QCOMPARE(FakeCommandAnswers::actionItems(m_server->lastRequest()).value("SESSION_ID"), SESSION);
    // The session travels in SESSION_ID here and not in USER.
    QVERIFY(!m_server->lastRequest().hasKey("USER"));
}

void TestRequestManager::throwingCallbackStillEndsItsRequest()
{
    RequestManager* queue = RequestManager::getInstance();
    queue->sendRequest(plainBody("GetServices"), [](const XmlAnswer&) { throw std::runtime_error("boom"); });
    queue->sendRequest(plainBody("GetLegend"), callback("after"));
    QTRY_COMPARE(m_log.filter("cb:").size(), 1);
    // The exception reaches the handler set in init() and is logged as an error, and the next
    // command still gets its turn.
    QCOMPARE(m_reported, QStringList{"boom"});
    QVERIFY(logged("boom", DebugMessage::ERROR));

    // A throwing listener of the busy state does not stall the queue either.
    queue->addEventListener(RequestManager::RELEASE_APPLICATION, [](Event&) { throw std::runtime_error("listener"); });
    queue->sendRequest(plainBody("GetServices", 1), callback("skipped"));
    queue->sendRequest(plainBody("GetServices", 2));
    // The one from the start of the test and the two just sent: the third can only leave if the
    // second was ended despite the throwing listener.
    QTRY_COMPARE(m_server->commands("GetServices").size(), 3);
    QTRY_VERIFY(!queue->isProcessingRequest());
    QCOMPARE(m_reported.last(), QStringLiteral("listener"));
}

// Pairs each kind of refused answer with the event it raises, so that the listener which throws is
// the one called during that triage.
void TestRequestManager::throwingTriageListenerStillReleases_data()
{
    QTest::addColumn<FakeFault>("fault");
    QTest::addColumn<QString>("type");
    QTest::newRow("session expired") << FakeFault::error(66) << RequestManager::SESSION_EXPIRED;
    QTest::newRow("permission error") << FakeFault::error(65) << XMLErrorEvent::PERMISSION_ERROR;
    QTest::newRow("service stopped") << FakeFault::jsonBody() << RequestManager::SERVICE_STOPPED;
    QTest::newRow("export service") << FakeFault::error(60) << XMLErrorEvent::EXPORT_SERVICE_UNAVAILABLE;
    QTest::newRow("other error") << FakeFault::error(3) << XMLErrorEvent::ERROR;
}

// The busy state is left whatever a listener of the triage does.
void TestRequestManager::throwingTriageListenerStillReleases()
{
    QFETCH(FakeFault, fault);
    QFETCH(QString, type);
    RequestManager* queue = RequestManager::getInstance();
    queue->addEventListener(type, [](Event&) { throw std::runtime_error("relogin failed"); });
    m_server->failNext(fault);
    queue->sendRequest(plainBody("GetServices"), callback("never"));
    queue->sendRequest(plainBody("GetLegend"), callback("after"));
    QTRY_COMPARE(m_log.filter("cb:").size(), 1);
    // Release still follows the event whose listener threw, and the second command runs its full
    // course.
    QCOMPARE(m_log, (QStringList{"Lock", type, "Release", "Lock", "Release", "cb:after:MAP"}));
    QCOMPARE(m_reported, QStringList{"relogin failed"});
    QVERIFY(logged("relogin failed", DebugMessage::ERROR));
}

void TestRequestManager::logsMaskSecretsButPostsTheBodyUnchanged()
{
    QStringList lines;
    // Set before the first request so that no line is missed. cleanup() removes it, since it
    // refers to a list that is local to this test.
    TraceLogger::setSink([&lines](const QString& line) { lines.append(line); });
    RequestManager* queue = RequestManager::getInstance();
    const QString login = FormatterFactory::getInstance()->createAuthCommand("demo", "demo");
    queue->sendRequest(login, callback("login"));
    queue->sendRequest(plainBody("GetServices"), callback("session"));
    QTRY_COMPARE(m_log.filter("cb:").size(), 2);
    // The digest of the password is one of the two secrets looked for in the log, next to the
    // session id.
    const QString md5 = FakeCommandAnswers::md5("demo");
    const QStringList sent = lines.filter("treatRequest");
    QCOMPARE(sent.size(), 2);
    // Only the value is replaced by ***. The parameter's name and the user name remain, so a line
    // still tells which command was sent and for whom.
    QVERIFY(sent[0].contains(m_server->commandUrl().toString() + "?ACTION=ConnectXML!PASSWORD%3D***!USERNAME%3Ddemo"));
    QVERIFY(sent[1].contains("USER=demo!***&"));
    // Every captured line is searched, not only those of treatRequest, because a secret could also
    // turn up in a line about the answer.
    for (const QString& line : lines) {
        QVERIFY2(!line.contains(md5) && !line.contains(SESSION), qPrintable(line));
    }
    // Masking must work on a copy: the server has to receive the login exactly as the factory
    // built it.
    QCOMPARE(QString::fromUtf8(m_server->commands("ConnectXML").first().body), login);
    QVERIFY(m_server->commands("GetServices").first().body.contains(SESSION.toUtf8()));
    QCOMPARE(m_server->commands("GetServices").first().header("Content-Type"),
             QByteArray("application/x-www-form-urlencoded"));
}

// With no console, the queue's lines wait in the cache unmade until the log
// file (or any reader) takes them; they then read as the console shows them.
void TestRequestManager::queueLinesNobodyReadsAreNotBuilt()
{
    // Switched off before the first request, because a line meant for the console would be built
    // as soon as it is logged.
    TraceLogger::setConsoleEnabled(false);
    RequestManager* queue = RequestManager::getInstance();
    const QString login = FormatterFactory::getInstance()->createAuthCommand("demo", "demo");
    queue->sendRequest(login, callback("login"));
    queue->sendRequest(plainBody("GetServices"), callback("session"));
    QTRY_COMPARE(m_log.filter("cb:").size(), 2);
    // Pointers into the cache, so that the very entries are inspected later. They hold only as
    // long as the cache is left alone.
    QList<const DebugMessage*> sent;
    for (const DebugMessage& m : DebugLogger::cacheLog())
        if (m.methodName() == "treatRequest")
            sent.append(&m);
    TraceLogger::setConsoleEnabled(true);
    QCOMPARE(sent.size(), 2);
    // Has to be checked before the calls to message() below, because reading the text is what
    // builds it.
    QVERIFY(!sent[0]->isSettled());
    QVERIFY(!sent[1]->isSettled());
    QCOMPARE(sent[0]->message(), m_server->commandUrl().toString() + "?" + CommandLogMask::mask(login));
    QVERIFY(sent[0]->message().contains("?ACTION=ConnectXML!PASSWORD%3D***!USERNAME%3Ddemo"));
    QVERIFY(sent[1]->message().contains("USER=demo!***&"));
    QVERIFY(!sent[1]->message().contains(SESSION));
    QVERIFY(sent[1]->fullMessage().contains("RequestManager::treatRequest"));
}

void TestRequestManager::missingEndpointEndsTheRequest()
{
    // Without a configuration there is no address to post to.
    FormatterFactory::getInstance()->setServerConfig(nullptr);
    RequestManager* queue = RequestManager::getInstance();
    queue->sendRequest(plainBody("GetServices"), callback("A"));
    // Compared without waiting: the failure is found inside sendRequest(), so the whole sequence,
    // Release included, has happened by the time it returns.
    QCOMPARE(m_log, (QStringList{"Lock", "ErrorInConnection", "Release"}));
    QVERIFY(logged("! erreur: ", DebugMessage::ERROR));
    QVERIFY(!queue->isProcessingRequest());
    QCOMPARE(queue->requestsLeft(), 0);
}

void TestRequestManager::silentExchangeCountsAsTransportFailure()
{
    RequestManager* queue = RequestManager::getInstance();
    // The client gives up after 60 while the server would answer after 400. The delay applies to
    // the first exchange only, so the resend succeeds.
    queue->setTransferTimeout(60);
    m_server->failNext(FakeFault::delay(400));
    queue->sendRequest(plainBody("GetServices"), callback("A"));
    QTRY_COMPARE(m_log.filter("cb:").size(), 1);
    QCOMPARE(m_server->requestCount(), 2);
    QVERIFY(logged("Erreur du Perl (404)", DebugMessage::WARN));
}

// Works out on its own what the answer should lead to and compares that with what the queue did.
// Faults are returned through a pointer because QVERIFY contains a plain return and cannot be used
// in a function that returns a value; callers check *fault themselves.
QString TestRequestManager::runAnswer(const QByteArray& answer, QString* fault)
{
    // Both records start empty, so the checks below see this answer alone even after hundreds of
    // earlier calls.
    m_log.clear();
    DebugLogger::reset();
    // A lasting answer and not a single fault, so resends get the same bytes and an unreadable
    // answer goes all the way to being abandoned.
    m_server->setAnswer("Custom", answer);
    int calls = 0;
    XmlAnswer received;
    RequestManager* queue = RequestManager::getInstance();
    queue->sendRequest(plainBody("Custom"), [&](const XmlAnswer& xml) {
        ++calls;
        received = xml;
    });
    // Mutated answers can hold control bytes, so at most 200 bytes are shown, percent-encoded
    // except for the characters that make markup legible.
    const QString shown = QString::fromUtf8(answer.left(200).toPercentEncoding(" <>/=\"!?:;#[]{}"));
    auto failed = [&](const QString& what) {
        *fault = what + ": " + shown;
        return QString();
    };
    // Both conditions are needed: between two sends a request counts as being processed, and a
    // queued request may not have started yet.
    if (!spinUntil([queue] { return !queue->isProcessingRequest() && queue->requestsLeft() == 0; }))
        return failed("the queue hangs");
    // filter() matches parts of an entry, so the pattern is anchored to pick only entries that are
    // exactly "Lock" or "Release". The last one decides, as resends add further locks before it.
    const QStringList busy = m_log.filter(QRegularExpression(QRegularExpression::anchoredPattern("Lock|Release")));
    if (busy.isEmpty() || busy.last() != "Release")
        return failed("busy state left on");
    if (calls > 1)
        return failed("callback called twice");

    const QString text = QString::fromUtf8(answer);
    const XmlAnswer parsed = XmlAnswer::parseAnswer(answer);
    QString outcome = "read";
    // Tested before the parser's result, because blank answers and those that begin with a brace
    // are sorted out without being treated as unreadable XML.
    if (text.trimmed().isEmpty() || text.startsWith('{'))
        outcome = "no content";
    else if (parsed.isNull())
        outcome = "unreadable";
    else if (parsed.localName() == "ERROR")
        outcome = "error";
    // Both lines are required: one tells that the answer could not be decoded, the other that the
    // request was given up after its resends.
    if (outcome == "unreadable"
        && (!logged("ERROR lors du décodage du XML: ", DebugMessage::ERROR)
            || !logged("Requête abandonnée", DebugMessage::ERROR)))
        return failed("unreadable answer not reported");
    if (outcome != "read" && calls != 0)
        return failed("callback of an answer that must not reach it");
    // The callback must have run exactly once and with the same content as a direct parse of the
    // bytes, so an answer altered on its way counts as lost.
    if (outcome == "read" && (calls != 1 || received.toString() != parsed.toString()))
        return failed("readable answer lost");
    return outcome;
}

void TestRequestManager::mutatedAnswersNeverStallTheQueue()
{
    // An unreadable answer goes through all the resends, 6 posts for one call, so any wait between
    // them would add up over a thousand answers.
    RequestManager::getInstance()->setResendDelays(0, 0);
    TraceLogger::setSink([](const QString&) {});
    // Combines attributes, an entity, nesting, CDATA and an ERROR that is not the root. Intact, it
    // is an ordinary answer, because only the root decides whether it is an error.
    XmlMutator mutator("<?xml version=\"1.0\" encoding=\"UTF-8\"?><RESULTAT><RECHERCHE NAME=\"Ecoles\"/>"
                       "<ITEM><CHAMPGEO>12</CHAMPGEO><VAL1 display=\"A\">A &amp; B</VAL1>"
                       "<CENTER><CENTERX>1.5</CENTERX><CENTERY>2</CENTERY></CENTER></ITEM>"
                       "<ERROR code=\"66\"/><![CDATA[x]]></RESULTAT>");
    QMap<QString, int> outcomes;
    for (int i = 0; i < 1000; ++i) {
        QString fault;
        ++outcomes[runAnswer(mutator.next(), &fault)];
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
    // Both kinds were met, so both paths were tried.
    QVERIFY(outcomes.value("read") > 0);
    QVERIFY(outcomes.value("unreadable") > 0);
}

void TestRequestManager::answerTruncatedAtEveryByte()
{
    RequestManager::getInstance()->setResendDelays(0, 0);
    TraceLogger::setSink([](const QString&) {});
    // The length counts UTF-8 bytes, and the accented letter takes two of them, so one of the cuts
    // falls in the middle of a character.
    const QByteArray answer = QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ERROR code=\"66\">"
                                      "<MESSAGE>Session expirée</MESSAGE></ERROR>")
                                  .toUtf8();
    for (int length = 0; length <= answer.size(); ++length) {
        QString fault;
        const QString outcome = runAnswer(answer.left(length), &fault);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // Only the complete answer is an error. Even with a single byte missing at the end it is
        // unreadable, so half an ERROR must not be taken for an expired session.
        QCOMPARE(outcome, QString(length == 0 ? "no content" : length == answer.size() ? "error" : "unreadable"));
    }
}

// Depth and attribute count are pushed far beyond normal answers, on ordinary and on ERROR roots,
// because the two take different paths through the queue.
void TestRequestManager::answersOfExtremeSize_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("deep nesting") << "<ANSWER>" + XmlMutator::nested(XmlMutator::EXTREME_DEPTH) + "</ANSWER>" << "read";
    QTest::newRow("deep nesting in an error") << "<ERROR code=\"66\">" + XmlMutator::nested(XmlMutator::EXTREME_DEPTH) + "</ERROR>"
                                              << "error";
    // The same depth without any closing tag: the parser only meets the end of the data once all
    // the elements are open.
    QTest::newRow("deep nesting left open") << "<ANSWER>" + QByteArray("<b>").repeated(XmlMutator::EXTREME_DEPTH) << "unreadable";
    QTest::newRow("a million attributes") << XmlMutator::manyAttributes("ANSWER", XmlMutator::EXTREME_ATTRIBUTES) << "read";
    QTest::newRow("a million attributes on an error")
        << XmlMutator::manyAttributes("ERROR", XmlMutator::EXTREME_ATTRIBUTES, " code=\"65\"/>") << "error";
}

void TestRequestManager::answersOfExtremeSize()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, outcome);
    RequestManager::getInstance()->setResendDelays(0, 0);
    TraceLogger::setSink([](const QString&) {});
    QString fault;
    QCOMPARE(runAnswer(answer, &fault), outcome);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// Runs before init(), so it prepares the factory itself, once per version, and resets it at the
// end. The bodies are stored in the rows, so the test itself needs no factory.
void TestRequestManager::dataCommandsAreKnownByTheirWord_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("changesData");
    using Pairs = IFormatterFactory::Pairs;
    for (const QString version : {"V4.1", "V4.3"}) {
        FormatterFactory::reset();
        // Set before getInstance(), so that the commands are built for this version.
        FormatterFactory::VERSION = version;
        IFormatterFactory* f = FormatterFactory::getInstance();
        auto user = std::make_shared<User>("demo", "demo");
        user->setId(SESSION);
        f->setUser(user);
        f->setServerConfig(std::make_shared<ServerConfig>());
        const auto row = [&](const char* name, const QString& body, bool changes) {
            // The version is part of the row name, since each command appears once for every
            // version.
            QTest::newRow(qPrintable(version + " " + name)) << version << body << changes;
        };
        row("edition tool", f->createEditionToolCommand("L", "a", "b", "c", "E"), true);
        row("add record", f->createInfoSheetAddCommand("Ecoles"), true);
        row("update record", f->createInfoSheetUpdateCommand("Ecoles", "12", "0", Pairs{{"NOM", "x"}}), true);
        row("geocode update", f->createGeoUpdateCommand(3, "Modif", "0", Pairs{{"K", "v"}}), true);
        // The plugin name alone does not tell whether data changes; PLUGIN_ACTION does. The media
        // plugin, for instance, has DBUpload here, which changes data, and DBGetImageList further
        // down, which only reads.
        row("validate geometry",
            f->createPluginCommand("DataVersioning.modification", Pairs{{"PLUGIN_ACTION", "ValidateGeo"}}), true);
        row("validate attributes",
            f->createPluginCommand("DataVersioning.modification", Pairs{{"PLUGIN_ACTION", "ValidateAlpha"}}), true);
        row("validate sheet",
            f->createPluginCommand("DataVersioning.modification", Pairs{{"PLUGIN_ACTION", "ValidateInfo"}}), true);
        row("media record",
            f->createPluginCommand("MultimediaBrowserDB.OpenMultimediaBrowserDB", Pairs{{"PLUGIN_ACTION", "DBUpload"}}),
            true);
        row("media deletion",
            f->createPluginCommand("MultimediaBrowser.OpenMultimediaBrowser", Pairs{{"PLUGIN_ACTION", "DeleteImage"}}),
            true);
        // No such commands in 4.3: their bodies are empty.
        const bool v41 = version == "V4.1";
        // Expected to change data in V4.1 only: in V4.3 the body is empty, and an empty body is
        // not a data command.
        row("member added", f->createAuthentificationMemberManage("add", "m1"), v41);
        row("members listed", f->createAuthentificationMemberManage("list", ""), false);
        row("draw layer saved", f->createManageDrawLayersCommand("save", "Calque"), v41);
        row("draw layers listed", f->createManageDrawLayersCommand("list"), false);
        // The same command either way: "get" only reads the token and "create" makes one, so its
        // argument has to be looked at too.
        row("admin token read", f->createManageAdminTokenCommand("get"), false);
        row("admin token made", f->createManageAdminTokenCommand("create"), true);
        row("shapes to geocode", f->createGeoCodeCommand(), false);
        row("map image", f->createCartoCommand("0@0@10@10", "800@600"), false);
        row("search", f->createSearchCommand("Ecoles"), false);
        row("sheet", f->createInformationAlphaCommand("Ecoles", "12"), false);
        row("media list",
            f->createPluginCommand("MultimediaBrowserDB.OpenMultimediaBrowserDB", Pairs{{"PLUGIN_ACTION", "DBGetImageList"}}),
            false);
        row("keep alive", f->createPluginCommand("Session.keepAlive", Pairs{{"PLUGIN_ACTION", "keepAlive"}}), false);
        row("login", f->createAuthCommand("demo", "demo"), false);
    }
    FormatterFactory::reset();
}

void TestRequestManager::dataCommandsAreKnownByTheirWord()
{
    QFETCH(QString, body);
    QFETCH(bool, changesData);
    QCOMPARE(Request::isDataChangingCommand(body), changesData);
    // A request takes the flag from its body when it is created; setChangesData() can override it
    // afterwards.
    QCOMPARE(Request(body).changesData(), changesData);
}

// copies is the number of times the server must have received the command: 1 if it must not be
// repeated, 2 if the first copy failed and a resend got the answer.
void TestRequestManager::lostAnswerOfADataCommandIsNotResent_data()
{
    QTest::addColumn<FakeFault>("fault");
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("copies");
    // Five times the transfer limit of 300 set in the test, so the client gives up long before
    // this answer.
    const FakeFault late = FakeFault::delay(1500);
    QTest::newRow("data, closed after the body") << FakeFault::closeAfterBody() << "AddRecordAlpha" << 1;
    QTest::newRow("data, answer past the transfer limit") << late << "EditionTool" << 1;
    QTest::newRow("data, unreadable answer") << FakeFault::brokenXml() << "Update" << 1;
    // For a command that changes data an empty answer counts as lost, since it does not confirm
    // the change; for others it merely ends the request without a callback.
    QTest::newRow("data, empty answer") << FakeFault::emptyBody() << "Update" << 1;
    QTest::newRow("data, answer cut short") << FakeFault::truncated() << "AddRecordAlpha" << 1;
    // Reads keep their resends: a second copy, then the answer.
    QTest::newRow("read, closed after the body") << FakeFault::closeAfterBody() << "GetServices" << 2;
    QTest::newRow("read, answer past the transfer limit") << late << "GetServices" << 2;
    QTest::newRow("read, unreadable answer") << FakeFault::brokenXml() << "GetServices" << 2;
}

// A command that creates or changes data and whose answer was lost once it
// may have reached the server: one copy on the server, the user told, the
// caller's callback not run, the queue free.
void TestRequestManager::lostAnswerOfADataCommandIsNotResent()
{
    QFETCH(FakeFault, fault);
    QFETCH(QString, word);
    QFETCH(int, copies);
    RequestManager* queue = RequestManager::getInstance();
    queue->setTransferTimeout(300);
    m_server->failNext(fault);
    queue->sendRequest(plainBody(word), callback("A"));
    queue->sendRequest(plainBody("GetLegend"), callback("after"));
    // The second command can only finish once the first has ended, so its callback marks the point
    // where everything about the first is known.
    QTRY_VERIFY_WITH_TIMEOUT(m_log.contains("cb:after:MAP"), 5000);
    QCOMPARE(m_server->commands(word).size(), copies);
    // The test has no pop-up host, so the message for the user ends up in the log, where it can be
    // checked.
    const bool unconfirmed = logged("no pop-up host, message not shown: " + RequestManager::NOT_CONFIRMED_TEXT);
    if (copies == 1) {
        // The first command locks and releases like any other but shows no "cb:A" entry: its
        // caller is not told that it succeeded.
        QCOMPARE(m_log, (QStringList{"Lock", "Release", "Lock", "Release", "cb:after:MAP"}));
        QVERIFY(unconfirmed);
        QVERIFY(logged("Réponse perdue après l'envoi d'une commande qui modifie les données", DebugMessage::ERROR));
        QVERIFY(!logged(SESSION));
    } else {
        QCOMPARE(m_log.filter("cb:"), (QStringList{"cb:A:SERVICES", "cb:after:MAP"}));
        QVERIFY(!unconfirmed);
    }
    QCOMPARE(queue->requestsLeft(), 0);
}

void TestRequestManager::dataCommandIsResentWhenItCannotHaveArrived_data()
{
    QTest::addColumn<FakeFault>("fault");
    // The empty fault stands for a closed server: the test then stops listening instead of
    // injecting something.
    QTest::newRow("connection refused") << FakeFault();
    QTest::newRow("HTTP 500") << FakeFault::status(500);
    QTest::newRow("HTTP 404") << FakeFault::status(404);
}

void TestRequestManager::dataCommandIsResentWhenItCannotHaveArrived()
{
    QFETCH(FakeFault, fault);
    RequestManager* queue = RequestManager::getInstance();
    // Remembered because the configured address contains it: the server must come back on the same
    // port for the resend to find it.
    const quint16 port = m_server->port();
    const bool refused = fault.kind == FakeFault::Kind::None;
    if (refused)
        m_server->close();
    else
        m_server->failNext(fault);
    queue->sendRequest(plainBody("AddRecordAlpha"), callback("A"));
    // Waits until the first attempt has failed. Listening again any earlier could let that attempt
    // through, and nothing would have been refused.
    QTRY_VERIFY(logged("Erreur du Perl (404)", DebugMessage::WARN));
    if (refused)
        QVERIFY(m_server->listen(port));
    QTRY_COMPARE(m_log.filter("cb:").size(), 1);
    // A refused connection never delivered the first copy, so the server sees one. After an HTTP
    // 404 or 500 it has received both the failed copy and the resend.
    QCOMPARE(m_server->commands("AddRecordAlpha").size(), refused ? 1 : 2);
    QVERIFY(!logged(RequestManager::NOT_CONFIRMED_TEXT));
}

void TestRequestManager::dataCommandWaitingForItsAnswerIsNotRestartedByTheNetworkReturn()
{
    RequestManager* queue = RequestManager::getInstance();
    m_server->failNext(FakeFault::delay(100));
    queue->sendRequest(plainBody("Update"), callback("A"));
    QVERIFY(m_server->waitForRequests(1));
    // The counterpart of networkReturnRestartsTheExchangeInFlight(): the same event at the same
    // moment, but this command changes data and may already have been carried out, so the queue
    // goes on waiting for its answer.
    networkChange(true);
    QTRY_COMPARE(m_log.filter("cb:").size(), 1);
    QCOMPARE(m_server->commands("Update").size(), 1);
}

// Every request of a long run, one in three answered by a fault, is freed once
// it has ended; those refused with the session wait only for the new one.
void TestRequestManager::noRequestOutlivesARunOfFaults()
{
    RequestManager* queue = RequestManager::getInstance();
    queue->setResendDelays(0, 0);
    // Shorter than the delay of 400 in the list below, so that entry becomes a transport failure.
    queue->setTransferTimeout(150);
    TraceLogger::setSink([](const QString&) {});
    const QList<FakeFault> faults{FakeFault::status(403), FakeFault::status(404), FakeFault::status(500),
                                  FakeFault::emptyBody(),  FakeFault::jsonBody(),   FakeFault::brokenXml(),
                                  FakeFault::error(66),    FakeFault::error(65),    FakeFault::error(60),
                                  FakeFault::error(3),     FakeFault::truncated(),  FakeFault::delay(400)};
    std::vector<std::weak_ptr<Request>> sent;
    int answered = 0;
    for (int i = 0; i < 200; ++i) {
        const QString word = QStringLiteral("Run%1").arg(i);
        // Requests 0, 3, 6 and so on take the faults in turn. Code 66, at index 6, falls on i =
        // 18, 54, 90, 126, 162 and 198. Each word is unique, so a fault stays with its own request
        // and is gone when that is resent.
        if (i % 3 == 0)
            m_server->failCommand(word, faults.at((i / 3) % faults.size()), 1);
        // Map images and searches are cancelable.
        auto request = std::make_shared<Request>(plainBody(word), [&answered](const XmlAnswer&) { ++answered; },
                                                 std::nullopt, false, i % 8 == 6);
        // The made-up words are not known as data commands, so the flag is set by hand. The cycle
        // of 7 runs out of step with the 12 faults, which mixes both resend rules with different
        // faults.
        request->setChangesData(i % 7 < 3);
        // Only a weak pointer is kept. The local shared pointer ends with each round, so whatever
        // is still alive later is held by something other than this test.
        sent.push_back(request);
        queue->addRequestToStack(request);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!queue->isProcessingRequest() && queue->requestsLeft() == 0, 30000);
    QVERIFY(answered > 0);
    // Returns the bodies of the requests that still exist, so a failed comparison shows which ones
    // were kept. The lock is temporary and does not prolong their life.
    const auto alive = [&sent] {
        QStringList bodies;
        for (const std::weak_ptr<Request>& request : sent) {
            if (const RequestPtr held = request.lock())
                bodies.append(held->postData() + (held->cancelable() ? " (cancelable)" : ""));
        }
        return bodies;
    };
    const QStringList waiting = alive();
    QCOMPARE(waiting.size(), queue->expiredCount());
    // Of the requests refused with code 66, numbers 54, 126 and 198 are cancelable (54 % 8 = 6).
    // Such requests are not kept for a new session, since a newer map or search takes their place.
    QCOMPARE(waiting.filter("(cancelable)"), QStringList());
    QVERIFY(!waiting.isEmpty());
    queue->resendExpired("demo!NEW5E55");
    QTRY_VERIFY_WITH_TIMEOUT(!queue->isProcessingRequest() && queue->requestsLeft() == 0, 10000);
    // After the resend nothing may hold a request any more, neither the queue nor the list of
    // expired commands.
    QCOMPARE(alive(), QStringList());
    QCOMPARE(queue->expiredCount(), 0);
}

void TestRequestManager::expiredCommandsAreKeptOnlyForTheirOwnUser()
{
    RequestManager* queue = RequestManager::getInstance();
    m_server->setAnswer("Custom", "<ANSWER/>");
    // Both commands sent below are refused, so each of them could be kept for a new session.
    m_server->failCommand("Custom", FakeFault::error(66), 2);
    std::weak_ptr<Request> save;
    {
        auto request = std::make_shared<Request>(plainBody("Custom"), callback("save"));
        save = request;
        queue->addRequestToStack(request);
    }
    queue->sendRequest(plainBody("Custom", 1), callback("map"), std::nullopt, false, true);
    QTRY_VERIFY(!queue->isProcessingRequest() && queue->requestsLeft() == 0);
    // Only the save is kept; the second command is cancelable and is dropped on refusal.
    QCOMPARE(queue->expiredCount(), 1);
    // The new session belongs to another user name, so the kept command is discarded and not sent
    // under that user's identity. This happens within the call, as the checks that follow do not
    // wait.
    queue->resendExpired("someone!0THERS3SS10N");
    QVERIFY(save.expired());
    QCOMPARE(queue->expiredCount(), 0);
    QVERIFY(!queue->isProcessingRequest() && queue->requestsLeft() == 0);
    QCOMPARE(m_server->commands("Custom").size(), 2);
    QVERIFY(m_log.filter("cb:").isEmpty());
    QVERIFY(logged("Commande de la session précédente abandonnée (autre utilisateur)"));
}

// Provides a QCoreApplication, whose event loop the exchanges and timers need, without any GUI.
// The moc output is included after it because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_GUILESS_MAIN(TestRequestManager)
#include "tst_RequestManager.moc"

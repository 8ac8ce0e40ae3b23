/*
 * Runs XmlLoader against a fake HTTP server and an in-memory file store, and checks what reaches
 * the callback, the error listeners, the store and the log. A test makes a loader, attaches
 * listeners with `watch`, passes `recorder` as the callback and spins the event loop until an
 * Outcome fills up. One server lives for the whole class, while `init` clears its requests and
 * faults and the static log between tests. The robustness tests push altered, cut and oversized
 * documents through `loadConfiguration`, which sorts them into read and broken.
 */
#include "AnswerFuzz.h"
#include "FakeServer.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/net/LoaderEvent.h"
#include "protocol/net/LoaderNetwork.h"
#include "protocol/model/ServerConfig.h"
#include "protocol/log/TraceLogger.h"
#include "protocol/net/XmlLoader.h"

#include <QtTest>

#include <QHash>
#include <QTimer>

namespace {

// The file store's contract in memory: answers on a later turn, a second
// lookup of the same key replaces the first.
class MemoryPersistor : public IXmlLoaderPersistor {
public:
    bool offline = false;
    QHash<QString, QString> files;
    // Counts writes, a rewrite of the same key included, so that a test can tell whether the
    // loader stored a document and at what point in its sequence.
    int puts = 0;

    bool useMe() override { return offline; }
    void getFile(const QString& url, FileHandler handler) override
    {
        // The first lookup of a key gets ticket 1, the second ticket 2. When the first timer fires
        // it finds 2 in the table and returns without calling its handler, so two quick lookups of
        // one key give one answer.
        const quint64 ticket = ++m_tickets[url];
        // The timer holds a plain `this`, so the store must outlive pending lookups; a test that
        // kills a load still has to let the timer fire before it returns.
        QTimer::singleShot(0, [this, url, ticket, handler] {
            if (m_tickets.value(url) != ticket)
                return;
            // The table is read when the answer is delivered, not when it was asked for. A miss is
            // told by a null address rather than by empty data.
            if (files.contains(url))
                handler(url, files.value(url));
            else
                handler(QString(), QString());
        });
    }
    void putFile(const QString& url, const QString& data) override
    {
        ++puts;
        files.insert(url, data);
    }

private:
    QHash<QString, quint64> m_tickets;
};

// Counts the children of the root.
class CountingParser : public IXmlParser {
public:
    std::any parseXML(const pugi::xml_node& xml, const QVariantList&) override
    {
        // Text nodes count as children too, so the result depends on the whitespace the loader
        // keeps. The cast to int matters: the tests read the value with any_cast<int>, which
        // throws for the difference type that std::distance returns.
        return int(std::distance(xml.children().begin(), xml.children().end()));
    }
};

// The configuration reader's part of an application's xml/config.xml: its
// SERVER element into server settings.
class ServerSettingsParser : public IXmlParser {
public:
    std::any parseXML(const pugi::xml_node& xml, const QVariantList&) override
    {
        auto config = std::make_shared<ServerConfig>();
        // Without a SERVER element `child` gives an empty node, and a ServerConfig is returned all
        // the same. `loadConfiguration` relies on this pointer being set for each readable
        // document.
        config->load(xml.child("SERVER"));
        return config;
    }
};

// Nothing may follow the closing tag of the root: the truncation test expects each shorter prefix
// to be broken, and with a final line break the text cut by one byte would still be complete. The
// folder has no final slash, which `loadConfiguration` expects to find added.
const QByteArray CONFIGURATION =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG>\n  <SERVER serverAddress=\"http://h:8080\" folder=\"demo\" "
    "cgiAddress=\"/cgi-bin/net2java.pl\" serverPort=\"GET_IT\" authentificationMode=\"RSA\" "
    "uploadPath=\"/up.pl\" proxyUrl=\"/p?url=\"/>\n  <PARAMS infoMapSize=\"600@400\"/><!-- fin --></CONFIG>";

// `calls` separates a callback that ran with a null document from one that never ran, as
// `document` is null in both cases. Events are kept as "type:message" in the order they came.
struct Outcome {
    int calls = 0;
    XmlAnswer document;
    std::any parsed;
    QStringList events;
};

} // namespace

class TestXmlLoader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void loadsAndStoresWithoutTheAntiCacheParameter();
    void keepsWhitespaceOnlyText();
    void transportFailures_data();
    void transportFailures();
    void unreadableAnswerLeavesTheStoredCopy();
    void offlineReadsTheStore();
    void offlineWithoutCopyReportsIt();
    void killedLoadDeliversNothing();
    void incompleteAddressFailsAtOnce();
    void silentServerTimesOut();
    void mutatedConfigurationsNeverCrash();
    void configurationTruncatedAtEveryByte();
    void configurationsOfExtremeSize_data();
    void configurationsOfExtremeSize();

private:
    // Serves `document` as a configuration and reads it through a loader:
    // the loader must end, a readable one giving the settings, a broken one
    // its error event and the callback with none. Returns "read" or "broken";
    // *fault says what went wrong, if anything.
    QString loadConfiguration(const QByteArray& document, QString* fault);
    void watch(XmlLoader& loader, Outcome& outcome);
    QString fileUrl(const QString& path) const { return m_server->url(path).toString(); }

    std::unique_ptr<FakeServer> m_server;
};

void TestXmlLoader::initTestCase()
{
    m_server = std::make_unique<FakeServer>();
    QVERIFY(m_server->listen());
}

void TestXmlLoader::init()
{
    // A fault that a failed test left unused would otherwise hit the first request of the next
    // one, and log lines of earlier tests would satisfy searches of the log.
    m_server->clearRequests();
    m_server->clearFaults();
    DebugLogger::reset();
}

void TestXmlLoader::watch(XmlLoader& loader, Outcome& outcome)
{
    // Both types write to the same list, so the order between a security error and an input error
    // can be compared. The cast below holds because the listener is registered for LoaderEvent's
    // own types.
    for (const QString& type : {LoaderEvent::IO_ERROR_EVENT, LoaderEvent::SECURITY_ERROR_EVENT}) {
        loader.addEventListener(type, [&outcome](Event& e) {
            outcome.events.append(e.type() + ":" + static_cast<LoaderEvent&>(e).message());
        });
    }
}

// Keeps its own copies of the document and the parsed value, since they are examined after the
// callback has returned. The outcome is held by reference and must still exist when the answer
// comes.
static XmlLoader::Callback recorder(Outcome& outcome)
{
    return [&outcome](const XmlAnswer& document, const std::any& parsed) {
        ++outcome.calls;
        outcome.document = document;
        outcome.parsed = parsed;
    };
}

void TestXmlLoader::loadsAndStoresWithoutTheAntiCacheParameter()
{
    MemoryPersistor store;
    // With the flag set, the request carries a "dummy=" query while the store is keyed by the
    // plain address; the end of the test checks both.
    XmlLoader loader(std::make_shared<CountingParser>(), true, &store);
    Outcome outcome;
    watch(loader, outcome);
    QStringList order;
    loader.additionalXMLCallbacks.append([&](const XmlAnswer& doc) {
        order.append("extra:" + doc.localName() + ":" + QString::number(store.puts));
    });
    const QString url = fileUrl("/demo/xml/config.xml");
    loader.load(url, [&](const XmlAnswer& doc, const std::any& parsed) {
        order.append("callback");
        recorder(outcome)(doc, parsed);
    });
    QTRY_COMPARE(outcome.calls, 1);

    // The 1 is the number of writes seen by the extra callback, so the order is: store the text,
    // run the additional callbacks, then the caller's own.
    QCOMPARE(order, (QStringList{"extra:CONFIG:1", "callback"}));
    QCOMPARE(std::any_cast<int>(outcome.parsed), 7); // three elements and the whitespace between them
    QCOMPARE(outcome.document.localName(), QStringLiteral("CONFIG"));
    QVERIFY(outcome.events.isEmpty());
    QVERIFY(m_server->lastRequest().query.startsWith("dummy="));
    QVERIFY(store.files.contains(url));
    QVERIFY(store.files.value(url).contains("serverAddress=\"http://127.0.0.1:"));
}

void TestXmlLoader::keepsWhitespaceOnlyText()
{
    // pugixml drops text made of whitespace alone unless told to keep it. Here the blank inside B
    // and the line break before C must both survive, so that the document prints back as it was
    // served.
    m_server->setFile("/demo/xml/ws.xml", "<A><B> </B>\n<C/></A>");
    XmlLoader loader;
    Outcome outcome;
    loader.load(fileUrl("/demo/xml/ws.xml"), recorder(outcome));
    QTRY_COMPARE(outcome.calls, 1);
    QCOMPARE(QString::fromUtf8(outcome.document.root().child("B").child_value()), QStringLiteral(" "));
    QCOMPARE(outcome.document.toString(), QStringLiteral("<A><B> </B>\n<C/></A>"));
    // A loader made without a parser still hands over the document, with an empty value beside it,
    // and sends no query of its own.
    QVERIFY(!outcome.parsed.has_value());
    QVERIFY(m_server->lastRequest().query.isEmpty());
}

void TestXmlLoader::transportFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("logged");
    QTest::newRow("404") << 404 << QStringList{"ioErrorEvent:404 Not Found"}
                         << "Erreur lors du chargement du XML: 404 Not Found";
    // A 403 is told twice, first as a security error and then as the general failure. Code that
    // listens for both types hears of it two times.
    QTest::newRow("403 then the transport failure")
        << 403 << QStringList{"securityErrorEvent:403 Forbidden", "ioErrorEvent:403 Forbidden"}
        << "HTTPStatusEvent Error : 403 Forbidden";
    QTest::newRow("500") << 500 << QStringList{"ioErrorEvent:500 Internal Server Error"}
                         << "Erreur lors du chargement du XML: 500 Internal Server Error";
}

void TestXmlLoader::transportFailures()
{
    QFETCH(int, status);
    QFETCH(QStringList, events);
    QFETCH(QString, logged);
    m_server->failNext(FakeFault::status(status));
    MemoryPersistor store;
    XmlLoader loader(nullptr, false, &store);
    Outcome outcome;
    watch(loader, outcome);
    loader.load(fileUrl("/demo/xml/theme.xml"), recorder(outcome));
    // Waits for the full number of events, since a 403 is complete after its second one. A
    // transport failure then leaves the callback uncalled, unlike an answer that arrives but
    // cannot be parsed.
    QTRY_COMPARE(outcome.events.size(), events.size());
    QCOMPARE(outcome.events, events);
    QCOMPARE(outcome.calls, 0);
    QCOMPARE(store.puts, 0);
    bool found = false;
    // Searches the whole log because other lines may surround the expected one; text, level and
    // class name must all match in the same entry.
    for (const DebugMessage& m : DebugLogger::cacheLog())
        found = found || (m.message() == logged && m.type() == DebugMessage::ERROR && m.className() == "XmlLoader");
    QVERIFY2(found, qPrintable(logged));
}

void TestXmlLoader::unreadableAnswerLeavesTheStoredCopy()
{
    const QString url = fileUrl("/demo/xml/theme.xml");
    MemoryPersistor store;
    store.files.insert(url, "<THEME/>");
    // The answer arrives but is not well formed. The loader then reports an event and also runs
    // the callback with a null document, so a caller waiting for the callback is released.
    m_server->failNext(FakeFault::brokenXml());
    XmlLoader loader(std::make_shared<CountingParser>(), false, &store);
    Outcome outcome;
    watch(loader, outcome);
    bool extraRan = false;
    loader.additionalXMLCallbacks.append([&](const XmlAnswer&) { extraRan = true; });
    loader.load(url, recorder(outcome));
    QTRY_COMPARE(outcome.calls, 1);
    QCOMPARE(outcome.events, QStringList{"ioErrorEvent:Erreur lors de l'analyse XML"});
    QVERIFY(outcome.document.isNull());
    QVERIFY(!outcome.parsed.has_value());
    QVERIFY(!extraRan);
    // Writing before parsing would have replaced the good copy with the broken text, and the next
    // offline start would have had nothing to read.
    QCOMPARE(store.files.value(url), QStringLiteral("<THEME/>"));
}

void TestXmlLoader::offlineReadsTheStore()
{
    const QString url = fileUrl("/demo/xml/theme.xml");
    MemoryPersistor store;
    store.offline = true;
    store.files.insert(url, "<THEME><A/><B/></THEME>");
    XmlLoader loader(std::make_shared<CountingParser>(), true, &store);
    Outcome outcome;
    watch(loader, outcome);
    bool extraRan = false;
    loader.additionalXMLCallbacks.append([&](const XmlAnswer&) { extraRan = true; });
    loader.load(url, recorder(outcome));
    QCOMPARE(outcome.calls, 0); // never within the call
    QTRY_COMPARE(outcome.calls, 1);
    QCOMPARE(std::any_cast<int>(outcome.parsed), 2);
    // Additional callbacks run for documents fetched from the server, not for stored copies, and a
    // stored copy is not written back.
    QVERIFY(!extraRan);
    QCOMPARE(store.puts, 0);
    QCOMPARE(m_server->requestCount(), 0);
}

void TestXmlLoader::offlineWithoutCopyReportsIt()
{
    MemoryPersistor store;
    store.offline = true;
    XmlLoader loader(nullptr, false, &store);
    Outcome outcome;
    watch(loader, outcome);
    loader.load(fileUrl("/demo/xml/missing.xml"), recorder(outcome));
    QTRY_COMPARE(outcome.events.size(), 1);
    QCOMPARE(outcome.events.first(), QStringLiteral("ioErrorEvent:Non trouvé dans le persistor"));
    // Gives a late callback time to show up; checking right after the event could miss it.
    QTest::qWait(20);
    QCOMPARE(outcome.calls, 0);
    QCOMPARE(m_server->requestCount(), 0);

    // A broken stored copy is a logged error and a callback with none.
    store.files.insert(fileUrl("/demo/xml/broken.xml"), "<THEME><A></THEME>");
    // The same loader is used again after a failed load, so an error must not leave it unusable.
    // The stored text closes THEME while A is still open.
    loader.load(fileUrl("/demo/xml/broken.xml"), recorder(outcome));
    QTRY_COMPARE(outcome.calls, 1);
    QVERIFY(outcome.document.isNull());
    QCOMPARE(outcome.events.last(), QStringLiteral("ioErrorEvent:Erreur lors de l'analyse XML"));
}

void TestXmlLoader::killedLoadDeliversNothing()
{
    MemoryPersistor store;
    XmlLoader loader(nullptr, false, &store);
    Outcome outcome;
    loader.load(fileUrl("/demo/xml/theme.xml"), recorder(outcome));
    loader.killRequest();
    // `killRequest` drops the callback but the request still reaches the server. The log line
    // awaited next marks that the answer was handled; without that wait the checks below would
    // pass simply because nothing had arrived yet.
    QVERIFY(m_server->waitForRequests(1));
    QTRY_VERIFY(std::any_of(DebugLogger::cacheLog().begin(), DebugLogger::cacheLog().end(),
                            [](const DebugMessage& m) { return m.message() == "Aucune callback spéicifiée"; }));
    QCOMPARE(outcome.calls, 0);
    QCOMPARE(store.puts, 0);

    // The second half kills a load that waits on the store. "k" is no address, which does not
    // matter offline, where it serves as a key.
    store.offline = true;
    store.files.insert("k", "<A/>");
    loader.load("k", recorder(outcome));
    loader.killRequest();
    // Lets the store's timer fire while the store still exists, and shows that its answer goes
    // nowhere.
    QTest::qWait(20);
    QCOMPARE(outcome.calls, 0);
}

void TestXmlLoader::incompleteAddressFailsAtOnce()
{
    XmlLoader loader;
    Outcome outcome;
    watch(loader, outcome);
    loader.load("xml/config.xml", recorder(outcome));
    // Compared without waiting: the error for an address with no scheme is raised inside `load`
    // itself, so listeners must be attached before the call.
    QCOMPARE(outcome.events.size(), 1);
    QVERIFY(outcome.events.first().startsWith("ioErrorEvent:"));
    QCOMPARE(outcome.calls, 0);
}

void TestXmlLoader::silentServerTimesOut()
{
    // The loader gives up after 60 ms while the server holds its answer for 400 ms, so the event
    // can only come from the timeout.
    LoaderNetwork::setTransferTimeout(60);
    m_server->failNext(FakeFault::delay(400));
    XmlLoader loader;
    Outcome outcome;
    watch(loader, outcome);
    loader.load(fileUrl("/demo/xml/theme.xml"), recorder(outcome));
    QTRY_COMPARE(outcome.events.size(), 1);
    QVERIFY(outcome.events.first().startsWith("ioErrorEvent:"));
    QCOMPARE(outcome.calls, 0);
    // The timeout is static and would shorten the loads of later tests. Zero brings back the
    // default, as the next line checks.
    LoaderNetwork::setTransferTimeout(0);
    QCOMPARE(LoaderNetwork::transferTimeout(), LoaderNetwork::TRANSFER_TIMEOUT_MS);
}

QString TestXmlLoader::loadConfiguration(const QByteArray& document, QString* fault)
{
    DebugLogger::reset();
    // Runs follow each other thousands of times in one process, so state kept in statics by one
    // document must not colour the result of the next.
    ServerConfig::resetRunState();
    m_server->setFile("/demo/xml/fuzz.xml", document);
    XmlLoader loader(std::make_shared<ServerSettingsParser>());
    Outcome outcome;
    watch(loader, outcome);
    loader.load(fileUrl("/demo/xml/fuzz.xml"), recorder(outcome));
    // Mutated bytes may be unprintable, so the first 200 are percent-encoded, with the usual XML
    // characters left readable.
    const QString shown = QString::fromUtf8(document.left(200).toPercentEncoding(" <>/=\"!?:;#[]{}"));
    // Fills in the fault and returns a null string, which matches neither "read" nor "broken".
    auto failed = [&](const QString& what) {
        *fault = what + ": " + shown;
        return QString();
    };
    // The wait ends at the callback or at an event, whichever is seen first. The callback must
    // have run by then, so an event with no callback, such as a transport failure, is reported as
    // a fault.
    if (!spinUntil([&outcome] { return outcome.calls > 0 || !outcome.events.isEmpty(); }))
        return failed("the load hangs");
    if (outcome.calls != 1)
        return failed("no callback");
    if (outcome.document.isNull()) {
        if (outcome.events != QStringList{"ioErrorEvent:Erreur lors de l'analyse XML"} || outcome.parsed.has_value())
            return failed("broken configuration not reported");
        return "broken";
    }
    // The pointer form of any_cast gives null for an empty or differently typed value, so a wrong
    // result becomes a fault message instead of an exception.
    const auto* config = std::any_cast<std::shared_ptr<ServerConfig>>(&outcome.parsed);
    if (!outcome.events.isEmpty() || !config || !*config)
        return failed("readable configuration not read");
    // Holds for mutated documents too, even when the SERVER element or its attributes are gone:
    // the folder ends in a slash and the address is not empty.
    if (!(*config)->folder().endsWith('/') || (*config)->serverAddress().isEmpty())
        return failed("settings out of shape");
    return "read";
}

void TestXmlLoader::mutatedConfigurationsNeverCrash()
{
    // Swallows the trace output of the 3000 loads; the empty function set after the loop removes
    // this sink again.
    TraceLogger::setSink([](const QString&) {});
    XmlMutator mutator(CONFIGURATION);
    QMap<QString, int> outcomes;
    for (int i = 0; i < 3000; ++i) {
        QString fault;
        ++outcomes[loadConfiguration(mutator.next(), &fault)];
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
    TraceLogger::setSink({});
    // Both kinds must occur, or the loop would have exercised one path of the loader and proved
    // nothing about the other.
    QVERIFY(outcomes.value("read") > 0);
    QVERIFY(outcomes.value("broken") > 0);
}

void TestXmlLoader::configurationTruncatedAtEveryByte()
{
    TraceLogger::setSink([](const QString&) {});
    const int whole = int(CONFIGURATION.size());
    // Runs from the empty document to the whole one. One byte short, the text ends in "</CONFIG"
    // and must count as broken; just the last pass may return "read".
    for (int length = 0; length <= whole; ++length) {
        QString fault;
        const QString outcome = loadConfiguration(CONFIGURATION.left(length), &fault);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(outcome, QString(length == whole ? "read" : "broken"));
    }
    TraceLogger::setSink({});
}

void TestXmlLoader::configurationsOfExtremeSize_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("outcome");
    const QByteArray server = "<SERVER serverAddress=\"http://h\" folder=\"a/\"/>";
    // The nested elements are closed before SERVER begins, so SERVER stays a direct child of the
    // root, where ServerSettingsParser looks for it.
    QTest::newRow("deep nesting") << "<CONFIG>" + XmlMutator::nested(XmlMutator::EXTREME_DEPTH) + server + "</CONFIG>" << "read";
    QTest::newRow("deep nesting left open") << "<CONFIG>" + QByteArray("<b>").repeated(XmlMutator::EXTREME_DEPTH) << "broken";
    // The address comes after the whole run of attributes, so the settings are right only if the
    // parser gets to the end of the tag.
    QTest::newRow("a million attributes on the server")
        << "<CONFIG>" + XmlMutator::manyAttributes("SERVER", XmlMutator::EXTREME_ATTRIBUTES, " serverAddress=\"http://h\"/>") + "</CONFIG>"
        << "read";
    QTest::newRow("a million attributes, never closed")
        << "<CONFIG>" + XmlMutator::manyAttributes("SERVER", XmlMutator::EXTREME_ATTRIBUTES, "") << "broken";
}

void TestXmlLoader::configurationsOfExtremeSize()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, outcome);
    QString fault;
    QCOMPARE(loadConfiguration(document, &fault), outcome);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// No widgets are involved, but the network and the timers need the event loop of the application
// object this creates.
QTEST_GUILESS_MAIN(TestXmlLoader)
#include "tst_XmlLoader.moc"

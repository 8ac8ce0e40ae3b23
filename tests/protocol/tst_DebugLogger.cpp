/*
 * Drives the logger through its static interface and checks what comes out: the entries in the
 * cache and the lines sent to the console. The logger, the console switch and sink, and the list
 * of secrets are shared static state, so init() resets the logger and installs a sink that fills
 * m_console, and cleanup() puts the shared settings back. Tests with a _data function run once per
 * row, with init() and cleanup() around each row, so counts of cached entries and console lines
 * start afresh each time.
 */
#include "protocol/log/ClassDebugLogger.h"
#include "protocol/log/CommandLogMask.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/log/TraceLogger.h"

#include <QtTest>

namespace {
// The virtual destructor makes the type polymorphic. Without a virtual member, run-time type
// information on a Plain pointer could report Plain alone, and originNames() expects "Derived"
// from such a pointer.
class Plain {
public:
    virtual ~Plain() = default;
};
class Derived : public Plain {};
}

class TestDebugLogger : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void lineFormat_data();
    void lineFormat();
    void originNames();
    void consolePrefixes();
    void cacheLimitDropsOpeningEntryFirst();
    void thresholdFiltersCacheAndLaterCalls();
    void unknownLevelMeansInfo();
    void disablingEmptiesCache();
    void classLogger();
    void outsideTextCannotForgeALine_data();
    void outsideTextCannotForgeALine();
    void madeTextOnlyForWhatTakesIt_data();
    void madeTextOnlyForWhatTakesIt();
    void madeTextReadsAsTheGivenOne();
    void unreadTextKeepsTheSecretsMaskedWhenLogged();

private:
    // Console lines received since the last init(); tests compare its size, so it has to be empty
    // when each one starts.
    QStringList m_console;
};

void TestDebugLogger::init()
{
    // After a reset the cache already holds one SYSTEM_MESSAGE entry, so the sizes expected below
    // are one more than the number of messages logged, until that entry is pushed out or the cache
    // is emptied.
    DebugLogger::reset();
    m_console.clear();
    // The sink captures this, so cleanup() has to replace it before the test object goes away.
    TraceLogger::setSink([this](const QString& line) { m_console << line; });
}

void TestDebugLogger::cleanup()
{
    TraceLogger::setSink({});
    // madeTextOnlyForWhatTakesIt() and two others switch the console off. Left off, it would give
    // later tests an empty m_console where they expect lines.
    TraceLogger::setConsoleEnabled(true);
    CommandLogMask::clearSecrets();
    DebugLogger::reset();
}

void TestDebugLogger::lineFormat_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expectedTail");
    // The origin column is padded to 30 characters and followed by "  ->  ". "Foo::bar" has 8
    // characters and so gets 22 spaces; with no origin and no method the column is 30 spaces.
    QTest::newRow("no origin") << QString() << QString() << "hello" << QString(30, ' ') + "  ->  hello";
    QTest::newRow("class only") << "Foo" << QString() << "m" << QString("Foo").leftJustified(30) + "  ->  m";
    QTest::newRow("method only") << QString() << "run" << "m" << QString("run").leftJustified(30) + "  ->  m";
    QTest::newRow("both") << "Foo" << "bar" << "m" << QString("Foo::bar").leftJustified(30) + "  ->  m";
    // The width of 30 is a minimum: this origin of 40 characters plus "::f" makes 43 and is
    // written uncut, with no padding.
    const QString longOrigin(40, 'x');
    QTest::newRow("long origin whole") << longOrigin << "f" << "m" << longOrigin + "::f  ->  m";
    QTest::newRow("1000 chars whole") << "A" << QString() << QString(1000, 'z')
                                      << QString("A").leftJustified(30) + "  ->  " + QString(1000, 'z');
    // One character past the limit of 1000 replaces the whole message with a fixed text; the first
    // 1000 characters are not kept.
    QTest::newRow("1001 chars truncated") << "A" << QString() << QString(1001, 'z')
                                          << QString("A").leftJustified(30) + "  ->  Message tronqué";
}

void TestDebugLogger::lineFormat()
{
    QFETCH(QString, origin);
    QFETCH(QString, method);
    QFETCH(QString, message);
    QFETCH(QString, expectedTail);
    // A null origin in the row stands for a call without any origin, so it is passed as a default
    // LogOrigin and not as an empty name.
    DebugLogger::info(message, origin.isNull() ? LogOrigin() : LogOrigin(origin), method);
    const QString line = DebugLogger::cacheLog().back().fullMessage();
    // The time differs from run to run, so only its shape is checked. "[hh:mm:ss] " takes 11
    // characters, which is why mid(11) starts at the origin column here and in the later tests.
    QVERIFY2(QRegularExpression("^\\[\\d\\d:\\d\\d:\\d\\d\\] ").match(line).hasMatch(), qPrintable(line));
    QCOMPARE(line.mid(11), expectedTail);
}

void TestDebugLogger::originNames()
{
    QObject object;
    DebugLogger::info("a", &object, "m");
    QCOMPARE(DebugLogger::cacheLog().back().className(), QString("QObject"));
    Derived derived;
    // Logged through a base pointer, the object must still be named after its real class, not
    // after the pointer's type.
    const Plain* base = &derived;
    DebugLogger::info("b", base);
    QCOMPARE(DebugLogger::cacheLog().back().className(), QString("Derived"));
    // Only the end is compared, because the way an unnamed namespace is spelled in a type name
    // depends on the compiler.
    QVERIFY(DebugLogger::cacheLog().back().classNameQualified().endsWith("Derived"));
    DebugLogger::info("c", LogOrigin::ofClass<Plain>());
    QCOMPARE(DebugLogger::cacheLog().back().className(), QString("Plain"));
    DebugLogger::info("d", "SomeText");
    QCOMPARE(DebugLogger::cacheLog().back().className(), QString("SomeText"));
    // An origin given as plain text has no class behind it, so its qualified name is null and not
    // a copy of the text.
    QVERIFY(DebugLogger::cacheLog().back().classNameQualified().isNull());
}

void TestDebugLogger::consolePrefixes()
{
    DebugLogger::info("i");
    DebugLogger::debug("d");
    DebugLogger::warn("w");
    DebugLogger::error("e");
    DebugLogger::fatal("f");
    QCOMPARE(m_console.size(), 5);
    // Each prefix is 8 characters wide, eight spaces for info and debug, so the times line up in a
    // column. Fatal shares the prefix of error.
    QVERIFY(m_console[0].startsWith("        ["));
    QVERIFY(m_console[1].startsWith("        ["));
    QVERIFY(m_console[2].startsWith("WARN  : ["));
    QVERIFY(m_console[3].startsWith("ERROR : ["));
    QVERIFY(m_console[4].startsWith("ERROR : ["));
    QCOMPARE(int(DebugLogger::cacheLog().size()), 6);
}

void TestDebugLogger::cacheLimitDropsOpeningEntryFirst()
{
    QCOMPARE(DebugLogger::cacheLog().front().message(), QString("*** START MESSAGE CACHE ***"));
    QCOMPARE(DebugLogger::cacheLog().front().type(), DebugMessage::SYSTEM_MESSAGE);
    // The opening entry plus 499 messages makes exactly 500, the limit after a reset, so nothing
    // has been dropped yet. The next message pushes out the oldest entry, which is the opening
    // one, and "0" becomes the front.
    for (int i = 0; i < 499; ++i)
        DebugLogger::info(QString::number(i));
    QCOMPARE(int(DebugLogger::cacheLog().size()), 500);
    QCOMPARE(DebugLogger::cacheLog().front().type(), DebugMessage::SYSTEM_MESSAGE);
    DebugLogger::info("499");
    QCOMPARE(int(DebugLogger::cacheLog().size()), 500);
    QCOMPARE(DebugLogger::cacheLog().front().message(), QString("0"));
    QCOMPARE(DebugLogger::cacheLog().back().message(), QString("499"));

    // Lowering the limit trims the cache at once and from the old end: of "0" to "499" the ten
    // left are "490" to "499".
    DebugLogger::setCacheLimit(10);
    QCOMPARE(int(DebugLogger::cacheLog().size()), 10);
    QCOMPARE(DebugLogger::cacheLog().front().message(), QString("490"));
}

void TestDebugLogger::thresholdFiltersCacheAndLaterCalls()
{
    DebugLogger::info("i");
    DebugLogger::debug("d");
    DebugLogger::warn("w");
    // Raising the threshold also filters what is already cached. Info and debug go; the warning
    // and the opening entry stay, which makes 2.
    DebugLogger::setMessageLevel(DebugMessage::WARN);
    QCOMPARE(DebugLogger::messageLevel(), DebugMessage::WARN);
    QCOMPARE(int(DebugLogger::cacheLog().size()), 2);
    QCOMPARE(DebugLogger::cacheLog().front().type(), DebugMessage::SYSTEM_MESSAGE);
    DebugLogger::info("ignored");
    DebugLogger::debug("ignored");
    // The cached warning is dropped here and the next one refused. The opening entry and "kept"
    // make 2 again.
    DebugLogger::setMessageLevel(DebugMessage::ERROR);
    DebugLogger::warn("ignored");
    DebugLogger::fatal("kept");
    QCOMPARE(int(DebugLogger::cacheLog().size()), 2);
    QCOMPARE(DebugLogger::cacheLog().back().message(), QString("kept"));
}

void TestDebugLogger::unknownLevelMeansInfo()
{
    // Starting from ERROR shows that an unknown level changes the threshold to INFO; had it been
    // ignored, ERROR would remain.
    DebugLogger::setMessageLevel(DebugMessage::ERROR);
    DebugLogger::setMessageLevel(7);
    QCOMPARE(DebugLogger::messageLevel(), DebugMessage::INFO);
}

void TestDebugLogger::disablingEmptiesCache()
{
    DebugLogger::info("a");
    DebugLogger::setDebuggingEnabled(false);
    QVERIFY(DebugLogger::cacheLog().empty());
    DebugLogger::info("dropped");
    QVERIFY(DebugLogger::cacheLog().empty());
    // Enabling again does not bring the opening entry back, so "b" is alone in the cache.
    DebugLogger::setDebuggingEnabled(true);
    DebugLogger::info("b");
    QCOMPARE(int(DebugLogger::cacheLog().size()), 1);
    QCOMPARE(DebugLogger::cacheLog().front().message(), QString("b"));
}

void TestDebugLogger::classLogger()
{
    const ClassDebugLogger log = DebugLogger::getClassLogger("Bound");
    log.warn("w", "");
    // These 32 characters are the padded origin and the two spaces before the arrow. An empty
    // method adds no "::" after the class name.
    QCOMPARE(DebugLogger::cacheLog().back().fullMessage().mid(11, 32), QString("Bound").leftJustified(30) + "  ");
    log.error("e", "op");
    QCOMPARE(DebugLogger::cacheLog().back().methodName(), QString("op"));
    QCOMPARE(DebugLogger::cacheLog().back().type(), DebugMessage::ERROR);
}

void TestDebugLogger::outsideTextCannotForgeALine_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("written");
    QTest::newRow("forged line") << "URI orvik://x?appUrl=a\n[12:00:00] LoginManager  ->  connecté"
                                 << "URI orvik://x?appUrl=a\\n[12:00:00] LoginManager  ->  connecté";
    QTest::newRow("carriage return") << "a\rb" << "a\\rb";
    QTest::newRow("CR LF") << "a\r\nb" << "a\\r\\nb";
    QTest::newRow("tab") << "a\tb" << "a\\tb";
    QTest::newRow("escape sequence") << "a\x1b[2Jb" << "a\\x1b[2Jb";
    // Built from a QChar because a C string literal would end at the null character and lose the
    // "b".
    QTest::newRow("nul") << QString("a") + QChar(0) + "b" << "a\\x00b";
    QTest::newRow("delete") << "a\x7f" << "a\\x7f";
    QTest::newRow("next line (C1)") << QString("a") + QChar(0x85) + "b" << "a\\x85b";
    QTest::newRow("line separator") << QString("a") + QChar(0x2028) + "b" << "a\\u2028b";
    QTest::newRow("paragraph separator") << QString("a") + QChar(0x2029) << "a\\u2029";
    // A backslash already in the text is not doubled, so this row and a real line break are
    // written the same way.
    QTest::newRow("already escaped") << "a\\nb" << "a\\nb";
    QTest::newRow("accents and symbols kept") << "Données « éè » ✓ €" << "Données « éè » ✓ €";
}

// Text from outside (a launch URI, a server answer) is written with its line
// breaks and other control characters escaped, in the cache, its lines (the
// log file's) and the console alike.
void TestDebugLogger::outsideTextCannotForgeALine()
{
    QFETCH(QString, message);
    QFETCH(QString, written);
    // The method name carries a line break too, since it ends up in the same line as the message.
    DebugLogger::warn(message, "LaunchUri", "parse\nforged");
    const DebugMessage& m = DebugLogger::cacheLog().back();
    QCOMPARE(m.message(), written);
    QCOMPARE(m.methodName(), QString("parse\\nforged"));
    // Padding is counted after escaping: "LaunchUri::parse\\nforged" is 24 characters with its
    // two-character escape, so 6 spaces follow.
    QCOMPARE(m.fullMessage().mid(11), QString("LaunchUri::parse\\nforged").leftJustified(30) + "  ->  " + written);
    QCOMPARE(m_console.size(), 1);
    QCOMPARE(m_console.last(), "WARN  : " + m.fullMessage());
    // A line written straight to the console is escaped too.
    TraceLogger::write("URLUTIL : ADD appUrl - " + message);
    QCOMPARE(m_console.last(), "URLUTIL : ADD appUrl - " + written);
}

// The class is declared in this .cpp with Q_OBJECT, so its moc output has to be included here. The
// slots defined further down belong to the same class and run as well.
QTEST_GUILESS_MAIN(TestDebugLogger)
#include "tst_DebugLogger.moc"

void TestDebugLogger::madeTextOnlyForWhatTakesIt_data()
{
    // The first four columns are settings. madeAtCall is how often the text function runs inside
    // the logging call itself, consoleLines how many lines the sink gets, and cached whether the
    // entry is kept.
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("console");
    QTest::addColumn<int>("cacheLimit");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<int>("madeAtCall");
    QTest::addColumn<int>("consoleLines");
    QTest::addColumn<bool>("cached");
    QTest::newRow("console and cache") << true << true << 500 << int(DebugMessage::INFO) << 1 << 1 << true;
    // The log file reads the cache later: the text waits for it.
    QTest::newRow("cache only") << true << false << 500 << int(DebugMessage::INFO) << 0 << 0 << true;
    // A limit of 0 keeps no entry at all, so the console is the one taker and the text is made at
    // the call.
    QTest::newRow("console only") << true << true << 0 << int(DebugMessage::INFO) << 1 << 1 << false;
    QTest::newRow("nobody") << true << false << 0 << int(DebugMessage::INFO) << 0 << 0 << false;
    QTest::newRow("below the threshold") << true << true << 500 << int(DebugMessage::WARN) << 0 << 0 << false;
    QTest::newRow("logging off") << false << true << 500 << int(DebugMessage::INFO) << 0 << 0 << false;
}

void TestDebugLogger::madeTextOnlyForWhatTakesIt()
{
    QFETCH(bool, enabled);
    QFETCH(bool, console);
    QFETCH(int, cacheLimit);
    QFETCH(int, threshold);
    QFETCH(int, madeAtCall);
    QFETCH(int, consoleLines);
    QFETCH(bool, cached);
    DebugLogger::setDebuggingEnabled(enabled);
    TraceLogger::setConsoleEnabled(console);
    DebugLogger::setCacheLimit(cacheLimit);
    DebugLogger::setMessageLevel(threshold);
    // Logging counts as on when at least one taker exists: "cache only" gives 0 + 1 and is true,
    // "nobody" gives 0 + 0 and is false.
    QCOMPARE(DebugLogger::isLogging(DebugMessage::DEBUG), madeAtCall + int(cached) > 0);
    int made = 0;
    DebugLogger::debug(
        [&made] {
            ++made;
            return QStringLiteral("body");
        },
        "Queue", "send");
    QCOMPARE(made, madeAtCall);
    QCOMPARE(m_console.size(), consoleLines);
    // Calling back() on an empty cache would be undefined, hence the first test. The method name
    // tells this entry from the opening one, which is at the back when the message was refused.
    const bool found = !DebugLogger::cacheLog().empty() && DebugLogger::cacheLog().back().methodName() == "send";
    QCOMPARE(found, cached);
    // Read as the log file reads it, twice: the text is made once.
    for (int pass = 0; pass < 2; ++pass)
        for (const DebugMessage& m : DebugLogger::cacheLog())
            QVERIFY(!m.fullMessage().isEmpty());
    // The condition groups as (cached || madeAtCall) ? 1 : 0. For "cache only" the count goes from
    // 0 to 1 on the first pass and stays there on the second.
    QCOMPARE(made, cached || madeAtCall ? 1 : 0);
    if (cached)
        QCOMPARE(DebugLogger::cacheLog().back().message(), QString("body"));
}

// Made on demand, a line is the one a text given at once makes: origin,
// method, escapes and masked secrets alike, on the console and in the cache.
void TestDebugLogger::madeTextReadsAsTheGivenOne()
{
    CommandLogMask::addSecret("s3cr3t-id");
    const QString raw = "USER=s3cr3t-id\nnext\tand\rmore";
    for (const bool console : {true, false}) {
        TraceLogger::setConsoleEnabled(console);
        DebugLogger::warn(raw, "Queue", "send");
        // A copy, so that it stays valid when the next call adds to the cache.
        const DebugMessage given = DebugLogger::cacheLog().back();
        // raw is captured by value because, with the console off, the function runs only when the
        // entry is read below.
        DebugLogger::warn([raw] { return raw; }, "Queue", "send");
        const DebugMessage& made = DebugLogger::cacheLog().back();
        QCOMPARE(made.message(), given.message());
        // The two calls may fall in different seconds, so the time is left out of the comparison.
        QCOMPARE(made.fullMessage().mid(11), given.fullMessage().mid(11));
        QCOMPARE(made.type(), DebugMessage::WARN);
        QVERIFY(!made.message().contains("s3cr3t"));
        QVERIFY(made.message().contains("\\n"));
    }
    QCOMPARE(m_console.size(), 2);
    // 8 characters of prefix and 11 of time are skipped. There are two lines because only the
    // first round has the console on.
    QCOMPARE(m_console[0].mid(19), m_console[1].mid(19));
}

// A text left unmade in the cache is made before the secrets change, so the
// line never shows a secret that was masked when it was logged.
void TestDebugLogger::unreadTextKeepsTheSecretsMaskedWhenLogged()
{
    CommandLogMask::addSecret("s3cr3t-id");
    TraceLogger::setConsoleEnabled(false);
    DebugLogger::info([] { return QStringLiteral("id s3cr3t-id"); }, "Sso", "connect");
    // With the console off nobody has needed the text yet, so the entry still holds the function.
    // Reading the message here would make it and defeat the test.
    QVERIFY(!DebugLogger::cacheLog().back().isSettled());
    CommandLogMask::clearSecrets();
    QCOMPARE(DebugLogger::cacheLog().back().message(), QString("id ***"));
}

/*
 * Splits URIs into their components, reads their query parameters and checks the text forms that
 * come back. Tables feed accepted URIs to components() and refused ones to rejected(), while two
 * further tests cover decoding, repeated names and badly encoded values. Log output is part of
 * what is checked: init() routes trace lines into a list shared by the tests, and cleanup()
 * detaches it again.
 */
#include "protocol/log/DebugLogger.h"
#include "protocol/log/TraceLogger.h"
#include "protocol/util/UriUtil.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestUriUtil : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void components_data();
    void components();
    void rejected_data();
    void rejected();
    void queryParameters();
    void undecodedQueryAndFailure();

private:
    QStringList m_lines;
};

void TestUriUtil::init()
{
    m_lines.clear();
    // The sink writes into this object's list, which starts empty for every test function and data
    // row, so contains() and last() see the current row's lines and no older ones.
    TraceLogger::setSink([this](const QString& line) { m_lines.append(line); });
}

void TestUriUtil::cleanup()
{
    TraceLogger::setSink({});
    DebugLogger::reset();
}

void TestUriUtil::components_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QStringList>("parts"); // scheme, authority, path, query, fragment; "~" for none
    QTest::addColumn<QString>("base");
    QTest::newRow("full") << u"orvik://open/app?appUrl=http%3A%2F%2Fh&x=1#top"_s
                          << QStringList{"orvik", "open", "/app", "appUrl=http%3A%2F%2Fh&x=1", "top"}
                          << u"orvik://open/app"_s;
    QTest::newRow("no query") << u"http://h:8080/p"_s << QStringList{"http", "h:8080", "/p", "~", "~"}
                              << u"http://h:8080/p"_s;
    QTest::newRow("empty query") << u"http://h/?"_s << QStringList{"http", "h", "/", "", "~"} << u"http://h/"_s;
    QTest::newRow("relative") << u"a/b?c"_s << QStringList{"~", "~", "a/b", "c", "~"} << u"a/b"_s;
    // An empty authority is present but empty, which differs from the "~" of the relative row: the
    // three slashes must come back in the base URI.
    QTest::newRow("empty authority") << u"file:///tmp/x"_s << QStringList{"file", "", "/tmp/x", "~", "~"}
                                     << u"file:///tmp/x"_s;
    // A line break is accepted in the query, whereas the rejected rows show that the same
    // character in the fragment refuses the whole URI.
    QTest::newRow("line break in the query") << u"http://h/p?a=1\nb#f"_s
                                             << QStringList{"http", "h", "/p", "a=1\nb", "f"} << u"http://h/p"_s;
}

void TestUriUtil::components()
{
    QFETCH(QString, uri);
    QFETCH(QStringList, parts);
    QFETCH(QString, base);
    const auto u = UriUtil::parseUri(uri);
    QVERIFY(u);
    const QStringList got{u->scheme(), u->authority(), u->path(), u->query(), u->fragment()};
    for (int i = 0; i < 5; ++i) {
        // A missing component must be a null string. Comparing values would not show this, because
        // Qt treats a null and an empty QString as equal.
        if (parts[i] == "~")
            QVERIFY2(got[i].isNull(), qPrintable(QString::number(i)));
        else
            QCOMPARE(got[i], parts[i]);
        QVERIFY(parts[i] == "~" || !got[i].isNull());
    }
    QCOMPARE(u->baseUri(), base);
    QCOMPARE(u->fullUri(), uri);
}

void TestUriUtil::rejected_data()
{
    QTest::addColumn<QString>("uri");
    QTest::newRow("none") << QString();
    QTest::newRow("empty") << u""_s;
    QTest::newRow("line feed inside the fragment") << u"http://h/#a\nb"_s;
    QTest::newRow("line feed ending the fragment") << u"http://h/#a\n"_s;
    QTest::newRow("fragment of a line feed only") << u"orvik://open/app?x=1#\n"_s;
    QTest::newRow("carriage return ending the fragment") << u"http://h/#a\r"_s;
    QTest::newRow("line separator in the fragment") << u"http://h/#a\u2028b"_s;
    QTest::newRow("paragraph separator ending the fragment") << u"http://h/#a\u2029"_s;
}

void TestUriUtil::rejected()
{
    QFETCH(QString, uri);
    QVERIFY(!UriUtil::parseUri(uri));
    const auto noQuery = UriUtil::parseUri(u"http://h/p"_s);
    QVERIFY(noQuery->getQueryParameters().isEmpty());
}

void TestUriUtil::queryParameters()
{
    // Values are decoded once: b%253D becomes b%3D in transit and would become b= only if decoded
    // twice.
    const auto u = UriUtil::parseUri(
        u"x:?appUrl=http%3A%2F%2Fh%2Fapp&name=a&name=b%253D&flag&=lead&ssoUserId=42&t=%C3%A9t%C3%A9"_s);
    const auto q = u->getQueryParameters();
    QCOMPARE(q.value("appUrl"), QStringList{"http://h/app"});
    // Values are decoded twice: b%253D becomes b%3D, then b=.
    QCOMPARE(q.value("name"), (QStringList{"a", "b="}));
    // A name without an equals sign gets one empty value, and a leading equals sign stays part of
    // the name.
    QCOMPARE(q.value("flag"), QStringList{""});
    QCOMPARE(q.value("=lead"), QStringList{""});
    QCOMPARE(q.value("t"), QStringList{u"été"_s});
    // Seven pairs give six keys, since both values of name share one entry in their order of
    // appearance.
    QCOMPARE(q.size(), 6);
    // The trace shows the value as it stood in the URI, before decoding.
    QVERIFY(m_lines.contains("URLUTIL : ADD name - b%253D"));
    QVERIFY(m_lines.contains("URLUTIL : ADD flag - "));
    // The single-sign-on id opens a session: never on the console.
    QVERIFY(m_lines.contains("URLUTIL : ADD ssoUserId - ***"));
    QVERIFY(!m_lines.join('\n').contains("42"));
}

void TestUriUtil::undecodedQueryAndFailure()
{
    // %41 is a plain A, but %E9 alone is not valid UTF-8, so only b fails to decode.
    const auto u = UriUtil::parseUri(u"x:?a=%41&b=%E9"_s);
    bool ok = false;
    const auto raw = u->getQueryParameters(false, &ok);
    QVERIFY(ok);
    QCOMPARE(raw.value("b"), QStringList{"%E9"});
    const auto decoded = u->getQueryParameters(true, &ok);
    QVERIFY(!ok);
    // One bad value empties the whole result, including a, which decoded well.
    QVERIFY(decoded.isEmpty());
    QVERIFY(m_lines.last().startsWith("ERROR : "));
    QVERIFY(m_lines.last().contains(u"Paramètre d'URI mal encodé : b"_s));
}

QTEST_GUILESS_MAIN(TestUriUtil)
#include "tst_UriUtil.moc"

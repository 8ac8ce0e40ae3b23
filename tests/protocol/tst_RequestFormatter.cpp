/*
 * Checks how RequestFormatter builds a request body and reads encoded text back. The push methods
 * add pairs to a list in the order of the calls, encodeString() turns a value into percent-encoded
 * text, and serialize() joins the pairs. decodeString() is not an exact inverse, because it
 * decodes a few characters a second time.
 */
#include "protocol/net/RequestFormatter.h"
#include "protocol/util/StringUtils.h"

#include <QUrl>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestRequestFormatter : public QObject {
    Q_OBJECT
private slots:
    void encodeString_data();
    void encodeString();
    void matchesComponentEncodingOnEveryCharacter();
    void serializesPairsInOrder();
    void decodeString_data();
    void decodeString();
};

void TestRequestFormatter::encodeString_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("unreserved kept") << QVariant(u"AZaz09-_.!~*'()"_s) << u"AZaz09-_.!~*'()"_s;
    QTest::newRow("equals") << QVariant(u"NAME=x"_s) << u"NAME%3Dx"_s;
    QTest::newRow("space is %20") << QVariant(u"a b+c"_s) << u"a%20b%2Bc"_s;
    QTest::newRow("reserved") << QVariant(u",?:&=$#@/"_s) << u"%2C%3F%3A%26%3D%24%23%40%2F"_s;
    QTest::newRow("utf-8") << QVariant(u"é€"_s) << u"%C3%A9%E2%82%AC"_s;
    // The surrogate pair must become one sequence of four bytes, not two of three.
    QTest::newRow("astral") << QVariant(u"😀"_s) << u"%F0%9F%98%80"_s;
    QTest::newRow("percent") << QVariant(u"%3D"_s) << u"%253D"_s;
    QTest::newRow("empty") << QVariant(u""_s) << u""_s;
    // Three kinds of null give the word "null", while the empty string above, which is not null,
    // stays empty.
    QTest::newRow("invalid is null") << QVariant() << u"null"_s;
    QTest::newRow("null text is null") << QVariant(QString()) << u"null"_s;
    QTest::newRow("nullptr is null") << QVariant::fromValue(nullptr) << u"null"_s;
    QTest::newRow("int") << QVariant(-42) << u"-42"_s;
    QTest::newRow("milliseconds") << QVariant(qint64(1717171717171)) << u"1717171717171"_s;
    QTest::newRow("double") << QVariant(652000.5) << u"652000.5"_s;
    QTest::newRow("integral double") << QVariant(3.0) << u"3"_s;
    QTest::newRow("flag") << QVariant(true) << u"true"_s;
}

void TestRequestFormatter::encodeString()
{
    QFETCH(QVariant, value);
    QFETCH(QString, encoded);
    QCOMPARE(RequestFormatter::encodeString(value), encoded);
}

void TestRequestFormatter::matchesComponentEncodingOnEveryCharacter()
{
    // Every BMP character outside the surrogates, against Qt's encoder told the same set.
    QString all;
    for (char16_t c = 1; c < 0xD800; ++c)
        all += QChar(c);
    // The counter wraps from 0xFFFF to 0, which ends the loop; a test for c <= 0xFFFF would be
    // true for every value.
    for (char16_t c = 0xE000; c != 0; ++c)
        all += QChar(c);
    // Qt leaves letters, digits and "-._~" as they are; the extra characters complete the set that
    // encodeString() keeps.
    QCOMPARE(RequestFormatter::encodeString(all), QString::fromLatin1(QUrl::toPercentEncoding(all, "!*'()")));
    QCOMPARE(RequestFormatter::decodeString(RequestFormatter::encodeString(u"a\u00e9€b"_s)), u"a\u00e9€b"_s);
}

void TestRequestFormatter::serializesPairsInOrder()
{
    RequestFormatter f;
    f.pushObject({{"USER", u"jean!abc123"_s}});
    f.push("ACTION", u"Recherche!NAME=Parcelles!VALUE=a@b"_s);
    // A repeated key is kept as a second pair and does not replace the first.
    f.push("ACTION", u"second"_s);
    f.pushArray("ID", QStringList{"1", "2"});
    f.pushArray("N", QVariantList{1, 2.5});
    f.push("XSL", QVariant());
    f.push("dummy", qint64(1700000000000));
    QCOMPARE(f.serialize(),
             u"USER=jean!abc123&ACTION=Recherche!NAME%3DParcelles!VALUE%3Da%40b&ACTION=second&ID=1&ID=2"
             u"&N=1&N=2.5&XSL=null&dummy=1700000000000"_s);
    // Pairs are counted, not keys: one USER, two each of ACTION, ID and N, then XSL and dummy.
    QCOMPARE(f.dict().size(), 9);
    // What the request queue looks for in a body.
    QVERIFY(f.serialize().contains("&ACTION=Recherche!"));
    // Signs inside the values are encoded, so each "=" left belongs to a pair, and nine pairs need
    // eight separators.
    QCOMPARE(StringUtils::countOf(f.serialize(), "="), 9);
    QCOMPARE(f.serialize(";").count(';'), 8);
}

void TestRequestFormatter::decodeString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("plain") << u"abc"_s << true << u"abc"_s;
    QTest::newRow("utf-8") << u"%C3%a9t%C3%A9"_s << true << u"été"_s;
    QTest::newRow("plus stays") << u"a+b"_s << true << u"a+b"_s;
    // The first pass gives "%3D", the second "=". The second pass knows only seven characters,
    // written with capital hex digits, so "%253d" stops at "%3d" and "%2540" at "%40".
    QTest::newRow("double decoded equals") << u"%253D"_s << true << u"="_s;
    QTest::newRow("all seven twice") << u"%252C%253F%253A%2526%253D%2524%2523"_s << true << u",?:&=$#"_s;
    QTest::newRow("lower case not twice") << u"%253d"_s << true << u"%3d"_s;
    QTest::newRow("other stays once") << u"%2540"_s << true << u"%40"_s;
    QTest::newRow("bom kept") << u"%EF%BB%BFa"_s << true << u"\ufeffa"_s;
    QTest::newRow("truncated percent") << u"ab%4"_s << false << QString();
    QTest::newRow("bad hex") << u"%G1"_s << false << QString();
    QTest::newRow("not utf-8") << u"%E9"_s << false << QString();
    // Two bytes for a character that fits in one, which UTF-8 forbids.
    QTest::newRow("overlong") << u"%C0%80"_s << false << QString();
    QTest::newRow("split sequence") << u"%C3x%A9"_s << false << QString();
}

void TestRequestFormatter::decodeString()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, decoded);
    // Starts as the opposite of the expected value, so a call that leaves the flag alone fails.
    bool gotOk = !ok;
    const QString got = RequestFormatter::decodeString(text, &gotOk);
    QCOMPARE(gotOk, ok);
    QCOMPARE(got, decoded);
    // Checked apart because a null and an empty QString compare as equal; only a failure may give
    // null.
    QCOMPARE(got.isNull(), !ok);
}

QTEST_GUILESS_MAIN(TestRequestFormatter)
#include "tst_RequestFormatter.moc"

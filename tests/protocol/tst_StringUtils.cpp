/*
 * Runs the text helpers of StringUtils through one table. ops() maps a name to a function taking
 * two texts and a number and returning a text, and a data row names the operation, its inputs and
 * the expected text. Numbers and flags are turned into text to fit that shape. The null test walks
 * the same table, so an operation added to it is checked there too unless it is listed as not
 * returning text. The image proxy has longer examples of its own.
 */
#include "protocol/util/StringUtils.h"

#include <QtTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Op = std::function<QString(const QString& a, const QString& b, int n)>;

QString flag(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// Every operation as a text, so that one table covers them all.
const QHash<QString, Op>& ops()
{
    using S = StringUtils;
    // Built once, at the first call. The meaning of n depends on the operation: for countOf and
    // remove 0 respects case, for capitalize 1 means every word, and elsewhere it is a length or a
    // size. "proxy" takes the HTML in a and the prefix in b, the reverse of the real argument
    // order. "between" splits b at '|', so "[|]" gives "[" and "]".
    static const QHash<QString, Op> table = {
        {"escapeSQL", [](auto& a, auto&, int) { return S::escapeSQL(a); }},
        {"beginsWith", [](auto& a, auto& b, int) { return flag(S::beginsWith(a, b)); }},
        {"endsWith", [](auto& a, auto& b, int) { return flag(S::endsWith(a, b)); }},
        {"countOf", [](auto& a, auto& b, int n) { return QString::number(S::countOf(a, b, n == 0)); }},
        {"remove", [](auto& a, auto& b, int n) { return S::remove(a, b, n == 0); }},
        {"maxHeight", [](auto& a, auto&, int) { return QString::number(S::getMaxHeightFromHTMLContent(a)); }},
        {"successiveNewLines", [](auto& a, auto&, int) { return S::removeSuccessiveNewLines(a); }},
        {"linkExternal", [](auto& a, auto&, int) { return S::setAllHTMLLinkExternal(a); }},
        {"proxy", [](auto& a, auto& b, int) { return S::prefixImageUrlsWithProxy(b, a); }},
        {"afterFirst", [](auto& a, auto& b, int) { return S::afterFirst(a, b); }},
        {"afterLast", [](auto& a, auto& b, int) { return S::afterLast(a, b); }},
        {"beforeFirst", [](auto& a, auto& b, int) { return S::beforeFirst(a, b); }},
        {"beforeLast", [](auto& a, auto& b, int) { return S::beforeLast(a, b); }},
        {"between", [](auto& a, auto& b, int) { return S::between(a, b.section('|', 0, 0), b.section('|', 1, 1)); }},
        {"hasText", [](auto& a, auto&, int) { return flag(S::hasText(a)); }},
        {"isEmpty", [](auto& a, auto&, int) { return flag(S::isEmpty(a)); }},
        {"isNumeric", [](auto& a, auto&, int) { return flag(S::isNumeric(a)); }},
        {"padLeft", [](auto& a, auto& b, int n) { return S::padLeft(a, b, n); }},
        {"padRight", [](auto& a, auto& b, int n) { return S::padRight(a, b, n); }},
        {"trim", [](auto& a, auto&, int) { return S::trim(a); }},
        {"trimLeft", [](auto& a, auto&, int) { return S::trimLeft(a); }},
        {"trimRight", [](auto& a, auto&, int) { return S::trimRight(a); }},
        {"extraWhitespace", [](auto& a, auto&, int) { return S::removeExtraWhitespace(a); }},
        {"stripTags", [](auto& a, auto&, int) { return S::stripTags(a); }},
        {"quote", [](auto& a, auto&, int) { return S::quote(a); }},
        {"reverse", [](auto& a, auto&, int) { return S::reverse(a); }},
        {"reverseWords", [](auto& a, auto&, int) { return S::reverseWords(a); }},
        {"wordCount", [](auto& a, auto&, int) { return QString::number(S::wordCount(a)); }},
        {"capitalize", [](auto& a, auto&, int n) { return S::capitalize(a, n == 1); }},
        {"properCase", [](auto& a, auto&, int) { return S::properCase(a); }},
        {"swapCase", [](auto& a, auto&, int) { return S::swapCase(a); }},
        {"truncate", [](auto& a, auto&, int n) { return S::truncate(a, n); }},
        {"editDistance", [](auto& a, auto& b, int) { return QString::number(S::editDistance(a, b)); }},
        {"similarity", [](auto& a, auto& b, int) { return QString::number(S::similarity(a, b)); }},
        {"block", [](auto& a, auto& b, int n) {
             // A null b selects ".", while an empty b would be passed on as it is. Joining with
             // '|' makes empty pieces visible in the expected text.
             return S::block(a, n, b.isNull() ? QStringLiteral(".") : b).join('|');
         }},
        {"htmlChars", [](auto& a, auto&, int) { return S::formatStringWithHTMLChar(a); }},
    };
    return table;
}

} // namespace

class TestStringUtils : public QObject {
    Q_OBJECT
private slots:
    void operations_data();
    void operations();
    void nullTextGivesEmptyText();
    void proxyEncodesOnlyImageSources();
};

void TestStringUtils::operations_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");
    // Null, not merely empty: some rows test null input, and "block" picks its delimiter by it.
    const QString none;
    // Taking QString parameters lets plain literals, u""_s texts and none stand side by side in
    // the rows.
    auto row = [](const char* name, const char* op, const QString& a, const QString& b, int n, const QString& e) {
        QTest::newRow(name) << QString(op) << a << b << n << e;
    };

    // Each character other than an unaccented letter or a digit becomes one underscore here, so
    // the 12 characters stay 12.
    row("escapeSQL accents and quote", "escapeSQL", u"Réseau d'eau"_s, none, 0, "R_seau_d_eau");
    // The euro sign gives a single underscore although it takes three bytes in UTF-8: characters
    // are replaced, not bytes.
    row("escapeSQL keeps length of non-latin", "escapeSQL", u"a€b-1"_s, none, 0, "a_b_1");
    row("endsWith empty text", "endsWith", "", "/", 0, "false");
    row("endsWith empty suffix", "endsWith", "abc", "", 0, "true");
    // A suffix longer than the text must give false rather than compare from a negative position.
    row("endsWith longer suffix", "endsWith", "key", "/key", 0, "false");
    row("endsWith match", "endsWith", "dir/key", "/key", 0, "true");
    row("beginsWith null", "beginsWith", none, "a", 0, "false");
    row("beginsWith empty prefix", "beginsWith", "abc", "", 0, "true");
    row("countOf point is literal", "countOf", "a.b.c", ".", 0, "2");
    row("countOf pipe is literal", "countOf", "x|y", "|", 0, "1");
    row("countOf ignoring case", "countOf", "NOSHAPE;NOSHAPE", "noshape", 1, "2");
    row("countOf with case", "countOf", "NOSHAPE;NOSHAPE", "noshape", 0, "0");
    // After a match the search goes on behind it: matches at 0 and 2 count, the one at 1 does not.
    row("countOf does not overlap", "countOf", "aaaa", "aa", 0, "2");
    // An empty text would match at every position, so it is defined to occur 0 times.
    row("countOf empty searched", "countOf", "abc", "", 0, "0");
    row("remove px", "remove", "12px", "px", 0, "12");
    row("remove ignoring case", "remove", "aXbxc", "x", 1, "abc");
    row("maxHeight px and plain", "maxHeight", R"(<img height="120px"/><td height="80">)", none, 0, "120");
    // The fraction is cut, not rounded: 12.9 gives 12.
    row("maxHeight em cut", "maxHeight", R"(<td height="12.9em">)", none, 0, "12");
    row("maxHeight none", "maxHeight", R"(<td width="5">)", none, 0, "-1");
    // An empty value counts as height 0, which differs from the -1 given when no height is found.
    row("maxHeight empty value is 0", "maxHeight", R"(<td height="">)", none, 0, "0");
    row("maxHeight skips non-numbers", "maxHeight", R"(<td height="auto"><td height="7">)", none, 0, "7");
    row("maxHeight marker needs the blank", "maxHeight", R"(<td\theight="90">)", none, 0, "-1");
    row("maxHeight unclosed value ignored", "maxHeight", R"(<td height="50)", none, 0, "-1");
    row("successiveNewLines", "successiveNewLines", "  a\r\n  b\n\n c ", none, 0, "a b c");
    // A pair of line breaks vanishes without leaving a blank. In the row above, the blanks of the
    // result come from those already in the text.
    row("successiveNewLines pair joins", "successiveNewLines", "a\r\nb", none, 0, "ab");
    // The old target is replaced, not doubled. The comparison is exact, including the two blanks
    // after "<a".
    row("linkExternal replaces target", "linkExternal", R"(<a target="_self" href="x">)", none, 0,
        R"(<a  target="_blank" href="x">)");
    row("linkExternal empty", "linkExternal", "", none, 0, "");
    row("afterFirst", "afterFirst", "a/b/c", "/", 0, "b/c");
    // A missing separator gives an empty text, not the whole input.
    row("afterFirst missing", "afterFirst", "abc", "/", 0, "");
    row("afterLast", "afterLast", "a/b/c", "/", 0, "c");
    row("beforeFirst", "beforeFirst", "a/b/c", "/", 0, "a");
    row("beforeLast", "beforeLast", "a/b/c", "/", 0, "a/b");
    row("beforeLast missing", "beforeLast", "abc", "/", 0, "");
    row("between", "between", "x[1]y[2]", "[|]", 0, "1");
    row("between missing end", "between", "x[1", "[|]", 0, "");
    row("hasText blanks only", "hasText", " \t\r\n", none, 0, "false");
    row("hasText", "hasText", " a ", none, 0, "true");
    row("isEmpty null", "isEmpty", none, none, 0, "true");
    row("isNumeric exponent", "isNumeric", "-1.5e3", none, 0, "true");
    row("isNumeric comma", "isNumeric", "1,5", none, 0, "false");
    row("isNumeric leading point", "isNumeric", ".5", none, 0, "true");
    // A point needs a digit after it but none before it, so ".5" passes and "5." does not.
    row("isNumeric trailing point", "isNumeric", "5.", none, 0, "false");
    row("isNumeric blank", "isNumeric", " 5", none, 0, "false");
    row("isNumeric empty", "isNumeric", "", none, 0, "false");
    // In a regular expression $ also matches just before a final line feed, so a pattern that
    // merely ends in $ would accept this text.
    row("isNumeric final line feed", "isNumeric", "5\n", none, 0, "false");
    row("isNumeric exponent then line feed", "isNumeric", "-1.5e3\n", none, 0, "false");
    row("padLeft", "padLeft", "5", "0", 3, "005");
    // Whole pads are added until the length is reached: "ab5" has 3 characters, one more pad gives
    // 5, and nothing is cut back to 4.
    row("padLeft long pad overshoots", "padLeft", "5", "ab", 4, "abab5");
    // An empty pad never makes the text longer, so padding until the length is reached would not
    // end; the text comes back unchanged.
    row("padLeft empty pad", "padLeft", "5", "", 3, "5");
    row("padRight", "padRight", "5", "0", 3, "500");
    row("padRight empty pad", "padRight", "5", "", 3, "5");
    row("trim", "trim", "\t a b \n", none, 0, "a b");
    row("trimLeft", "trimLeft", "\t a b \n", none, 0, "a b \n");
    row("trimRight", "trimRight", "\t a b \n", none, 0, "\t a b");
    row("extraWhitespace", "extraWhitespace", "  a \t\n b  ", none, 0, "a b");
    row("stripTags", "stripTags", "<b>gras</b> et <br/>fin", none, 0, "gras et fin");
    row("quote", "quote", "a\"b\\c\r\n", none, 0, R"("a\"b\\c\r\n")");
    row("reverse", "reverse", "abc", none, 0, "cba");
    // The words are joined without a blank between them.
    row("reverseWords", "reverseWords", "un deux trois", none, 0, "troisdeuxun");
    // Accented letters are not word characters here, so "été" counts for its "t" alone. The words
    // are l, t, 2024 and ok_1.
    row("wordCount accents split words", "wordCount", u"l'été 2024, ok_1"_s, none, 0, "4");
    row("capitalize first only", "capitalize", "  hello world", none, 0, "Hello world");
    row("capitalize all words", "capitalize", "hello big world", none, 1, "Hello Big World");
    row("capitalize non-word first", "capitalize", u"élan"_s, none, 0, u"élan"_s);
    row("properCase", "properCase", "HELLO. i am here", none, 0, "Hello. I am here");
    row("properCase leading i", "properCase", "i think i am", none, 0, "I think I am");
    // Just the first letter changes case: "h" is raised, while the "W" further on stays. A leading
    // sign such as "-" is skipped.
    row("swapCase", "swapCase", "hello World", none, 0, "Hello World");
    row("swapCase upper", "swapCase", "-Abc", none, 0, "-abc");
    // A length below the 3 characters of "..." returns the text whole, even though it is longer
    // than 2.
    row("truncate below suffix", "truncate", "abc", none, 2, "abc");
    // The suffix counts towards the length: 5 less 3 leaves "ab", part of the only word, and a cut
    // word is dropped entirely.
    row("truncate inside only word", "truncate", "abcdef", none, 5, "...");
    row("truncate after blank", "truncate", "ab cdef", none, 6, "ab...");
    // 12 less 3 leaves "Bonjour t"; the cut word "t" goes, and so does the blank before it.
    row("truncate sentence", "truncate", "Bonjour tout le monde", none, 12, "Bonjour...");
    row("truncate short enough", "truncate", "abc", none, 6, "abc");
    // 10 less 3 leaves exactly "Bonjour". The cut falls at a blank, so the word is complete and
    // stays.
    row("truncate at blank", "truncate", "Bonjour tout", none, 10, "Bonjour...");
    row("editDistance", "editDistance", "kitten", "sitting", 0, "3");
    // Null counts as empty, so the distance is the three letters to insert.
    row("editDistance null", "editDistance", none, "abc", 0, "3");
    // Two empty texts count as equal, which avoids dividing by a length of 0.
    row("similarity empty", "similarity", "", "", 0, "100");
    // One edit over the longer length of 5 leaves 80 percent.
    row("similarity", "similarity", "chat", "chats", 0, "80");
    // The closing '|' shows an empty last piece after "c".
    row("block", "block", "a.b.c", none, 3, "a.|b.|c|");
    row("block long words", "block", "abcdefgh.ij", none, 4, "...||...||.|ij|");
    row("block without delimiter", "block", "abc", none, 2, "");
    // With size 0 the cutting could not move forward, so the result is empty.
    row("block size zero", "block", "a.b", none, 0, "");
    // "&amp;" is replaced first, so "&amp;eacute;" becomes "&eacute;" and then "é". "&lt;" is left
    // as it is.
    row("htmlChars amp first", "htmlChars", "&amp;eacute;t&eacute; &lt;", none, 0, u"été &lt;"_s);
    row("htmlChars all", "htmlChars", "&egrave;&agrave;&ccedil;&ecirc;&icirc;&ocirc;&acirc;&ugrave;", none,
        0, u"èàçêîôâù"_s);
}

void TestStringUtils::operations()
{
    QFETCH(QString, op);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, n);
    QFETCH(QString, expected);
    // For an unknown name value() returns an empty std::function, and calling that throws, so a
    // misspelt operation is reported here by its name.
    QVERIFY2(ops().contains(op), qPrintable(op));
    QCOMPARE(ops().value(op)(a, b, n), expected);
}

void TestStringUtils::nullTextGivesEmptyText()
{
    // These return a number, a flag or a list, for which null input does not mean an empty text;
    // three of them are checked after the loop.
    const QSet<QString> notTexts = {"beginsWith", "endsWith", "countOf", "maxHeight", "hasText", "isEmpty",
                                    "isNumeric", "wordCount", "editDistance", "similarity", "block"};
    for (auto it = ops().cbegin(); it != ops().cend(); ++it) {
        if (notTexts.contains(it.key()))
            continue;
        // The other arguments are not empty on purpose: padding to 3 with "x|y", or quoting, must
        // still add nothing to a null text. The result must be empty without being null.
        const QString result = it.value()(QString(), QStringLiteral("x|y"), 3);
        QVERIFY2(!result.isNull() && result.isEmpty(), qPrintable(it.key()));
    }
    QCOMPARE(StringUtils::getMaxHeightFromHTMLContent(QString()), -1);
    QVERIFY(StringUtils::block(QString(), 3).isEmpty());
    QVERIFY(!StringUtils::hasText(QString()));
}

void TestStringUtils::proxyEncodesOnlyImageSources()
{
    const QString proxy = QStringLiteral("/cgi-bin/imageproxy.pl?url=");
    // The link holds the same address as the first image and must stay as it is. Within an image
    // source a blank becomes %20 and "é" its two UTF-8 bytes, %C3%A9. The second image shows which
    // signs stay unescaped; of those, the comma and "@" are encoded.
    const QString html = u"<a href=\"http://h/i é.png\">l</a><img src=\"http://h/i é.png\"> "
                         u"<img src=\"x!*'()~-_.,@\">"_s;
    const QString expected = u"<a href=\"http://h/i é.png\">l</a>"
                             u"<img src=\"/cgi-bin/imageproxy.pl?url=http%3A%2F%2Fh%2Fi%20%C3%A9.png\"> "
                             u"<img src=\"/cgi-bin/imageproxy.pl?url=x!*'()~-_.%2C%40\">"_s;
    QCOMPARE(StringUtils::prefixImageUrlsWithProxy(proxy, html), expected);
    const QString noImage = QStringLiteral("<a href=\"http://h/\">l</a>");
    QCOMPARE(StringUtils::prefixImageUrlsWithProxy(proxy, noImage), noImage);
}

QTEST_GUILESS_MAIN(TestStringUtils)
#include "tst_StringUtils.moc"

#pragma once

#include <QString>
#include <QStringList>

// Stateless text operations. Lengths and positions count UTF-16 code units.
// Every operation takes a null text as its first argument: text results are
// then "", tests false (isEmpty true), counts 0. Searched texts are literal.
// Whitespace is blank, tab, carriage return and line feed; a word character is
// an ASCII letter, an ASCII digit or "_".
class StringUtils {
public:
    // Every character other than A-Z, a-z and 0-9 becomes "_"; the length stays.
    static QString escapeSQL(const QString& text);

    static bool beginsWith(const QString& text, const QString& prefix);
    static bool endsWith(const QString& text, const QString& suffix);
    // Non-overlapping occurrences from the left; an empty searched text counts 0.
    static int countOf(const QString& text, const QString& searched, bool caseSensitive = true);
    static QString remove(const QString& text, const QString& searched, bool caseSensitive = true);

    // The largest ` height="..."` value (without "px"/"em", cut to an integer), or -1.
    static int getMaxHeightFromHTMLContent(const QString& html);
    // Control characters (C0, DEL, C1) and the Unicode line and paragraph
    // separators written as visible escapes: "\n", "\r", "\t", "\x1b",
    // "\u2028". A text without them comes back unchanged; so does an already
    // escaped one, so a log line never breaks or turns into another.
    static QString escapeControlCharacters(const QString& text);
    // Drops every CR LF pair, then removeExtraWhitespace.
    static QString removeSuccessiveNewLines(const QString& text);
    // Every link opens in a new window.
    static QString setAllHTMLLinkExternal(const QString& html);
    // Every image source goes through the proxy, its URL percent-encoded.
    static QString prefixImageUrlsWithProxy(const QString& proxyPath, const QString& html);

    static QString afterFirst(const QString& text, const QString& searched);
    static QString afterLast(const QString& text, const QString& searched);
    static QString beforeFirst(const QString& text, const QString& searched);
    static QString beforeLast(const QString& text, const QString& searched);
    static QString between(const QString& text, const QString& start, const QString& end);
    static bool contains(const QString& text, const QString& searched);
    static bool hasText(const QString& text);
    static bool isEmpty(const QString& text);
    static bool isNumeric(const QString& text);
    // 0 to 15 for a hexadecimal digit of either case, -1 otherwise.
    static int hexDigitValue(QChar c);
    // Whole copies of the pad until the length is reached; an empty pad changes nothing.
    static QString padLeft(const QString& text, const QString& pad, int length);
    static QString padRight(const QString& text, const QString& pad, int length);
    static QString trim(const QString& text);
    static QString trimLeft(const QString& text);
    static QString trimRight(const QString& text);
    static QString removeExtraWhitespace(const QString& text);
    static QString stripTags(const QString& text);
    static QString quote(const QString& text);
    static QString reverse(const QString& text);
    static QString reverseWords(const QString& text);
    static int wordCount(const QString& text);
    static QString capitalize(const QString& text, bool allWords = false);
    static QString properCase(const QString& text);
    static QString swapCase(const QString& text);
    static QString truncate(const QString& text, int length, const QString& suffix = QStringLiteral("..."));
    static int editDistance(const QString& a, const QString& b);
    static double similarity(const QString& a, const QString& b);
    // A size below 1 gives an empty list.
    static QStringList block(const QString& text, int size, const QString& delimiter = QStringLiteral("."));
    static QString formatStringWithHTMLChar(const QString& text);

    static bool isWhitespace(QChar c);
    static bool isWordChar(QChar c);

private:
    // Values of `marker` up to the next double quote; a value without its
    // closing quote is not collected. Pairs of (start, length).
    static QList<std::pair<int, int>> attributeValues(const QString& html, const QString& marker);
    static bool isBoundary(const QString& text, int pos);
};

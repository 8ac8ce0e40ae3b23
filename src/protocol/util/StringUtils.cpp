/*
 * Searches, cuts, cleans, escapes and compares texts, leaving the arguments untouched and keeping
 * nothing between calls but constants and compiled patterns. Many operations test for a null text
 * first and answer with kEmpty. The height and image-source operations both take their positions
 * from attributeValues. Trimming, blank collapsing and truncation rest on isWhitespace, while word
 * counting, capitals and truncation rest on isWordChar, so a change to either test shows in
 * several results at once.
 */
#include "protocol/util/StringUtils.h"

#include "protocol/net/RequestFormatter.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

const QString kEmpty = QStringLiteral("");

// Used on results that were built up piece by piece and may still be a null QString when nothing
// was added.
QString nonNull(QString text)
{
    return text.isNull() ? kEmpty : text;
}

int indexOf(const QString& text, const QString& searched, int from, bool caseSensitive)
{
    return int(text.indexOf(searched, from, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive));
}

} // namespace

bool StringUtils::isWhitespace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r';
}

bool StringUtils::isWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
}

// Holds where exactly one side of pos is a word character; beyond either end of the text counts as
// no word character. pos may equal the text's size: "a b" has boundaries at 0, 1, 2 and 3.
bool StringUtils::isBoundary(const QString& text, int pos)
{
    const bool left = pos > 0 && isWordChar(text.at(pos - 1));
    const bool right = pos < text.size() && isWordChar(text.at(pos));
    return left != right;
}

QString StringUtils::escapeSQL(const QString& text)
{
    if (text.isNull())
        return kEmpty;
    QString out = text;
    // Each code unit is judged alone, so the accented letter, the apostrophe and the blank of
    // "O'Neil é" each become one "_", giving "O_Neil__".
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        const bool keep = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
        if (!keep)
            c = QLatin1Char('_');
    }
    return out;
}

bool StringUtils::beginsWith(const QString& text, const QString& prefix)
{
    return !text.isNull() && text.startsWith(prefix);
}

bool StringUtils::endsWith(const QString& text, const QString& suffix)
{
    return !text.isNull() && text.endsWith(suffix);
}

int StringUtils::countOf(const QString& text, const QString& searched, bool caseSensitive)
{
    // An empty searched text must stop here: it is found at every position and would never move
    // the loop below forward.
    if (text.isNull() || searched.isEmpty())
        return 0;
    int count = 0;
    // The search resumes behind the whole match, so "aaa" holds "aa" once.
    for (int pos = indexOf(text, searched, 0, caseSensitive); pos >= 0;
         pos = indexOf(text, searched, pos + int(searched.size()), caseSensitive))
        ++count;
    return count;
}

// Copies the stretches between matches into a new text. What closes up after a removal is not
// searched again: taking "ab" out of "aabb" leaves "ab".
QString StringUtils::remove(const QString& text, const QString& searched, bool caseSensitive)
{
    if (text.isNull())
        return kEmpty;
    if (searched.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    int from = 0;
    for (int pos = indexOf(text, searched, 0, caseSensitive); pos >= 0;
         pos = indexOf(text, searched, from, caseSensitive)) {
        out += QStringView(text).mid(from, pos - from);
        from = pos + int(searched.size());
    }
    // The rest behind the last match, or the whole text when there was none.
    out += QStringView(text).mid(from);
    return nonNull(out);
}

// The marker has to include the opening quote. The pairs are positions in html, ascending and
// without overlap, which prefixImageUrlsWithProxy relies on. In `<p height="12">` the marker `
// height="` is found at 2 and is 9 long, so the pair is (11, 2).
QList<std::pair<int, int>> StringUtils::attributeValues(const QString& html, const QString& marker)
{
    QList<std::pair<int, int>> values;
    int from = 0;
    for (;;) {
        const int at = int(html.indexOf(marker, from));
        if (at < 0)
            break;
        const int start = at + int(marker.size());
        const int close = int(html.indexOf(QLatin1Char('"'), start));
        if (close < 0)
            break;
        values.append({start, close - start});
        // Resumes behind the closing quote, so text inside a value is not taken for another
        // marker.
        from = close + 1;
    }
    return values;
}

// Reads each height as a number and keeps the largest; -1 remains when there is no usable one.
// "12.9px" counts as 12.9 and comes back as 12.
int StringUtils::getMaxHeightFromHTMLContent(const QString& html)
{
    if (html.isNull())
        return -1;
    double result = -1;
    for (const auto& [start, length] : attributeValues(html, QStringLiteral(" height=\""))) {
        QString value = html.mid(start, length);
        value.remove(QStringLiteral("px"));
        value.remove(QStringLiteral("em"));
        value = trim(value);
        double number = 0;
        // A blank value counts as 0, which beats the starting -1; a text that is no number, such
        // as "50%", is passed over.
        if (!value.isEmpty()) {
            bool ok = false;
            number = value.toDouble(&ok);
            if (!ok || !std::isfinite(number))
                continue;
        }
        if (number > result)
            result = number;
    }
    // Capped before the conversion, because casting a double beyond the range of int is undefined.
    return int(std::min(std::trunc(result), double(std::numeric_limits<int>::max())));
}

QString StringUtils::removeSuccessiveNewLines(const QString& text)
{
    if (text.isNull())
        return kEmpty;
    QString out = text;
    // The pairs vanish without a blank in their place, so "a\r\nb" becomes "ab"; a lone line feed
    // is left for the next step, which makes "a\nb" into "a b".
    out.remove(QStringLiteral("\r\n"));
    return removeExtraWhitespace(out);
}

QString StringUtils::setAllHTMLLinkExternal(const QString& html)
{
    if (html.isEmpty())
        return kEmpty;
    QString out = html;
    // Existing targets go first, so that a link does not end up with two: `<a href="x"
    // target="_self">` becomes `<a target="_blank" href="x" >`. The match is literal, in lower
    // case and with double quotes.
    for (const char* target : {"target=\"_blank\"", "target=\"_self\"", "target=\"_parent\"", "target=\"_top\""})
        out.remove(QLatin1String(target));
    out.replace(QStringLiteral(" href="), QStringLiteral(" target=\"_blank\" href="));
    return out;
}

QString StringUtils::prefixImageUrlsWithProxy(const QString& proxyPath, const QString& html)
{
    if (html.isNull())
        return kEmpty;
    const auto values = attributeValues(html, QStringLiteral(" src=\""));
    QString out = html;
    // From the end, so that the earlier positions stay valid.
    for (auto it = values.crbegin(); it != values.crend(); ++it) {
        // Read from html, not from out: the positions belong to the unedited text.
        const QString url = html.mid(it->first, it->second);
        const QString encoded = RequestFormatter::encodeString(url);
        out.replace(it->first, it->second, proxyPath + encoded);
    }
    return out;
}

// For "a=b=c" and "=", this gives "b=c", afterLast "c", beforeFirst "a" and beforeLast "a=b". In
// all four a missing searched text gives an empty result, not the whole text, so the caller cannot
// tell it from a match with nothing on the wanted side.
QString StringUtils::afterFirst(const QString& text, const QString& searched)
{
    if (text.isNull())
        return kEmpty;
    const qsizetype at = text.indexOf(searched);
    return at < 0 ? kEmpty : text.mid(at + searched.size());
}

QString StringUtils::afterLast(const QString& text, const QString& searched)
{
    if (text.isNull())
        return kEmpty;
    const qsizetype at = text.lastIndexOf(searched);
    return at < 0 ? kEmpty : text.mid(at + searched.size());
}

QString StringUtils::beforeFirst(const QString& text, const QString& searched)
{
    if (text.isNull())
        return kEmpty;
    const qsizetype at = text.indexOf(searched);
    return at < 0 ? kEmpty : text.left(at);
}

QString StringUtils::beforeLast(const QString& text, const QString& searched)
{
    if (text.isNull())
        return kEmpty;
    const qsizetype at = text.lastIndexOf(searched);
    return at < 0 ? kEmpty : text.left(at);
}

QString StringUtils::between(const QString& text, const QString& start, const QString& end)
{
    if (text.isNull())
        return kEmpty;
    const qsizetype at = text.indexOf(start);
    if (at < 0)
        return kEmpty;
    // The end is searched only behind the start, so one delimiter can serve as both: between "|"
    // and "|", the text "|x|y|" gives "x".
    const qsizetype from = at + start.size();
    const qsizetype to = text.indexOf(end, from);
    return to < 0 ? kEmpty : text.mid(from, to - from);
}

bool StringUtils::contains(const QString& text, const QString& searched)
{
    return !text.isNull() && text.contains(searched);
}

// False for a null or empty text too, as there is no character to find. A non-breaking space
// counts as text, since isWhitespace knows four characters only.
bool StringUtils::hasText(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return !isWhitespace(c); });
}

// Blanks count as content here, unlike in hasText.
bool StringUtils::isEmpty(const QString& text)
{
    return text.isEmpty();
}

// Accepts "12", ".5" and "-1e3". A digit must follow the point, so "5." fails, and so do blanks
// around the number.
bool StringUtils::isNumeric(const QString& text)
{
    // Anchored: "$" would also match before a final line break.
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("[-+]?[0-9]*\\.?[0-9]+([eE][-+]?[0-9]+)?")));
    return !text.isNull() && re.match(text).hasMatch();
}

int StringUtils::hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// A pad of several characters can overshoot the length: "7" padded with "ab" to 4 grows to "ab7",
// then to "abab7".
QString StringUtils::padLeft(const QString& text, const QString& pad, int length)
{
    if (text.isNull())
        return kEmpty;
    QString out = text;
    // Without this, an empty pad would leave the loop below running for ever.
    if (pad.isEmpty())
        return out;
    while (out.size() < length)
        out.prepend(pad);
    return out;
}

QString StringUtils::padRight(const QString& text, const QString& pad, int length)
{
    if (text.isNull())
        return kEmpty;
    QString out = text;
    if (pad.isEmpty())
        return out;
    while (out.size() < length)
        out.append(pad);
    return out;
}

QString StringUtils::trim(const QString& text)
{
    return trimRight(trimLeft(text));
}

// Strips only what isWhitespace accepts; QString::trimmed would take further Unicode spaces as
// well.
QString StringUtils::trimLeft(const QString& text)
{
    if (text.isNull())
        return kEmpty;
    int i = 0;
    while (i < text.size() && isWhitespace(text.at(i)))
        ++i;
    return text.mid(i);
}

QString StringUtils::trimRight(const QString& text)
{
    if (text.isNull())
        return kEmpty;
    int n = int(text.size());
    while (n > 0 && isWhitespace(text.at(n - 1)))
        --n;
    return text.left(n);
}

// Trimming first means that no run touches either end; each inner run then becomes one blank,
// written at its first character. "  a \t\n b " gives "a b".
QString StringUtils::removeExtraWhitespace(const QString& text)
{
    const QString trimmed = trim(text);
    QString out;
    out.reserve(trimmed.size());
    bool inRun = false;
    for (QChar c : trimmed) {
        if (isWhitespace(c)) {
            if (!inRun)
                out += QLatin1Char(' ');
            inRun = true;
        } else {
            out += c;
            inRun = false;
        }
    }
    return nonNull(out);
}

QString StringUtils::stripTags(const QString& text)
{
    if (text.isNull())
        return kEmpty;
    // Takes everything from "<" to the next ">", line breaks included, whether or not it is a real
    // tag: "a < b > c" loses "< b >". The text between tags and the entities stay, as does "<>".
    static const QRegularExpression re(QStringLiteral("</?[^>]+>"));
    QString out = text;
    return out.remove(re);
}

// Escapes in a single pass, so the backslashes it adds are not escaped again. A tab passes as it
// is. An empty text gives a pair of quotes, a null one gives kEmpty without them.
QString StringUtils::quote(const QString& text)
{
    if (text.isNull())
        return kEmpty;
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'"': out += QStringLiteral("\\\""); break;
        default: out += c;
        }
    }
    return out + QLatin1Char('"');
}

QString StringUtils::reverse(const QString& text)
{
    if (text.isNull())
        return kEmpty;
    QString out = text;
    std::reverse(out.begin(), out.end());
    return out;
}

QString StringUtils::reverseWords(const QString& text)
{
    if (text.isNull())
        return kEmpty;
    static const QRegularExpression ws(QStringLiteral("[ \\t\\r\\n]+"));
    QStringList pieces = text.split(ws);
    std::reverse(pieces.begin(), pieces.end());
    return nonNull(pieces.join(QString()));
}

// Counts the places where a run of word characters starts. An apostrophe ends a run, so "it's ok"
// counts 3.
int StringUtils::wordCount(const QString& text)
{
    int count = 0;
    bool inWord = false;
    for (QChar c : text) {
        const bool w = isWordChar(c);
        if (w && !inWord)
            ++count;
        inWord = w;
    }
    return count;
}

// Leading whitespace is dropped and letters that are not capitalized keep their case. With
// allWords, "two words" gives "Two Words".
QString StringUtils::capitalize(const QString& text, bool allWords)
{
    QString out = trimLeft(text);
    if (allWords) {
        for (int i = 0; i < out.size(); ++i)
            if (i == 0 || isBoundary(out, i))
                out[i] = out.at(i).toUpper();
    } else if (!out.isEmpty() && isWordChar(out.at(0))) {
        out[0] = out.at(0).toUpper();
    }
    return out;
}

QString StringUtils::properCase(const QString& text)
{
    if (text.isNull())
        return kEmpty;
    QString out = text.toLower();
    // The first sentence starts at the first word character.
    for (int i = 0; i < out.size(); ++i) {
        if (isWordChar(out.at(i))) {
            out[i] = out.at(i).toUpper();
            break;
        }
    }
    for (int i = 0; i < out.size(); ++i) {
        // Boundaries on both sides mean the letter stands alone, so the "i" of "it" is not taken.
        if (out.at(i) == QLatin1Char('i') && isBoundary(out, i) && isBoundary(out, i + 1)) {
            out[i] = QLatin1Char('I');
            break;
        }
    }
    return out;
}

QString StringUtils::swapCase(const QString& text)
{
    if (text.isNull())
        return kEmpty;
    QString out = text;
    for (QChar& c : out) {
        if (isWordChar(c)) {
            c = c.isLower() ? c.toUpper() : c.toLower();
            break;
        }
    }
    return out;
}

// The suffix is counted within length. "hello big world" cut to 14 keeps 11 characters, "hello big
// w"; the cut is inside "world", so "w" and the blank go and "hello big..." results.
QString StringUtils::truncate(const QString& text, int length, const QString& suffix)
{
    if (text.isNull())
        return kEmpty;
    const int kept = length - int(suffix.size());
    // Also covers a length too short for the suffix: the text then comes back whole. Past this
    // test text.at(kept) is a valid position.
    if (kept < 0 || text.size() <= kept)
        return text;
    QString out = text.left(kept);
    if (!isWhitespace(text.at(kept))) {
        // The cut falls inside a word: drop that word, or the blanks before the cut.
        int n = int(out.size());
        // When the cut falls within the very first word, nothing of it is left and the result is
        // the suffix alone.
        if (n > 0 && isWordChar(out.at(n - 1))) {
            while (n > 0 && isWordChar(out.at(n - 1)))
                --n;
        } else {
            while (n > 0 && isWhitespace(out.at(n - 1)))
                --n;
        }
        out = trimRight(out.left(n));
    }
    return out + suffix;
}

// Levenshtein distance with two rows instead of the full table. previous[j] is the cost of turning
// the first i - 1 characters of a into the first j of b. Characters are compared exactly, case
// included: "kitten" to "sitting" is 3. Time grows with the product of both lengths.
int StringUtils::editDistance(const QString& a, const QString& b)
{
    const int n = int(a.size());
    const int m = int(b.size());
    std::vector<int> previous(m + 1), current(m + 1);
    for (int j = 0; j <= m; ++j)
        previous[j] = j;
    for (int i = 1; i <= n; ++i) {
        current[0] = i;
        for (int j = 1; j <= m; ++j) {
            const int cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            // The cheapest of dropping a character of a, inserting one of b, or replacing one by
            // the other, which is free when they are equal.
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
        }
        std::swap(previous, current);
    }
    // The last swap put the finished row here; with an empty a it is still the starting row, which
    // gives m.
    return previous[m];
}

// A percentage from 0 to 100, as the distance cannot exceed the longer length: "kitten" and
// "sitting" give 100 * (1 - 3/7), about 57.1. Two empty texts count as equal, which also avoids a
// division by zero.
double StringUtils::similarity(const QString& a, const QString& b)
{
    const qsizetype longest = std::max(a.size(), b.size());
    if (longest == 0)
        return 100.0;
    return 100.0 * (1.0 - double(editDistance(a, b)) / double(longest));
}

// Cuts behind the last delimiter within each window of size characters, and starts the next window
// there. "ab.cd." with size 4 sees "ab.c", keeps "ab.", then sees and keeps "cd.".
QStringList StringUtils::block(const QString& text, int size, const QString& delimiter)
{
    QStringList pieces;
    // A text without the delimiter gives an empty list, not a single piece.
    if (size < 1 || text.isNull() || !text.contains(delimiter))
        return pieces;
    int pos = 0;
    while (pos < text.size()) {
        const QString window = text.mid(pos, size);
        const qsizetype last = window.lastIndexOf(delimiter);
        if (last < 0) {
            pieces.append(truncate(window, int(window.size())));
            pieces.append(kEmpty);
            pos += int(window.size());
        } else {
            // An empty delimiter matches at the window's end: the whole window.
            const int keep = int(last + delimiter.size());
            pieces.append(window.left(keep));
            pos += keep;
        }
    }
    return pieces;
}

QString StringUtils::formatStringWithHTMLChar(const QString& text)
{
    if (text.isNull())
        return kEmpty;
    // The order counts: "&amp;" is replaced first, so "&amp;eacute;" becomes "&eacute;" and then
    // "é". Names are matched with their case, so "&Eacute;" stays.
    static const std::pair<const char*, const char16_t*> table[] = {
        {"&amp;", u"&"},    {"&eacute;", u"é"}, {"&egrave;", u"è"}, {"&agrave;", u"à"},
        {"&ccedil;", u"ç"}, {"&ecirc;", u"ê"},  {"&icirc;", u"î"},  {"&ocirc;", u"ô"},
        {"&acirc;", u"â"},  {"&ugrave;", u"ù"},
    };
    QString out = text;
    for (const auto& [from, to] : table)
        out.replace(QLatin1String(from), QString::fromUtf16(to));
    return out;
}

namespace {

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}

} // namespace

// Backslashes are not control characters and pass unchanged, which is why a second pass finds
// nothing to do.
QString StringUtils::escapeControlCharacters(const QString& text)
{
    // Looks for the first character to escape, so that a text without one is returned without
    // building a copy.
    qsizetype first = 0;
    while (first < text.size() && !isControl(text.at(first).unicode()))
        ++first;
    if (first == text.size())
        return text;
    static const char hex[] = "0123456789abcdef";
    QString out = text.left(first);
    out.reserve(text.size() + 16);
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (!isControl(c)) {
            out += QChar(c);
            continue;
        }
        switch (c) {
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        default:
            // Two hex digits cover everything up to 0xff: 0x1b gives "\x1b". Only the line and
            // paragraph separators, 0x2028 and 0x2029, need the four-digit form.
            if (c <= 0xff) {
                out += QLatin1String("\\x");
                out += QLatin1Char(hex[c >> 4]);
                out += QLatin1Char(hex[c & 0xf]);
            } else {
                out += QLatin1String("\\u");
                for (int shift = 12; shift >= 0; shift -= 4)
                    out += QLatin1Char(hex[(c >> shift) & 0xf]);
            }
        }
    }
    return out;
}

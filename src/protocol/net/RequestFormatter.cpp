/*
 * Builds form-encoded command bodies and converts text to and from percent-encoding. Pushing only
 * appends pairs in call order; serialize later turns each value into text through toText and
 * encodes it. An absent value goes out as the word null, so the receiver cannot tell it from the
 * text "null".
 */
#include "protocol/net/RequestFormatter.h"

#include "protocol/util/NumberUtils.h"
#include "protocol/util/StringUtils.h"

#include <QStringDecoder>

#include <array>

namespace {

// Runs at compile time. The table starts all false, so a byte not listed here gets escaped.
constexpr std::array<bool, 256> makeUnreserved()
{
    std::array<bool, 256> table{};
    for (int c = 'A'; c <= 'Z'; ++c)
        table[c] = true;
    for (int c = 'a'; c <= 'z'; ++c)
        table[c] = true;
    for (int c = '0'; c <= '9'; ++c)
        table[c] = true;
    for (char c : {'-', '_', '.', '!', '~', '*', '\'', '(', ')'})
        table[static_cast<unsigned char>(c)] = true;
    return table;
}

constexpr std::array<bool, 256> kUnreserved = makeUnreserved();
constexpr char kHex[] = "0123456789ABCDEF";

const QString kNull = QStringLiteral("null");

} // namespace

void RequestFormatter::push(const QString& key, const QVariant& value)
{
    m_dict.append({key, value});
}

void RequestFormatter::pushArray(const QString& key, const QVariantList& values)
{
    // The key is repeated for each value, so an empty list leaves no trace of it in the body.
    for (const QVariant& v : values)
        push(key, v);
}

void RequestFormatter::pushArray(const QString& key, const QStringList& values)
{
    for (const QString& v : values)
        push(key, v);
}

void RequestFormatter::pushObject(const Record& record)
{
    for (const Pair& p : record)
        push(p.first, p.second);
}

QString RequestFormatter::serialize(const QString& separator) const
{
    QString body;
    for (qsizetype i = 0; i < m_dict.size(); ++i) {
        if (i > 0)
            body += separator;
        body += encodeString(m_dict[i].first);
        body += QLatin1Char('=');
        body += encodeString(m_dict[i].second);
    }
    return body;
}

// Gives the unescaped text. A null QString becomes "null" while an empty one stays empty, so the
// two differ in the body: "K=null" against "K=".
QString RequestFormatter::toText(const QVariant& value)
{
    if (!value.isValid())
        return kNull;
    switch (value.metaType().id()) {
    case QMetaType::QString: {
        const QString text = value.toString();
        return text.isNull() ? kNull : text;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return NumberUtils::toText(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    // Signed bytes are written as numbers, not as characters; UChar below follows the same rule.
    case QMetaType::SChar:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        return QString::number(value.toULongLong());
    case QMetaType::Nullptr:
        return kNull;
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

QString RequestFormatter::encodeString(const QVariant& value)
{
    return encodeString(toText(value));
}

// Works on UTF-8 bytes, not on characters: "é a" becomes "%C3%A9%20a".
QString RequestFormatter::encodeString(const QString& text)
{
    if (text.isNull())
        return kNull;
    // Pure unreserved ASCII is common (command words, numbers): no copy.
    bool plain = true;
    for (QChar c : text) {
        // The range test must come first, since the table has 256 entries and a QChar can be far
        // larger.
        if (c.unicode() >= 0x80 || !kUnreserved[c.unicode()]) {
            plain = false;
            break;
        }
    }
    if (plain)
        return text;

    const QByteArray utf8 = text.toUtf8();
    QString out;
    // One byte gives at most three characters, so the buffer cannot overflow; the unused tail is
    // cut off after the loop.
    out.resize(utf8.size() * 3);
    QChar* w = out.data();
    for (char ch : utf8) {
        // Plain char may be signed: without the cast, byte 0xC3 could become a negative index.
        const auto b = static_cast<unsigned char>(ch);
        if (kUnreserved[b]) {
            *w++ = QLatin1Char(ch);
        } else {
            *w++ = QLatin1Char('%');
            *w++ = QLatin1Char(kHex[b >> 4]);
            *w++ = QLatin1Char(kHex[b & 0xF]);
        }
    }
    out.truncate(w - out.constData());
    return out;
}

QString RequestFormatter::decodeString(const QString& text, bool* ok)
{
    if (ok)
        *ok = true;
    auto fail = [ok] {
        if (ok)
            *ok = false;
        return QString();
    };

    QString decoded;
    decoded.reserve(text.size());
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size();) {
        if (text.at(i) != QLatin1Char('%')) {
            decoded += text.at(i++);
            continue;
        }
        // A run of %XX groups is one UTF-8 sequence (or several).
        bytes.clear();
        while (i < text.size() && text.at(i) == QLatin1Char('%')) {
            // Both digits must lie inside the text, so a trailing "%4" fails.
            if (i + 2 >= text.size())
                return fail();
            const int hi = StringUtils::hexDigitValue(text.at(i + 1));
            const int lo = StringUtils::hexDigitValue(text.at(i + 2));
            if (hi < 0 || lo < 0)
                return fail();
            // Bytes are gathered before decoding because one character can span several groups:
            // "%C3%A9" is a single "é".
            bytes.append(char(hi * 16 + lo));
            i += 3;
        }
        // Stateless makes a sequence cut short at the end of the run an error instead of waiting
        // for more bytes. ConvertInitialBom keeps a leading byte order mark as a character.
        QStringDecoder utf8(QStringDecoder::Utf8,
                            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        const QString chunk = utf8(bytes);
        if (utf8.hasError())
            return fail();
        decoded += chunk;
    }

    // The reserved characters that commands carry encoded twice.
    static const std::pair<const char*, QChar> twice[] = {
        {"%2C", QLatin1Char(',')}, {"%3F", QLatin1Char('?')}, {"%3A", QLatin1Char(':')},
        {"%26", QLatin1Char('&')}, {"%3D", QLatin1Char('=')}, {"%24", QLatin1Char('$')},
        {"%23", QLatin1Char('#')},
    };
    // "%252C" is "%2C" after the first pass and "," after this one. The match is case-sensitive,
    // so a remaining "%2c" is left alone.
    for (const auto& [from, to] : twice)
        decoded.replace(QLatin1String(from), QString(to));
    // An empty input gives empty but non-null text, which keeps null as the sign of failure.
    return decoded.isNull() ? QStringLiteral("") : decoded;
}

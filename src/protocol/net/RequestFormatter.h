#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>

// One form-encoded command body under construction: ordered key/value pairs,
// a key possibly repeated. Values are QVariants written as text: a double in
// the system's number form, an integer in decimal, a flag as "true"/"false",
// and an absent value (invalid QVariant, null QString, nullptr) as "null".
class RequestFormatter {
public:
    using Pair = std::pair<QString, QVariant>;
    // A record for pushObject: an ordered list of pairs, pushed in its order.
    using Record = QList<Pair>;

    void push(const QString& key, const QVariant& value);
    void pushArray(const QString& key, const QVariantList& values);
    void pushArray(const QString& key, const QStringList& values);
    void pushObject(const Record& record);

    const QList<Pair>& dict() const { return m_dict; }

    // "key=value" pairs, each side encoded, joined by the separator.
    QString serialize(const QString& separator = QStringLiteral("&")) const;

    // UTF-8 percent-encoding of every character other than A-Z a-z 0-9 and
    // - _ . ! ~ * ' ( ), with upper-case hexadecimal; a space is "%20".
    static QString encodeString(const QString& text);
    static QString encodeString(const QVariant& value);
    static QString encodeString(const char* text) { return encodeString(QString::fromUtf8(text)); }

    // Percent-decoding of a URI component, then a second pass over the
    // upper-case "%2C %3F %3A %26 %3D %24 %23". A "%" without two hexadecimal
    // digits or bytes that are not UTF-8 fail: null text and *ok false.
    static QString decodeString(const QString& text, bool* ok = nullptr);

    // The text a value is sent as.
    static QString toText(const QVariant& value);

private:
    QList<Pair> m_dict;
};

/*
 * Keeps users for offline login and checks their passwords against a salted hash. setUser draws a
 * salt, hashes the password and hands a complete row to the write queue; getUser queues a lookup
 * that comes back through onRead, which recomputes the hash before it gives out the stored answer.
 * An unknown user and a wrong password get the same reply: an empty name and no user.
 */
#include "storage/stores/UserPersistor.h"

#include "protocol/log/DebugLogger.h"

#include <QStringList>
#include <QTimer>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {
const QChar KEY_SEPARATOR = QLatin1Char(':');
const QChar HASH_SEPARATOR = QLatin1Char('$');
// Below this a stored hash is not accepted: it could be forced offline.
constexpr int MIN_ITERATIONS = 10000;
// The count is read from the stored row, so this bound limits how long one check can keep the
// thread busy.
constexpr int MAX_ITERATIONS = 10000000;

QByteArray derive(const QByteArray& salt, const QString& password, int iterations)
{
    const QByteArray secret = password.toUtf8();
    // The buffer has its full size beforehand because OpenSSL writes straight into it. A failure
    // returns an empty array, which the callers test for.
    QByteArray out(UserPersistor::HASH_BYTES, '\0');
    if (PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()), iterations,
                          EVP_sha256(), int(out.size()), reinterpret_cast<unsigned char*>(out.data()))
        != 1)
        return {};
    return out;
}
}

UserPersistor::UserPersistor(const QString& dbName, InitHandler initHandler, QObject* parent)
    : TypedQueuedPersistor(dbName.isNull() ? DATABASE_NAME : dbName, std::move(initHandler), parent)
{
    // A batch that fails in a store holding user data is queued again by WriteBatch instead of
    // being dropped.
    setHoldsUserData(true);
    setDamagedFilePolicy(DamagedFilePolicy::MoveAside);
}

std::unique_ptr<TableStructure> UserPersistor::createTableStruct()
{
    auto structure = std::make_unique<TableStructure>(TABLE_NAME, _dbName);
    structure->addField(FIELD_USERKEY, TableStructure::FIELD_TEXT, false, true);
    structure->addField(FIELD_APPLICATION, TableStructure::FIELD_TEXT);
    structure->addField(FIELD_USERNAME, TableStructure::FIELD_TEXT);
    structure->addField(FIELD_SALT, TableStructure::FIELD_TEXT);
    structure->addField(FIELD_PASSWORD, TableStructure::FIELD_TEXT);
    structure->addField(FIELD_XML, TableStructure::FIELD_XML);
    return structure;
}

// Prefix "ab12" and name "a:b" give "ab12:a:b", which still splits in one way at the first
// separator.
QString UserPersistor::userKey(const QString& applicationPrefix, const QString& name)
{
    // The prefix is hexadecimal, so the first ":" ends it.
    return applicationPrefix + KEY_SEPARATOR + name;
}

QString UserPersistor::hashPassword(const QByteArray& salt, const QString& password, int iterations)
{
    const QByteArray hash = derive(salt, password, iterations);
    if (hash.isEmpty())
        return {};
    // The count is written beside the hash, so a row stays verifiable after the default count
    // changes.
    return HASH_SCHEME + HASH_SEPARATOR + QString::number(iterations) + HASH_SEPARATOR
           + QString::fromLatin1(hash.toHex());
}

bool UserPersistor::verifyPassword(const QString& stored, const QByteArray& salt, const QString& password)
{
    const QStringList parts = stored.split(HASH_SEPARATOR);
    if (parts.size() != 3 || parts.at(0) != HASH_SCHEME || salt.isEmpty())
        return false;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    if (!ok || iterations < MIN_ITERATIONS || iterations > MAX_ITERATIONS)
        return false;
    // fromHex skips characters that are not hexadecimal, so a damaged text shows up as a wrong
    // length: 64 digits are needed for 32 bytes.
    const QByteArray expected = QByteArray::fromHex(parts.at(2).toLatin1());
    if (expected.size() != HASH_BYTES)
        return false;
    const QByteArray actual = derive(salt, password, iterations);
    // The sizes are compared first because a failed derivation is empty and must not match.
    // CRYPTO_memcmp takes the same time wherever the bytes differ.
    return actual.size() == expected.size() && CRYPTO_memcmp(actual.constData(), expected.constData(), size_t(actual.size())) == 0;
}

QString UserPersistor::withoutSessionId(const XmlAnswer& xml)
{
    if (!xml.isXml())
        return xml.toString();
    // A copy: the caller's answer keeps its session id.
    pugi::xml_document copy;
    copy.reset(*xml.document());
    // This covers the USER elements directly under the root element; deeper ones are left as they
    // are.
    for (pugi::xml_node user : copy.document_element().children("USER"))
        user.remove_attribute("id");
    return XmlAnswer::nodeText(copy.document_element());
}

void UserPersistor::setUser(const QString& name, const QString& password, const XmlAnswer& xml)
{
    const QString& prefix = PREFIX_APPNAME;
    if (prefix.isEmpty() || name.isEmpty()) {
        DebugLogger::error(QStringLiteral("Utilisateur non enregistré : application ou nom d'utilisateur absent"), this,
                           "setUser");
        return;
    }
    QByteArray salt(SALT_BYTES, '\0');
    // RAND_bytes returns 1 on success. Without a fresh salt no row is written, and a row stored
    // earlier stays as it was.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), int(salt.size())) != 1) {
        DebugLogger::error(QStringLiteral("Utilisateur non enregistré : aléa indisponible"), this, "setUser");
        return;
    }
    const QString hash = hashPassword(salt, password);
    if (hash.isNull()) {
        DebugLogger::error(QStringLiteral("Utilisateur non enregistré : empreinte impossible"), this, "setUser");
        return;
    }
    // The same map serves an insert as it stands and an update once its fixed fields are removed.
    processObject(QVariantMap{{FIELD_USERKEY, userKey(prefix, name)},
                              {FIELD_APPLICATION, prefix},
                              {FIELD_USERNAME, name},
                              {FIELD_SALT, QString::fromLatin1(salt.toHex())},
                              {FIELD_PASSWORD, hash},
                              {FIELD_XML, withoutSessionId(xml)}});
}

void UserPersistor::getUser(const QString& name, const QString& password, UserHandler handler)
{
    const QString& prefix = PREFIX_APPNAME;
    if (prefix.isEmpty() || name.isEmpty()) {
        // Answered later all the same, as a lookup is.
        QTimer::singleShot(0, this, [handler] {
            if (handler)
                handler(QString(), std::nullopt);
        });
        return;
    }
    // The password travels with the request because it cannot be hashed until the row has given
    // its salt.
    addToQueueSelect(QVariant::fromValue(Read{userKey(prefix, name), password, std::move(handler)}));
}

void UserPersistor::onRead(const Read& read, const QVariantMap* row)
{
    // The handler is called without a test here: onSelection drops a lookup that has none.
    if (!row) {
        read.handler(QString(), std::nullopt);
        return;
    }
    const QByteArray salt = QByteArray::fromHex(row->value(FIELD_SALT).toString().toLatin1());
    if (!verifyPassword(row->value(FIELD_PASSWORD).toString(), salt, read.password)) {
        read.handler(QString(), std::nullopt);
        return;
    }
    StoredUser user;
    user.username = row->value(FIELD_USERNAME).toString();
    // The stored answer is parsed only once the password has matched.
    user.xml = XmlAnswer::parseText(row->value(FIELD_XML).toString());
    read.handler(user.username, user);
}

std::optional<QVariantMap> UserPersistor::getFieldAndValueForInsert(const QVariant& object)
{
    return object.toMap();
}

std::optional<std::pair<QVariantMap, PredicatePrinter>> UserPersistor::getFieldAndValueAndPredicateForUpdate(
    const QVariant& object)
{
    QVariantMap row = object.toMap();
    // The predicate is built before the loop removes the user key it needs. What remains to be set
    // is the salt, the password hash and the XML.
    const PredicatePrinter predicate = keyEquals(FIELD_USERKEY, row.value(FIELD_USERKEY));
    for (const QString& fixed : {FIELD_USERKEY, FIELD_APPLICATION, FIELD_USERNAME})
        row.remove(fixed);
    return std::make_pair(row, predicate);
}

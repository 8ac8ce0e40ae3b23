#pragma once

#include "storage/stores/IUserPersistor.h"
#include "storage/stores/TypedQueuedPersistor.h"

#include <QByteArray>
#include <QString>

// The offline users: one row per server application and user name that logged
// in online, with a salted slow hash of the password (never the password
// itself) and the identification answer stripped of its session id. A user
// is found only under the application it logged in to.
class UserPersistor : public TypedQueuedPersistor<UserPersistor>, public IUserPersistor {
    Q_OBJECT
public:
    static inline const QString DATABASE_NAME = PREFIX_DBNAME + QStringLiteral("application");
    static inline const QString TABLE_NAME = QStringLiteral("users");
    static inline const QString FIELD_USERKEY = QStringLiteral("userkey");
    static inline const QString FIELD_APPLICATION = QStringLiteral("application");
    static inline const QString FIELD_USERNAME = QStringLiteral("username");
    static inline const QString FIELD_SALT = QStringLiteral("salt");
    static inline const QString FIELD_PASSWORD = QStringLiteral("password");
    static inline const QString FIELD_XML = QStringLiteral("xml");

    // PBKDF2-HMAC-SHA256, its salt drawn anew at every write.
    static constexpr int SALT_BYTES = 16;
    static constexpr int HASH_BYTES = 32;
    static constexpr int PBKDF2_ITERATIONS = 100000;
    static inline const QString HASH_SCHEME = QStringLiteral("pbkdf2-sha256");

    // A null database name means the application database.
    explicit UserPersistor(const QString& dbName = QString(), InitHandler initHandler = {}, QObject* parent = nullptr);

    // Looked up under the application in use (the database prefix). Requests
    // for one user within the read window: only the last one is answered.
    void getUser(const QString& name, const QString& password, UserHandler handler) override;
    // Stores or replaces the user of the application in use.
    void setUser(const QString& name, const QString& password, const XmlAnswer& xml) override;

    // The row key: the application prefix, ":" and the user name.
    static QString userKey(const QString& applicationPrefix, const QString& name);
    // "pbkdf2-sha256$iterations$hex", or null when the hash cannot be computed.
    static QString hashPassword(const QByteArray& salt, const QString& password, int iterations = PBKDF2_ITERATIONS);
    static bool verifyPassword(const QString& stored, const QByteArray& salt, const QString& password);
    // The identification answer as stored: every USER element loses its "id".
    static QString withoutSessionId(const XmlAnswer& xml);

    struct Read {
        QString key;
        QString password;
        UserHandler handler;
    };

protected:
    std::unique_ptr<TableStructure> createTableStruct() override;
    std::optional<QVariantMap> getFieldAndValueForInsert(const QVariant& object) override;
    std::optional<std::pair<QVariantMap, PredicatePrinter>> getFieldAndValueAndPredicateForUpdate(
        const QVariant& object) override;

private:
    friend class TypedQueuedPersistor<UserPersistor>;
    void onRead(const Read& read, const QVariantMap* row);
};

Q_DECLARE_METATYPE(UserPersistor::Read)

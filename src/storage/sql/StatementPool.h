#pragma once

#include "storage/sql/CustomSQLConnection.h"
#include "storage/sql/CustomSQLStatement.h"
#include "storage/sql/SQLResult.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

// Runs every statement of the client. Statements are kept per connection and
// SQL text and reused once free; named parameters are bound, and every failure
// becomes a null answer with a log line.
class StatementPool : public QObject {
    Q_OBJECT
public:
    static inline const QString CORRUPT_FILE_MESSAGE = QStringLiteral("Le fichier de base de donnée hors-ligne est corrompu");

    static StatementPool* getInstance();

    using Handler = std::function<void(const std::optional<SQLResult>& result)>;

    // On a synchronous connection the statement runs at once and its answer is
    // returned. On an asynchronous one it is queued, null is returned at once,
    // and `handler` (when given) receives the answer, or null, on a later turn.
    std::optional<SQLResult> processStatement(const ConnectionPtr& connection, const QString& sql,
                                              const QVariantMap& parameters = {}, Handler handler = {});

    // The statements made for a text on a connection, in order of making.
    QList<const CustomSQLStatement*> statementsFor(const CustomSQLConnection* connection, const QString& sql) const;

    // Forgets every statement (tests).
    void reset();

private:
    StatementPool() = default;
    CustomSQLStatement* freeStatement(CustomSQLConnection* connection, const QString& sql);
    void dropConnection(const CustomSQLConnection* connection);
    static void logAsyncError(const QString& id, const SQLError& error, const QString& sql);
    void finish(quint64 run, const std::optional<SQLResult>& result, const SQLError& error);

    using StatementList = std::vector<std::unique_ptr<CustomSQLStatement>>;
    struct ConnectionCache {
        std::unordered_map<QString, StatementList> bySql;
        QMetaObject::Connection closing;
        // The text looked up last and its statements.
        QString lastSql;
        StatementList* lastList = nullptr;
        // The statement a chain of the connection runs that text on: the
        // connection runs the chain in order, so one statement serves it all.
        quint64 chain = 0;
        CustomSQLStatement* chainStatement = nullptr;
    };
    struct Pending {
        Handler handler;
        // Null once its connection has closed.
        CustomSQLStatement* statement = nullptr;
        QString id;
        QString sql;
    };
    std::unordered_map<const CustomSQLConnection*, ConnectionCache> m_cache;
    // By run: a statement of a chain has several runs pending.
    QHash<quint64, Pending> m_pending;
    quint64 m_lastRun = 0;
};

#pragma once

#include "storage/sql/CustomSQLConnection.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// The single place where databases are opened: one connection per database
// name and work mode, placed per application and work mode (or found on
// removable storage), with the split parts of a database attached and the
// tables of each listed once. A switch of work mode reopens every connection
// in the new mode's folder.
class ConnectionPool : public QObject {
    Q_OBJECT
public:
    static inline const QString ONLINE = QStringLiteral("db");
    static inline const QString OFFLINE = QStringLiteral("offline");
    // The work mode; it counts only when a connection is opened.
    static inline QString CONNECTION_POOL_TYPE = ONLINE;

    // Stays open where it is across switches.
    static inline const QString APPLICATION_DB = QStringLiteral("app_application");
    static inline const QString MODIFGEOM_EDITION_DB = QStringLiteral("app_modifgeom_edition");
    static inline const QString MULTIMEDIA_DB = QStringLiteral("app_multimedia");
    static inline const QString SELECTION_PREFIX = QStringLiteral("selection_");
    static inline const QString SELECTION_POI_PREFIX = QStringLiteral("selectionpoi_");
    static inline const QString SELECTION_INFOSHEET_PREFIX = QStringLiteral("selectioninfosheet_");
    static inline const QString FILE_SUFFIX = QStringLiteral(".sqlite");
    static inline const QString EXTERNAL_SD = QStringLiteral("external_sd");

    // Databases of data the user cannot recreate: written with synchronous=FULL.
    static inline const QStringList USER_DATA_DATABASES = {APPLICATION_DB, MODIFGEOM_EDITION_DB, MULTIMEDIA_DB};

    // The attaching flag stays up this long after each attach request.
    static constexpr int ATTACH_FLAG_DELAY = 1000;
    // Longest wait of a synchronous statement for the writes queued before it, in ms.
    static constexpr int ASYNC_SETTLE_TIMEOUT = 10000;
    static int attachFlagDelay();
    static void setAttachFlagDelay(int ms);

    static ConnectionPool* getInstance();

    // The pooled synchronous connection, or a new one opened at once; one that
    // failed to open is pooled and returned all the same, unopened.
    ConnectionPtr getConnection(const QString& dbName);

    using ConnectionCallback = std::function<void(const ConnectionPtr& connection)>;
    using FailureCallback = std::function<void(const SQLError& error)>;
    // A pooled connection is handed over inside the call; otherwise it is
    // opened with its parts attached and handed over on a later turn, to every
    // request in order. When the opening fails only `onFailed` hears of it.
    void getAsyncConnection(const QString& dbName, ConnectionCallback callback, FailureCallback onFailed = {});

    void closeSyncConnection(const QString& dbName);
    ConnectionPtr closeASyncConnection(const QString& dbName);

    // A synchronous connection on the database of one folder ("db" or
    // "offline"), whatever the work mode; pooled apart and never moved by a switch.
    ConnectionPtr getConnectionInFolder(const QString& dbName, const QString& folder);

    // Inserted between a damaged file's name and the time it was set aside.
    static inline const QString DAMAGED_FILE_SUFFIX = QStringLiteral(".damaged-");

    // Takes a damaged database file out of the way, with its journal files,
    // so that the next opening creates an empty one: removed, or kept beside
    // under a DAMAGED_FILE_SUFFIX name when `keepCopy`. Only the application's
    // own files are touched, never a file found on removable storage. True
    // when no file is left in the way; `asidePath` then names the copy kept
    // (or the file removed), empty when another store already cleared the way.
    // `damaged`: the opened connection through which the damage was found; it
    // is closed, and the stores still on it receive "renewKeys".
    bool setAsideDamagedFile(const QString& dbName, bool keepCopy, QString* asidePath = nullptr,
                             const ConnectionPtr& damaged = {});

    // Closes the connections open on that file before a download replaces it;
    // true when there was one. The stores on them wait for
    // reopenReleasedConnections.
    bool releaseConnectionsOnFile(const QString& path);
    // Reopens the databases released above and sends "renewKeys" on the
    // closed connections, as a switch to the same mode does.
    void reopenReleasedConnections();

    // Sets the work mode and reopens the connections, one database at a time,
    // under the busy state; then sends "renewKeys" on each closed connection.
    // A switch asked while one runs follows it.
    void switchAsyncConnectionsToMode(const QString& mode);
    bool isSwitching() const { return m_switching; }

    void setSQLConnectionBeginning(const QString& dbName, bool flag);
    bool isSQLConnectionBeginning(const QString& dbName) const;
    // Raises the beginning flag for one begin; the token lowers it again, and
    // only while no later begin raised it: a lowering that comes late (after
    // a reset, or behind a newer begin) leaves the newer one's flag up.
    quint64 raiseSQLConnectionBeginning(const QString& dbName);
    void lowerSQLConnectionBeginning(const QString& dbName, quint64 token);
    void setSQLConnectionAttaching(const QString& dbName, bool flag);
    bool isSQLConnectionAttaching(const QString& dbName) const;

    const QHash<QString, ConnectionPtr>& sqlSyncConnections() const { return m_sync; }
    const QHash<QString, ConnectionPtr>& sqlConnections() const { return m_sync; }
    void setSqlConnections(const QHash<QString, ConnectionPtr>& connections) { m_sync = connections; }
    const QHash<QString, ConnectionPtr>& sqlAsyncConnections() const { return m_async; }
    // Returns once what the asynchronous connections of that file were asked
    // to run so far has run, so that a synchronous statement sees it.
    void settleAsyncWorkOn(const QString& path) const;

    // A store of data the user cannot recreate raises its database to synchronous=FULL.
    void declareUserData(const QString& dbName);
    bool isUserData(const QString& dbName) const;

    // Placement.
    static bool isValidDatabaseName(const QString& dbName);
    static QString folderFor(const QString& dbName, bool async);
    QString syncDatabasePath(const QString& dbName) const;
    QString syncDatabasePathIn(const QString& dbName, const QString& folder) const;
    struct Location {
        QString path;
        QStringList parts;
    };
    Location lookupAsyncFile(const QString& dbName) const;
    // DB_a.sqlite, DB_b.sqlite ... beside the main file, up to the first missing letter.
    static QStringList splitParts(const QString& mainFile);
    // The schema name of a part: the text between its last "_" and ".sqlite".
    static QString partSchemaName(const QString& partFile);

    // Closes everything and forgets all state (tests).
    void reset();

private:
    ConnectionPool() = default;
    bool mayOpen(const QString& dbName, const char* method) const;
    void attachParts(const QString& dbName, const ConnectionPtr& connection, const QStringList& parts, int index,
                     bool retried);
    void listPartTables(const QString& dbName, const ConnectionPtr& connection, const QStringList& parts, int index);
    void deliver(const QString& dbName, const ConnectionPtr& connection);
    void failOpening(const QString& dbName, const SQLError& error);
    void raiseAttaching(const QString& dbName);
    void reopenNext();
    void finishSwitch();

    struct Request {
        ConnectionCallback callback;
        FailureCallback onFailed;
    };
    QHash<QString, ConnectionPtr> m_sync;
    QHash<QString, ConnectionPtr> m_async;
    // folder + "/" + database name -> connection of getConnectionInFolder.
    QHash<QString, ConnectionPtr> m_syncInFolder;
    QHash<QString, bool> m_beginning;
    // Token of the begin that raised each flag; never reused, not even across resets.
    QHash<QString, quint64> m_beginningToken;
    static inline quint64 s_lastBeginningToken = 0;
    QHash<QString, bool> m_attaching;
    QHash<QString, int> m_attachPending;
    QHash<QString, QList<Request>> m_waiting;
    // Connections being opened, kept alive until delivered or dropped.
    QHash<QString, ConnectionPtr> m_opening;
    QSet<QString> m_userData;
    bool m_switching = false;
    QStringList m_toReopen;
    QList<ConnectionPtr> m_closed;
    QStringList m_pendingModes;
    QStringList m_released;
    QList<ConnectionPtr> m_releasedConnections;
    quint64 m_generation = 0;
};

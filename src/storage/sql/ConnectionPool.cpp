/*
 * Opens, pools, closes and reopens SQLite connections, keeping synchronous, asynchronous and
 * folder-bound ones in separate maps. An asynchronous request is queued under its database name;
 * the file is then located and opened, and its parts are attached and listed one after another
 * before the waiting requests are answered. A change of work mode closes pooled connections and
 * sends the asynchronous ones back through that same path, then tells the listeners of the closed
 * ones to renew. Continuations of openings, attaches and switches compare m_generation with the
 * value they captured, so work begun before reset() has no effect after it.
 */
#include "storage/sql/ConnectionPool.h"

#include "protocol/log/DebugLogger.h"
#include "storage/stores/PersistorBase.h"
#include "storage/sql/SQLConnectionEvent.h"
#include "storage/sql/StatementPool.h"
#include "storage/stores/StorageEnvironment.h"
#include "storage/sql/TableStructure.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace {
// Shared by the whole process and read when a timer is armed, so a change affects later attaches
// and not the timers already running.
int g_attachFlagDelay = ConnectionPool::ATTACH_FLAG_DELAY;

bool isFile(const QString& path)
{
    return QFileInfo(path).isFile();
}

bool isDir(const QString& path)
{
    return QFileInfo(path).isDir();
}
}

int ConnectionPool::attachFlagDelay()
{
    return g_attachFlagDelay;
}

void ConnectionPool::setAttachFlagDelay(int ms)
{
    g_attachFlagDelay = ms;
}

ConnectionPool* ConnectionPool::getInstance()
{
    // Never destroyed: at exit the driver's registry may already be gone.
    static ConnectionPool* instance = new ConnectionPool();
    return instance;
}

// The name becomes part of a file path, so anything that could leave the intended folder is
// refused: separators, a colon, a leading dot, and ".." anywhere, which also rules out "a..b".
// Control characters below 0x20 are refused too.
bool ConnectionPool::isValidDatabaseName(const QString& dbName)
{
    if (dbName.isEmpty() || dbName.startsWith(QLatin1Char('.')) || dbName.contains(QLatin1String("..")))
        return false;
    for (const QChar c : dbName)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            return false;
    return true;
}

// The fixed placements are tested first and the current work mode is the fallback. Most of them
// hold for asynchronous connections only: "selection_12" is placed in "offline" when async is
// true, but follows CONNECTION_POOL_TYPE when it is false.
QString ConnectionPool::folderFor(const QString& dbName, bool async)
{
    // Tested apart because "selectioninfosheet_" does not begin with "selection_", so the prefix
    // tests below would not catch it. This placement holds for both kinds of connection.
    if (dbName.startsWith(SELECTION_INFOSHEET_PREFIX))
        return OFFLINE;
    if (async) {
        if (dbName == MODIFGEOM_EDITION_DB || dbName == MULTIMEDIA_DB)
            return ONLINE;
        if (dbName.startsWith(SELECTION_PREFIX) || dbName.startsWith(SELECTION_POI_PREFIX))
            return OFFLINE;
    }
    return CONNECTION_POOL_TYPE;
}

// Gate passed before a file is opened: storage permission first, then the name, then the
// application prefix. Each refusal is logged under the calling method's name, and the caller
// decides what to return.
bool ConnectionPool::mayOpen(const QString& dbName, const char* method) const
{
    if (!StorageEnvironment::storagePermissionGranted()) {
        DebugLogger::error(QStringLiteral("Accès au stockage non accordé, BDD non ouverte : ") + dbName, this, method);
        return false;
    }
    if (!isValidDatabaseName(dbName)) {
        DebugLogger::error(QStringLiteral("Nom de BDD invalide : ") + dbName, this, method);
        return false;
    }
    // The prefix is used as a folder name in the path, so it has to meet the same rules as a
    // database name. An empty prefix is accepted and means that files sit directly in the
    // documents root.
    const QString& prefix = PersistorBase::PREFIX_APPNAME;
    if (!prefix.isEmpty() && !isValidDatabaseName(prefix)) {
        DebugLogger::error(QStringLiteral("Préfixe d'application invalide : ") + prefix, this, method);
        return false;
    }
    return true;
}

QString ConnectionPool::syncDatabasePath(const QString& dbName) const
{
    return syncDatabasePathIn(dbName, folderFor(dbName, false));
}

// Without a prefix, folderName is ignored and both work modes share one file. With one, the path
// is documents/prefix/folder/name.sqlite, and the folder is created here because opening a
// database file does not create missing directories.
QString ConnectionPool::syncDatabasePathIn(const QString& dbName, const QString& folderName) const
{
    const QString docs = StorageEnvironment::documentsRoot();
    const QString& prefix = PersistorBase::PREFIX_APPNAME;
    if (prefix.isEmpty())
        return docs + QLatin1Char('/') + dbName + FILE_SUFFIX;
    const QString folder = docs + QLatin1Char('/') + prefix + QLatin1Char('/') + folderName;
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + dbName + FILE_SUFFIX;
}

// Searches from the most specific place to the default one: the documents root, external_sd, the
// two named cards, then a removable volume. If nothing is found, the result is the path in the
// application's own folder, where opening can create the file.
ConnectionPool::Location ConnectionPool::lookupAsyncFile(const QString& dbName) const
{
    const QString docs = StorageEnvironment::documentsRoot();
    const QString file = dbName + FILE_SUFFIX;
    const QString& prefix = PersistorBase::PREFIX_APPNAME;
    Location found;
    // Without a prefix there is one possible place, and the split parts are not looked for.
    if (prefix.isEmpty()) {
        found.path = docs + QLatin1Char('/') + file;
        return found;
    }
    const QString path = prefix + QLatin1Char('/') + folderFor(dbName, true);

    // A file lying directly in the documents root wins over every other place, so removable
    // storage is not examined at all.
    if (isFile(docs + QLatin1Char('/') + file)) {
        found.path = docs + QLatin1Char('/') + file;
        found.parts = splitParts(found.path);
        return found;
    }
    // A place's own file first, else the application's folder in it.
    auto firstIn = [&](const QString& base) -> QString {
        if (isFile(base + QLatin1Char('/') + file))
            return base + QLatin1Char('/') + file;
        if (isFile(base + QLatin1Char('/') + path + QLatin1Char('/') + file))
            return base + QLatin1Char('/') + path + QLatin1Char('/') + file;
        return {};
    };
    const QString externalSd = docs + QLatin1Char('/') + EXTERNAL_SD;
    if (isDir(externalSd))
        found.path = firstIn(externalSd);
    const QString removable = StorageEnvironment::removableStorageRoot();
    for (const QString& card : {QStringLiteral("extSdCard"), QStringLiteral("sdcard1")}) {
        const QString base = removable + QLatin1Char('/') + card;
        // The cards are tried only while nothing has been found, so external_sd comes before
        // extSdCard, and extSdCard before sdcard1.
        if (found.path.isEmpty() && isDir(base))
            found.path = firstIn(base);
    }
    if (isDir(removable)) {
        const QStringList entries = QDir(removable).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& volume : entries) {
            // A removable volume is named like "7368-1703".
            if (volume.size() != 9 || volume.indexOf(QLatin1Char('-')) != 4)
                continue;
            const QString base = removable + QLatin1Char('/') + volume + QStringLiteral("/Android/data");
            const QString first = base + QLatin1Char('/') + file;
            DebugLogger::info(QStringLiteral("Found Android 6 Storage, looking for: ") + first + QStringLiteral(", exists: ")
                                  + (isFile(first) ? QStringLiteral("true") : QStringLiteral("false")),
                              this, "getAsyncConnection");
            const QString hit = firstIn(base);
            // A hit here replaces a path found earlier on external_sd or a card, whereas a miss
            // leaves that path as it was.
            if (!hit.isEmpty())
                found.path = hit;
            // Only the first volume in name order that has this shape is examined, whether or not
            // it holds the file.
            break;
        }
    }
    if (found.path.isEmpty()) {
        const QString folder = docs + QLatin1Char('/') + path;
        QDir().mkpath(folder);
        found.path = folder + QLatin1Char('/') + file;
    }
    // Parts are looked for beside the file that was chosen, so a main file on a card is never
    // combined with parts from another place.
    found.parts = splitParts(found.path);
    return found;
}

QStringList ConnectionPool::splitParts(const QString& mainFile)
{
    QStringList parts;
    QString base = mainFile;
    if (base.endsWith(FILE_SUFFIX))
        base.chop(FILE_SUFFIX.size());
    // The letters must follow each other without a gap: with roads_a.sqlite and roads_c.sqlite
    // beside roads.sqlite, only the first is returned, because the missing "b" ends the loop.
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const QString part = base + QLatin1Char('_') + QLatin1Char(letter) + FILE_SUFFIX;
        if (!isFile(part))
            break;
        parts << part;
    }
    return parts;
}

QString ConnectionPool::partSchemaName(const QString& partFile)
{
    // Only the file name is searched, so underscores in folder names do not count. For
    // "roads_a.sqlite" the last underscore is at 5 and the suffix at 7, so from is 6 and one
    // character, "a", is returned.
    const QString name = QFileInfo(partFile).fileName();
    const int from = name.lastIndexOf(QLatin1Char('_')) + 1;
    const int to = name.lastIndexOf(FILE_SUFFIX);
    return name.mid(from, to - from);
}

// Waits in turn for each asynchronous connection that is open on this file and has work queued.
// The path is compared as plain text, so it must be written the same way as the one the connection
// was opened with.
void ConnectionPool::settleAsyncWorkOn(const QString& path) const
{
    for (const ConnectionPtr& connection : m_async) {
        // A connection that waits for the caller is skipped, since blocking here for it would hold
        // up the very code it needs to go on.
        if (!connection || connection->isClosed() || connection->pendingOperations() == 0
            || connection->filePath() != path || connection->waitsForTheCaller())
            continue;
        // The limit applies to each connection separately. When it runs out, a warning is logged
        // and the method goes on, so returning does not prove that the writes are done.
        if (!connection->waitForQueuedOperations(ASYNC_SETTLE_TIMEOUT))
            DebugLogger::warn(QStringLiteral("Écritures en cours toujours pas terminées sur ") + path, this,
                              "settleAsyncWorkOn");
    }
}

ConnectionPtr ConnectionPool::getConnection(const QString& dbName)
{
    if (auto it = m_sync.constFind(dbName); it != m_sync.constEnd())
        return *it;
    ConnectionPtr connection = CustomSQLConnection::create(false);
    // Set before opening, so that the durability level is already known when the file is opened.
    connection->setSynchronousFull(isUserData(dbName));
    // A refused connection is returned unopened and is not pooled, so a later call checks again,
    // for instance once the storage permission has been granted. This differs from a failed
    // opening, which is pooled below.
    if (!mayOpen(dbName, "getConnection"))
        return connection;
    SQLError error;
    if (!connection->open(syncDatabasePath(dbName), &error)) {
        DebugLogger::error(QStringLiteral("Error message: ") + error.message, this, "getConnection");
        DebugLogger::error(QStringLiteral("Details: ") + error.details, this, "getConnection");
    }
    m_sync.insert(dbName, connection);
    return connection;
}

void ConnectionPool::getAsyncConnection(const QString& dbName, ConnectionCallback callback, FailureCallback onFailed)
{
    if (auto it = m_async.constFind(dbName); it != m_async.constEnd()) {
        // A copy of the pointer keeps the connection alive even if the callback closes it and
        // removes it from the map.
        const ConnectionPtr connection = *it;
        if (callback)
            callback(connection);
        return;
    }
    // A refusal is reported inside the call, before anything is queued, so no state is left
    // behind.
    if (!mayOpen(dbName, "getAsyncConnection")) {
        if (onFailed)
            onFailed(SQLError(QStringLiteral("BDD non ouverte"), dbName));
        return;
    }
    // Queued before the test for a running opening, so that requests arriving meanwhile join it.
    // Three requests for one name during an opening lead to one connection and three callbacks.
    m_waiting[dbName].append(Request{std::move(callback), std::move(onFailed)});
    if (m_opening.contains(dbName))
        return;
    const Location location = lookupAsyncFile(dbName);
    ConnectionPtr connection = CustomSQLConnection::create(true);
    // Until delivery this entry is the pool's own hold on the connection; the continuations keep
    // only weak pointers, so removing the entry lets an abandoned opening end.
    m_opening.insert(dbName, connection);
    connection->setSynchronousFull(isUserData(dbName));
    // The listener captures nothing: a shared pointer to the connection stored in its own listener
    // would keep it alive for ever.
    connection->addEventListener(SQLConnectionEvent::ERROR, [](Event& event) {
        auto* e = dynamic_cast<SQLConnectionEvent*>(&event);
        if (!e)
            return;
        DebugLogger::error(QStringLiteral("Error message: ") + e->error().message, "ConnectionPool", "getAsyncConnection");
        DebugLogger::error(QStringLiteral("Details: ") + e->error().details, "ConnectionPool", "getAsyncConnection");
    });
    // Captured by value and compared on return. After a reset() the numbers differ, and the result
    // is dropped without calling either callback of the request.
    const quint64 generation = m_generation;
    std::weak_ptr<CustomSQLConnection> weak = connection;
    connection->openAsync(location.path, [this, dbName, weak, location, generation](bool ok, const SQLError& error) {
        const ConnectionPtr opened = weak.lock();
        if (generation != m_generation || !opened)
            return;
        if (!ok) {
            failOpening(dbName, error);
            return;
        }
        attachParts(dbName, opened, location.parts, 0, false);
    });
}

// Handles one part per call and moves on from the attach callback, so parts are attached strictly
// in order. With two parts the indexes run 0, 1, 2, and 2 triggers delivery; a database without
// parts is delivered at once.
void ConnectionPool::attachParts(const QString& dbName, const ConnectionPtr& connection, const QStringList& parts,
                                 int index, bool retried)
{
    if (index >= parts.size()) {
        deliver(dbName, connection);
        return;
    }
    const QString part = parts.at(index);
    const QString letter = partSchemaName(part);
    if (!retried)
        DebugLogger::info(QStringLiteral("DB supplémentaire pour ") + dbName + QStringLiteral(" attachée sous le nom: ")
                              + letter + QStringLiteral(" à la SQLConnection ") + QString::number(connection->id()),
                          this, "getAsyncConnection");
    // Raised again for a retry, so the flag's delay counts from the latest attempt.
    raiseAttaching(dbName);
    const quint64 generation = m_generation;
    std::weak_ptr<CustomSQLConnection> weak = connection;
    connection->attach(letter, part, [=, this](bool ok, const SQLError& error) {
        const ConnectionPtr c = weak.lock();
        if (generation != m_generation || !c)
            return;
        // The first failure repeats the same index once with retried set. A second failure moves
        // to the next part with retried cleared, which gives that part its own retry.
        if (!ok && !retried) {
            DebugLogger::error(QStringLiteral("Impossible d'attacher la connection: ") + error.message, this,
                               "getAsyncConnection");
            attachParts(dbName, c, parts, index, true);
            return;
        }
        if (!ok) {
            // Reads never name a schema that is not there.
            DebugLogger::error(QStringLiteral("Partie non attachée, ignorée : ") + part, this, "getAsyncConnection");
            attachParts(dbName, c, parts, index + 1, false);
            return;
        }
        listPartTables(dbName, c, parts, index);
    });
}

void ConnectionPool::listPartTables(const QString& dbName, const ConnectionPtr& connection, const QStringList& parts,
                                    int index)
{
    // Once per attach: reads then name only the parts that hold their table.
    const QString part = parts.at(index);
    // The schema name cannot be a bound parameter, so it is quoted into the statement, while the
    // type is bound as a value.
    const QString letter = partSchemaName(part);
    const QString sql = QStringLiteral("SELECT name FROM ") + TableStructure::quoteIdentifier(letter)
                        + QStringLiteral(".sqlite_master WHERE type = :type");
    const quint64 generation = m_generation;
    std::weak_ptr<CustomSQLConnection> weak = connection;
    StatementPool::getInstance()->processStatement(
        connection, sql, {{QStringLiteral("type"), QStringLiteral("table")}},
        [=, this](const std::optional<SQLResult>& result) {
            const ConnectionPtr c = weak.lock();
            if (generation != m_generation || !c)
                return;
            // Stays empty when the listing fails. The part is registered all the same with no
            // tables, and the chain goes on, so an unreadable part does not block delivery.
            QStringList tables;
            if (result)
                for (const QVariantMap& row : result->data)
                    tables << row.value(QStringLiteral("name")).toString();
            else
                DebugLogger::error(QStringLiteral("Tables illisibles, partie ignorée par les lectures : ") + part, this,
                                   "getAsyncConnection");
            PersistorBase::attachDB(*c, letter);
            PersistorBase::setAttachedTables(*c, letter, tables);
            attachParts(dbName, c, parts, index + 1, false);
        });
}

// Counts overlapping raises so that the last timer lowers the flag. With a delay of 1000 ms and
// attaches at 0 and 300 ms, the first timer brings the count from 2 to 1 and the flag stays up;
// the second reaches 0 at 1300 ms and lowers it.
void ConnectionPool::raiseAttaching(const QString& dbName)
{
    setSQLConnectionAttaching(dbName, true);
    ++m_attachPending[dbName];
    const quint64 generation = m_generation;
    QTimer::singleShot(g_attachFlagDelay, this, [this, dbName, generation] {
        // reset() has cleared the counters, so a timer from before it would otherwise take one off
        // a count raised since.
        if (generation != m_generation)
            return;
        if (--m_attachPending[dbName] <= 0) {
            m_attachPending.remove(dbName);
            setSQLConnectionAttaching(dbName, false);
        }
    });
}

// The connection enters the pool before the callbacks run, so a callback that asks for the same
// database gets it inside its own call instead of starting a second opening.
void ConnectionPool::deliver(const QString& dbName, const ConnectionPtr& connection)
{
    m_async.insert(dbName, connection);
    m_opening.remove(dbName);
    // take() detaches the list first, so callbacks can make new requests without changing what is
    // being iterated.
    const QList<Request> waiting = m_waiting.take(dbName);
    for (const Request& request : waiting)
        if (request.callback)
            request.callback(connection);
}

void ConnectionPool::failOpening(const QString& dbName, const SQLError& error)
{
    // Removed before the failure callbacks, so that one of them can ask again and start a new
    // opening rather than join the one that has just failed.
    m_opening.remove(dbName);
    // Dropped with the connection; a later request opens the database afresh.
    const QList<Request> waiting = m_waiting.take(dbName);
    for (const Request& request : waiting)
        if (request.onFailed)
            request.onFailed(error);
}

ConnectionPtr ConnectionPool::getConnectionInFolder(const QString& dbName, const QString& folder)
{
    // The folder is part of the key, so the same name can be open in "db" and "offline" at once,
    // as "db/app_multimedia" and "offline/app_multimedia".
    const QString key = folder + QLatin1Char('/') + dbName;
    if (auto it = m_syncInFolder.constFind(key); it != m_syncInFolder.constEnd())
        return *it;
    ConnectionPtr connection = CustomSQLConnection::create(false);
    connection->setSynchronousFull(isUserData(dbName));
    // Only the two known folders are accepted, since the value goes into the path. A refused
    // connection comes back unopened and unpooled, so the mistake does not stick to the key.
    if (folder != ONLINE && folder != OFFLINE) {
        DebugLogger::error(QStringLiteral("Dossier de BDD inconnu : ") + folder, this, "getConnectionInFolder");
        return connection;
    }
    if (!mayOpen(dbName, "getConnectionInFolder"))
        return connection;
    SQLError error;
    if (!connection->open(syncDatabasePathIn(dbName, folder), &error)) {
        DebugLogger::error(QStringLiteral("Error message: ") + error.message, this, "getConnectionInFolder");
        DebugLogger::error(QStringLiteral("Details: ") + error.details, this, "getConnectionInFolder");
    }
    m_syncInFolder.insert(key, connection);
    return connection;
}

// Works in a fixed order: find the file, check that it may be touched, close the connections on
// it, move or remove it with its journals, then notify. Closing comes first because an open handle
// can block a rename or keep using the old file.
bool ConnectionPool::setAsideDamagedFile(const QString& dbName, bool keepCopy, QString* asidePath,
                                         const ConnectionPtr& damaged)
{
    if (asidePath)
        asidePath->clear();
    if (!isValidDatabaseName(dbName))
        return false;
    // Closed or replaced since: another store has dealt with that file.
    if (damaged && m_async.value(dbName) != damaged)
        return true;
    // The damaged connection knows which file it really opened; a fresh lookup could find another
    // one if storage was inserted or the mode has changed since.
    const QString path = QFileInfo(damaged ? damaged->filePath() : lookupAsyncFile(dbName).path).absoluteFilePath();
    // Only the places where the client creates its own files.
    const QString own = QFileInfo(syncDatabasePathIn(dbName, folderFor(dbName, true))).absoluteFilePath();
    const QString ownWithoutPrefix
        = QFileInfo(StorageEnvironment::documentsRoot() + QLatin1Char('/') + dbName + FILE_SUFFIX).absoluteFilePath();
    const bool ours = path == own || (PersistorBase::PREFIX_APPNAME.isEmpty() && path == ownWithoutPrefix);
    // Tested before ownership: with no file there is nothing in the way, so this succeeds with
    // asidePath left empty.
    if (!isFile(path))
        return true;
    if (!ours) {
        DebugLogger::error(QStringLiteral("Fichier de BDD endommagé hors des dossiers de l'application, laissé en place : ")
                               + path,
                           this, "setAsideDamagedFile");
        return false;
    }
    // A connection still on the file would keep reading the damaged one.
    for (auto* pool : {&m_sync, &m_syncInFolder}) {
        // keys() returns a copy, which allows entries to be taken out of the map during the loop.
        const QStringList names = pool->keys();
        for (const QString& name : names)
            if (QFileInfo(pool->value(name)->filePath()).absoluteFilePath() == path)
                pool->take(name)->close();
    }
    if (damaged)
        closeASyncConnection(dbName);
    QString target;
    if (keepCopy) {
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        target = path + DAMAGED_FILE_SUFFIX + stamp;
        // Two copies within the same second would share a name, so a number is added from 2
        // upwards until the name is free: first the plain stamp, then "-2", then "-3".
        for (int n = 2; QFileInfo::exists(target); ++n)
            target = path + DAMAGED_FILE_SUFFIX + stamp + QLatin1Char('-') + QString::number(n);
    }
    const bool done = keepCopy ? QFile::rename(path, target) : QFile::remove(path);
    if (!done)
        DebugLogger::error((keepCopy ? QStringLiteral("Impossible de mettre de côté le fichier endommagé : ")
                                     : QStringLiteral("Impossible de supprimer le fichier endommagé : "))
                               + path,
                           this, "setAsideDamagedFile");
    else
        // A journal left beside would be played back into the new file.
        for (const QString& suffix : {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            if (!isFile(path + suffix))
                continue;
            // The journal takes the copy's new name plus its own suffix, which is where SQLite
            // looks for it when the copy is opened. A failure here is logged but does not change
            // the result.
            if (!(keepCopy ? QFile::rename(path + suffix, target + suffix) : QFile::remove(path + suffix)))
                DebugLogger::error(QStringLiteral("Impossible d'écarter le journal ") + path + suffix, this,
                                   "setAsideDamagedFile");
        }
    // Sent after the file has been dealt with, so that listeners do not reopen the damaged one. It
    // is also sent when the move failed, because their connection is closed in either case.
    if (damaged) {
        // The other stores of that database open it again, on the new file.
        Event notice(SQLConnectionEvent::RENEW_KEYS);
        damaged->dispatchEvent(notice);
    }
    if (!done)
        return false;
    if (asidePath)
        *asidePath = keepCopy ? target : path;
    return true;
}

void ConnectionPool::closeSyncConnection(const QString& dbName)
{
    const ConnectionPtr connection = m_sync.take(dbName);
    if (!connection)
        return;
    DebugLogger::info(QStringLiteral("Fermeture de la BDD SYNC : ") + dbName, this, "closeSyncConnection");
    connection->close();
}

// The closed connection is returned because its listeners are still attached to it: callers keep
// it and dispatch RENEW_KEYS on it later.
ConnectionPtr ConnectionPool::closeASyncConnection(const QString& dbName)
{
    const ConnectionPtr connection = m_async.take(dbName);
    if (!connection)
        return nullptr;
    DebugLogger::info(QStringLiteral("Fermeture de la BDD ASYNC : ") + dbName, this, "closeASyncConnection");
    connection->close();
    return connection;
}

// Paths are made absolute before the comparison, so different spellings of a relative path match.
// Only asynchronous names are remembered for reopening; a synchronous database is opened again by
// its next request.
bool ConnectionPool::releaseConnectionsOnFile(const QString& path)
{
    const QString target = QFileInfo(path).absoluteFilePath();
    auto onTarget = [&target](const ConnectionPtr& connection) {
        return connection && !connection->filePath().isEmpty()
            && QFileInfo(connection->filePath()).absoluteFilePath() == target;
    };
    bool released = false;
    for (const QString& name : m_sync.keys())
        if (onTarget(m_sync.value(name))) {
            closeSyncConnection(name);
            released = true;
        }
    for (const QString& key : m_syncInFolder.keys())
        if (onTarget(m_syncInFolder.value(key))) {
            m_syncInFolder.take(key)->close();
            released = true;
        }
    for (const QString& name : m_async.keys())
        if (onTarget(m_async.value(name))) {
            // The name is used to reopen the database and the closed connection to notify its
            // listeners, so both are kept until reopenReleasedConnections.
            m_released << name;
            m_releasedConnections << closeASyncConnection(name);
            released = true;
        }
    return released;
}

void ConnectionPool::reopenReleasedConnections()
{
    if (m_released.isEmpty())
        return;
    // exchange empties the released lists as they are moved, so a second call finds nothing and
    // returns at once.
    m_toReopen << std::exchange(m_released, {});
    m_closed << std::exchange(m_releasedConnections, {});
    // A running switch reopens them with its own.
    if (m_switching)
        return;
    m_switching = true;
    StorageEnvironment::setLoading();
    reopenNext();
}

void ConnectionPool::switchAsyncConnectionsToMode(const QString& mode)
{
    // Requests made during a switch are queued in order, since the running one still depends on
    // m_toReopen and m_closed.
    if (m_switching) {
        m_pendingModes << mode;
        return;
    }
    m_switching = true;
    // Set before any connection is reopened, because folderFor reads it when the new path is
    // worked out.
    CONNECTION_POOL_TYPE = mode;
    // A copy of the keys is needed, as each turn removes an entry and getConnection inserts it
    // again.
    const QStringList syncNames = m_sync.keys();
    for (const QString& name : syncNames) {
        closeSyncConnection(name);
        getConnection(name);
    }
    const QStringList asyncNames = m_async.keys();
    for (const QString& name : asyncNames) {
        if (name == APPLICATION_DB)
            continue;
        m_toReopen << name;
        m_closed << closeASyncConnection(name);
    }
    StorageEnvironment::setLoading();
    reopenNext();
}

// Takes one name and continues from the callback of its opening, so databases are reopened one
// after another; an empty list ends the switch.
void ConnectionPool::reopenNext()
{
    if (m_toReopen.isEmpty()) {
        finishSwitch();
        return;
    }
    const QString name = m_toReopen.takeFirst();
    DebugLogger::info(QStringLiteral("Re-ouverture de la BDD : ") + name + QStringLiteral(" en mode ")
                          + CONNECTION_POOL_TYPE,
                      this, "switchAsyncConnectionsToMode");
    const quint64 generation = m_generation;
    getAsyncConnection(
        name,
        [this, generation](const ConnectionPtr&) {
            if (generation == m_generation)
                reopenNext();
        },
        [this, name, generation](const SQLError&) {
            if (generation != m_generation)
                return;
            // One database that cannot be opened must not hold the others back.
            DebugLogger::error(QStringLiteral("Re-ouverture impossible de la BDD : ") + name, this,
                               "switchAsyncConnectionsToMode");
            reopenNext();
        });
}

// Listeners are told only after every database has been tried, so one that asks for its connection
// again finds those that opened already in the pool.
void ConnectionPool::finishSwitch()
{
    DebugLogger::info(QStringLiteral("Re-ouverture des DB async terminé"), this, "switchAsyncConnectionsToMode");
    StorageEnvironment::setNotLoading();
    // Moved into a local list, so that a handler which changes m_closed cannot disturb the loop.
    const QList<ConnectionPtr> closed = std::exchange(m_closed, {});
    const quint64 generation = m_generation;
    for (const ConnectionPtr& connection : closed) {
        Event notice(SQLConnectionEvent::RENEW_KEYS);
        connection->dispatchEvent(notice);
        // A handler may have called reset(). The switch state then belongs to the new generation
        // and must not be touched.
        if (generation != m_generation)
            return;
    }
    // Lowered only after the notices, so a switch requested by a handler is queued and starts
    // below. One pending mode is taken here, and the end of that switch takes the next.
    m_switching = false;
    if (!m_pendingModes.isEmpty())
        switchAsyncConnectionsToMode(m_pendingModes.takeFirst());
}

void ConnectionPool::setSQLConnectionBeginning(const QString& dbName, bool flag)
{
    m_beginning.insert(dbName, flag);
    // Forgetting the token makes those already handed out stale: the lookup then gives 0, while
    // issued tokens start at 1, so a late lowering cannot undo this explicit value.
    m_beginningToken.remove(dbName);
}

bool ConnectionPool::isSQLConnectionBeginning(const QString& dbName) const
{
    return m_beginning.value(dbName, false);
}

quint64 ConnectionPool::raiseSQLConnectionBeginning(const QString& dbName)
{
    const quint64 token = ++s_lastBeginningToken;
    m_beginning.insert(dbName, true);
    m_beginningToken.insert(dbName, token);
    return token;
}

void ConnectionPool::lowerSQLConnectionBeginning(const QString& dbName, quint64 token)
{
    // If one begin received token 4 and a later one 5, lowering with 4 finds 5 stored and does
    // nothing; only 5 lowers the flag.
    if (m_beginningToken.value(dbName) == token)
        m_beginning.insert(dbName, false);
}

void ConnectionPool::setSQLConnectionAttaching(const QString& dbName, bool flag)
{
    m_attaching.insert(dbName, flag);
}

bool ConnectionPool::isSQLConnectionAttaching(const QString& dbName) const
{
    return m_attaching.value(dbName, false);
}

// The name is remembered for connections opened later, and those already pooled under it are
// raised at once. A connection is never lowered from FULL here.
void ConnectionPool::declareUserData(const QString& dbName)
{
    m_userData.insert(dbName);
    for (const auto* map : {&m_sync, &m_async})
        if (const ConnectionPtr connection = map->value(dbName); connection && !connection->synchronousFull())
            connection->setSynchronousFull(true);
}

bool ConnectionPool::isUserData(const QString& dbName) const
{
    return USER_DATA_DATABASES.contains(dbName) || m_userData.contains(dbName);
}

void ConnectionPool::reset()
{
    // Raised before anything is closed, so continuations that run during or after the closing see
    // an old generation and stop.
    ++m_generation;
    for (const ConnectionPtr& c : std::as_const(m_sync))
        c->close();
    for (const ConnectionPtr& c : std::as_const(m_syncInFolder))
        c->close();
    for (const ConnectionPtr& c : std::as_const(m_async))
        c->close();
    m_sync.clear();
    m_syncInFolder.clear();
    m_async.clear();
    m_beginning.clear();
    m_beginningToken.clear();
    m_attaching.clear();
    m_attachPending.clear();
    // Waiting requests are dropped without calling their success or failure callbacks.
    m_waiting.clear();
    m_opening.clear();
    m_userData.clear();
    m_switching = false;
    m_toReopen.clear();
    m_closed.clear();
    m_released.clear();
    m_releasedConnections.clear();
    m_pendingModes.clear();
    CONNECTION_POOL_TYPE = ONLINE;
    g_attachFlagDelay = ATTACH_FLAG_DELAY;
}

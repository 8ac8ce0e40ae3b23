/*
 * Reads and writes the rows of one table in groups, over a connection shared with the other stores
 * of the same file. start() leads through the opening and the key loading to onKeysFinished();
 * objects that come earlier wait in the startup queue, since the known keys decide between insert
 * and update. checkQueues() then picks the next piece of work, and a write batch goes through
 * begin, statements and commit or rollback before another one starts. Answers that no longer count
 * are recognised by m_generation and m_statementRun.
 */
#include "storage/QueuedPersistor.h"

#include "protocol/DebugLogger.h"
#include "protocol/StringUtils.h"
#include "storage/ComparePredicate.h"
#include "storage/ConnectionPool.h"
#include "storage/FieldExpression.h"
#include "storage/LiteralExpression.h"
#include "storage/Operator.h"
#include "storage/PersistorEvent.h"
#include "storage/PersistorManager.h"
#include "storage/PredicatePrinter.h"
#include "storage/SQLConnectionEvent.h"
#include "storage/StorageEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

namespace {
int g_selectInterval = QueuedPersistor::SELECT_TIMER_INTERVAL;
int g_insertUpdateInterval = QueuedPersistor::INSERT_UPDATE_TIMER_INTERVAL;
int g_beginningDelay = QueuedPersistor::BEGINNING_FLAG_DELAY;
const char* const BASE = "QueuedPersistor";

bool isNoKey(const QString& key)
{
    return key.isEmpty();
}
}

int QueuedPersistor::selectTimerInterval()
{
    return g_selectInterval;
}

int QueuedPersistor::insertUpdateTimerInterval()
{
    return g_insertUpdateInterval;
}

int QueuedPersistor::beginningFlagDelay()
{
    return g_beginningDelay;
}

// The select interval is read whenever the read timer starts and the beginning delay at each begun
// batch, so a change reaches living stores. The write interval is read once, when onKeysFinished()
// makes the timer: a store that already ticks keeps its old one.
void QueuedPersistor::setIntervals(int selectMs, int insertUpdateMs, int beginningFlagMs)
{
    g_selectInterval = selectMs;
    g_insertUpdateInterval = insertUpdateMs;
    g_beginningDelay = beginningFlagMs;
}

void QueuedPersistor::resetIntervals()
{
    setIntervals(SELECT_TIMER_INTERVAL, INSERT_UPDATE_TIMER_INTERVAL, BEGINNING_FLAG_DELAY);
}

namespace {
// Every store alive, for the writes finished before the program ends.
QSet<QueuedPersistor*>& liveStores()
{
    // Never destroyed: stores held in statics go after it at exit.
    static auto* stores = new QSet<QueuedPersistor*>();
    return *stores;
}
}

// A null name leaves _dbName as it is; start() gives the store up if it is still empty by then.
// Objects may be given at once: until the keys are loaded they go to the startup queue.
QueuedPersistor::QueuedPersistor(const QString& dbName, InitHandler initHandler, QObject* parent)
    : PersistorBase(parent), _initHandler(std::move(initHandler))
{
    liveStores().insert(this);
    _isAsync = true;
    if (!dbName.isNull())
        _dbName = StringUtils::escapeSQL(dbName);
    // Virtual hooks reach the subclass only once it is built.
    QTimer::singleShot(0, this, &QueuedPersistor::start);
}

QueuedPersistor::~QueuedPersistor()
{
    // Left in the list, this address would be used by the next finishPendingWrites().
    liveStores().remove(this);
    endBatchOfAGoneStore();
}

void QueuedPersistor::endBatchOfAGoneStore()
{
    // The connection is shared by every store of the file: a batch left open
    // on it, or its begin flag left raised, would hold the next store for good.
    if (m_batchState == BatchState::Idle || m_batchState == BatchState::Committing
        || m_batchState == BatchState::RollingBack)
        return;
    // Before the begin is answered no timer exists to lower the flag, so it is done here.
    // Afterwards the timer that onBegin() starts on the pool lowers it, whether the store still
    // lives or not.
    if (m_batchState == BatchState::Beginning)
        ConnectionPool::getInstance()->lowerSQLConnectionBeginning(_dbName, m_beginningToken);
    const ConnectionPtr connection = std::exchange(m_batchConnection, {});
    if (!connection || connection->isClosed())
        return;
    // Queued behind what the batch sent: the rows already sent are kept, unless
    // the file is known damaged.
    if (m_damageFound)
        connection->rollback();
    else
        connection->commit();
}

bool QueuedPersistor::hasUnwrittenObjects() const
{
    // A batch whose begin was refused keeps its objects for the next tick.
    if (!_queuedInsertElements.isEmpty() || !_queuedUpdateElements.isEmpty()
        || !_queuedInsertElementsStartup.isEmpty() || m_batchState != BatchState::Idle
        || !m_deferredDeletes.isEmpty() || !_transactionInsertElements.isEmpty()
        || !_transactionUpdateElements.isEmpty())
        return true;
    // A delete or an update run outside the queues may still wait on the connection.
    const ConnectionPtr& connection = sqlConnection();
    // The connection counts the operations of all the stores sharing it, so this can be true
    // because of another store's statement.
    return connection && !connection->isClosed() && connection->pendingOperations() > 0;
}

// `done` is never called inside this call, even when there is nothing to wait for. It gets false
// when the store is unavailable or a batch fails, also when the failed objects are kept for
// another try. The timers belong to the store, so a store deleted first never answers.
void QueuedPersistor::whenWritten(std::function<void(bool written)> done)
{
    if (!done)
        return;
    if (isUnavailable() || !hasUnwrittenObjects()) {
        const bool written = !isUnavailable();
        QTimer::singleShot(0, this, [done, written] { done(written); });
        return;
    }
    m_writtenWaiters << std::move(done);
}

void QueuedPersistor::notifyWritten(bool written)
{
    if (m_writtenWaiters.isEmpty())
        return;
    // Taken out before the calls: a waiter added from inside one of these answers waits for the
    // next outcome.
    const QList<std::function<void(bool)>> waiters = std::exchange(m_writtenWaiters, {});
    QTimer::singleShot(0, this, [waiters, written] {
        for (const auto& done : waiters)
            done(written);
    });
}

// Turns the event loop until no living store has writes left or the time is up, and returns true
// only when nothing is left. Timers, answers and listeners run meanwhile, so the caller must
// expect other code to have run when it returns.
bool QueuedPersistor::finishPendingWrites(int timeoutMs)
{
    // Caches too: a tile-layer descriptor not written now leaves the next
    // offline start without its layer.
    auto waiting = [] {
        QList<QueuedPersistor*> out;
        for (QueuedPersistor* store : std::as_const(liveStores()))
            if (!store->isUnavailable() && store->hasUnwrittenObjects())
                out << store;
        return out;
    };
    QElapsedTimer clock;
    clock.start();
    QList<QueuedPersistor*> stores = waiting();
    // The time is tested between turns, and the guard ends an idle turn after about 20 ms: a limit
    // of 100 ms is passed by about one tick, plus whatever the handled events take.
    while (!stores.isEmpty() && clock.elapsed() < timeoutMs) {
        // Writes held for the next tick go now.
        for (QueuedPersistor* store : std::as_const(stores))
            if (store->keysLoaded() && store->m_batchState == BatchState::Idle)
                store->flush();
        // The answers come from the connections' threads: sleep until one
        // arrives, or this guard's tick, instead of spinning.
        QTimer guard;
        guard.setSingleShot(true);
        guard.start(20);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // Asked again after the turn, as a store of the earlier list may have been deleted while
        // events ran.
        stores = waiting();
    }
    for (QueuedPersistor* store : std::as_const(stores))
        DebugLogger::error(QStringLiteral("Des modifications n'ont pas pu être écrites avant la fermeture (")
                               + store->storeName() + QStringLiteral(")"),
                           BASE, "finishPendingWrites");
    return stores.isEmpty();
}

QString QueuedPersistor::keyText(const QVariant& value)
{
    // A key reads as its bound value does, so cached and stored keys match.
    return PredicatePrinter::parameterValue(value).toString();
}

QString QueuedPersistor::storeName()
{
    TableStructure* structure = tableStruct();
    return _dbName + QStringLiteral("||") + (structure ? structure->tableName() : QString());
}

// Runs once, on the turn after the construction. A database name already present in the table
// structure is left alone.
void QueuedPersistor::start()
{
    if (m_started)
        return;
    m_started = true;
    if (_dbName.isEmpty()) {
        becomeUnavailable(QStringLiteral("Aucun nom de base pour le persistor"));
        return;
    }
    TableStructure* structure = tableStruct();
    if (structure && structure->databaseName().isEmpty())
        structure->setDatabaseName(_dbName);
    if (m_holdsUserData)
        ConnectionPool::getInstance()->declareUserData(_dbName);
    // The structure check may answer after the store is gone; the QPointer then turns the answer
    // into nothing. The callbacks further down use the same guard, most of them with the
    // generation as well.
    QPointer<QueuedPersistor> self(this);
    auto init = [self] {
        if (self)
            self->openDatabase();
    };
    if (_needsPersistorStructureCheck)
        PersistorManager::asyncCompareClassWithDB(structure, init);
    else
        init();
}

void QueuedPersistor::openDatabase()
{
    QPointer<QueuedPersistor> self(this);
    initDB(_dbName, [self] {
        if (self)
            self->onInitDB();
    });
}

// Listeners are added once per connection id. The same connection can be set again, and a second
// pair of listeners would handle every notice twice.
void QueuedPersistor::setSqlConnection(const ConnectionPtr& connection)
{
    PersistorBase::setSqlConnection(connection);
    if (connection && !m_listenedConnections.contains(connection->id())) {
        m_listenedConnections.insert(connection->id());
        connection->addEventListener(SQLConnectionEvent::RENEW_KEYS, this, &QueuedPersistor::onRenewKeys);
        // Held weakly: the connection keeps this listener, so a shared pointer in it would keep
        // the connection alive through itself.
        std::weak_ptr<CustomSQLConnection> weak = connection;
        connection->addEventListener(SQLConnectionEvent::DAMAGED, this, [this, weak](Event& event) {
            if (auto* notice = dynamic_cast<SQLConnectionEvent*>(&event))
                onDamageFound(weak, notice->error());
        });
    }
}

void QueuedPersistor::setDamagedFilePolicy(DamagedFilePolicy policy, const QString& description)
{
    m_damagedFilePolicy = policy;
    m_damagedFileDescription = description;
}

QString QueuedPersistor::fileDescription() const
{
    return m_damagedFileDescription.isEmpty() ? _dbName + ConnectionPool::FILE_SUFFIX : m_damagedFileDescription;
}

// Only an error that says the file is malformed can lead to its replacement. Any other one makes
// the store unavailable and leaves the file in place.
void QueuedPersistor::onInitDBFailed(const QString& dbName)
{
    PersistorBase::onInitDBFailed(dbName);
    if (!initDBError().isMalformed()) {
        const SQLError& error = initDBError();
        becomeUnavailable(
            error.message
            + (error.details.isEmpty() ? QString() : QStringLiteral(" (") + error.details + QLatin1Char(')')));
        return;
    }
    handleDamagedFile(initDBError(), damagedConnection());
}

void QueuedPersistor::onDamageFound(const std::weak_ptr<CustomSQLConnection>& connection, const SQLError& error)
{
    // A notice from a connection the store no longer uses is ignored. Several statements may
    // report damage in one turn: the last error is kept and one recovery is planned. It waits for
    // a later turn because it may replace the very connection that is sending this notice, while
    // the flag, raised at once, already holds new writes and the commit.
    const ConnectionPtr damaged = connection.lock();
    if (!damaged || damaged != sqlConnection())
        return;
    m_damageFound = true;
    m_damageError = error;
    if (m_recoveryScheduled)
        return;
    m_recoveryScheduled = true;
    QPointer<QueuedPersistor> self(this);
    QTimer::singleShot(0, this, [self, connection] {
        if (!self)
            return;
        self->m_recoveryScheduled = false;
        self->recoverFromDamage(connection);
    });
}

void QueuedPersistor::recoverFromDamage(const std::weak_ptr<CustomSQLConnection>& connection)
{
    const ConnectionPtr damaged = connection.lock();
    // Closed or replaced meanwhile: another store of the file, or a switch of work mode, dealt with it.
    if (!m_damageFound || !damaged || damaged->isClosed() || damaged != sqlConnection()) {
        // The flag must fall before the commit is resumed: with it raised, nextStatement() would
        // hold the commit again.
        m_damageFound = false;
        resumeHeldCommit();
        return;
    }
    DebugLogger::error(QStringLiteral("BDD ") + _dbName + QStringLiteral(" endommagée en cours d'utilisation (")
                           + m_damageError.message + QStringLiteral(")"),
                       this, "recoverFromDamage");
    handleDamagedFile(m_damageError, damaged);
}

// Chooses the file's fate. The Keep policy, damage found again too early and attached parts each
// leave the file in place and make the store unavailable. Otherwise the pool takes the file away,
// keeping it under another name for the MoveAside policy or a database of the offline folder, and
// the store goes on with an empty one.
void QueuedPersistor::handleDamagedFile(const SQLError& error, const ConnectionPtr& damaged)
{
    const QString& dbName = _dbName;
    const QString damage
        = QStringLiteral("BDD ") + dbName + QStringLiteral(" endommagée (") + error.message + QStringLiteral(")");
    if (m_damagedFilePolicy == DamagedFilePolicy::Keep) {
        becomeUnavailable(damage);
        return;
    }
    // Allows one recovery per key loading: the mark falls once a file was set aside and rises
    // again in onKeysFinished(). A file that comes back damaged is therefore not replaced over and
    // over.
    if (!m_mayRecoverDamagedFile) {
        DebugLogger::error(QStringLiteral("La BDD ") + dbName + QStringLiteral(" reste inutilisable (") + error.message
                               + QStringLiteral(")"),
                           this, "onInitDBFailed");
        becomeUnavailable(damage);
        return;
    }
    // Reads span the parts: the damaged page may lie in any of their files.
    if (damaged && !attachedDBs().value(damaged->id()).isEmpty()) {
        becomeUnavailable(damage + QStringLiteral(", fichier principal ou partie : laissée en place"));
        return;
    }
    ConnectionPool* pool = ConnectionPool::getInstance();
    const bool keep = m_damagedFilePolicy == DamagedFilePolicy::MoveAside
                      || ConnectionPool::folderFor(dbName, true) == ConnectionPool::OFFLINE;
    // On the store's own connection, the "renewKeys" that follows the move reopens the store.
    const bool renewedByNotice = damaged && damaged == sqlConnection();
    QString aside;
    // Several stores of one database hear of the same damage; the first clears the way.
    if (!pool->setAsideDamagedFile(dbName, keep, &aside, damaged)) {
        becomeUnavailable(damage + QStringLiteral(", laissée en place"));
        return;
    }
    m_mayRecoverDamagedFile = false;
    if (renewedByNotice && sqlConnection() == damaged && !damaged->isClosed()) {
        // Nothing took the file out of the way: the store goes on with it.
        m_damageFound = false;
        resumeHeldCommit();
    }
    // Without the notice nothing else reopens the store, so the connection is dropped here and
    // openDatabase() is called at the end. After a notice onRenewKeys() has that task. The choice
    // was made before the move, because sqlConnection() may differ by now.
    if (!renewedByNotice) {
        setSqlConnection(nullptr);
        _isInit = false;
    }
    if (keep && !aside.isEmpty()) {
        m_movedAsidePath = aside;
        DebugLogger::error(damage + QStringLiteral(", mise de côté sous ") + aside + QStringLiteral(" et recréée vide"),
                           this, "onInitDBFailed");
        if (pool->isUserData(dbName)) {
            StorageEnvironment::alert(DATABASE_MOVED_ASIDE_MESSAGE.arg(fileDescription(), QFileInfo(aside).fileName()));
            PersistorEvent moved(PersistorEvent::DATABASE_MOVED_ASIDE, 0, aside);
            dispatchEvent(moved);
        }
    } else if (!aside.isEmpty()) {
        DebugLogger::error(QStringLiteral("BDD ") + dbName + QStringLiteral(" endommagée, supprimée et recréée vide"),
                           this, "onInitDBFailed");
    }
    if (!renewedByNotice)
        openDatabase();
}

// The order of the steps matters. The generation rises first, so answers under way are ignored;
// the open transaction is ended while m_batchConnection is still set; then the objects are
// collected, and the listeners hear of it once the queues are settled. A second call does nothing.
void QueuedPersistor::becomeUnavailable(const QString& reason)
{
    if (isUnavailable())
        return;
    DebugLogger::error(QStringLiteral("Persistor ") + storeName() + QStringLiteral(" indisponible : ") + reason, this,
                       "becomeUnavailable");
    setUnavailable(reason);
    // Whatever the file still answers belongs to a store that no longer uses it.
    ++m_generation;
    m_damageFound = false;
    setSqlConnection(nullptr);
    // No transaction of this store may be left to hold the other stores of the file back.
    if ((m_batchState == BatchState::Beginning || m_batchState == BatchState::InTransaction) && m_batchConnection
        && !m_batchConnection->isClosed())
        m_batchConnection->rollback();
    // The batch under way first, then what waits, in the order given; routed
    // again should the file come back (a switch of work mode reopens it).
    QList<QVariant> kept = takeBatch();
    // With A and B in the batch, C waiting as insert, D as update and E at startup, the result is
    // A, B, C, D, E. A later routing thus meets the insert of a row before its update.
    kept << takeInserts() << std::exchange(_queuedUpdateElements, {})
         << std::exchange(_queuedInsertElementsStartup, {});
    _queuedInsertElementsStartup = kept;
    m_keysLoaded = false;
    m_readInFlight = false;
    // The reads under way go in front of the waiting ones, without being added to the key counts.
    // That holds only because the next call empties the whole queue and clears the counts with it.
    _queuedSelectElements = std::exchange(_transactionSelectElements, {}) + _queuedSelectElements;
    answerQueuedReadsWithoutRow();
    notifyWritten(false);
    PersistorEvent failed(PersistorEvent::PERSISTOR_FAILED, 0, reason);
    dispatchEvent(failed);
    if (m_holdsUserData)
        StorageEnvironment::alert(DATABASE_UNAVAILABLE_MESSAGE.arg(fileDescription()));
}

// Gives back all the objects of the batch in the order they were to be written and leaves the
// batch Idle: with A written, B and C in flight and D not yet sent, A, B, C, D. Raising
// m_statementRun makes the answers still to come for B and C count for nothing. It does not end
// the transaction on the connection; the caller has to see to that.
QList<QVariant> QueuedPersistor::takeBatch()
{
    // Its begin will not be answered here: the database's beginning flag must not stay up.
    if (m_batchState == BatchState::Beginning)
        ConnectionPool::getInstance()->lowerSQLConnectionBeginning(_dbName, m_beginningToken);
    ++m_statementRun;
    putBackInFlight();
    QList<QVariant> batch = m_batchWritten;
    if (m_batchCurrent)
        batch << *m_batchCurrent;
    batch << std::exchange(_transactionInsertElements, {}) << std::exchange(_transactionUpdateElements, {});
    m_commitHeld = false;
    m_batchWritten.clear();
    m_batchCurrent.reset();
    _transactionInsertIds.clear();
    m_inFlightInsertKeys.clear();
    m_batchState = BatchState::Idle;
    m_batchConnection.reset();
    return batch;
}

// Acts only when nextStatement() held a commit. The mark is cleared first, because nextStatement()
// may set it again. When the batch is no longer open, the queues are looked at instead.
void QueuedPersistor::resumeHeldCommit()
{
    if (!std::exchange(m_commitHeld, false))
        return;
    if (m_batchState == BatchState::InTransaction && m_batchConnection)
        nextStatement();
    else
        checkQueues();
}

// A null row is the answer "nothing found". The requests leave the queue before the first answer,
// so one that onSelection() queues in turn is not answered in this pass.
void QueuedPersistor::answerQueuedReadsWithoutRow()
{
    if (_selectTimer)
        _selectTimer->stop();
    const QList<QVariant> reads = takeSelects(int(_queuedSelectElements.size()));
    for (const QVariant& request : reads)
        onSelection(request, nullptr);
}

void QueuedPersistor::onInitDB()
{
    const QString entry = _dbName + QStringLiteral("||") + tableStruct()->tableName();
    // The registry keeps one living store per "database||table" entry: the first keeps its place,
    // and a later one takes it only once that store is gone.
    auto& registry = allPersistorInstance();
    if (registry.value(entry).isNull())
        registry.insert(entry, this);
    _isInit = true;
    getExistingKeys();
}

// Remembered after the first success. Without a key field the error is logged at each call and the
// name is empty, which the callers treat as "objects have no key".
QString QueuedPersistor::primaryKey()
{
    if (!m_primaryKeyName.isEmpty())
        return m_primaryKeyName;
    const TableStructure* structure = tableStruct();
    const TableField* key = structure ? structure->getPrimaryKey() : nullptr;
    if (!key) {
        DebugLogger::error(QStringLiteral("Aucun champ ID précisé"), this, "QueuedPersistor");
        return {};
    }
    m_primaryKeyName = key->name;
    return m_primaryKeyName;
}

// A read-only store and a table without a key field skip the read and become ready with no key
// loaded.
void QueuedPersistor::getExistingKeys()
{
    if (readOnly) {
        onKeysFinished();
        return;
    }
    const QString key = primaryKey();
    if (key.isEmpty()) {
        onKeysFinished();
        return;
    }
    QPointer<QueuedPersistor> self(this);
    const quint64 generation = m_generation;
    doSelect({key}, PredicatePrinter(), [self, generation](const std::optional<SQLResult>& result) {
        if (self && generation == self->m_generation)
            self->onGetExistingKeys(result);
    });
}

void QueuedPersistor::onGetExistingKeys(const std::optional<SQLResult>& result)
{
    // Keys read from a damaged file are no key cache: the store waits for the file's fate.
    if (!result && m_damageFound)
        return;
    if (result) {
        const QString key = primaryKey();
        for (const QVariantMap& row : result->data)
            _keysInDB.insert(keyText(row.value(key)));
    }
    onKeysFinished();
}

// Also ends each reopening, so the ready event and the init handler can come several times in a
// store's life, while the tick timer is made once. The keys are declared loaded before the event:
// a listener that calls processObject() has its object routed at once instead of queued for
// startup.
void QueuedPersistor::onKeysFinished()
{
    _isInit = true;
    m_keysLoaded = true;
    m_mayRecoverDamagedFile = true;
    PersistorEvent ready(PersistorEvent::PERSISTOR_READY);
    dispatchEvent(ready);

    const QList<QVariant> startup = std::exchange(_queuedInsertElementsStartup, {});
    for (const QVariant& object : startup)
        routeStartupObject(object);

    if (_initHandler) {
        try {
            _initHandler(this);
        } catch (...) {
            DebugLogger::error(QStringLiteral("Erreur dans le handler d'initialisation"), this, "onKeysFinished");
        }
    }
    if (!_updateInsertTimer) {
        _updateInsertTimer = new QTimer(this);
        _updateInsertTimer->setInterval(g_insertUpdateInterval);
        connect(_updateInsertTimer, &QTimer::timeout, this, [this] { onTimerComplete(true); });
        _updateInsertTimer->start();
    }
    // Forced when there were startup objects: fewer than QUEUE_SIZE of them would otherwise wait
    // for the next tick.
    checkQueues(!startup.isEmpty());
}

// With "12" known, an object of key 12 becomes an update, or is dropped when updateIfExist is
// false, and one of key 13 becomes an insert. An object without a key is never known, so it is
// inserted each time.
void QueuedPersistor::routeStartupObject(const QVariant& object)
{
    const QString key = getObjectKey(object);
    if (isKeyKnown(key)) {
        if (updateIfExist)
            addToQueueUpdate(object);
        return;
    }
    queueInsert(object, key);
}

// A key is known from the moment its insert waits, through the batch, to the commit that puts it
// in _keysInDB. Without the two middle stages, a second version of the object arriving meanwhile
// would be inserted as a new row.
bool QueuedPersistor::isKeyKnown(const QString& key) const
{
    if (isNoKey(key))
        return false;
    return _keysInDB.contains(key) || m_queuedInsertKeys.contains(key) || m_inFlightInsertKeys.contains(key);
}

void QueuedPersistor::processObject(const QVariant& object)
{
    // Routed only against a complete key cache.
    if (!m_keysLoaded) {
        addToQueueInsertStartup(object);
        return;
    }
    routeStartupObject(object);
}

void QueuedPersistor::addToQueueInsertStartup(const QVariant& object)
{
    _queuedInsertElementsStartup.append(object);
}

void QueuedPersistor::appendInsert(const QVariant& object)
{
    appendInsert(object, getObjectKey(object));
}

// The counts mirror the queue, so that testing a key needs no scan. Code that adds to the queue
// has to come through here to keep the two in step.
void QueuedPersistor::appendInsert(const QVariant& object, const QString& key)
{
    _queuedInsertElements.append(object);
    if (!isNoKey(key))
        ++m_queuedInsertKeys[key];
}

// The counts are cleared with the queue: a caller that still needs them, as checkQueues() does,
// must move them out first.
QList<QVariant> QueuedPersistor::takeInserts()
{
    m_queuedInsertKeys.clear();
    return std::exchange(_queuedInsertElements, {});
}

void QueuedPersistor::addToQueueInsert(const QVariant& object)
{
    queueInsert(object, getObjectKey(object));
}

// An insert whose key already waits is dropped: the version queued first is the one written.
void QueuedPersistor::queueInsert(const QVariant& object, const QString& key)
{
    if (isObjectInQueue(object, _queuedInsertElements))
        return;
    appendInsert(object, key);
    checkQueues();
}

void QueuedPersistor::addToQueueUpdate(const QVariant& object)
{
    _queuedUpdateElements.append(object);
    checkQueues();
}

// The two queues with key counts are recognised by their address, so the member itself must be
// passed; a copy would be scanned object by object. An object without a key matches nothing.
bool QueuedPersistor::isObjectInQueue(const QVariant& object, const QList<QVariant>& queue)
{
    const QString key = getObjectKey(object);
    if (isNoKey(key))
        return false;
    if (&queue == &_queuedInsertElements)
        return m_queuedInsertKeys.contains(key);
    if (&queue == &_queuedSelectElements)
        return m_queuedSelectKeys.contains(key);
    for (const QVariant& other : queue)
        if (getObjectKey(other) == key)
            return true;
    return false;
}

// Only a field map yields a key here. Any other object gets the empty key: it is never merged with
// another, never known, and its read finds no row.
QString QueuedPersistor::getObjectKey(const QVariant& object)
{
    if (object.metaType().id() == QMetaType::QVariantMap) {
        const QString key = primaryKey();
        return key.isEmpty() ? QString() : keyText(object.toMap().value(key));
    }
    return {};
}

void QueuedPersistor::appendSelect(const QVariant& request)
{
    _queuedSelectElements.append(request);
    const QString key = getObjectKey(request);
    if (!isNoKey(key))
        ++m_queuedSelectKeys[key];
}

void QueuedPersistor::removeSelectAt(int index)
{
    const QString key = getObjectKey(_queuedSelectElements.at(index));
    _queuedSelectElements.removeAt(index);
    // An entry at zero has to go, because contains() is the test: a count of 2 falls to 1 and
    // stays, a count of 1 falls to 0 and is removed.
    if (!isNoKey(key) && --m_queuedSelectKeys[key] <= 0)
        m_queuedSelectKeys.remove(key);
}

// Takes the oldest requests first. With 10 waiting and a count of 4, the first 4 leave together
// with their key counts and 6 stay.
QList<QVariant> QueuedPersistor::takeSelects(int count)
{
    QList<QVariant> taken;
    if (count >= _queuedSelectElements.size()) {
        taken = std::exchange(_queuedSelectElements, {});
        m_queuedSelectKeys.clear();
        return taken;
    }
    taken = _queuedSelectElements.mid(0, count);
    _queuedSelectElements.remove(0, count);
    for (const QVariant& request : std::as_const(taken)) {
        const QString key = getObjectKey(request);
        if (!isNoKey(key) && --m_queuedSelectKeys[key] <= 0)
            m_queuedSelectKeys.remove(key);
    }
    return taken;
}

void QueuedPersistor::addToQueueSelect(const QVariant& request)
{
    // A newer read of the same key replaces the waiting one, which is never answered.
    if (isObjectInQueue(request, _queuedSelectElements)) {
        const QString key = getObjectKey(request);
        for (int i = 0; i < _queuedSelectElements.size(); ++i)
            if (getObjectKey(_queuedSelectElements.at(i)) == key) {
                removeSelectAt(i);
                break;
            }
    }
    appendSelect(request);
    if (!_selectTimer) {
        _selectTimer = new QTimer(this);
        _selectTimer->setSingleShot(true);
        connect(_selectTimer, &QTimer::timeout, this, [this] { onTimerComplete(false); });
    }
    // A running timer is not started again: the delay counts from the first read of the group, so
    // a steady stream of requests cannot keep putting the read off.
    if (!_selectTimer->isActive()) {
        _selectTimer->setInterval(g_selectInterval);
        _selectTimer->start();
    }
}

void QueuedPersistor::onSelection(const QVariant&, const QVariantMap*) {}

// The read timer and the write tick both force a pass, but only the tick lifts the hold set after
// a failed begin or batch. A read asked just after the failure therefore does not retry the writes
// early.
void QueuedPersistor::onTimerComplete(bool writeTick)
{
    if (_selectTimer)
        _selectTimer->stop();
    if (writeTick)
        m_holdWritesUntilTick = false;
    checkQueues(true);
}

void QueuedPersistor::flush()
{
    m_holdWritesUntilTick = false;
    checkQueues(true);
}

void QueuedPersistor::clearKeysInDB()
{
    _keysInDB.clear();
}

void QueuedPersistor::addKeysInDB(const QSet<QString>& keys)
{
    _keysInDB.unite(keys);
}

void QueuedPersistor::removeKeyInDB(const QString& key)
{
    _keysInDB.remove(key);
}

// Decides what goes to the connection next. With `force` the writes go whatever their number;
// without it they wait for QUEUE_SIZE objects. Leaving early loses no write: the objects stay
// queued, and a timer, a commit or the end of a read calls again.
void QueuedPersistor::checkQueues(bool force)
{
    if (isUnavailable()) {
        answerQueuedReadsWithoutRow();
        return;
    }
    const ConnectionPtr& connection = sqlConnection();
    if (!connection)
        return;
    if (!connection->connected()) {
        DebugLogger::warn(QStringLiteral("_sqlConnection is not connected"), this, "checkQueues");
        return;
    }
    ConnectionPool* pool = ConnectionPool::getInstance();
    const bool attaching = pool->isSQLConnectionAttaching(_dbName);
    if (attaching)
        DebugLogger::warn(QStringLiteral("Mise en attente, connexion en cours d'attach()"), this, "checkQueues");
    // The connection is shared: an open transaction may belong to another store, and what is sent
    // now would become part of it. The beginning flag covers the time when a begin is queued but
    // inTransaction() does not show it yet.
    if (connection->inTransaction() || pool->isSQLConnectionBeginning(_dbName) || attaching)
        return;

    // Reads go before writes and end the pass, one grouped read at a time. onGroupedRead() looks
    // at the queues again, without force.
    if (!_queuedSelectElements.isEmpty() && !m_readInFlight) {
        DebugLogger::info(QStringLiteral("Selecting ") + QString::number(_queuedSelectElements.size())
                              + QStringLiteral(" elements"),
                          this, "checkQueues");
        runGroupedRead();
        return;
    }
    // Whatever is written to a file known damaged goes aside with it: writes
    // wait for the file's fate, dealt with on the next turn.
    if (m_batchState != BatchState::Idle || m_holdWritesUntilTick || m_damageFound)
        return;

    // These objects remain from a begin that was refused, or from a cache store's batch whose
    // transaction was dropped. They were taken earlier than anything in the queues, so they go
    // first.
    if (!_transactionInsertElements.isEmpty() || !_transactionUpdateElements.isEmpty()) {
        DebugLogger::info(QStringLiteral("Continuing transaction: _transactionUpdateElements:")
                              + QString::number(_transactionUpdateElements.size())
                              + QStringLiteral(", _transactionInsertElements: ")
                              + QString::number(_transactionInsertElements.size()),
                          this, "checkQueues");
        m_batchIsInsert = !_transactionInsertElements.isEmpty();
        beginBatch();
        return;
    }
    // With updates up to QUEUE_SIZE and one waiting insert, the insert goes alone in a first
    // batch; the updates, still numerous enough, follow from the check made after its commit.
    const bool insertsDue = (force && !_queuedInsertElements.isEmpty()) || _queuedInsertElements.size() >= QUEUE_SIZE;
    const bool updatesDue = (force && !_queuedUpdateElements.isEmpty()) || _queuedUpdateElements.size() >= QUEUE_SIZE;
    // An update may concern a row whose insert still waits: the inserts go first.
    if (insertsDue || (updatesDue && !_queuedInsertElements.isEmpty())) {
        DebugLogger::info(QStringLiteral("Inserting ") + QString::number(_queuedInsertElements.size())
                              + QStringLiteral(" elements"),
                          this, "checkQueues");
        // The queue's keys go in flight with its objects.
        if (m_inFlightInsertKeys.isEmpty())
            m_inFlightInsertKeys = std::exchange(m_queuedInsertKeys, {});
        else
            for (auto it = m_queuedInsertKeys.cbegin(); it != m_queuedInsertKeys.cend(); ++it)
                m_inFlightInsertKeys[it.key()] += it.value();
        _transactionInsertElements = takeInserts();
        m_batchIsInsert = true;
        beginBatch();
        return;
    }
    if (updatesDue) {
        DebugLogger::info(QStringLiteral("Updating ") + QString::number(_queuedUpdateElements.size())
                              + QStringLiteral(" elements"),
                          this, "checkQueues");
        _transactionUpdateElements = std::exchange(_queuedUpdateElements, {});
        m_batchIsInsert = false;
        beginBatch();
    }
}

void QueuedPersistor::runGroupedRead()
{
    // What exceeds the limit stays queued and goes when onGroupedRead() checks the queues again.
    _transactionSelectElements = takeSelects(MAX_KEYS_PER_SELECT);
    QVariantList keys;
    for (const QVariant& request : std::as_const(_transactionSelectElements)) {
        const QString key = getObjectKey(request);
        if (!isNoKey(key))
            keys << key;
    }
    const QString keyField = primaryKey();
    // No request of this group can be looked up: each is answered without a row, and the next
    // group gets its turn. In a mixed group the requests without a key are left out of the list
    // and answered by onGroupedRead().
    if (keys.isEmpty() || keyField.isEmpty()) {
        const QList<QVariant> inFlight = std::exchange(_transactionSelectElements, {});
        for (const QVariant& request : inFlight)
            onSelection(request, nullptr);
        checkQueues();
        return;
    }
    // One IN list per read: a chain of OR terms grows the parse tree with every key.
    auto compare = std::make_shared<ComparePredicate>(Operator::IN);
    compare->setLeft(std::make_shared<FieldExpression>(keyField));
    compare->setRight(std::make_shared<LiteralExpression>(keys));
    m_readInFlight = true;
    QPointer<QueuedPersistor> self(this);
    const quint64 generation = m_generation;
    doSelect({}, PredicatePrinter(compare), [self, generation](const std::optional<SQLResult>& result) {
        if (self && generation == self->m_generation)
            self->onGroupedRead(result);
    });
}

// Pairs rows and requests by key, since the rows may come in any order or not at all. For requests
// 12 and 7 and a single row 7, request 7 gets the row and request 12 gets null. Each request of
// the group is answered once.
void QueuedPersistor::onGroupedRead(const std::optional<SQLResult>& result)
{
    m_readInFlight = false;
    QList<QVariant> inFlight = std::exchange(_transactionSelectElements, {});
    QList<bool> answered(inFlight.size(), false);
    QHash<QString, int> byKey;
    for (int i = 0; i < inFlight.size(); ++i) {
        const QString key = getObjectKey(inFlight.at(i));
        if (!isNoKey(key) && !byKey.contains(key))
            byKey.insert(key, i);
    }
    const QString keyField = primaryKey();
    if (result) {
        for (const QVariantMap& row : result->data) {
            const QString key = keyText(row.value(keyField));
            auto it = byKey.find(key);
            if (it == byKey.end()) {
                // No request is left for this key, as for a second row of the same key, whose
                // request was removed by the first one. The row is still handed over, with an
                // empty request.
                onSelection(QVariant(), &row);
                continue;
            }
            const int index = it.value();
            byKey.erase(it);
            answered[index] = true;
            // Asked again meanwhile: the newer request gets the next read.
            if (isObjectInQueue(inFlight.at(index), _queuedSelectElements))
                onSelection(inFlight.at(index), nullptr);
            else
                onSelection(inFlight.at(index), &row);
        }
    }
    for (int i = 0; i < inFlight.size(); ++i)
        if (!answered.at(i))
            onSelection(inFlight.at(i), nullptr);
    checkQueues();
}

// The flag goes up before the begin is sent: until the engine has run it, inTransaction() is false
// and another store of the file could send a begin of its own. The batch holds its own pointer to
// the connection, so its commit or rollback goes where its begin went even if the store's
// connection changes.
void QueuedPersistor::beginBatch()
{
    DebugLogger::info(QStringLiteral("Beginning sql..."), this, "checkQueues");
    m_beginningToken = ConnectionPool::getInstance()->raiseSQLConnectionBeginning(_dbName);
    m_batchState = BatchState::Beginning;
    m_batchConnection = sqlConnection();
    m_batchWritten.clear();
    m_batchCurrent.reset();
    QPointer<QueuedPersistor> self(this);
    const quint64 generation = m_generation;
    m_batchConnection->begin([self, generation](bool ok, const SQLError& error) {
        if (self && generation == self->m_generation)
            self->onBegin(ok, error);
    });
}

void QueuedPersistor::onBegin(bool ok, const SQLError& error)
{
    ConnectionPool* pool = ConnectionPool::getInstance();
    if (!ok) {
        pool->lowerSQLConnectionBeginning(_dbName, m_beginningToken);
        DebugLogger::error(QStringLiteral("Impossible de commencer la transaction: ") + error.message + QStringLiteral(" (")
                               + storeName() + QStringLiteral(")"),
                           this, "checkQueues");
        // Nothing was written: everything waits for the next tick.
        m_batchState = BatchState::Idle;
        m_batchConnection.reset();
        // Lifted by the write tick or by flush(). Without it, each object queued meanwhile could
        // make checkQueues() try the begin again.
        m_holdWritesUntilTick = true;
        return;
    }
    DebugLogger::info(QStringLiteral("Beginning sql ok"), this, "checkQueues");
    // The timer belongs to the pool and works on copies, so the flag falls even when the store is
    // deleted before the delay ends.
    const QString dbName = _dbName;
    // This begin's own flag only: a later begin may have raised it again by then.
    const quint64 token = m_beginningToken;
    QTimer::singleShot(g_beginningDelay, pool,
                       [pool, dbName, token] { pool->lowerSQLConnectionBeginning(dbName, token); });
    m_batchState = BatchState::InTransaction;
    nextStatement();
}

// Sends what remains of the batch, or ends the batch when nothing does. A plain batch comes
// through here twice: after the begin, to send all its statements, and after the last answer, to
// commit.
void QueuedPersistor::nextStatement()
{
    if (issueStatements())
        return;
    QPointer<QueuedPersistor> self(this);
    const quint64 generation = m_generation;
    m_batchCurrent.reset();
    if (m_damageFound) {
        // Committed now, the batch would only reach the damaged file; it is
        // written again to the file that replaces it, or kept when none does.
        m_commitHeld = true;
        return;
    }
    if (!m_batchConnection->inTransaction()) {
        DebugLogger::error(QStringLiteral("Erreur lors de la transaction (commit alors que la connexion n'est pas en "
                                          "transaction"),
                           BASE, "onResult");
        // The engine or a closing dropped the transaction: what it wrote is undone.
        batchFailed(QStringLiteral("transaction perdue"));
        return;
    }
    DebugLogger::info(QStringLiteral("Commit de la transaction..."), this, "onResult");
    m_batchState = BatchState::Committing;
    m_batchConnection->commit([self, generation](bool ok, const SQLError& error) {
        if (self && generation == self->m_generation)
            self->onCommitDone(ok, error);
    });
}

// Returns false when there was nothing left to send, and true otherwise, even if an object was
// refused. Objects pass from the transaction lists to m_batchInFlight, and an object's place there
// is the slot its answer names.
bool QueuedPersistor::issueStatements()
{
    if (_transactionInsertElements.isEmpty() && _transactionUpdateElements.isEmpty())
        return false;
    // The whole rest of the batch goes to the connection at once; it runs the
    // statements in order and skips those after a failure, whose answer then
    // ends the batch as if it had been the last one sent.
    QPointer<QueuedPersistor> self(this);
    const quint64 generation = m_generation;
    const quint64 run = ++m_statementRun;
    // Slots start again at 0 with each run, so the count of answers taken has to restart as well.
    // The run number keeps an answer of an earlier run from being read as one for the same slot of
    // this run.
    m_batchAnswered = 0;
    auto answerFor = [self, generation, run](qsizetype slot) {
        return [self, generation, run, slot](bool ok) {
            if (self && generation == self->m_generation && run == self->m_statementRun)
                self->onStatementAnswer(slot, ok);
        };
    };
    bool refused = false;
    m_batchConnection->beginChain();
    while (!refused && !_transactionInsertElements.isEmpty()) {
        const QVariant object = _transactionInsertElements.takeFirst();
        // Recorded in sending order, empty keys included: putBackInFlight() takes one id off the
        // end for each insert that goes back.
        _transactionInsertIds << getObjectKey(object);
        const qsizetype slot = m_batchInFlight.size();
        m_batchInFlight << InFlight{object, true, std::nullopt};
        const std::optional<QVariantMap> values = getFieldAndValueForInsert(object);
        if (!values) {
            DebugLogger::error(QStringLiteral("Impossible de déterminer les valeurs INSERT, must override"), BASE,
                               "treatInsertQueue");
            // A refused object counts as a failed statement in its slot, and nothing after it is
            // sent. The statements in front of it still run; the failure is dealt with once their
            // answers have been taken.
            m_batchInFlight.last().answer = false;
            refused = true;
            break;
        }
        doInsert(*values, answerFor(slot));
    }
    while (!refused && !_transactionUpdateElements.isEmpty()) {
        const QVariant object = _transactionUpdateElements.takeFirst();
        const qsizetype slot = m_batchInFlight.size();
        m_batchInFlight << InFlight{object, false, std::nullopt};
        auto pair = getFieldAndValueAndPredicateForUpdate(object);
        if (!pair) {
            DebugLogger::error(QStringLiteral("Impossible de déterminer le prédicat UPDATE, must override"), BASE,
                               "treatUpdateQueue");
            refused = true;
        } else if (isNoKey(getObjectKey(object))) {
            DebugLogger::error(QStringLiteral("Impossible de déterminer l'identifiant de l'objet"), BASE,
                               "treatUpdateQueue");
            refused = true;
        }
        if (refused) {
            m_batchInFlight.last().answer = false;
            break;
        }
        doUpdate(pair->first, pair->second, answerFor(slot));
    }
    m_batchConnection->endChain();
    // A refusal in front of everything else ends the batch now.
    takeStatementAnswers();
    return true;
}

void QueuedPersistor::onStatementAnswer(qsizetype slot, bool ok)
{
    // `slot` is the place at sending time, and the list has since lost its first m_batchAnswered
    // entries. With slots 0, 1 and 2 sent and slot 0 taken, the answer for slot 2 belongs to index
    // 1. An index outside the list is ignored.
    const qsizetype index = slot - m_batchAnswered;
    if (index < 0 || index >= m_batchInFlight.size())
        return;
    // Answers are taken in the order sent, whatever order they come back in.
    m_batchInFlight[index].answer = ok;
    takeStatementAnswers();
}

// Stops at the first object still unanswered, so objects join m_batchWritten strictly in order.
// Once the last one is taken, nextStatement() finds nothing to send and goes on to the commit.
void QueuedPersistor::takeStatementAnswers()
{
    while (!m_batchInFlight.isEmpty() && m_batchInFlight.first().answer) {
        const InFlight done = m_batchInFlight.takeFirst();
        ++m_batchAnswered;
        m_batchCurrent = done.object;
        if (!*done.answer) {
            // What was sent after it did not run, or is undone with it: it
            // goes back in front of the batch's rest, as if never sent.
            ++m_statementRun;
            putBackInFlight();
            onStatementResult(false);
            return;
        }
        m_batchWritten << done.object;
        m_batchCurrent.reset();
    }
    if (m_batchInFlight.isEmpty())
        nextStatement();
}

// Goes backwards because each object is put in front: B and C in flight with D still to be sent
// give B, C, D. The last ids recorded belong to the inserts among them and go too, otherwise they
// would be recorded twice when the objects are sent again.
void QueuedPersistor::putBackInFlight()
{
    for (qsizetype i = m_batchInFlight.size() - 1; i >= 0; --i) {
        const InFlight& entry = m_batchInFlight.at(i);
        if (entry.insert) {
            _transactionInsertElements.prepend(entry.object);
            _transactionInsertIds.removeLast();
        } else {
            _transactionUpdateElements.prepend(entry.object);
        }
    }
    m_batchInFlight.clear();
}

// A failed statement ends the batch. While the transaction is open it is rolled back, and
// batchFailed() then settles the objects; when the engine has already dropped it, there is nothing
// to roll back.
void QueuedPersistor::onStatementResult(bool ok)
{
    if (ok) {
        if (m_batchCurrent)
            m_batchWritten << *m_batchCurrent;
        m_batchCurrent.reset();
        nextStatement();
        return;
    }
    if (!m_batchConnection->inTransaction()) {
        if (m_holdsUserData) {
            batchFailed(QStringLiteral("transaction perdue"));
            return;
        }
        // The failed object is gone; the rest of the batch is continued later.
        const int lost = int(m_batchWritten.size()) + (m_batchCurrent ? 1 : 0);
        // The count includes the rows written before the failure, since the dropped transaction
        // undid them: three written and a fourth failing make four lost.
        DebugLogger::error(QStringLiteral("Erreur hors transaction, ") + QString::number(lost)
                               + QStringLiteral(" élément(s) perdu(s) (") + storeName() + QStringLiteral(")"),
                           this, "onRequestResult");
        // These rows are not in the file, so their keys must stop being known, or the next version
        // of such an object would not be inserted. The keys of the unsent rest stay in flight,
        // because those inserts are still to come.
        for (const QVariant& object : std::as_const(m_batchWritten))
            m_inFlightInsertKeys.remove(getObjectKey(object));
        if (m_batchCurrent)
            m_inFlightInsertKeys.remove(getObjectKey(*m_batchCurrent));
        m_batchWritten.clear();
        m_batchCurrent.reset();
        _transactionInsertIds.clear();
        m_batchState = BatchState::Idle;
        m_batchConnection.reset();
        notifyWritten(false);
        return;
    }
    DebugLogger::error(QStringLiteral("Erreur lors de l'insert Abandon de la transaction"), BASE, "onRequestResult");
    m_batchState = BatchState::RollingBack;
    QPointer<QueuedPersistor> self(this);
    const quint64 generation = m_generation;
    m_batchConnection->rollback([self, generation](bool ok, const SQLError& error) {
        if (self && generation == self->m_generation)
            self->onRollbackDone(ok, error);
    });
}

void QueuedPersistor::onCommitDone(bool ok, const SQLError& error)
{
    if (!ok) {
        DebugLogger::error(QStringLiteral("Echec du commit: ") + error.message, this, "onCommit");
        // In SQLite a commit refused because of a lock leaves the transaction open. It has to be
        // rolled back, or every store of the file would keep waiting for its end.
        if (m_batchConnection->inTransaction()) {
            m_batchState = BatchState::RollingBack;
            QPointer<QueuedPersistor> self(this);
            const quint64 generation = m_generation;
            m_batchConnection->rollback([self, generation](bool ok, const SQLError& e) {
                if (self && generation == self->m_generation)
                    self->onRollbackDone(ok, e);
            });
            return;
        }
        batchFailed(error.message);
        return;
    }
    // Reset before onCommit(), whose last step may start the next batch and fill these same
    // fields.
    m_batchState = BatchState::Idle;
    m_batchConnection.reset();
    m_batchWritten.clear();
    onCommit();
}

void QueuedPersistor::onCommit()
{
    DebugLogger::info(QStringLiteral("Commit successful"), this, "onCommit");
    // The rows are now in the file, so the keys recorded at sending can move from the in-flight
    // set to the lasting cache. Objects without a key leave no trace there.
    _keysInDB.reserve(_keysInDB.size() + _transactionInsertIds.size());
    for (const QString& key : std::as_const(_transactionInsertIds))
        if (!isNoKey(key))
            _keysInDB.insert(key);
    _transactionInsertIds.clear();
    m_inFlightInsertKeys.clear();
    dispatchOnUpdate();
    // Waiters hear true only when nothing at all is left; objects queued during the batch keep
    // them waiting for a later commit.
    if (!hasUnwrittenObjects())
        notifyWritten(true);
    checkQueues();
}

void QueuedPersistor::onRollbackDone(bool ok, const SQLError& error)
{
    // A rollback that succeeded brings no error text of its own, hence the fixed text; the message
    // is used only when the rollback itself failed.
    const QString description = ok || error.message.isEmpty() ? QStringLiteral("error unknown") : error.message;
    batchFailed(description);
}

QList<QVariant> QueuedPersistor::batchObjects() const
{
    QList<QVariant> all = m_batchWritten;
    if (m_batchCurrent)
        all << *m_batchCurrent;
    for (const InFlight& entry : m_batchInFlight)
        all << entry.object;
    // A batch is of one kind, as checkQueues() fills it from one queue, and m_batchIsInsert tells
    // which list holds the part not yet sent.
    all << (m_batchIsInsert ? _transactionInsertElements : _transactionUpdateElements);
    return all;
}

// Settles a batch whose rows are not in the file. A cache store drops the objects; a store of user
// data queues them again and sends WRITE_FAILED with their number. They are gathered first,
// because the lists they come from are cleared next.
void QueuedPersistor::batchFailed(const QString& description)
{
    const QList<QVariant> all = batchObjects();
    DebugLogger::error(QStringLiteral("Erreur lors de la transaction: ") + description + QStringLiteral(" (")
                           + storeName() + QStringLiteral(", ") + QString::number(all.size())
                           + QStringLiteral(" élément(s))"),
                       this, "onRollBack");
    m_batchWritten.clear();
    m_batchCurrent.reset();
    m_batchInFlight.clear();
    _transactionInsertElements.clear();
    _transactionUpdateElements.clear();
    _transactionInsertIds.clear();
    m_inFlightInsertKeys.clear();
    m_batchState = BatchState::Idle;
    m_batchConnection.reset();
    if (m_holdsUserData) {
        // Kept in front of what arrived since, for the next tick.
        if (m_batchIsInsert) {
            // Emptied and filled again through appendInsert(), so that the key counts are rebuilt
            // along with the order: failed A and B and a later C give A, B, C.
            const QList<QVariant> later = takeInserts();
            for (const QVariant& object : all + later)
                appendInsert(object);
        } else {
            _queuedUpdateElements = all + _queuedUpdateElements;
        }
        m_holdWritesUntilTick = true;
        PersistorEvent failed(PersistorEvent::WRITE_FAILED, int(all.size()), description);
        dispatchEvent(failed);
    }
    notifyWritten(false);
    // For user data the hold is raised by now, so only waiting reads can go from here; a cache
    // store may go on with its next writes.
    checkQueues();
}

// For keys the engine makes itself: row 42 is remembered as "42". With a key of another kind the
// row number says nothing about it, so it is ignored.
void QueuedPersistor::addLastInsertedRowId(qint64 rowId)
{
    const TableStructure* structure = tableStruct();
    if (structure && structure->autoIncrementId())
        _keysInDB.insert(QString::number(rowId));
}

// Sent directly, without the wait that deleteOutsideBatch() makes for an open transaction. The key
// leaves the cache only when the delete succeeded: after a failure the row is still there and must
// stay known.
void QueuedPersistor::remove(const QString& key)
{
    if (isNoKey(key)) {
        DebugLogger::error(QStringLiteral("Impossible de réaliser le DELETE, identifiant vide"), this, "remove");
        return;
    }
    const QString keyField = primaryKey();
    if (keyField.isEmpty())
        return;
    auto compare = std::make_shared<ComparePredicate>(Operator::EQUALS_TO);
    compare->setLeft(std::make_shared<FieldExpression>(keyField));
    compare->setRight(std::make_shared<LiteralExpression>(key));
    QPointer<QueuedPersistor> self(this);
    doDelete(PredicatePrinter(compare), [self, key](bool ok) {
        if (ok && self)
            self->_keysInDB.remove(key);
    });
}

// The delete runs now or as soon as no transaction is open, and `done` hears the outcome. Without
// a connection `done` gets false on a later turn; it is called there untested, so it must not be
// empty.
void QueuedPersistor::deleteOutsideBatch(PredicatePrinter predicate, std::function<void(bool ok)> done)
{
    if (!sqlConnection()) {
        DebugLogger::error(QStringLiteral("Suppression impossible, la BDD ") + _dbName
                               + QStringLiteral(" n'est pas ouverte"),
                           this, "deleteOutsideBatch");
        QTimer::singleShot(0, this, [done] { done(false); });
        return;
    }
    m_deferredDeletes.append({std::move(predicate), std::move(done), {}});
    runDeferredDeletes();
}

void QueuedPersistor::runDeferredDeletes()
{
    const ConnectionPtr& connection = sqlConnection();
    // Sent during a transaction, the statement would become part of it and be undone by its
    // rollback. The single-shot timer calls this method again, which rearms it for as long as the
    // connection is busy.
    if (connection && (batchRunning() || connection->inTransaction())) {
        if (!m_deleteTimer) {
            m_deleteTimer = new QTimer(this);
            m_deleteTimer->setSingleShot(true);
            m_deleteTimer->setInterval(DELETE_RETRY_INTERVAL);
            connect(m_deleteTimer, &QTimer::timeout, this, &QueuedPersistor::runDeferredDeletes);
        }
        if (!m_deleteTimer->isActive())
            m_deleteTimer->start();
        return;
    }
    // The list is emptied before anything runs, so an answer that asks for another delete adds to
    // a fresh list. Deletes and updates share it and run in the order asked.
    const QList<DeferredDelete> deletes = std::exchange(m_deferredDeletes, {});
    for (const DeferredDelete& entry : deletes) {
        if (!connection) {
            QTimer::singleShot(0, this, [done = entry.done] { done(false); });
            continue;
        }
        // Empty fields are the mark of a delete in the shared list.
        if (entry.fields.isEmpty())
            doDelete(entry.predicate, entry.done);
        else
            doUpdate(entry.fields, entry.predicate, entry.done);
    }
}

// Waits like deleteOutsideBatch(), in the same list. `fields` must hold at least one entry,
// because an empty map marks a delete there.
void QueuedPersistor::updateOutsideBatch(const QVariantMap& fields, PredicatePrinter predicate,
                                         std::function<void(bool ok)> done)
{
    if (!sqlConnection()) {
        DebugLogger::error(QStringLiteral("Mise à jour impossible, la BDD ") + _dbName
                               + QStringLiteral(" n'est pas ouverte"),
                           this, "updateOutsideBatch");
        QTimer::singleShot(0, this, [done] { done(false); });
        return;
    }
    m_deferredDeletes.append({std::move(predicate), std::move(done), fields});
    runDeferredDeletes();
}

// `read` runs inside this call when the store already answers reads, otherwise once its start has
// ended, well or not. It must therefore cope with a store that turned out unavailable.
void QueuedPersistor::whenReadable(std::function<void()> read)
{
    if (answersReads())
        read();
    else
        onNextStart(std::move(read));
}

void QueuedPersistor::onNextStart(std::function<void()> action)
{
    // Once: later ready events, after a switch of work mode, do not repeat it.
    auto ready = std::make_shared<ListenerId>();
    // The ids are shared with the callback because they exist only after it has been registered.
    // Whichever event comes first removes both listeners, so the other one cannot run the action
    // again.
    auto failed = std::make_shared<ListenerId>();
    QPointer<QueuedPersistor> self(this);
    auto once = [self, ready, failed, action](Event&) {
        if (!self)
            return;
        self->removeEventListener(PersistorEvent::PERSISTOR_READY, *ready);
        self->removeEventListener(PersistorEvent::PERSISTOR_FAILED, *failed);
        action();
    };
    *ready = addEventListener(PersistorEvent::PERSISTOR_READY, once);
    *failed = addEventListener(PersistorEvent::PERSISTOR_FAILED, once);
}

void QueuedPersistor::dispatchOnUpdate()
{
    PersistorEvent update(PersistorEvent::ON_UPDATE);
    dispatchEvent(update);
}

// With this default, and its counterpart for inserts below, no object can be written:
// issueStatements() takes the empty result as a refusal and the batch fails. A store that writes
// has to supply its own values.
std::optional<std::pair<QVariantMap, PredicatePrinter>> QueuedPersistor::getFieldAndValueAndPredicateForUpdate(
    const QVariant&)
{
    return std::nullopt;
}

std::optional<QVariantMap> QueuedPersistor::getFieldAndValueForInsert(const QVariant&)
{
    return std::nullopt;
}

// The connection is being replaced: nothing learnt from the old file counts any more, neither keys
// nor answers under way, and the store opens again as at its start. A store of user data carries
// its unwritten objects over to the startup queue, while a cache store lets them go.
void QueuedPersistor::onRenewKeys(Event&)
{
    // What a cache store had not written goes with the closed file.
    if (!m_holdsUserData && hasUnwrittenObjects())
        notifyWritten(false);
    ++m_generation;
    m_damageFound = false;
    if (_selectTimer)
        _selectTimer->stop();
    _queuedSelectElements.clear();
    m_queuedSelectKeys.clear();
    _transactionSelectElements.clear();
    m_readInFlight = false;

    QList<QVariant> kept;
    // Taken before the fields below are cleared, because takeBatch() reads them and lowers a
    // beginning flag that is still up.
    if (m_batchState != BatchState::Idle) {
        // The batch's transaction went with the closed connection.
        kept = takeBatch();
        if (!m_holdsUserData && !kept.isEmpty())
            DebugLogger::error(QStringLiteral("Transaction interrompue par le changement de mode, ")
                                   + QString::number(kept.size()) + QStringLiteral(" élément(s) perdu(s) (")
                                   + storeName() + QStringLiteral(")"),
                               this, "onRenewKeys");
    }
    if (m_holdsUserData) {
        // Routed again against the keys of the reopened file.
        kept << _transactionInsertElements << _transactionUpdateElements << takeInserts() << _queuedUpdateElements;
        _transactionInsertElements.clear();
        _transactionUpdateElements.clear();
        _queuedInsertElementsStartup = kept + _queuedInsertElementsStartup;
    } else {
        takeInserts();
    }
    _queuedUpdateElements.clear();
    _transactionInsertIds.clear();
    m_inFlightInsertKeys.clear();
    _keysInDB.clear();
    // With this lowered, objects that arrive during the reopening wait in the startup queue
    // instead of being routed against the emptied key cache.
    m_keysLoaded = false;
    m_holdWritesUntilTick = false;
    DebugLogger::info(QStringLiteral("Refresh des clés pour la base ") + _dbName, this, "onRenewKeys");
    openDatabase();
}

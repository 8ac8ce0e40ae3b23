/*
 * Drives an asynchronous store from opening to renewal: start() settles the database name,
 * openDatabase() binds the connection, onInitDB() begins loading the keys, and objects given
 * before the keys are in wait in a start-up list. Much of the rest hands over to the key cache,
 * the grouped reads, the write batch and the damage recovery, which come back through the store's
 * virtual hooks. A renewed connection passes through the same opening again under a higher
 * generation number. The intervals and the set of live stores are shared by the whole process.
 */
#include "storage/stores/QueuedPersistor.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/util/StringUtils.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/PersistorEvent.h"
#include "storage/sql/PersistorManager.h"
#include "storage/sql/SQLConnectionEvent.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {
int g_selectInterval = QueuedPersistor::SELECT_TIMER_INTERVAL;
int g_insertUpdateInterval = QueuedPersistor::INSERT_UPDATE_TIMER_INTERVAL;
int g_beginningDelay = QueuedPersistor::BEGINNING_FLAG_DELAY;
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

QueuedPersistor::QueuedPersistor(const QString& dbName, InitHandler initHandler, QObject* parent)
    : PersistorBase(parent), _initHandler(std::move(initHandler))
{
    liveStores().insert(this);
    _isAsync = true;
    // A null name leaves _dbName empty; start() then makes the store unavailable, unless the
    // subclass has filled it in before the event loop turns.
    if (!dbName.isNull())
        _dbName = StringUtils::escapeSQL(dbName);
    // Virtual hooks reach the subclass only once it is built.
    QTimer::singleShot(0, this, &QueuedPersistor::start);
}

QueuedPersistor::~QueuedPersistor()
{
    // finishPendingWrites() calls methods through every pointer of this set, so a store has to
    // leave it before it is gone.
    liveStores().remove(this);
    // The subclass part is already destroyed here, so a virtual hook called from this point
    // reaches this class's version, not the subclass's.
    m_writes.endBatchOfAGoneStore();
}

bool QueuedPersistor::hasUnwrittenObjects() const
{
    return m_writes.hasUnwrittenObjects();
}

void QueuedPersistor::whenWritten(std::function<void(bool written)> done)
{
    m_writes.whenWritten(std::move(done));
}

// Flushes the waiting stores and runs the event loop until none has anything left or the time is
// up. Stores known to be unavailable are passed over: they neither lengthen the wait nor change
// the result.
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
    // With a timeout of 0 the body never runs: nothing is flushed and the result only tells
    // whether something was waiting.
    while (!stores.isEmpty() && clock.elapsed() < timeoutMs) {
        // Writes held for the next tick go now.
        for (QueuedPersistor* store : std::as_const(stores))
            if (store->keysLoaded() && !store->m_writes.running())
                store->flush();
        // The answers come from the connections' threads: sleep until one
        // arrives, or this guard's tick, instead of spinning.
        QTimer guard;
        guard.setSingleShot(true);
        // Bounds the sleep, so the time limit is tested again about every 20 ms even when no
        // answer comes; the whole wait can end slightly after timeoutMs.
        guard.start(20);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // Listed afresh from the live set, because the events just processed may have deleted a
        // store or made it unavailable.
        stores = waiting();
    }
    for (QueuedPersistor* store : std::as_const(stores))
        DebugLogger::error(QStringLiteral("Des modifications n'ont pas pu être écrites avant la fermeture (")
                               + store->storeName() + QStringLiteral(")"),
                           LOG_ORIGIN, "finishPendingWrites");
    return stores.isEmpty();
}

QString QueuedPersistor::keyText(const QVariant& value)
{
    return StoreKeyCache::keyText(value);
}

QString QueuedPersistor::storeName()
{
    TableStructure* structure = tableStruct();
    return _dbName + QStringLiteral("||") + (structure ? structure->tableName() : QString());
}

void QueuedPersistor::start()
{
    // The preparation below is done once per store; a renewal calls openDatabase() directly.
    if (m_started)
        return;
    m_started = true;
    if (_dbName.isEmpty()) {
        m_damage.becomeUnavailable(QStringLiteral("Aucun nom de base pour le persistor"));
        return;
    }
    TableStructure* structure = tableStruct();
    if (structure && structure->databaseName().isEmpty())
        structure->setDatabaseName(_dbName);
    // Declared before the database is opened, which is why a subclass must call setHoldsUserData()
    // before the event loop turns.
    if (m_holdsUserData)
        ConnectionPool::getInstance()->declareUserData(_dbName);
    // The structure check answers later, possibly after the store was deleted; the guarded pointer
    // then makes the callback do nothing.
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

void QueuedPersistor::setSqlConnection(const ConnectionPtr& connection)
{
    PersistorBase::setSqlConnection(connection);
    // The ids remember which connections are already listened to. If connection 7 were bound twice
    // without them, its listeners would be registered twice and one renewal could reopen the
    // database twice.
    if (connection && !m_listenedConnections.contains(connection->id())) {
        m_listenedConnections.insert(connection->id());
        connection->addEventListener(SQLConnectionEvent::RENEW_KEYS, this, &QueuedPersistor::onRenewKeys);
        // The connection holds this listener, so capturing a shared pointer to it would make it
        // keep itself alive.
        std::weak_ptr<CustomSQLConnection> weak = connection;
        connection->addEventListener(SQLConnectionEvent::DAMAGED, this, [this, weak](Event& event) {
            if (auto* notice = dynamic_cast<SQLConnectionEvent*>(&event))
                m_damage.onDamageFound(weak, notice->error());
        });
    }
}

void QueuedPersistor::setDamagedFilePolicy(DamagedFilePolicy policy, const QString& description)
{
    m_damage.setPolicy(policy, description);
}

QString QueuedPersistor::fileDescription() const
{
    return m_damage.fileDescription();
}

void QueuedPersistor::onInitDBFailed(const QString& dbName)
{
    PersistorBase::onInitDBFailed(dbName);
    m_damage.onInitDBFailed();
}

void QueuedPersistor::onInitDB()
{
    const QString entry = _dbName + QStringLiteral("||") + tableStruct()->tableName();
    auto& registry = allPersistorInstance();
    // The first living store of a table keeps the entry, for example "maps||tiles" for table tiles
    // of database maps. Once that store is deleted its QPointer reads as null and the next one to
    // open takes its place.
    if (registry.value(entry).isNull())
        registry.insert(entry, this);
    // Set before the keys are read: reads are answered from here on, while writes still wait for
    // the key cache.
    _isInit = true;
    getExistingKeys();
}

QString QueuedPersistor::primaryKey()
{
    return m_keys.primaryKey();
}

void QueuedPersistor::getExistingKeys()
{
    m_keys.getExistingKeys();
}

void QueuedPersistor::onGetExistingKeys(const std::optional<SQLResult>& result)
{
    m_keys.onGetExistingKeys(result);
}

void QueuedPersistor::onKeysFinished()
{
    m_keys.onKeysFinished();
}

bool QueuedPersistor::isKeyKnown(const QString& key) const
{
    return m_keys.isKeyKnown(key);
}

void QueuedPersistor::processObject(const QVariant& object)
{
    // Routed only against a complete key cache.
    if (!m_keys.keysLoaded()) {
        // With the cache incomplete, a key already stored would look new and its object would be
        // sent as an insert instead of an update.
        addToQueueInsertStartup(object);
        return;
    }
    m_keys.routeStartupObject(object);
}

void QueuedPersistor::addToQueueInsertStartup(const QVariant& object)
{
    m_keys.addStartupObject(object);
}

void QueuedPersistor::addToQueueInsert(const QVariant& object)
{
    m_writes.addToQueueInsert(object);
}

void QueuedPersistor::addToQueueUpdate(const QVariant& object)
{
    m_writes.addToQueueUpdate(object);
}

// Compares by key, not by content; an object without a key never counts as queued.
bool QueuedPersistor::isObjectInQueue(const QVariant& object, const QList<QVariant>& queue)
{
    const QString key = getObjectKey(object);
    if (StoreKeyCache::isNoKey(key))
        return false;
    // The queue is recognised by its address, so the lookup by key applies only to the store's own
    // lists. A copy of one of them falls through to the scan below, which gives the same kind of
    // answer but computes the key of each object.
    if (&queue == &m_writes.queuedInserts())
        return m_writes.holdsQueuedInsertKey(key);
    if (&queue == &m_reads.queued())
        return m_reads.holdsKey(key);
    for (const QVariant& other : queue)
        if (getObjectKey(other) == key)
            return true;
    return false;
}

// Handles only requests that are maps: with primary key "id", the map {id: 12} gives the key text
// of 12. A store with another kind of request must override this, since the null text returned
// otherwise means no key.
QString QueuedPersistor::getObjectKey(const QVariant& object)
{
    if (object.metaType().id() == QMetaType::QVariantMap) {
        const QString key = primaryKey();
        return key.isEmpty() ? QString() : keyText(object.toMap().value(key));
    }
    return {};
}

void QueuedPersistor::addToQueueSelect(const QVariant& request)
{
    m_reads.addToQueueSelect(request);
}

void QueuedPersistor::onSelection(const QVariant&, const QVariantMap*) {}

void QueuedPersistor::onTimerComplete(bool writeTick)
{
    m_reads.stopTimer();
    // A read tick forces the check as well but leaves held writes held; only a write tick or
    // flush() releases them.
    if (writeTick)
        m_writes.releaseHold();
    checkQueues(true);
}

void QueuedPersistor::flush()
{
    m_writes.releaseHold();
    checkQueues(true);
}

void QueuedPersistor::clearKeysInDB()
{
    m_keys.clear();
}

void QueuedPersistor::addKeysInDB(const QSet<QString>& keys)
{
    m_keys.addKeys(keys);
}

void QueuedPersistor::removeKeyInDB(const QString& key)
{
    m_keys.removeKey(key);
}

void QueuedPersistor::checkQueues(bool force)
{
    m_writes.checkQueues(force);
}

void QueuedPersistor::onCommit()
{
    m_writes.onCommit();
}

void QueuedPersistor::addLastInsertedRowId(qint64 rowId)
{
    const TableStructure* structure = tableStruct();
    // The engine chooses these keys, so they are known only after the insert; row 42 enters the
    // cache as "42". In other tables the row id is not the key and is ignored.
    if (structure && structure->autoIncrementId())
        m_keys.insertKey(QString::number(rowId));
}

void QueuedPersistor::remove(const QString& key)
{
    m_writes.remove(key);
}

void QueuedPersistor::deleteOutsideBatch(PredicatePrinter predicate, std::function<void(bool ok)> done)
{
    m_writes.deleteOutsideBatch(std::move(predicate), std::move(done));
}

void QueuedPersistor::updateOutsideBatch(const QVariantMap& fields, PredicatePrinter predicate,
                                         std::function<void(bool ok)> done)
{
    m_writes.updateOutsideBatch(fields, std::move(predicate), std::move(done));
}

// The read may run inside this call or on a later event, so the caller must be ready for both.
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
    // The ids exist only once addEventListener() has returned, after the lambda was built, so both
    // sit in shared boxes that the lambda reads when it runs.
    auto failed = std::make_shared<ListenerId>();
    QPointer<QueuedPersistor> self(this);
    auto once = [self, ready, failed, action](Event&) {
        if (!self)
            return;
        // Both listeners go before the action runs, so a ready event after a failed one, or an
        // event raised by the action itself, does not run it again.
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

std::optional<std::pair<QVariantMap, PredicatePrinter>> QueuedPersistor::getFieldAndValueAndPredicateForUpdate(
    const QVariant&)
{
    return std::nullopt;
}

std::optional<QVariantMap> QueuedPersistor::getFieldAndValueForInsert(const QVariant&)
{
    return std::nullopt;
}

void QueuedPersistor::onRenewKeys(Event&)
{
    // What a cache store had not written goes with the closed file.
    if (!m_holdsUserData && hasUnwrittenObjects())
        m_writes.notifyWritten(false);
    // Raised before the reopening: a request sent under generation 3 and answered afterwards finds
    // 4, which shows that its answer comes from the closed connection.
    ++m_generation;
    m_damage.forgetDamage();
    m_reads.drop();
    // A store of user data routes what it kept again, against the keys of the reopened file.
    const QList<QVariant> kept = m_writes.takeForRenewal(m_holdsUserData);
    // What was taken back from the batches goes ahead of what was still waiting for the start:
    // kept A, B and waiting C give A, B, C.
    if (m_holdsUserData)
        m_keys.setStartupObjects(kept + m_keys.startupObjects());
    m_keys.clear();
    // Until the keys of the reopened file are loaded, processObject() has to put new objects in
    // the start-up list rather than route them against the old keys.
    m_keys.unload();
    DebugLogger::info(QStringLiteral("Refresh des clés pour la base ") + _dbName, this, "onRenewKeys");
    openDatabase();
}

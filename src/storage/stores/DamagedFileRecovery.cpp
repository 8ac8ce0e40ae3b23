#include "storage/stores/DamagedFileRecovery.h"

#include "protocol/log/DebugLogger.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/stores/PersistorEvent.h"
#include "storage/stores/QueuedPersistor.h"
#include "storage/stores/StorageEnvironment.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

void DamagedFileRecovery::setPolicy(Policy policy, const QString& description)
{
    m_policy = policy;
    m_description = description;
}

QString DamagedFileRecovery::fileDescription() const
{
    return m_description.isEmpty() ? m_store._dbName + ConnectionPool::FILE_SUFFIX : m_description;
}

void DamagedFileRecovery::onInitDBFailed()
{
    const SQLError& error = m_store.initDBError();
    if (!error.isMalformed()) {
        becomeUnavailable(
            error.message
            + (error.details.isEmpty() ? QString() : QStringLiteral(" (") + error.details + QLatin1Char(')')));
        return;
    }
    handleDamagedFile(error, m_store.damagedConnection());
}

void DamagedFileRecovery::onDamageFound(const std::weak_ptr<CustomSQLConnection>& connection, const SQLError& error)
{
    const ConnectionPtr damaged = connection.lock();
    if (!damaged || damaged != m_store.sqlConnection())
        return;
    m_damageFound = true;
    m_damageError = error;
    if (m_recoveryScheduled)
        return;
    m_recoveryScheduled = true;
    QPointer<QueuedPersistor> self(&m_store);
    QTimer::singleShot(0, &m_store, [self, connection] {
        if (!self)
            return;
        self->m_damage.m_recoveryScheduled = false;
        self->m_damage.recoverFromDamage(connection);
    });
}

void DamagedFileRecovery::recoverFromDamage(const std::weak_ptr<CustomSQLConnection>& connection)
{
    const ConnectionPtr damaged = connection.lock();
    // Closed or replaced meanwhile: another store of the file, or a switch of work mode, dealt with it.
    if (!m_damageFound || !damaged || damaged->isClosed() || damaged != m_store.sqlConnection()) {
        m_damageFound = false;
        m_store.m_writes.resumeHeldCommit();
        return;
    }
    DebugLogger::error(QStringLiteral("BDD ") + m_store._dbName + QStringLiteral(" endommagée en cours d'utilisation (")
                           + m_damageError.message + QStringLiteral(")"),
                       &m_store, "recoverFromDamage");
    handleDamagedFile(m_damageError, damaged);
}

void DamagedFileRecovery::handleDamagedFile(const SQLError& error, const ConnectionPtr& damaged)
{
    QueuedPersistor* store = &m_store;
    const QString& dbName = store->_dbName;
    const QString damage
        = QStringLiteral("BDD ") + dbName + QStringLiteral(" endommagée (") + error.message + QStringLiteral(")");
    if (m_policy == Policy::Keep) {
        becomeUnavailable(damage);
        return;
    }
    if (!m_mayRecoverDamagedFile) {
        DebugLogger::error(QStringLiteral("La BDD ") + dbName + QStringLiteral(" reste inutilisable (") + error.message
                               + QStringLiteral(")"),
                           store, "onInitDBFailed");
        becomeUnavailable(damage);
        return;
    }
    // Reads span the parts: the damaged page may lie in any of their files.
    if (damaged && !PersistorBase::attachedDBs().value(damaged->id()).isEmpty()) {
        becomeUnavailable(damage + QStringLiteral(", fichier principal ou partie : laissée en place"));
        return;
    }
    ConnectionPool* pool = ConnectionPool::getInstance();
    const bool keep
        = m_policy == Policy::MoveAside || ConnectionPool::folderFor(dbName, true) == ConnectionPool::OFFLINE;
    // On the store's own connection, the "renewKeys" that follows the move reopens the store.
    const bool renewedByNotice = damaged && damaged == store->sqlConnection();
    QString aside;
    // Several stores of one database hear of the same damage; the first clears the way.
    if (!pool->setAsideDamagedFile(dbName, keep, &aside, damaged)) {
        becomeUnavailable(damage + QStringLiteral(", laissée en place"));
        return;
    }
    m_mayRecoverDamagedFile = false;
    if (renewedByNotice && store->sqlConnection() == damaged && !damaged->isClosed()) {
        // Nothing took the file out of the way: the store goes on with it.
        m_damageFound = false;
        store->m_writes.resumeHeldCommit();
    }
    if (!renewedByNotice) {
        store->setSqlConnection(nullptr);
        store->_isInit = false;
    }
    if (keep && !aside.isEmpty()) {
        m_movedAsidePath = aside;
        DebugLogger::error(damage + QStringLiteral(", mise de côté sous ") + aside + QStringLiteral(" et recréée vide"),
                           store, "onInitDBFailed");
        if (pool->isUserData(dbName)) {
            StorageEnvironment::alert(
                QueuedPersistor::DATABASE_MOVED_ASIDE_MESSAGE.arg(fileDescription(), QFileInfo(aside).fileName()));
            PersistorEvent moved(PersistorEvent::DATABASE_MOVED_ASIDE, 0, aside);
            store->dispatchEvent(moved);
        }
    } else if (!aside.isEmpty()) {
        DebugLogger::error(QStringLiteral("BDD ") + dbName + QStringLiteral(" endommagée, supprimée et recréée vide"),
                           store, "onInitDBFailed");
    }
    if (!renewedByNotice)
        store->openDatabase();
}

void DamagedFileRecovery::becomeUnavailable(const QString& reason)
{
    QueuedPersistor* store = &m_store;
    if (store->isUnavailable())
        return;
    DebugLogger::error(QStringLiteral("Persistor ") + store->storeName() + QStringLiteral(" indisponible : ") + reason,
                       store, "becomeUnavailable");
    store->setUnavailable(reason);
    // Whatever the file still answers belongs to a store that no longer uses it.
    ++store->m_generation;
    m_damageFound = false;
    store->setSqlConnection(nullptr);
    // The batch under way first, then what waits, in the order given; routed
    // again should the file come back (a switch of work mode reopens it).
    QList<QVariant> kept = store->m_writes.takeForUnavailable();
    kept << store->m_keys.takeStartupObjects();
    store->m_keys.setStartupObjects(std::move(kept));
    store->m_keys.unload();
    store->m_reads.requeueInFlight();
    store->m_reads.answerQueuedReadsWithoutRow();
    store->m_writes.notifyWritten(false);
    PersistorEvent failed(PersistorEvent::PERSISTOR_FAILED, 0, reason);
    store->dispatchEvent(failed);
    if (store->m_holdsUserData)
        StorageEnvironment::alert(QueuedPersistor::DATABASE_UNAVAILABLE_MESSAGE.arg(fileDescription()));
}

/*
 * Gathers inserts and updates in queues and writes them to the database in batches, one
 * transaction each. checkQueues picks the next work, beginBatch opens the transaction,
 * issueStatements sends the statements and nextStatement commits once all are answered; a failure
 * goes through a rollback, where a transaction is still open, to batchFailed. m_state follows
 * these steps, and a new batch starts only from Idle. Answers to begin, statements, commit and
 * rollback are ignored once the store is gone or its generation has changed. Deletes and updates
 * outside the batches wait until no transaction is open.
 */
#include "storage/stores/WriteBatch.h"

#include "protocol/log/DebugLogger.h"
#include "storage/sql/ComparePredicate.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/sql/FieldExpression.h"
#include "storage/sql/LiteralExpression.h"
#include "storage/sql/Operator.h"
#include "storage/stores/PersistorEvent.h"
#include "storage/stores/QueuedPersistor.h"
#include "storage/stores/StoreKeyCache.h"

#include <QPointer>
#include <QTimer>


bool WriteBatch::holdsInsertKey(const QString& key) const
{
    // A key passes from the queued to the in-flight counts when its batch is made up, so there is
    // no moment at which a pending insert goes unseen.
    return m_queuedInsertKeys.contains(key) || m_inFlightInsertKeys.contains(key);
}

// A batch that is committing or rolling back needs nothing more here, as its end has already been
// sent to the connection.
void WriteBatch::endBatchOfAGoneStore()
{
    // The connection is shared by every store of the file: a batch left open
    // on it, or its begin flag left raised, would hold the next store for good.
    if (m_state == State::Idle || m_state == State::Committing || m_state == State::RollingBack)
        return;
    // onBegin does not run for a store that is gone, so the flag it would have lowered is lowered
    // here.
    if (m_state == State::Beginning)
        ConnectionPool::getInstance()->lowerSQLConnectionBeginning(m_store._dbName, m_beginningToken);
    const ConnectionPtr connection = std::exchange(m_batchConnection, {});
    if (!connection || connection->isClosed())
        return;
    // Queued behind what the batch sent: the rows already sent are kept, unless
    // the file is known damaged.
    if (m_store.m_damage.damageFound())
        connection->rollback();
    else
        connection->commit();
}

// Objects sent and not yet committed need no test of their own: they exist only while the state is
// not Idle.
bool WriteBatch::hasUnwrittenObjects() const
{
    // A batch whose begin was refused keeps its objects for the next tick.
    if (!m_queuedInserts.isEmpty() || !m_queuedUpdates.isEmpty() || !m_store.m_keys.startupObjects().isEmpty()
        || m_state != State::Idle || !m_deferredDeletes.isEmpty() || !m_batchInserts.isEmpty()
        || !m_batchUpdates.isEmpty())
        return true;
    // A delete or an update run outside the queues may still wait on the connection.
    const ConnectionPtr& connection = m_store.sqlConnection();
    return connection && !connection->isClosed() && connection->pendingOperations() > 0;
}

void WriteBatch::whenWritten(std::function<void(bool written)> done)
{
    if (!done)
        return;
    // With nothing to wait for, the answer is true; for an unavailable store it is false. Either
    // way it comes on a later turn, so done does not run inside this call.
    if (m_store.isUnavailable() || !hasUnwrittenObjects()) {
        const bool written = !m_store.isUnavailable();
        QTimer::singleShot(0, &m_store, [done, written] { done(written); });
        return;
    }
    // The waiter is told true only when a commit leaves the whole store with nothing to write,
    // including objects queued after this call. A failed batch tells it false at once.
    m_writtenWaiters << std::move(done);
}

void WriteBatch::notifyWritten(bool written)
{
    if (m_writtenWaiters.isEmpty())
        return;
    // The list is emptied first, so a waiter that calls whenWritten again joins the next round.
    const QList<std::function<void(bool)>> waiters = std::exchange(m_writtenWaiters, {});
    QTimer::singleShot(0, &m_store, [waiters, written] {
        for (const auto& done : waiters)
            done(written);
    });
}

QList<QVariant> WriteBatch::takeForUnavailable()
{
    // No transaction of this store may be left to hold the other stores of the file back.
    if ((m_state == State::Beginning || m_state == State::InTransaction) && m_batchConnection
        && !m_batchConnection->isClosed())
        m_batchConnection->rollback();
    // takeBatch lets go of m_batchConnection, so the rollback has to come before it. The batch is
    // older than the queues and therefore leads the list.
    QList<QVariant> kept = takeBatch();
    kept << takeInserts() << std::exchange(m_queuedUpdates, {});
    return kept;
}

// With keep, the pending objects are returned to be queued again, oldest first. Without it, the
// queues are dropped and the returned list is empty.
QList<QVariant> WriteBatch::takeForRenewal(bool keep)
{
    QList<QVariant> kept;
    if (m_state != State::Idle) {
        // The batch's transaction went with the closed connection.
        kept = takeBatch();
        if (!keep && !kept.isEmpty())
            DebugLogger::error(QStringLiteral("Transaction interrompue par le changement de mode, ")
                                   + QString::number(kept.size()) + QStringLiteral(" élément(s) perdu(s) (")
                                   + m_store.storeName() + QStringLiteral(")"),
                               &m_store, "onRenewKeys");
    }
    if (keep) {
        // takeBatch has already emptied the two batch lists if a batch was running. They still
        // hold objects when the store is Idle after a refused begin, for example.
        kept << m_batchInserts << m_batchUpdates << takeInserts() << m_queuedUpdates;
        m_batchInserts.clear();
        m_batchUpdates.clear();
    } else {
        // Called for its effect: it empties the queue and its key counts together.
        takeInserts();
        kept.clear();
    }
    m_queuedUpdates.clear();
    m_batchInsertKeys.clear();
    m_inFlightInsertKeys.clear();
    // The hold belonged to a failure on the previous connection, so writing need not wait for a
    // tick.
    m_holdWritesUntilTick = false;
    return kept;
}

QList<QVariant> WriteBatch::takeBatch()
{
    // Its begin will not be answered here: the database's beginning flag must not stay up.
    if (m_state == State::Beginning)
        ConnectionPool::getInstance()->lowerSQLConnectionBeginning(m_store._dbName, m_beginningToken);
    // Answers still on their way carry the old run number and are ignored, so they cannot be taken
    // for answers to a later batch.
    ++m_statementRun;
    putBackInFlight();
    // In-flight objects were put back just before, so the order sent is kept: with A written and B
    // and C in flight, the result is A, B, C.
    QList<QVariant> batch = m_batchWritten;
    if (m_batchCurrent)
        batch << *m_batchCurrent;
    batch << std::exchange(m_batchInserts, {}) << std::exchange(m_batchUpdates, {});
    m_commitHeld = false;
    m_batchWritten.clear();
    m_batchCurrent.reset();
    m_batchInsertKeys.clear();
    m_inFlightInsertKeys.clear();
    m_state = State::Idle;
    m_batchConnection.reset();
    return batch;
}

// Continues a batch that nextStatement left uncommitted because of file damage. The flag is taken
// down first, and nextStatement raises it again if the damage still stands. If the batch has been
// taken away meanwhile, the queues are looked at instead.
void WriteBatch::resumeHeldCommit()
{
    if (!std::exchange(m_commitHeld, false))
        return;
    if (m_state == State::InTransaction && m_batchConnection)
        nextStatement();
    else
        m_store.checkQueues();
}

void WriteBatch::appendInsert(const QVariant& object)
{
    appendInsert(object, m_store.getObjectKey(object));
}

void WriteBatch::appendInsert(const QVariant& object, const QString& key)
{
    // The queue and the key counts must grow together. An object without a key is queued all the
    // same but cannot be found by holdsInsertKey.
    m_queuedInserts.append(object);
    if (!StoreKeyCache::isNoKey(key))
        ++m_queuedInsertKeys[key];
}

// Both are emptied at once; counts left behind would make isKeyKnown report inserts that no longer
// wait. A caller that needs the counts must take them first, as checkQueues does.
QList<QVariant> WriteBatch::takeInserts()
{
    m_queuedInsertKeys.clear();
    return std::exchange(m_queuedInserts, {});
}

void WriteBatch::addToQueueInsert(const QVariant& object)
{
    queueInsert(object, m_store.getObjectKey(object));
}

void WriteBatch::queueInsert(const QVariant& object, const QString& key)
{
    // The comparison covers the waiting queue, not the batch being written.
    if (m_store.isObjectInQueue(object, m_queuedInserts))
        return;
    appendInsert(object, key);
    m_store.checkQueues();
}

void WriteBatch::addToQueueUpdate(const QVariant& object)
{
    // Updates are not compared with those already queued: two for the same row are both written,
    // in the order given.
    m_queuedUpdates.append(object);
    m_store.checkQueues();
}

void WriteBatch::startWriteTick()
{
    // One timer serves the store for its whole life, so a second start changes nothing.
    if (m_tickTimer)
        return;
    m_tickTimer = new QTimer(&m_store);
    m_tickTimer->setInterval(QueuedPersistor::insertUpdateTimerInterval());
    QueuedPersistor* store = &m_store;
    QObject::connect(m_tickTimer, &QTimer::timeout, store, [store] { store->onTimerComplete(true); });
    m_tickTimer->start();
}

// Starts at most one piece of work per call: a grouped read, the rest of an earlier batch, the
// queued inserts, or the queued updates, in that order. When something stands in the way it
// returns and leaves the queues as they are for a later call. With force, a single queued object
// is enough; otherwise QUEUE_SIZE objects are needed.
void WriteBatch::checkQueues(bool force)
{
    QueuedPersistor* store = &m_store;
    if (store->isUnavailable()) {
        // No row will come from an unavailable store, but the callers of its lookups still get
        // their answer.
        store->m_reads.answerQueuedReadsWithoutRow();
        return;
    }
    const ConnectionPtr& connection = store->sqlConnection();
    if (!connection)
        return;
    if (!connection->connected()) {
        DebugLogger::warn(QStringLiteral("_sqlConnection is not connected"), store, "checkQueues");
        return;
    }
    ConnectionPool* pool = ConnectionPool::getInstance();
    const bool attaching = pool->isSQLConnectionAttaching(store->_dbName);
    if (attaching)
        DebugLogger::warn(QStringLiteral("Mise en attente, connexion en cours d'attach()"), store, "checkQueues");
    // Stores of the same file share the connection, so the transaction may belong to another one.
    // The beginning flag covers the time between sending a begin and its answer.
    if (connection->inTransaction() || pool->isSQLConnectionBeginning(store->_dbName) || attaching)
        return;

    if (store->m_reads.due()) {
        DebugLogger::info(QStringLiteral("Selecting ") + QString::number(store->m_reads.queuedCount())
                              + QStringLiteral(" elements"),
                          store, "checkQueues");
        // Reads go ahead of writes, and are not held back by m_holdWritesUntilTick or by file
        // damage.
        store->m_reads.runGroupedRead();
        return;
    }
    // Whatever is written to a file known damaged goes aside with it: writes
    // wait for the file's fate, dealt with on the next turn.
    if (m_state != State::Idle || m_holdWritesUntilTick || store->m_damage.damageFound())
        return;

    if (!m_batchInserts.isEmpty() || !m_batchUpdates.isEmpty()) {
        DebugLogger::info(QStringLiteral("Continuing transaction: _transactionUpdateElements:")
                              + QString::number(m_batchUpdates.size())
                              + QStringLiteral(", _transactionInsertElements: ")
                              + QString::number(m_batchInserts.size()),
                          store, "checkQueues");
        // batchObjects relies on this flag to know which list holds the unsent rest, so it is set
        // again before each begin.
        m_batchIsInsert = !m_batchInserts.isEmpty();
        beginBatch();
        return;
    }
    const int queueSize = store->QUEUE_SIZE;
    // With a QUEUE_SIZE of 10 and no force, 3 inserts wait. If 10 updates are queued as well, the
    // 3 inserts go first and the updates follow at a later call, such as the one made after the
    // commit.
    const bool insertsDue = (force && !m_queuedInserts.isEmpty()) || m_queuedInserts.size() >= queueSize;
    const bool updatesDue = (force && !m_queuedUpdates.isEmpty()) || m_queuedUpdates.size() >= queueSize;
    // An update may concern a row whose insert still waits: the inserts go first.
    if (insertsDue || (updatesDue && !m_queuedInserts.isEmpty())) {
        DebugLogger::info(QStringLiteral("Inserting ") + QString::number(m_queuedInserts.size())
                              + QStringLiteral(" elements"),
                          store, "checkQueues");
        // The queue's keys go in flight with its objects.
        if (m_inFlightInsertKeys.isEmpty())
            m_inFlightInsertKeys = std::exchange(m_queuedInsertKeys, {});
        else
            for (auto it = m_queuedInsertKeys.cbegin(); it != m_queuedInsertKeys.cend(); ++it)
                m_inFlightInsertKeys[it.key()] += it.value();
        // The counts had to be moved before this call, which clears them.
        m_batchInserts = takeInserts();
        m_batchIsInsert = true;
        beginBatch();
        return;
    }
    if (updatesDue) {
        DebugLogger::info(QStringLiteral("Updating ") + QString::number(m_queuedUpdates.size())
                              + QStringLiteral(" elements"),
                          store, "checkQueues");
        // No insert is waiting at this point: the branch above would have taken it first.
        m_batchUpdates = std::exchange(m_queuedUpdates, {});
        m_batchIsInsert = false;
        beginBatch();
    }
}

void WriteBatch::beginBatch()
{
    DebugLogger::info(QStringLiteral("Beginning sql..."), &m_store, "checkQueues");
    // Raised before the begin is sent, so that the other stores of the file keep off until it is
    // answered. The token ties the flag to this begin.
    m_beginningToken = ConnectionPool::getInstance()->raiseSQLConnectionBeginning(m_store._dbName);
    m_state = State::Beginning;
    // The batch holds its own pointer, so all its statements and its end go to the connection it
    // began on.
    m_batchConnection = m_store.sqlConnection();
    m_batchWritten.clear();
    m_batchCurrent.reset();
    QPointer<QueuedPersistor> self(&m_store);
    const quint64 generation = m_store.m_generation;
    m_batchConnection->begin([self, generation](bool ok, const SQLError& error) {
        if (self && generation == self->m_generation)
            self->m_writes.onBegin(ok, error);
    });
}

void WriteBatch::onBegin(bool ok, const SQLError& error)
{
    ConnectionPool* pool = ConnectionPool::getInstance();
    if (!ok) {
        // A refused begin opens no transaction, so the other stores need not wait out the delay
        // used after a success.
        pool->lowerSQLConnectionBeginning(m_store._dbName, m_beginningToken);
        DebugLogger::error(QStringLiteral("Impossible de commencer la transaction: ") + error.message + QStringLiteral(" (")
                               + m_store.storeName() + QStringLiteral(")"),
                           &m_store, "checkQueues");
        // Nothing was written: everything waits for the next tick.
        m_state = State::Idle;
        m_batchConnection.reset();
        // Without the hold, the next checkQueues would find the batch lists filled and try the
        // begin again at once.
        m_holdWritesUntilTick = true;
        return;
    }
    DebugLogger::info(QStringLiteral("Beginning sql ok"), &m_store, "checkQueues");
    const QString dbName = m_store._dbName;
    // This begin's own flag only: a later begin may have raised it again by then.
    const quint64 token = m_beginningToken;
    // The timer is bound to the pool, not to the store, so the flag comes down even if the store
    // is destroyed in between.
    QTimer::singleShot(QueuedPersistor::beginningFlagDelay(), pool,
                       [pool, dbName, token] { pool->lowerSQLConnectionBeginning(dbName, token); });
    m_state = State::InTransaction;
    nextStatement();
}

// Sends whatever the batch still has, or commits when nothing is left. It is reached after the
// begin, after the last answer of a run, and when a held commit is resumed.
void WriteBatch::nextStatement()
{
    if (issueStatements())
        return;
    QPointer<QueuedPersistor> self(&m_store);
    const quint64 generation = m_store.m_generation;
    m_batchCurrent.reset();
    if (m_store.m_damage.damageFound()) {
        // Committed now, the batch would only reach the damaged file; it is
        // written again to the file that replaces it, or kept when none does.
        m_commitHeld = true;
        // The state stays InTransaction and the connection is kept, which is what resumeHeldCommit
        // checks before going on.
        return;
    }
    if (!m_batchConnection->inTransaction()) {
        DebugLogger::error(QStringLiteral("Erreur lors de la transaction (commit alors que la connexion n'est pas en "
                                          "transaction"),
                           QueuedPersistor::LOG_ORIGIN, "onResult");
        // The engine or a closing dropped the transaction: what it wrote is undone.
        batchFailed(QStringLiteral("transaction perdue"));
        return;
    }
    DebugLogger::info(QStringLiteral("Commit de la transaction..."), &m_store, "onResult");
    // Set before the commit is sent, so that endBatchOfAGoneStore does not send a second one.
    m_state = State::Committing;
    m_batchConnection->commit([self, generation](bool ok, const SQLError& error) {
        if (self && generation == self->m_generation)
            self->m_writes.onCommitDone(ok, error);
    });
}

// Returns false only when there was nothing to send, which tells nextStatement to commit. A
// refused object still gives true, because the failure is handled through the answers.
bool WriteBatch::issueStatements()
{
    if (m_batchInserts.isEmpty() && m_batchUpdates.isEmpty())
        return false;
    // The whole rest of the batch goes to the connection at once; it runs the
    // statements in order and skips those after a failure, whose answer then
    // ends the batch as if it had been the last one sent.
    QPointer<QueuedPersistor> self(&m_store);
    const quint64 generation = m_store.m_generation;
    const quint64 run = ++m_statementRun;
    m_batchAnswered = 0;
    // Each callback remembers its place in this run, counted from 0, so that an answer can be
    // matched to its object whatever the order of arrival.
    auto answerFor = [self, generation, run](qsizetype slot) {
        return [self, generation, run, slot](bool ok) {
            if (self && generation == self->m_generation && run == self->m_writes.m_statementRun)
                self->m_writes.onStatementAnswer(slot, ok);
        };
    };
    bool refused = false;
    // The chain must be closed again: a refusal leaves the loops with break, not the method with
    // return, so that endChain is reached.
    m_batchConnection->beginChain();
    while (!refused && !m_batchInserts.isEmpty()) {
        const QVariant object = m_batchInserts.takeFirst();
        // One key is added for each insert sent, and putBackInFlight removes one for each insert
        // put back. The two must stay in step, since onCommit adds this list to the key cache.
        m_batchInsertKeys << m_store.getObjectKey(object);
        const qsizetype slot = m_batchInFlight.size();
        m_batchInFlight << InFlight{object, true, std::nullopt};
        const std::optional<QVariantMap> values = m_store.getFieldAndValueForInsert(object);
        if (!values) {
            DebugLogger::error(QStringLiteral("Impossible de déterminer les valeurs INSERT, must override"),
                               QueuedPersistor::LOG_ORIGIN, "treatInsertQueue");
            // The refused object gets a failed answer without a statement. If A and B were sent
            // before C is refused, the failure of C is dealt with once A and B are answered.
            m_batchInFlight.last().answer = false;
            refused = true;
            break;
        }
        m_store.doInsert(*values, answerFor(slot));
    }
    while (!refused && !m_batchUpdates.isEmpty()) {
        const QVariant object = m_batchUpdates.takeFirst();
        const qsizetype slot = m_batchInFlight.size();
        m_batchInFlight << InFlight{object, false, std::nullopt};
        // An update needs its fields and predicate and also a key; lacking either, it is refused
        // like an insert without values.
        auto pair = m_store.getFieldAndValueAndPredicateForUpdate(object);
        if (!pair) {
            DebugLogger::error(QStringLiteral("Impossible de déterminer le prédicat UPDATE, must override"),
                               QueuedPersistor::LOG_ORIGIN, "treatUpdateQueue");
            refused = true;
        } else if (StoreKeyCache::isNoKey(m_store.getObjectKey(object))) {
            DebugLogger::error(QStringLiteral("Impossible de déterminer l'identifiant de l'objet"),
                               QueuedPersistor::LOG_ORIGIN, "treatUpdateQueue");
            refused = true;
        }
        if (refused) {
            m_batchInFlight.last().answer = false;
            break;
        }
        m_store.doUpdate(pair->first, pair->second, answerFor(slot));
    }
    m_batchConnection->endChain();
    // A refusal in front of everything else ends the batch now.
    takeStatementAnswers();
    return true;
}

void WriteBatch::onStatementAnswer(qsizetype slot, bool ok)
{
    // Slots count from the start of the run while the list shrinks from the front: with 2 answers
    // taken, slot 3 is at index 1. An index outside the list is ignored.
    const qsizetype index = slot - m_batchAnswered;
    if (index < 0 || index >= m_batchInFlight.size())
        return;
    // Answers are taken in the order sent, whatever order they come back in.
    m_batchInFlight[index].answer = ok;
    takeStatementAnswers();
}

void WriteBatch::takeStatementAnswers()
{
    // Stops at the first object still unanswered. If slot 1 answers before slot 0, nothing happens
    // until slot 0 does, and then both are taken.
    while (!m_batchInFlight.isEmpty() && m_batchInFlight.first().answer) {
        const InFlight done = m_batchInFlight.takeFirst();
        ++m_batchAnswered;
        // Left set on a failure, so that the failed object is counted and kept with the rest of
        // its batch.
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
    // All answers are in and good: nextStatement now finds nothing to send and commits.
    if (m_batchInFlight.isEmpty())
        nextStatement();
}

void WriteBatch::putBackInFlight()
{
    // Goes from last to first because each object is put in front: with B and C in flight and D
    // unsent, C and then B are prepended, giving B, C, D. The keys removed are the last ones added
    // by issueStatements.
    for (qsizetype i = m_batchInFlight.size() - 1; i >= 0; --i) {
        const InFlight& entry = m_batchInFlight.at(i);
        if (entry.insert) {
            m_batchInserts.prepend(entry.object);
            m_batchInsertKeys.removeLast();
        } else {
            m_batchUpdates.prepend(entry.object);
        }
    }
    m_batchInFlight.clear();
}

void WriteBatch::onStatementResult(bool ok)
{
    if (ok) {
        if (m_batchCurrent)
            m_batchWritten << *m_batchCurrent;
        m_batchCurrent.reset();
        nextStatement();
        return;
    }
    // With no open transaction there is nothing to roll back. A store holding user data keeps the
    // whole batch; another one loses what was written and the failed object.
    if (!m_batchConnection->inTransaction()) {
        if (m_store.m_holdsUserData) {
            batchFailed(QStringLiteral("transaction perdue"));
            return;
        }
        // The failed object is gone; the rest of the batch is continued later.
        const int lost = int(m_batchWritten.size()) + (m_batchCurrent ? 1 : 0);
        DebugLogger::error(QStringLiteral("Erreur hors transaction, ") + QString::number(lost)
                               + QStringLiteral(" élément(s) perdu(s) (") + m_store.storeName() + QStringLiteral(")"),
                           &m_store, "onRequestResult");
        // The lost objects no longer count as pending inserts, while the keys of the unsent rest
        // stay in flight with it.
        for (const QVariant& object : std::as_const(m_batchWritten))
            m_inFlightInsertKeys.remove(m_store.getObjectKey(object));
        if (m_batchCurrent)
            m_inFlightInsertKeys.remove(m_store.getObjectKey(*m_batchCurrent));
        m_batchWritten.clear();
        m_batchCurrent.reset();
        m_batchInsertKeys.clear();
        // The rest stays in the batch lists, and the next checkQueues able to write begins a new
        // transaction for it.
        m_state = State::Idle;
        m_batchConnection.reset();
        notifyWritten(false);
        return;
    }
    DebugLogger::error(QStringLiteral("Erreur lors de l'insert Abandon de la transaction"), QueuedPersistor::LOG_ORIGIN,
                       "onRequestResult");
    // Until the rollback is answered the batch keeps its objects, since onRollbackDone needs them
    // to requeue or count them.
    m_state = State::RollingBack;
    QPointer<QueuedPersistor> self(&m_store);
    const quint64 generation = m_store.m_generation;
    m_batchConnection->rollback([self, generation](bool ok, const SQLError& error) {
        if (self && generation == self->m_generation)
            self->m_writes.onRollbackDone(ok, error);
    });
}

void WriteBatch::onCommitDone(bool ok, const SQLError& error)
{
    if (!ok) {
        DebugLogger::error(QStringLiteral("Echec du commit: ") + error.message, &m_store, "onCommit");
        // A failed commit can leave the transaction open. It must be closed before the objects are
        // queued again, or the shared connection would stay blocked.
        if (m_batchConnection->inTransaction()) {
            m_state = State::RollingBack;
            QPointer<QueuedPersistor> self(&m_store);
            const quint64 generation = m_store.m_generation;
            m_batchConnection->rollback([self, generation](bool ok, const SQLError& e) {
                if (self && generation == self->m_generation)
                    self->m_writes.onRollbackDone(ok, e);
            });
            return;
        }
        batchFailed(error.message);
        return;
    }
    // The batch is let go before onCommit, because the checkQueues that follows starts a new one
    // only from Idle.
    m_state = State::Idle;
    m_batchConnection.reset();
    m_batchWritten.clear();
    m_store.onCommit();
}

void WriteBatch::onCommit()
{
    DebugLogger::info(QStringLiteral("Commit successful"), &m_store, "onCommit");
    // The keys enter the cache before they leave the in-flight counts, so isKeyKnown has no gap.
    // Keys of a batch that was rolled back do not get here.
    m_store.m_keys.insertKeys(m_batchInsertKeys);
    m_batchInsertKeys.clear();
    m_inFlightInsertKeys.clear();
    m_store.dispatchOnUpdate();
    // If objects were queued during the commit, the waiters stay for the batch that writes them.
    if (!hasUnwrittenObjects())
        notifyWritten(true);
    m_store.checkQueues();
}

void WriteBatch::onRollbackDone(bool ok, const SQLError& error)
{
    // The batch has failed whether or not the rollback succeeds; a message is available only when
    // the rollback itself went wrong.
    const QString description = ok || error.message.isEmpty() ? QStringLiteral("error unknown") : error.message;
    batchFailed(description);
}

QList<QVariant> WriteBatch::batchObjects() const
{
    QList<QVariant> all = m_batchWritten;
    if (m_batchCurrent)
        all << *m_batchCurrent;
    for (const InFlight& entry : m_batchInFlight)
        all << entry.object;
    // checkQueues fills just one of the two lists for a batch, and m_batchIsInsert tells which.
    all << (m_batchIsInsert ? m_batchInserts : m_batchUpdates);
    return all;
}

void WriteBatch::batchFailed(const QString& description)
{
    // Gathered before the fields below are cleared, as it is built from them.
    const QList<QVariant> all = batchObjects();
    DebugLogger::error(QStringLiteral("Erreur lors de la transaction: ") + description + QStringLiteral(" (")
                           + m_store.storeName() + QStringLiteral(", ") + QString::number(all.size())
                           + QStringLiteral(" élément(s))"),
                       &m_store, "onRollBack");
    m_batchWritten.clear();
    m_batchCurrent.reset();
    m_batchInFlight.clear();
    m_batchInserts.clear();
    m_batchUpdates.clear();
    m_batchInsertKeys.clear();
    m_inFlightInsertKeys.clear();
    m_state = State::Idle;
    m_batchConnection.reset();
    // In a store that does not hold user data, the objects of the failed batch are dropped here.
    if (m_store.m_holdsUserData) {
        // Kept in front of what arrived since, for the next tick.
        if (m_batchIsInsert) {
            // If A and B failed and C was queued since, the queue becomes A, B, C. takeInserts
            // clears the key counts and appendInsert builds them again for all three.
            const QList<QVariant> later = takeInserts();
            for (const QVariant& object : all + later)
                appendInsert(object);
        } else {
            m_queuedUpdates = all + m_queuedUpdates;
        }
        // Without the hold, the checkQueues below could send a full queue again at once and fail
        // in a loop.
        m_holdWritesUntilTick = true;
        PersistorEvent failed(PersistorEvent::WRITE_FAILED, int(all.size()), description);
        m_store.dispatchEvent(failed);
    }
    // The waiters hear of the failure even when the objects are kept for another try.
    notifyWritten(false);
    // Reads that waited for the transaction to end can run now, even while writes are held.
    m_store.checkQueues();
}

void WriteBatch::remove(const QString& key)
{
    if (StoreKeyCache::isNoKey(key)) {
        DebugLogger::error(QStringLiteral("Impossible de réaliser le DELETE, identifiant vide"), &m_store, "remove");
        return;
    }
    const QString keyField = m_store.primaryKey();
    if (keyField.isEmpty())
        return;
    auto compare = std::make_shared<ComparePredicate>(Operator::EQUALS_TO);
    compare->setLeft(std::make_shared<FieldExpression>(keyField));
    compare->setRight(std::make_shared<LiteralExpression>(key));
    QPointer<QueuedPersistor> self(&m_store);
    m_store.doDelete(PredicatePrinter(compare), [self, key](bool ok) {
        // The key leaves the cache only when the delete has succeeded; after a failure the row is
        // still known, and an object with that key is not inserted a second time.
        if (ok && self)
            self->m_keys.removeKey(key);
    });
}

void WriteBatch::deleteOutsideBatch(PredicatePrinter predicate, std::function<void(bool ok)> done)
{
    if (!m_store.sqlConnection()) {
        DebugLogger::error(QStringLiteral("Suppression impossible, la BDD ") + m_store._dbName
                               + QStringLiteral(" n'est pas ouverte"),
                           &m_store, "deleteOutsideBatch");
        QTimer::singleShot(0, &m_store, [done] { done(false); });
        return;
    }
    // The empty field map marks the entry as a delete.
    m_deferredDeletes.append({std::move(predicate), std::move(done), {}});
    runDeferredDeletes();
}

void WriteBatch::runDeferredDeletes()
{
    const ConnectionPtr& connection = m_store.sqlConnection();
    // Run inside an open transaction, these statements would be undone by its rollback, although
    // they do not belong to the batch.
    if (connection && (running() || connection->inTransaction())) {
        if (!m_deleteTimer) {
            m_deleteTimer = new QTimer(&m_store);
            m_deleteTimer->setSingleShot(true);
            m_deleteTimer->setInterval(QueuedPersistor::DELETE_RETRY_INTERVAL);
            QObject::connect(m_deleteTimer, &QTimer::timeout, &m_store, [this] { runDeferredDeletes(); });
        }
        // A timer already running is not started again, so that frequent calls do not keep pushing
        // the retry back.
        if (!m_deleteTimer->isActive())
            m_deleteTimer->start();
        return;
    }
    // The list is taken out first, so that a request added by a callback waits in the new list and
    // does not alter this loop.
    const QList<DeferredDelete> deletes = std::exchange(m_deferredDeletes, {});
    for (const DeferredDelete& entry : deletes) {
        if (!connection) {
            // The connection went away while the entries waited; each caller still gets its
            // answer, on a later turn.
            QTimer::singleShot(0, &m_store, [done = entry.done] { done(false); });
            continue;
        }
        if (entry.fields.isEmpty())
            m_store.doDelete(entry.predicate, entry.done);
        else
            m_store.doUpdate(entry.fields, entry.predicate, entry.done);
    }
}

void WriteBatch::updateOutsideBatch(const QVariantMap& fields, PredicatePrinter predicate,
                                    std::function<void(bool ok)> done)
{
    if (!m_store.sqlConnection()) {
        DebugLogger::error(QStringLiteral("Mise à jour impossible, la BDD ") + m_store._dbName
                               + QStringLiteral(" n'est pas ouverte"),
                           &m_store, "updateOutsideBatch");
        QTimer::singleShot(0, &m_store, [done] { done(false); });
        return;
    }
    // Updates share the list with the deletes, so that the two are run in the order they were
    // asked for.
    m_deferredDeletes.append({std::move(predicate), std::move(done), fields});
    runDeferredDeletes();
}

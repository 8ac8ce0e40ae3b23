#pragma once

#include "storage/sql/CustomSQLConnection.h"
#include "storage/sql/PredicatePrinter.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class QTimer;
class QueuedPersistor;

// The writes of a queued store: objects queued as inserts or updates, sent
// in batches of one transaction each on the store's connection, the deletes
// and updates that wait for no batch to be open, and the commit notices.
class WriteBatch {
public:
    explicit WriteBatch(QueuedPersistor& store) : m_store(store) {}

    const QList<QVariant>& queuedInserts() const { return m_queuedInserts; }
    const QList<QVariant>& queuedUpdates() const { return m_queuedUpdates; }
    const QList<QVariant>& batchInserts() const { return m_batchInserts; }
    const QList<QVariant>& batchUpdates() const { return m_batchUpdates; }
    const QStringList& batchInsertKeys() const { return m_batchInsertKeys; }
    bool running() const { return m_state != State::Idle; }
    // Queued or in flight as an insert.
    bool holdsInsertKey(const QString& key) const;
    bool holdsQueuedInsertKey(const QString& key) const { return m_queuedInsertKeys.contains(key); }
    int deferredDeleteCount() const { return int(m_deferredDeletes.size()); }

    void addToQueueInsert(const QVariant& object);
    // addToQueueInsert with the object's key already known.
    void queueInsert(const QVariant& object, const QString& key);
    void addToQueueUpdate(const QVariant& object);
    // Writes held back after a refused begin or a failed batch go at the next check.
    void releaseHold() { m_holdWritesUntilTick = false; }
    // The periodic tick that writes what a forced check did not.
    void startWriteTick();
    void checkQueues(bool force);

    bool hasUnwrittenObjects() const;
    void whenWritten(std::function<void(bool written)> done);
    // Runs the commit notices asked for with whenWritten, on a later turn.
    void notifyWritten(bool written);
    // The end of a committed batch: its insert keys join the key cache.
    void onCommit();
    // A commit held back by damage goes on once the damage turned out dealt with elsewhere.
    void resumeHeldCommit();
    void endBatchOfAGoneStore();
    // The file goes out of use: the batch under way, then what waits, in the
    // order given, its transaction undone first.
    QList<QVariant> takeForUnavailable();
    // The connection was renewed: what a store of user data keeps, to be
    // routed again; a cache store keeps nothing.
    QList<QVariant> takeForRenewal(bool keep);

    void remove(const QString& key);
    void deleteOutsideBatch(PredicatePrinter predicate, std::function<void(bool ok)> done);
    void updateOutsideBatch(const QVariantMap& fields, PredicatePrinter predicate, std::function<void(bool ok)> done);

private:
    enum class State { Idle, Beginning, InTransaction, Committing, RollingBack };

    void appendInsert(const QVariant& object);
    void appendInsert(const QVariant& object, const QString& key);
    QList<QVariant> takeInserts();
    void beginBatch();
    void onBegin(bool ok, const SQLError& error);
    void nextStatement();
    void onStatementResult(bool ok);
    // Sends the rest of the batch; false when nothing is left to send.
    bool issueStatements();
    void onStatementAnswer(qsizetype slot, bool ok);
    void takeStatementAnswers();
    void putBackInFlight();
    void onCommitDone(bool ok, const SQLError& error);
    void onRollbackDone(bool ok, const SQLError& error);
    void batchFailed(const QString& description);
    QList<QVariant> batchObjects() const;
    // The objects of the batch, written or not, and the batch forgotten.
    QList<QVariant> takeBatch();
    void runDeferredDeletes();

    QueuedPersistor& m_store;
    QList<QVariant> m_queuedInserts;
    QList<QVariant> m_queuedUpdates;
    QList<QVariant> m_batchInserts;
    QList<QVariant> m_batchUpdates;
    QStringList m_batchInsertKeys;
    QHash<QString, int> m_queuedInsertKeys;
    // Keys of the batch's inserts (counts as in the queue's).
    QHash<QString, int> m_inFlightInsertKeys;
    State m_state = State::Idle;
    bool m_batchIsInsert = true;
    // Raised the database's beginning flag for the batch's begin.
    quint64 m_beginningToken = 0;
    QList<QVariant> m_batchWritten;
    std::optional<QVariant> m_batchCurrent;
    // Sent and not answered yet, in the order sent; an answer may be known
    // before those in front of it are.
    struct InFlight {
        QVariant object;
        bool insert = true;
        std::optional<bool> answer;
    };
    QList<InFlight> m_batchInFlight;
    // Answers taken from the front of m_batchInFlight since the batch was sent.
    qsizetype m_batchAnswered = 0;
    // Answers of an earlier sending are of no use once it failed.
    quint64 m_statementRun = 0;
    ConnectionPtr m_batchConnection;
    bool m_holdWritesUntilTick = false;
    // The batch has run its statements and waits for the damaged file's fate before its commit.
    bool m_commitHeld = false;
    QTimer* m_tickTimer = nullptr;

    struct DeferredDelete {
        PredicatePrinter predicate;
        std::function<void(bool ok)> done;
        // An update of these fields instead of a delete when not empty.
        QVariantMap fields;
    };
    QList<DeferredDelete> m_deferredDeletes;
    QTimer* m_deleteTimer = nullptr;
    QList<std::function<void(bool)>> m_writtenWaiters;
};

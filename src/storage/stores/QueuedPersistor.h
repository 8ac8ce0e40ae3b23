#pragma once

#include "storage/stores/DamagedFileRecovery.h"
#include "storage/stores/GroupedReads.h"
#include "storage/stores/PersistorBase.h"
#include "storage/stores/StoreKeyCache.h"
#include "storage/stores/WriteBatch.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QTimer>
#include <QVariant>

#include <optional>
#include <utility>

class Event;

// The asynchronous store most stores build on. It keeps the keys already
// stored (StoreKeyCache), groups key reads made within a short window into
// one SELECT (GroupedReads), and writes queued objects in batches, one
// transaction each, routing every object to an insert or an update from the
// key cache (WriteBatch); DamagedFileRecovery deals with a damaged file.
//
// Request objects are QVariants of the store's own kind; a store says how to
// get their key (getObjectKey) and what to write for them.
class QueuedPersistor : public PersistorBase {
    Q_OBJECT
public:
    // Grouping window of reads.
    static constexpr int SELECT_TIMER_INTERVAL = 150;
    // Period of the write tick.
    static constexpr int INSERT_UPDATE_TIMER_INTERVAL = 5000;
    // The database's beginning flag stays up this long after a begin completed.
    static constexpr int BEGINNING_FLAG_DELAY = 200;
    // Keys read by one grouped SELECT; more wait for the next one.
    static constexpr int MAX_KEYS_PER_SELECT = 500;

    // The intervals in force (tests shorten them); reset() restores the constants.
    static int selectTimerInterval();
    static int insertUpdateTimerInterval();
    static int beginningFlagDelay();
    static void setIntervals(int selectMs, int insertUpdateMs, int beginningFlagMs);
    static void resetIntervals();

    using InitHandler = std::function<void(QueuedPersistor* persistor)>;
    // The initialisation starts on the next turn of the event loop, once the
    // subclass is built and its settings made.
    explicit QueuedPersistor(const QString& dbName = {}, InitHandler initHandler = {}, QObject* parent = nullptr);
    ~QueuedPersistor() override;

    // Waiting inserts (or updates) that start a batch without a forced check.
    int QUEUE_SIZE = 1;
    // Whether an object whose key is already known is written again as an update.
    bool updateIfExist = true;

    void setSqlConnection(const ConnectionPtr& connection) override;
    bool isInit() const { return _isInit; }
    void setIsInit(bool value) { _isInit = value; }
    // Keys loaded and the start-up list routed; writes are routed from here on.
    bool keysLoaded() const { return m_keys.keysLoaded(); }
    // Whether the key is in the key cache (stored and committed).
    bool hasKey(const QString& key) const { return m_keys.hasKey(key); }
    const QString& dbName() const { return _dbName; }
    // Data the user cannot recreate: synchronous=FULL, failed batches kept.
    bool holdsUserData() const { return m_holdsUserData; }
    // Initialised, or known unable to use its file: a read asked now is
    // answered (as failed, for the latter).
    bool answersReads() const { return _isInit || isUnavailable(); }

    void flush();
    void clearKeysInDB();

    // Before the program ends: every live store (each one is registered when
    // it is made) writes what it still has queued or waiting for its start,
    // waiting at most `timeoutMs`. False when something was left unwritten.
    static constexpr int FINISH_WRITES_TIMEOUT_MS = 5000;
    static bool finishPendingWrites(int timeoutMs = FINISH_WRITES_TIMEOUT_MS);
    // Queued, in flight or held after a refused begin, waiting for the store's start, or a statement of the
    // store still waiting on its connection.
    bool hasUnwrittenObjects() const;
    // The commit notice of what was given so far: `done` runs once, on a later
    // turn, with true once nothing given to the store before this call (nor
    // since) is left unwritten and the last batch has committed; with false
    // as soon as a batch fails, objects are dropped or the file cannot be used.
    void whenWritten(std::function<void(bool written)> done);

    int queuedSelectCount() const { return m_reads.queuedCount(); }
    int queuedInsertCount() const { return int(m_writes.queuedInserts().size()); }
    int queuedUpdateCount() const { return int(m_writes.queuedUpdates().size()); }
    int startupCount() const { return int(m_keys.startupObjects().size()); }
    bool batchRunning() const { return m_writes.running(); }
    const QSet<QString>& keysInDB() const { return m_keys.keysInDB(); }

    // A key as the key cache holds it.
    static QString keyText(const QVariant& value);

    // A delete asked while a write batch is open waits for the batch's end,
    // looking again this often.
    static constexpr int DELETE_RETRY_INTERVAL = 20;
    int deferredDeleteCount() const { return m_writes.deferredDeleteCount(); }
    // Runs `action` once, at the end of the next initialisation or when the
    // store turns out unable to use its file, whichever comes first.
    void onNextStart(std::function<void()> action);

    // What a store does when its database file turns out damaged, at opening
    // or when any statement on it meets the damage later: leave it (the store
    // becomes unavailable), remove it and start on an empty file (caches), or
    // keep it beside and start on an empty file. A file of the "offline"
    // folder came as a download: it is kept beside, never removed. A damaged
    // file is taken out of the way at most once per successful start, so a
    // file that keeps failing is never replaced in a loop; nor is one with
    // split parts attached, since the damage may lie in any of them.
    using DamagedFilePolicy = DamagedFileRecovery::Policy;
    DamagedFilePolicy damagedFilePolicy() const { return m_damage.policy(); }
    // Where this store last moved a damaged file; null when it moved none.
    const QString& movedAsidePath() const { return m_damage.movedAsidePath(); }

    // Told to the user when a file of data the user cannot recreate was moved
    // aside (PersistorEvent::DATABASE_MOVED_ASIDE follows): %1 is what the
    // file holds, %2 the name the damaged file was given.
    static inline const QString DATABASE_MOVED_ASIDE_MESSAGE = QStringLiteral(
        "Le fichier %1 était endommagé. Il a été mis de côté sous le nom %2 "
        "et un fichier vide a été créé à sa place.");
    // Told to the user when a store of such data cannot use its file at all
    // (PersistorEvent::PERSISTOR_FAILED follows): %1 is what the file holds.
    static inline const QString DATABASE_UNAVAILABLE_MESSAGE
        = QStringLiteral("Le fichier %1 ne peut pas être utilisé. Ce qui est saisi n'est gardé qu'en mémoire "
                         "et sera perdu à la fermeture de l'application.");

protected:
    // Set by stores of data the user cannot recreate, before the initialisation.
    void setHoldsUserData(bool value) { m_holdsUserData = value; }
    // `description` names what the file holds for the user ("des ..."); the
    // file's own name stands in for it when there is none.
    void setDamagedFilePolicy(DamagedFilePolicy policy, const QString& description = {});
    void onInitDBFailed(const QString& dbName) override;
    // What the file holds, as the user is told.
    QString fileDescription() const;

    virtual void onRenewKeys(Event& event);
    virtual void onInitDB();
    QString primaryKey();
    virtual void getExistingKeys();
    void onGetExistingKeys(const std::optional<SQLResult>& result);
    void onKeysFinished();
    void checkQueues(bool force = false);
    void addToQueueSelect(const QVariant& request);
    void processObject(const QVariant& object);
    // Each answered read: the request and its row, or the request and null
    // when no row was found; a row left without request comes with a null request.
    virtual void onSelection(const QVariant& request, const QVariantMap* row);
    void onTimerComplete(bool writeTick);
    void addToQueueInsertStartup(const QVariant& object);
    void addToQueueInsert(const QVariant& object);
    virtual bool isObjectInQueue(const QVariant& object, const QList<QVariant>& queue);
    virtual QString getObjectKey(const QVariant& object);
    void addToQueueUpdate(const QVariant& object);
    virtual std::optional<std::pair<QVariantMap, PredicatePrinter>> getFieldAndValueAndPredicateForUpdate(
        const QVariant& object);
    virtual std::optional<QVariantMap> getFieldAndValueForInsert(const QVariant& object);
    // The end of a committed batch; an override calls the base.
    virtual void onCommit();
    void addLastInsertedRowId(qint64 rowId) override;
    void remove(const QString& key);
    void dispatchOnUpdate();
    // In the key cache, or queued or in flight as an insert.
    bool isKeyKnown(const QString& key) const;
    // Deletes the rows outside any write batch: inside one the delete would
    // share its rollback and come back after being reported done. `done`
    // always runs, on a later turn, false when the delete failed.
    void deleteOutsideBatch(PredicatePrinter predicate, std::function<void(bool ok)> done);
    // The same for an update of some fields of the rows.
    void updateOutsideBatch(const QVariantMap& fields, PredicatePrinter predicate, std::function<void(bool ok)> done);
    // Runs `read` now when the store answers reads, otherwise once it does
    // (ready, or known unable to use its file).
    void whenReadable(std::function<void()> read);

    // The key cache as a store changes it beside the batches: keys added from
    // its own listing, keys of rows it deleted.
    void addKeysInDB(const QSet<QString>& keys);
    void removeKeyInDB(const QString& key);
    // What waits to be written, queued or in the batch under way, and the
    // keys of the batch's inserts; startupObjects waits for the key cache.
    const QList<QVariant>& queuedInserts() const { return m_writes.queuedInserts(); }
    const QList<QVariant>& queuedUpdates() const { return m_writes.queuedUpdates(); }
    const QList<QVariant>& batchInserts() const { return m_writes.batchInserts(); }
    const QList<QVariant>& batchUpdates() const { return m_writes.batchUpdates(); }
    const QStringList& batchInsertKeys() const { return m_writes.batchInsertKeys(); }
    const QList<QVariant>& startupObjects() const { return m_keys.startupObjects(); }

    QString _dbName;
    InitHandler _initHandler;
    bool _isInit = false;

private:
    // The store's jobs, each in a class of its own; they reach the store's
    // hooks and one another through it.
    friend class StoreKeyCache;
    friend class GroupedReads;
    friend class WriteBatch;
    friend class DamagedFileRecovery;

    // Origin of the log lines about the mechanism rather than about one store.
    static constexpr const char* LOG_ORIGIN = "QueuedPersistor";

    void start();
    // Opens the store's database; onInitDB follows once its table exists.
    void openDatabase();
    QString storeName();

    bool m_holdsUserData = false;
    bool m_started = false;
    QSet<int> m_listenedConnections;
    // Answers that come back after a renewal belong to the old connection.
    quint64 m_generation = 0;
    StoreKeyCache m_keys{*this};
    GroupedReads m_reads{*this};
    WriteBatch m_writes{*this};
    DamagedFileRecovery m_damage{*this};
};

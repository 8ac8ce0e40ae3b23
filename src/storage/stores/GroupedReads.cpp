/*
 * Gathers key reads in m_queued until a single-shot timer gives control back to the store through
 * onTimerComplete. runGroupedRead moves the oldest requests to m_inFlight and issues one SELECT
 * for their keys; onGroupedRead then matches rows to requests by key text. Answers go out through
 * the store's onSelection, with a row or with null. Only one read may be in flight at a time,
 * because runGroupedRead overwrites m_inFlight.
 */
#include "storage/stores/GroupedReads.h"

#include "storage/sql/ComparePredicate.h"
#include "storage/sql/FieldExpression.h"
#include "storage/sql/LiteralExpression.h"
#include "storage/sql/Operator.h"
#include "storage/sql/PredicatePrinter.h"
#include "storage/stores/QueuedPersistor.h"
#include "storage/stores/StoreKeyCache.h"

#include <QPointer>
#include <QTimer>

void GroupedReads::appendSelect(const QVariant& request)
{
    m_queued.append(request);
    const QString key = m_store.getObjectKey(request);
    if (!StoreKeyCache::isNoKey(key))
        ++m_queuedKeys[key];
}

// The key is taken before the removal, since afterwards the index names another request. A count
// that falls to 0 is erased, not kept, because holdsKey tests only for presence.
void GroupedReads::removeSelectAt(int index)
{
    const QString key = m_store.getObjectKey(m_queued.at(index));
    m_queued.removeAt(index);
    if (!StoreKeyCache::isNoKey(key) && --m_queuedKeys[key] <= 0)
        m_queuedKeys.remove(key);
}

// Takes from the front, so the oldest reads go first: with 5 waiting and a count of 3, three leave
// and two stay. A count of 5 or more empties the queue and the key counts in one step.
QList<QVariant> GroupedReads::takeSelects(int count)
{
    QList<QVariant> taken;
    if (count >= m_queued.size()) {
        taken = std::exchange(m_queued, {});
        m_queuedKeys.clear();
        return taken;
    }
    taken = m_queued.mid(0, count);
    m_queued.remove(0, count);
    for (const QVariant& request : std::as_const(taken)) {
        const QString key = m_store.getObjectKey(request);
        if (!StoreKeyCache::isNoKey(key) && --m_queuedKeys[key] <= 0)
            m_queuedKeys.remove(key);
    }
    return taken;
}

void GroupedReads::addToQueueSelect(const QVariant& request)
{
    // A newer read of the same key replaces the waiting one, which is never answered.
    if (m_store.isObjectInQueue(request, m_queued)) {
        const QString key = m_store.getObjectKey(request);
        for (int i = 0; i < m_queued.size(); ++i)
            if (m_store.getObjectKey(m_queued.at(i)) == key) {
                removeSelectAt(i);
                break;
            }
    }
    appendSelect(request);
    if (!m_timer) {
        // The store is the timer's parent and the connection's context, so Qt deletes the timer
        // and ends the connection with the store.
        m_timer = new QTimer(&m_store);
        m_timer->setSingleShot(true);
        QueuedPersistor* store = &m_store;
        QObject::connect(m_timer, &QTimer::timeout, store, [store] { store->onTimerComplete(false); });
    }
    // A running timer is not restarted, so a steady flow of reads cannot keep pushing the first
    // one back.
    if (!m_timer->isActive()) {
        m_timer->setInterval(QueuedPersistor::selectTimerInterval());
        m_timer->start();
    }
}

bool GroupedReads::holdsKey(const QString& key) const
{
    return m_queuedKeys.contains(key);
}

void GroupedReads::stopTimer()
{
    if (m_timer)
        m_timer->stop();
}

void GroupedReads::answerQueuedReadsWithoutRow()
{
    stopTimer();
    // The queue is emptied before the first answer, so a read asked from within onSelection joins
    // a fresh queue and not the list being walked.
    const QList<QVariant> reads = takeSelects(int(m_queued.size()));
    for (const QVariant& request : reads)
        m_store.onSelection(request, nullptr);
}

void GroupedReads::requeueInFlight()
{
    m_readInFlight = false;
    m_queued = std::exchange(m_inFlight, {}) + m_queued;
}

void GroupedReads::drop()
{
    stopTimer();
    m_queued.clear();
    m_queuedKeys.clear();
    m_inFlight.clear();
    m_readInFlight = false;
}

void GroupedReads::runGroupedRead()
{
    m_inFlight = takeSelects(QueuedPersistor::MAX_KEYS_PER_SELECT);
    QVariantList keys;
    for (const QVariant& request : std::as_const(m_inFlight)) {
        const QString key = m_store.getObjectKey(request);
        if (!StoreKeyCache::isNoKey(key))
            keys << key;
    }
    const QString keyField = m_store.primaryKey();
    // Without a key or a key column there is nothing to select on: the requests get null at once
    // and m_readInFlight is never set.
    if (keys.isEmpty() || keyField.isEmpty()) {
        const QList<QVariant> inFlight = std::exchange(m_inFlight, {});
        for (const QVariant& request : inFlight)
            m_store.onSelection(request, nullptr);
        m_store.checkQueues();
        return;
    }
    // One IN list per read: a chain of OR terms grows the parse tree with every key.
    auto compare = std::make_shared<ComparePredicate>(Operator::IN);
    compare->setLeft(std::make_shared<FieldExpression>(keyField));
    compare->setRight(std::make_shared<LiteralExpression>(keys));
    // Set before doSelect, so that an answer arriving within the call still finds the flag to
    // clear.
    m_readInFlight = true;
    QPointer<QueuedPersistor> self(&m_store);
    const quint64 generation = m_store.m_generation;
    m_store.doSelect({}, PredicatePrinter(compare), [self, generation](const std::optional<SQLResult>& result) {
        // An answer for a destroyed store, or from an earlier generation, is dropped before it can
        // touch the present m_inFlight.
        if (self && generation == self->m_generation)
            self->m_reads.onGroupedRead(result);
    });
}

void GroupedReads::onGroupedRead(const std::optional<SQLResult>& result)
{
    m_readInFlight = false;
    QList<QVariant> inFlight = std::exchange(m_inFlight, {});
    QList<bool> answered(inFlight.size(), false);
    QHash<QString, int> byKey;
    for (int i = 0; i < inFlight.size(); ++i) {
        const QString key = m_store.getObjectKey(inFlight.at(i));
        // The first request of a key gets the row; a second one with the same key stays unanswered
        // here and receives null in the last loop.
        if (!StoreKeyCache::isNoKey(key) && !byKey.contains(key))
            byKey.insert(key, i);
    }
    const QString keyField = m_store.primaryKey();
    if (result) {
        for (const QVariantMap& row : result->data) {
            const QString key = StoreKeyCache::keyText(row.value(keyField));
            auto it = byKey.find(key);
            if (it == byKey.end()) {
                // A row that matches no open request, such as a second row with the same key, is
                // passed on with an invalid request.
                m_store.onSelection(QVariant(), &row);
                continue;
            }
            const int index = it.value();
            byKey.erase(it);
            answered[index] = true;
            // Asked again meanwhile: the newer request gets the next read.
            if (m_store.isObjectInQueue(inFlight.at(index), m_queued))
                m_store.onSelection(inFlight.at(index), nullptr);
            else
                m_store.onSelection(inFlight.at(index), &row);
        }
    }
    // After a failed read no request has been marked, so all of them get null here.
    for (int i = 0; i < inFlight.size(); ++i)
        if (!answered.at(i))
            m_store.onSelection(inFlight.at(i), nullptr);
    m_store.checkQueues();
}

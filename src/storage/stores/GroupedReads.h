#pragma once

#include "storage/sql/SQLResult.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class QTimer;
class QueuedPersistor;

// The key reads of a queued store: those asked within a short window go to
// the database as one SELECT of at most MAX_KEYS_PER_SELECT keys, a newer
// read of a waiting key replacing the older one.
class GroupedReads {
public:
    explicit GroupedReads(QueuedPersistor& store) : m_store(store) {}

    const QList<QVariant>& queued() const { return m_queued; }
    int queuedCount() const { return int(m_queued.size()); }
    // Reads wait and none is in flight.
    bool due() const { return !m_queued.isEmpty() && !m_readInFlight; }

    // A read of the key waits.
    bool holdsKey(const QString& key) const;
    void addToQueueSelect(const QVariant& request);
    void runGroupedRead();
    void answerQueuedReadsWithoutRow();
    void stopTimer();
    // The read in flight goes back in front of the waiting ones, unanswered.
    void requeueInFlight();
    // Every read forgotten, unanswered: they belonged to a closed file.
    void drop();

private:
    void appendSelect(const QVariant& request);
    void removeSelectAt(int index);
    QList<QVariant> takeSelects(int count);
    void onGroupedRead(const std::optional<SQLResult>& result);

    QueuedPersistor& m_store;
    QList<QVariant> m_queued;
    QList<QVariant> m_inFlight;
    QHash<QString, int> m_queuedKeys;
    bool m_readInFlight = false;
    QTimer* m_timer = nullptr;
};

#pragma once

#include "search/position/IPositionSource.h"

#include <QList>
#include <QObject>

class QTimer;

// Replays recorded readings in order, one per interval once subscribed (or
// one per `replayNext`), as a sensor would deliver them.
class RecordedPositionSource : public QObject, public IPositionSource {
    Q_OBJECT
public:
    // Between two readings; tests shorten it.
    static inline int REPLAY_INTERVAL_MS = 1000;

    explicit RecordedPositionSource(QList<PositionReading> readings = {}, QObject* parent = nullptr);

    QString description() const override;
    void requestPermission(PermissionAnswer answer) override;
    void subscribe(int intervalMs, ReadingListener listener) override;
    void unsubscribe() override;

    // Answered to permission requests; true by default.
    void setPermissionGranted(bool granted) { m_granted = granted; }
    int permissionRequests() const { return m_permissionRequests; }
    int subscriptions() const { return m_subscriptions; }
    bool isSubscribed() const { return bool(m_listener); }
    // Whether readings follow each other on the timer; off, only `replayNext` delivers.
    void setAutoReplay(bool on);
    // A reading recorded after the others; replayed in its turn, also after a pause.
    void append(const PositionReading& reading);
    // Delivers the next reading to the subscriber; false when none is left or nobody listens.
    bool replayNext();
    int remaining() const { return int(m_readings.size() - m_next); }

private:
    QList<PositionReading> m_readings;
    int m_next = 0;
    ReadingListener m_listener;
    QTimer* m_timer;
    bool m_granted = true;
    bool m_autoReplay = true;
    int m_permissionRequests = 0;
    int m_subscriptions = 0;
};

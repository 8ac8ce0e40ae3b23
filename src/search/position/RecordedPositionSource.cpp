/*
 * Plays a list of readings to one listener, on a timer or by direct calls of replayNext. The place
 * in the list outlives unsubscribe, so a new subscription goes on where the last one stopped.
 */
#include "search/position/RecordedPositionSource.h"

#include <QTimer>

RecordedPositionSource::RecordedPositionSource(QList<PositionReading> readings, QObject* parent)
    : QObject(parent), m_readings(std::move(readings)), m_timer(new QTimer(this))
{
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (!replayNext())
            m_timer->stop();
    });
}

QString RecordedPositionSource::description() const
{
    return QStringLiteral("positions enregistrées");
}

void RecordedPositionSource::requestPermission(PermissionAnswer answer)
{
    ++m_permissionRequests;
    if (answer)
        answer(m_granted);
}

void RecordedPositionSource::subscribe(int, ReadingListener listener)
{
    // The requested interval is ignored; REPLAY_INTERVAL_MS sets the pace.
    ++m_subscriptions;
    m_listener = std::move(listener);
    if (m_autoReplay)
        m_timer->start(REPLAY_INTERVAL_MS);
}

void RecordedPositionSource::unsubscribe()
{
    m_listener = nullptr;
    m_timer->stop();
}

void RecordedPositionSource::setAutoReplay(bool on)
{
    m_autoReplay = on;
    if (!on)
        m_timer->stop();
    else if (m_listener)
        m_timer->start(REPLAY_INTERVAL_MS);
}

void RecordedPositionSource::append(const PositionReading& reading)
{
    m_readings.append(reading);
    // The timer stops once the list has run out, so a late reading must start it again; a running
    // timer keeps its rhythm.
    if (m_autoReplay && m_listener && !m_timer->isActive())
        m_timer->start(REPLAY_INTERVAL_MS);
}

bool RecordedPositionSource::replayNext()
{
    if (!m_listener || m_next >= m_readings.size())
        return false;
    // The listener may unsubscribe: keep it for this call.
    const ReadingListener listener = m_listener;
    // m_next advances before the listener runs, so a nested replayNext delivers the following
    // reading.
    listener(m_readings.at(m_next++));
    return true;
}

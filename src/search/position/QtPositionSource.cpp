/*
 * Passes QtPositioning updates to a single listener as PositionReading values. The signals are
 * connected once, in the constructor, and stay connected; subscribing and unsubscribing only swap
 * the stored listener and start or stop the updates.
 */
#include "search/position/QtPositionSource.h"

#include "protocol/log/DebugLogger.h"

#include <QGeoPositionInfoSource>

#include <cmath>

std::unique_ptr<IPositionSource> QtPositionSource::create()
{
    QGeoPositionInfoSource* source = QGeoPositionInfoSource::createDefaultSource(nullptr);
    if (!source) {
        DebugLogger::info(NO_SOURCE_LOG, "QtPositionSource", QStringLiteral("create"));
        return nullptr;
    }
    auto created = std::make_unique<QtPositionSource>(source);
    DebugLogger::info(SOURCE_LOG + created->description(), "QtPositionSource", QStringLiteral("create"));
    return created;
}

QtPositionSource::QtPositionSource(QGeoPositionInfoSource* source) : m_source(source)
{
    // The source is created without a parent; adopting it ties its lifetime to this object, so
    // m_source needs no delete.
    m_source->setParent(this);
    connect(m_source, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo& info) {
        // Invalid updates stop here, as do those that arrive while nobody is subscribed.
        if (m_listener && info.isValid())
            m_listener(reading(info));
    });
    connect(m_source, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error error) {
        DebugLogger::warn(SOURCE_ERROR_LOG + QString::number(int(error)), this, QStringLiteral("errorOccurred"));
    });
}

QtPositionSource::~QtPositionSource() = default;

QString QtPositionSource::description() const
{
    return QStringLiteral("QtPositioning: ") + m_source->sourceName();
}

void QtPositionSource::requestPermission(PermissionAnswer answer)
{
    if (answer)
        answer(true);
}

void QtPositionSource::subscribe(int intervalMs, ReadingListener listener)
{
    // The listener is stored before the start, so an update emitted at once already reaches it.
    m_listener = std::move(listener);
    m_source->setUpdateInterval(intervalMs);
    m_source->startUpdates();
}

void QtPositionSource::unsubscribe()
{
    m_listener = nullptr;
    m_source->stopUpdates();
}

PositionReading QtPositionSource::reading(const QGeoPositionInfo& info)
{
    PositionReading r;
    r.latitude = info.coordinate().latitude();
    r.longitude = info.coordinate().longitude();
    const double accuracy = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
    // The attribute is NaN when the source did not set it: 12.5 stays 12.5, NaN becomes -1.
    r.horizontalAccuracy = std::isfinite(accuracy) ? accuracy : -1;
    return r;
}

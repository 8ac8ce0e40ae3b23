#pragma once

#include "protocol/events/Event.h"

// Bytes moved so far in a transfer; bytesTotal is -1 when unknown.
class ProgressEvent : public Event {
public:
    static inline const QString PROGRESS = QStringLiteral("progress");

    ProgressEvent(const QString& type, qint64 bytesLoaded, qint64 bytesTotal);

    qint64 bytesLoaded() const { return m_bytesLoaded; }
    qint64 bytesTotal() const { return m_bytesTotal; }

    std::unique_ptr<Event> clone() const override;

private:
    qint64 m_bytesLoaded;
    qint64 m_bytesTotal;
};

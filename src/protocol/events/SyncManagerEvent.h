#pragma once

#include "protocol/events/Event.h"

// The network became reachable (available) or was lost; carried on the bus.
class SyncManagerEvent : public Event {
public:
    static inline const QString ON_NETWORK_CHANGE = QStringLiteral("onNetworkChange");

    SyncManagerEvent(const QString& type, bool available);

    bool available() const { return m_available; }

    std::unique_ptr<Event> clone() const override;

private:
    bool m_available;
};

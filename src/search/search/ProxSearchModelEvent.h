/*
 * Defines a notice without payload: a listener learns that the tree changed and reads the new one
 * from the model.
 */
#pragma once

#include "protocol/events/Event.h"

// The proximity-search tree was replaced.
class ProxSearchModelEvent : public Event {
public:
    static inline const QString ON_PROX_SEARCHES_CHANGE = QStringLiteral("onProxSearchesChange");

    explicit ProxSearchModelEvent(const QString& type = ON_PROX_SEARCHES_CHANGE, bool bubbles = false,
                                  bool cancelable = false);

    std::unique_ptr<Event> clone() const override;
};

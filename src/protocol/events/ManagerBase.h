#pragma once

#include "protocol/events/EventDispatcher.h"

#include <QObject>

// Base of the managers: an event dispatcher that is also a QObject, so that it
// can own timers and guard its own listeners.
class ManagerBase : public QObject, public EventDispatcher {
    Q_OBJECT
public:
    explicit ManagerBase(QObject* parent = nullptr);
    ~ManagerBase() override;
};

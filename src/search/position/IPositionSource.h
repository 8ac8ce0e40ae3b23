#pragma once

#include "search/position/PositionReading.h"

#include <QString>

#include <functional>

// The device's position sensor as the geolocation manager uses it. The desktop
// has QtPositioning (when a plugin gives a source); tests replay recorded
// readings.
class IPositionSource {
public:
    using ReadingListener = std::function<void(const PositionReading& reading)>;
    using PermissionAnswer = std::function<void(bool granted)>;

    virtual ~IPositionSource() = default;

    // What the source is, for the log ("QtPositioning: geoclue2").
    virtual QString description() const = 0;
    // Answers at once or later; never more than once per request.
    virtual void requestPermission(PermissionAnswer answer) = 0;
    // Readings every `intervalMs` at most, to `listener`; a new subscription
    // replaces the previous one.
    virtual void subscribe(int intervalMs, ReadingListener listener) = 0;
    virtual void unsubscribe() = 0;
};

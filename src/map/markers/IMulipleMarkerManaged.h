#pragma once

class IMultiMarkerManager;

// A manager the registry can hold: the registry hands itself over on registration.
class IMulipleMarkerManaged {
public:
    virtual ~IMulipleMarkerManaged() = default;
    virtual void setMultiMarkerManager(IMultiMarkerManager* registry) = 0;
};

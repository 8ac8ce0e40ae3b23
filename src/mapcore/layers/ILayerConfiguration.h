#pragma once

class MapContainer;
class MapTypeOptions;

// A layer a host wants built when the map widget is initialised.
class ILayerConfiguration {
public:
    virtual ~ILayerConfiguration() = default;
    virtual void init(MapContainer* container, MapTypeOptions& options) = 0;
};

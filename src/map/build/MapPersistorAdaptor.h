#pragma once

#include "map/build/MapManagerBase.h"
#include "mapcore/view/MapContainer.h"
#include "storage/stores/IPersistorMapManager.h"

#include <QPointer>

// The map manager as the geometry stores see it: the extent shown now and the
// map widget, followed as the map manager changes them.
class MapPersistorAdaptor : public IPersistorMapManager {
public:
    explicit MapPersistorAdaptor(MapManagerBase* mapManager);
    ~MapPersistorAdaptor() override;

    // The world extent of the stores before the map has one.
    MapExtent currentExtent() const override;
    MapContainer* mapContainer() const override;

private:
    QPointer<MapManagerBase> m_mapManager;
};

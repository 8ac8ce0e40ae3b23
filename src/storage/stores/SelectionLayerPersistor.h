#pragma once

#include "mapcore/geo/MapExtent.h"
#include "storage/stores/LayerPersistor.h"
#include "storage/stores/QueuedPersistor.h"

#include <QString>

// The geometries of one downloaded selection: table "selection" of the
// selection's own database (always in the "offline" folder), read by extent,
// never written.
class SelectionLayerPersistor : public QueuedPersistor {
    Q_OBJECT
public:
    static inline const QString TABLE_NAME = QStringLiteral("selection");

    // `selectionId` ("selection_" and the formatted name) is the database's name.
    explicit SelectionLayerPersistor(const QString& selectionId, InitHandler initHandler = {},
                                     QObject* parent = nullptr);

    // Once per load of an initialised store, or of one that cannot use its
    // file: NAME and MAPID the given name, INITIAL_FEATURES (a QList<Feature*>
    // the handler takes over) at most maxOfflineGeometries geometries whose
    // box meets the extent, LOAD_ERROR when the read failed.
    void loadFeatures(const QString& layerName, const MapExtent& extent, LayerPersistor::LoadHandler handler);
};

#pragma once

#include "mapcore/layers/MapTypeOptions.h"

#include <QPointer>
#include <QString>

class Event;
class IMapLayer;
class IRequestHandler;
class MapContainer;

// Base of the layer factories: makes a layer for a type and options and announces
// it on the map widget ("mapInitialized", upon which the widget stacks it), or
// announces "errorInitializing". One creation ends in exactly one of the two.
class MapLayerFactory {
public:
    static inline const QString ABSTRACT_METHOD = QStringLiteral("Abstract method:must be overridden in a subclass");
    // Logged, followed by the type, when a factory knows no such layer type.
    static inline const QString UNKNOWN_TYPE = QStringLiteral("Création du layer, Type de layer inconnu: ");

    virtual ~MapLayerFactory() = default;

    MapContainer* getMapContainer() const;
    // Remembers the creation and preloads it; the layer made at once, if any.
    IMapLayer* createNewMapLayer(MapContainer* container, const QString& mapType,
                                 const MapTypeOptions& options = MapTypeOptions(),
                                 IRequestHandler* requestHandler = nullptr);
    // A concrete factory makes its layer; the base logs the programming fault and makes none.
    virtual IMapLayer* createMapLayer(MapContainer* container, const QString& mapType, const MapTypeOptions& options,
                                      IRequestHandler* requestHandler);
    void onErrorInitializing(Event* event = nullptr);

    IMapLayer* layer() const { return m_layer; }

protected:
    // Makes the layer at once; a factory that must load something first replaces it.
    virtual void preloadMapLayer(MapContainer* container, const QString& mapType, const MapTypeOptions& options,
                                 IRequestHandler* requestHandler);
    // The last steps of every creation: the options' "opacity" (when given) and
    // "mapId", then "mapInitialized" with the layer at the options' "Index".
    static void announceLayer(MapContainer* container, IMapLayer* layer, const MapTypeOptions& options);

    QString m_mapType;
    MapTypeOptions m_options;
    IMapLayer* m_layer = nullptr;
    QPointer<MapContainer> m_container;
};

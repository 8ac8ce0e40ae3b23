/*
 * Adds the application's choices to the generic build through the hooks the base class calls while
 * it starts a layer. The option hooks extend the base's set, and the base then puts in the layer
 * id and the service details before a factory sees it. Geometry layers take the opposite path: the
 * base creates them first, and the option sets it returns supply the features to store.
 */
#include "map/build/MapBuilder.h"

#include "app/config/CapabilitiesConfig.h"
#include "app/shell/OrvikMobileGP.h"
#include "layers/tiles/IMapProviderCacheManager.h"
#include "layers/overlays/PositionnedComponent.h"
#include "layers/tiles/SQLLiteMapCacheManager.h"
#include "layers/overlays/ScaleTypes.h"
#include "map/build/RequestHandler.h"
#include "mapcore/vector/Feature.h"
#include "protocol/net/RequestManager.h"
#include "storage/stores/ModifGeomPersistorManager.h"

bool MapBuilder::autoStorageEnabled()
{
    return CapabilitiesConfig::autoStorageEnabled;
}

std::unique_ptr<IRequestHandler> MapBuilder::getRequestHandler(MapContainer* container)
{
    return std::make_unique<RequestHandler>(container);
}

MapTypeOptions MapBuilder::getMapTypeOptionsForOrvik() const
{
    MapTypeOptions options = MapBuilderBase::getMapTypeOptionsForOrvik();
    // These two go under keys the base has already filled; the paddings it chose stay in place.
    options.put(MapTypeOptions::SCALE_TYPE, ScaleTypes::VECTOR_GOOGLE);
    options.put(MapTypeOptions::SCALE_POSITION_CORNER, PositionnedComponent::BOTTOMLEFT);
    return options;
}

MapTypeOptions MapBuilder::getMapTypeOptionsForTC(const QString& title) const
{
    MapTypeOptions options = MapBuilderBase::getMapTypeOptionsForTC(title);
    // The set carries the cache manager as a shared pointer, made with the title of the one
    // service it is for.
    if (autoStorageEnabled())
        options.put(MapTypeOptions::MAP_CACHE_MANAGER,
                    QVariant::fromValue<MapCacheManagerPtr>(std::make_shared<SQLLiteMapCacheManager>(title)));
    return options;
}

QList<MapTypeOptions> MapBuilder::addXMLGeometryLayer(const QString& id, const pugi::xml_node& geometryXml,
                                                      bool modGeom, const std::optional<QList<int>>& geometryTypes)
{
    const QList<MapTypeOptions> used = MapBuilderBase::addXMLGeometryLayer(id, geometryXml, modGeom, geometryTypes);
    // Offline the store already holds what can be edited.
    if (!modGeom || !RequestManager::IS_ONLINE || !m_application || !m_application->modifGeomPersistorManager)
        return used;
    // Each option set of the answer leads to one insert under the same id, so three sets mean
    // three calls.
    for (const MapTypeOptions& options : used)
        m_application->modifGeomPersistorManager->insertFeatures(
            id, options.getValue(MapTypeOptions::INITIAL_FEATURES).value<QList<Feature*>>());
    return used;
}

#pragma once

#include "app/ports/ILayerSwitchManager.h"
#include "app/ports/IMapManager.h"
#include "app/menu/MenuItem.h"
#include "mapcore/view/MapContainer.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Event;
class MapTypesSwitcherEvent;

// The base-map switcher: offers the Google map types as menu entries and
// switches the base map between the Google layer and the tile-cache layers
// on "onChange".
class LayerSwitchManagerBase : public ILayerSwitchManager {
    Q_OBJECT
public:
    static inline const QString GOOGLE_MAPS_LABEL = QStringLiteral("Google Maps");
    static inline const QString UNKNOWN_GOOGLE_TYPE_LOG =
        QStringLiteral("Impossible de modifier le label du TMS Google de type ");
    static inline const QString NO_MAP_CONTAINER_LOG = QStringLiteral("Impossible de déterminer le mapContainer");

    explicit LayerSwitchManagerBase(QObject* parent = nullptr);

    MapContainer* mapContainer() const { return m_mapContainer; }
    // None leaves the one held.
    void setMapContainer(MapContainer* map);
    bool lookUpServices() const { return m_lookUpServices; }
    void setLookUpServices(bool lookUp) override { m_lookUpServices = lookUp; }
    // None until the map is built or someone sets them.
    const std::optional<MenuItemList>& menuItems() const { return m_menuItems; }
    void setMenuItems(const MenuItemList& items) override { m_menuItems = items; }
    void clearMenuItems() { m_menuItems.reset(); }

    IMapManager* mapManager() const { return m_mapManager; }
    // A different manager is listened to for its widget and for the map being built.
    void setMapManager(IMapManager* mapManager);

    // The Google map types of the services answer, in order; none without one.
    using GoogleMapTypes = std::function<std::optional<QStringList>()>;
    void setGoogleMapTypes(GoogleMapTypes source) { m_googleTypes = std::move(source); }

    // "Google Maps" with one child per known map type; none without a Google
    // layer on the map or without map types.
    MenuItemPtr getGoogleMapsMenuItem() override;

    // The label of a Google map type; null for a type without one.
    static QString googleTypeLabel(const QString& mapType);

private:
    void onMapContainerSet(Event& event);
    void onMapBuilt(Event& event);
    void onChange(MapTypesSwitcherEvent& event);

    QPointer<MapContainer> m_mapContainer;
    QPointer<IMapManager> m_mapManager;
    bool m_lookUpServices = true;
    std::optional<MenuItemList> m_menuItems;
    GoogleMapTypes m_googleTypes;
};

#pragma once

#include "layers/tiles/TileLayer.h"
#include "mapcore/layers/IGoogleMapLayer.h"
#include "mapcore/layers/MapTypeOptions.h"

// The "Google" base map. It works in degrees while the map works in
// spherical-Mercator metres, and draws no imagery of its own: its grid shows
// empty tiles. It reports its own creation on the map: "mapInitialized" with
// itself, or "errorInitializing" when its key is missing or empty.
class GoogleMapLayer : public TileLayer, public IGoogleMapLayer {
    Q_OBJECT
public:
    static inline const QString NOT_GOOGLE = QStringLiteral("MapProvider donné n'est pas de type Google");
    static inline const QString NO_KEY = QStringLiteral("Impossible de déterminer la clé Google");
    static inline const QString BAD_KEY = QStringLiteral("Clé Google incorrecte");

    // The extent is in metres: the map's current extent.
    GoogleMapLayer(MapContainer* container, double width, double height, const MapTypeOptions& options,
                   const MapExtent& extent);
    ~GoogleMapLayer() override;

    // An extent in metres snapped to what the grid shows; moves the grid onto it.
    std::optional<MapExtent> getConstrainedExtent(const MapExtent& extent) override;
    // Selecting a Google map type shows nothing more here.
    void setMapTypeLitteral(const QString&) override {}
    int getZoom() const override { return TileLayerBase::getZoom(); }

    QString apiKey() const { return _apiKey; }
    void setApiKey(const QString& key) { _apiKey = key; }
    bool isInit() const { return _isInit; }
    QString defaultVisibleLayer() const { return _defaultVisibleLayer; }
    // Whether the construction reported "errorInitializing".
    bool initFailed() const { return m_initFailed; }

private:
    void failInitializing(const QString& message, const char* method);

    QString _apiKey;
    QString _apiUrl;
    QString _defaultVisibleLayer;
    bool _isInit = false;
    bool _displayGoogleMapsCopyrights = true;
    bool m_initFailed = false;
};

#pragma once

#include "layers/providers/AbstractMapProvider.h"
#include "layers/providers/ICacheableMapProvider.h"
#include "mapcore/layers/ICustomTiledProviders.h"
#include "mapcore/layers/MapTypeOptions.h"
#include "protocol/events/EventDispatcher.h"

#include <QPointer>
#include <QPointF>
#include <QStringList>

class MapContainer;

// Base of the tile sources that work from a table of resolutions (map units
// per pixel, level 0 the coarsest) in the map's own projected units, as the
// server's TMS descriptors give them. Carries the process-wide rule that
// drops the deepest levels from the level choice.
class CustomTiledProviders : public AbstractMapProvider, public ICustomTiledProviders, public ICacheableMapProvider {
public:
    // How many of the deepest levels the level choice drops, and whether it does.
    static inline int tmsLevelsToIgnore = 0;
    static inline bool ignoreBottomTMSLevels = false;

    // The configuration's two attributes, as read (null when absent).
    static void applyLevelSettings(const QString& tmsLevelsToIgnoreAttribute, const QString& skipLowTMSLevelsAttribute);
    // The rule the configuration set, applied to the new availability.
    static void applyNetworkAvailability(bool available);
    static void resetLevelSettings();

    CustomTiledProviders(MapContainer* container, const MapTypeOptions& options);
    ~CustomTiledProviders() override;

    // Locally projected sources fit the extent from the resolution table.
    std::optional<Coordinate> locationsCoordinate(const QList<Location>& locations, double width = 0,
                                                  double height = 0) const override;
    std::optional<QList<double>> getZoomResolutions() const override { return _zoomResolutions; }

    MapContainer* getMapContainer() const;
    std::optional<QPointF> getMapOrigin() const { return _origin; }
    std::optional<MapExtent> getMapExtent() const { return _maxExtent; }
    // Tile rows used to place the top of the pyramid at that level.
    virtual int getNbTilesConstrained(int level) const;

    MapCacheManagerPtr cacheManager() const override { return _cacheManager; }
    void setCacheManager(const MapCacheManagerPtr& manager) override { _cacheManager = manager; }
    QString getCacheServiceID() const override { return _serviceId; }

    // Numbers from a list of numbers or of texts that read as numbers.
    static std::optional<QList<double>> readNumbers(const QVariant& value);
    // A pair (list of two numbers or texts, or a point).
    static std::optional<QPointF> readPair(const QVariant& value);

    bool isLocalProjection = false;

protected:
    // Tile rows that cover the maximum extent at that level.
    int getNumTilesYAtLevel(int level) const;
    // The level whose resolution is closest, the deepest levels dropped; the coarser on a tie.
    int findClosestZoomLevel(double unitsPerPixel) const;
    // NaN for a level the table does not hold.
    double resolution(int level) const;
    // Rows counted from the north edge of the maximum extent instead of from the origin.
    bool isGlobalProfile() const;

    QString _url;
    std::optional<QList<double>> _zoomResolutions;
    std::optional<QStringList> _zoomUrls;
    std::optional<QPointF> _origin;
    std::optional<MapExtent> _maxExtent;
    QPointer<MapContainer> _mapContainer;
    QString _profile;
    QString _serviceId;
    MapCacheManagerPtr _cacheManager;

private:
    ListenerId m_networkListener;
};

/*
 * Builds a small map with its managers and a geolocation manager fed by hand, for tests that need
 * positions without the whole client. The constructor wires scene, map, marker factory, registry
 * and manager in order of dependence; `read` then pushes one reading through, and `located`,
 * `markerCount`, `mapCentre` and `logged` tell what came of it. The map's projection code, the
 * shared capabilities and the log are static, so one fixture may be alive at a time.
 */
#pragma once

#include "app/config/CapabilitiesConfig.h"
#include "map/markers/GeolocationMarkerManager.h"
#include "map/build/MapManagerBase.h"
#include "map/markers/MarkerFactory.h"
#include "map/markers/MarkerManagerBase.h"
#include "map/markers/MarkerManagerFactory.h"
#include "map/markers/MultiMarkerManager.h"
#include "map/view/OverlayCanvas.h"
#include "mapcore/view/MapContainer.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/XmlAnswer.h"
#include "search/position/GeolocationManager.h"
#include "search/position/RecordedPositionSource.h"

#include <QGraphicsScene>

#include <algorithm>
#include <memory>

// A 400 by 400 pixel map of the sample's area in Lambert 93, with its first
// extent, the marker registry and a geolocation manager reading recorded
// readings by hand (`replayNext`).
struct GeolocationFixture {
    static constexpr double SIZE = 400;
    // West, south, east, north of the first extent.
    static constexpr double WEST = 650000, SOUTH = 6860000, EAST = 660000, NORTH = 6866000;

    explicit GeolocationFixture(const QString& code = QStringLiteral("EPSG:2154"), bool withFirstExtent = true)
    {
        DebugLogger::reset();
        CapabilitiesConfig::resetShared();
        // Static and set before the container is made; the destructor empties it again. The
        // constants above are Lambert 93 coordinates, so tests using another code pass false for
        // the first extent.
        MapContainer::EPSG_CODE = code;
        map = new MapContainer(SIZE, SIZE);
        // The scene takes ownership of the map and the canvas; the raw pointers kept here are
        // borrowed.
        scene.addItem(map);
        canvas = new OverlayCanvas();
        canvas->setSize(SIZE, SIZE);
        scene.addItem(canvas);
        mapManager.setMapContainer(map);
        // The extent is given as north, south, east, west, which is not the order the constants
        // are declared in.
        map->setExtent(MapExtent(NORTH, SOUTH, EAST, WEST));
        // The numbers are written with format 'f' and no decimals because the default would turn
        // 6860000 into 6.86e+06.
        if (withFirstExtent)
            mapManager.getFirstExtentHandler(
                XmlAnswer::parseText(QStringLiteral("<MAP><LEFT>%1</LEFT><RIGHT>%2</RIGHT><TOP>%3</TOP>"
                                                    "<BOTTOM>%4</BOTTOM></MAP>")
                                         .arg(WEST, 0, 'f', 0)
                                         .arg(EAST, 0, 'f', 0)
                                         .arg(NORTH, 0, 'f', 0)
                                         .arg(SOUTH, 0, 'f', 0)),
                false);
        factory.setMapManager(&mapManager);
        factory.setMarkersContainer(canvas);
        // The registry makes its layers through this factory, so the class must be registered for
        // a geolocation layer to come into being.
        factory.setMarkerManagerClass(MultiMarkerManager::GEOLOCATION_MARKER_MANAGER_ID,
                                      [] { return new GeolocationMarkerManager(); });
        registry.setMarkerManagerFactory(&factory);
        registry.setMarkerFactory(&markers);
        registry.setMapManager(&mapManager);
        registry.setMarkersContainer(canvas);

        auto recorded = std::make_unique<RecordedPositionSource>();
        // Automatic replay is switched off before the manager gets the source, so readings come
        // when a test asks for them.
        recorded->setAutoReplay(false);
        // The pointer is taken before the move and stays valid as long as the manager keeps this
        // source.
        source = recorded.get();
        geolocation = std::make_unique<GeolocationManager>(std::move(recorded));
        geolocation->setMapManager(&mapManager);
        geolocation->setMultiMarkerManager(&registry);
        // The listener holds `this`. The fixture can be neither copied nor moved, as it has a
        // unique_ptr member and a destructor of its own.
        geolocation->addEventListener(IGeolocationManager::ON_GEOLOCATION, [this](Event&) { ++located; });
    }
    ~GeolocationFixture()
    {
        // The manager goes first, while the map, the registry and the static settings still have
        // the values it worked with.
        geolocation.reset();
        MapContainer::EPSG_CODE = QString();
        CapabilitiesConfig::resetShared();
    }

    // Delivers a reading, as the sensor would.
    void read(double lat, double lon, double accuracy)
    {
        // One reading is queued and one delivered, so a call hands over its own reading as long as
        // nothing else was queued before.
        source->append({lat, lon, accuracy});
        source->replayNext();
    }
    QPointF mapCentre() const
    {
        // For the extent 650000 to 660000 and 6860000 to 6866000 this gives (655000, 6863000).
        const MapExtent e = map->getExtent();
        return QPointF((e.west + e.east) / 2, (e.south + e.north) / 2);
    }
    double mapWidth() const { return map->getExtent().width(); }
    MarkerManagerBase* markerLayer() const
    {
        // Null while the registry has no such layer; `markerCount` then reports 0.
        return dynamic_cast<MarkerManagerBase*>(
            registry.markerManager(MultiMarkerManager::GEOLOCATION_MARKER_MANAGER_ID));
    }
    int markerCount() const { return markerLayer() ? int(markerLayer()->getMarkers().size()) : 0; }
    // Lines of the log holding that text.
    static int logged(const QString& text)
    {
        const auto& log = DebugLogger::cacheLog();
        return int(std::count_if(log.begin(), log.end(),
                                 [&text](const DebugMessage& m) { return m.message().contains(text); }));
    }

    // Members are destroyed from the last to the first, so the scene, which owns the map and the
    // canvas, outlasts the managers that point to them.
    QGraphicsScene scene;
    MapContainer* map = nullptr;
    OverlayCanvas* canvas = nullptr;
    MapManagerBase mapManager;
    MarkerManagerFactory factory;
    MarkerFactory markers;
    MultiMarkerManager registry;
    RecordedPositionSource* source = nullptr;
    std::unique_ptr<GeolocationManager> geolocation;
    int located = 0;
};

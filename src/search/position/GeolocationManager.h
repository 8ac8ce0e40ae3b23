#pragma once

#include "map/view/IGeolocationManager.h"
#include "protocol/events/EventDispatcher.h"
#include "protocol/model/SearchResultModel.h"

#include "search/position/IPositionSource.h"
#include "search/position/PositionReading.h"

#include <QList>
#include <QPointer>
#include <QPointF>
#include <QString>

#include <memory>
#include <optional>

class Event;
class IMapManager;
class MapManagerBase;
class MultiMarkerManager;
class QTimer;

// Shows the user's position on the map: readings of the device sensor, or
// positions of the external GPS relay, converted from WGS84 into the map's
// projection. The map follows the position until the user moves it; the
// accuracy circle and the position marker follow always.
class GeolocationManager : public IGeolocationManager {
    Q_OBJECT
public:
    // The heading of a first position, which has nothing to turn from.
    static constexpr int NO_HEADING_VALUE = 9999;
    static constexpr int UPDATE_INTERVAL_MS = 1000;
    static constexpr int CIRCLE_POINTS = 36;
    static constexpr double CIRCLE_STROKE_WIDTH = 2;
    // WGS84's equatorial radius and squared eccentricity, for the
    // accuracy's length along a parallel.
    static constexpr double EARTH_RADIUS_M = 6378137;
    static constexpr double WGS84_E2 = 0.00669437999014;
    // How long a request waits for a position before telling the user none came.
    static constexpr int POSITION_TIMEOUT_MS = 30000;

    static inline const QString FAKE_SRM = QStringLiteral("FAKE_SRM");
    static inline const QString GEOLOC_DRAW_LAYER_ID = QStringLiteral("GEOLOC_DRAW_LAYER_ID");
    static inline const QString POSITION_NAME = QStringLiteral("Ma position");
    static inline const QString EPSG_2154 = QStringLiteral("EPSG:2154");

    static inline const QString SEARCHING_MESSAGE = QStringLiteral("L'application essaie de déterminer votre position");
    static inline const QString UNKNOWN_POSITION_MESSAGE = QStringLiteral("Impossible de déterminer votre position");
    static inline const QString NO_MAP_MANAGER_LOG
        = QStringLiteral("Impossible d'afficher la position de l'utilisateur car aucun mapManager");
    static inline const QString NO_PROJECTION_LOG = QStringLiteral(
        "Impossible d'afficher la position de l'utilisateur car système de coordonnées non référencé");
    static inline const QString ZERO_COORDINATES_LOG
        = QStringLiteral("Impossible d'afficher la position de l'utilisateur car coordonnées == 0");
    static inline const QString UNKNOWN_PROJECTION_LOG
        = QStringLiteral("Impossible d'afficher la position de l'utilisateur dans le système de coordonnées ");
    static inline const QString DRAW_LAYER_ERROR_LOG
        = QStringLiteral("Erreur lors de la création du layer de dessin pour affichage GPS");
    static inline const QString NO_MARKER_REGISTRY_LOG = QStringLiteral(
        "Impossible de récupérer le MultiMarkerManager pour le positionnement du picto");
    static inline const QString NO_SENSOR_LOG = QStringLiteral("Aucun capteur de position sur cet appareil");
    static inline const QString NO_READING_LOG = QStringLiteral("Aucune position reçue du capteur après (ms) ");

    // Without a sensor: only the relay gives positions.
    explicit GeolocationManager(QObject* parent = nullptr);
    // Reads this sensor (QtPositionSource::create() gives the device's, when it has one).
    GeolocationManager(std::unique_ptr<IPositionSource> source, QObject* parent = nullptr);
    ~GeolocationManager() override;

    bool isSupported() const override;
    void getGeolocation() override;
    std::optional<QPointF> latestPosition() const override { return m_latestPosition; }

    // The relay is the position source: a port is configured and the system is Windows.
    bool isUsingGPSSocket() const;
    void setPositionExternal(double lat, double lon, double accuracy = -1);
    // Headings are accepted and not shown.
    void setDirectionExternal(double direction);

    IMapManager* mapManager() const;
    void setMapManager(IMapManager* manager);
    MultiMarkerManager* multiMarkerManager() const;
    void setMultiMarkerManager(MultiMarkerManager* registry);

    IPositionSource* positionSource() const { return m_source.get(); }
    // Replaces the sensor (tests replay recorded readings); the permission is asked again.
    void setPositionSource(std::unique_ptr<IPositionSource> source);
    // The result that the position marker shows.
    SearchResultModelPtr positionResult() const { return m_positionResult; }
    // The id under which the position marker is kept (the result's own marker id).
    QString positionMarkerId() const;
    // True while the map does not follow the position.
    bool mapMoved() const { return m_mapMoved; }
    // True from a request until a position is shown or the wait runs out.
    bool isWaitingForPosition() const;
    // The wait of a request (tests shorten it); a value below 1 restores POSITION_TIMEOUT_MS.
    void setPositionTimeout(int ms);

    // The CIRCLE_POINTS points of a circle, the k-th at k x 10 degrees.
    static QList<QPointF> getSymbolPointsUnit(double radius, const QPointF& centre);
    // The PROJ.4 definitions registered for the French and web codes.
    static void registerProjections();

private:
    void onReading(const PositionReading& reading);
    void subscribe();
    void convertAndShow(double lat, double lon, double accuracy);
    std::optional<QPointF> convert(double lat, double lon);
    // `radius` is the accuracy in map units (-1 without accuracy).
    void showPosition(const QPointF& point, double accuracy, double radius);
    double mapRadius(double lat, double lon, double metres, const QPointF& point) const;
    bool drawAccuracyCircle(const QPointF& point, double radius);
    void placeMarker(const QPointF& point, double heading);
    void onExtentChanged(Event& event);
    MapManagerBase* map() const;
    void onPositionTimeout();

    std::unique_ptr<IPositionSource> m_source;
    QTimer* m_positionWait;
    bool m_permissionAsked = false;
    bool m_permissionGranted = false;
    bool m_subscribed = false;
    std::optional<PositionReading> m_latestReading;
    std::optional<QPointF> m_latestPosition;
    bool m_mapMoved = false;
    SearchResultModelPtr m_positionResult;
    QPointer<IMapManager> m_mapManager;
    ListenerId m_extentListener;
    QPointer<MultiMarkerManager> m_multiMarkerManager;
};

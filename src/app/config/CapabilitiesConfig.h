#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// Features, limits and colours that the theme's CAPABILITIES section switches
// for the application in use. The theme holds the object; the shared fields
// are copies for code that has no theme at hand (stores, renderers, screens).
class CapabilitiesConfig {
    Q_GADGET
    Q_PROPERTY(bool connection MEMBER connection)
    Q_PROPERTY(bool offline MEMBER offline)
    Q_PROPERTY(bool offlineDataVersioning MEMBER offlineDataVersioning)
    Q_PROPERTY(bool geolocationStartup MEMBER geolocationStartup)
    Q_PROPERTY(QString infoSheetEditionAuto MEMBER infoSheetEditionAuto)
    Q_PROPERTY(QString activeLayer MEMBER activeLayer)
    Q_PROPERTY(QStringList offlinePOISearchNames MEMBER offlinePOISearchNames)
    Q_PROPERTY(bool canEditAsAnonymous MEMBER canEditAsAnonymous)
    Q_PROPERTY(double geolocationMinScale MEMBER geolocationMinScale)
    Q_PROPERTY(QString geolocationIcon160 MEMBER geolocationIcon160)
    Q_PROPERTY(QString geolocationIcon240 MEMBER geolocationIcon240)
    Q_PROPERTY(QString geolocationIcon320 MEMBER geolocationIcon320)
    Q_PROPERTY(QString geolocationMessage MEMBER geolocationMessage)
    Q_PROPERTY(double geolocationMessageTime MEMBER geolocationMessageTime)
    Q_PROPERTY(bool geolocationShowRadius MEMBER geolocationShowRadius)
    Q_PROPERTY(uint geolocationColor MEMBER geolocationColor)
    Q_PROPERTY(double geolocationOpacity MEMBER geolocationOpacity)
    Q_PROPERTY(QString userPositionXField MEMBER userPositionXField)
    Q_PROPERTY(QString userPositionYField MEMBER userPositionYField)
    Q_PROPERTY(QString userPositionHourField MEMBER userPositionHourField)
    Q_PROPERTY(bool showZoomButtons MEMBER showZoomButtons)
    Q_PROPERTY(bool showMeasureButton MEMBER showMeasureButton)
    Q_PROPERTY(bool disableAutoStorage MEMBER disableAutoStorage)
    Q_PROPERTY(bool useGeometryExtent MEMBER useGeometryExtent)
    Q_PROPERTY(uint editionPOIColor MEMBER editionPOIColor)
    Q_PROPERTY(int maxOfflineGeometries MEMBER maxOfflineGeometries)
    Q_PROPERTY(QString measureUnit MEMBER measureUnit)
    Q_PROPERTY(QString initialLegend MEMBER initialLegend)
    Q_PROPERTY(int gpsSensorSocketPort MEMBER gpsSensorSocketPort)
    Q_PROPERTY(bool hideParameterWhenOffline MEMBER hideParameterWhenOffline)
    Q_PROPERTY(bool showSearchZoomButtons MEMBER showSearchZoomButtons)
    Q_PROPERTY(QStringList poiLists MEMBER poiLists)
    Q_PROPERTY(QStringList poiDistincts MEMBER poiDistincts)
public:
    static inline const QString INFO_SHEET_EDITION_AUTO_SEPARATOR = QStringLiteral("||");
    static inline const QString ALL_INFO_SHEETS = QStringLiteral("*");
    static constexpr int NO_GPS_PORT = -1;
    static constexpr int DEFAULT_MAX_OFFLINE_GEOMETRIES = 400;
    static inline const QString DEFAULT_MEASURE_UNIT = QStringLiteral("m");

    bool connection = true;
    bool offline = false;
    bool offlineDataVersioning = true;
    bool geolocationStartup = false;
    QString infoSheetEditionAuto;
    QString activeLayer;
    QStringList offlinePOISearchNames;
    bool canEditAsAnonymous = false;
    double geolocationMinScale = 4000;
    QString geolocationIcon160;
    QString geolocationIcon240;
    QString geolocationIcon320;
    QString geolocationMessage;
    double geolocationMessageTime = 4000;
    bool geolocationShowRadius = true;
    uint geolocationColor = 0x0066CC;
    double geolocationOpacity = 0.4;
    QString userPositionXField;
    QString userPositionYField;
    QString userPositionHourField;
    bool showZoomButtons = false;
    bool showMeasureButton = false;
    bool disableAutoStorage = false;
    bool useGeometryExtent = false;
    uint editionPOIColor = 0xFFFF0000;
    int maxOfflineGeometries = DEFAULT_MAX_OFFLINE_GEOMETRIES;
    QString measureUnit = DEFAULT_MEASURE_UNIT;
    QString initialLegend;
    int gpsSensorSocketPort = NO_GPS_PORT;
    bool hideParameterWhenOffline = false;
    bool showSearchZoomButtons = false;
    QStringList poiLists;
    QStringList poiDistincts;

    // Shared copies, written only by apply().
    static inline QString userPositionXFieldStatic;
    static inline QString userPositionYFieldStatic;
    static inline QString userPositionHourFieldStatic;
    static inline QString geolocationMessageStatic;
    static inline double geolocationMessageTimeStatic = 4000;
    static inline double geolocationMinScaleStatic = 4000;
    static inline bool geolocationShowRadiusStatic = true;
    static inline uint geolocationColorStatic = 0x0066CC;
    static inline double geolocationOpacityStatic = 0.4;
    static inline QStringList poiListsStatic;
    static inline QStringList poiDistinctsStatic;
    static inline QStringList offlinePOISearchNamesStatic;
    static inline bool showZoomButtonsStatic = false;
    static inline bool showMeasureButtonStatic = false;
    static inline uint editionPOIColorStatic = 0xFFFF0000;
    static inline QString measureUnitStatic = DEFAULT_MEASURE_UNIT;
    static inline QString initialLegendStatic;
    static inline QString geolocationIcon;
    static inline int gpsSensorSocketPortStatic = NO_GPS_PORT;
    static inline bool hideParameterWhenOfflineStatic = false;
    static inline bool showSearchZoomButtonsStatic = false;
    // The geometry stores hold these two; read them here or there.
    static int maxOfflineGeometriesStatic();
    static bool useGeometryExtentStatic();

    // Effects on the map-management and search subsystems, held here for them
    // to read: the layer map queries ask about (none: queries by holding), the
    // anonymous user's right to edit geometries, whether new tiled base layers
    // get a local tile cache, and the maker of an external GPS relay client
    // for a port (none: no relay is made).
    static inline QString clickActiveLayer;
    static inline bool canEditAsAnonymousStatic = false;
    static inline bool autoStorageEnabled = true;
    static inline std::function<void(int port)> gpsRelayFactory;

    // The sheets that open in edit mode ("*" for all); empty when none.
    QStringList getInfoSheetEditionAuto() const;

    // Whether the search heads a distinct-value group, or stands alone in one.
    static bool isMainPOIDistinct(const QString& name);
    // The group the search heads, itself first; the search alone otherwise.
    static QStringList getAllPOIDistinctFromPrimary(const QString& name);

    // Shared copies and effects back to their start (tests).
    static void resetShared();
};

/*
 * Names the option keys that layers are configured with and builds on HashMap to store them. A new
 * set starts with a zoom limit, a port, an image format and a map id, put in before the caller's
 * entries are merged. The set then goes to a layer factory, whose last step takes the opacity, map
 * id and index from it, while toString() turns it into text for the log.
 */
#pragma once

#include "protocol/util/HashMap.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

// The option set a layer is created from: fixed text keys, any values. A new
// set holds its defaults; entries given to the constructor replace them.
class MapTypeOptions : public HashMap {
public:
    // Every layer kind.
    static inline const QString MAPID = QStringLiteral("mapId");
    // Has no default; the factory's last step applies it when it is given.
    static inline const QString OPACITY = QStringLiteral("opacity");
    static inline const QString INITIALEXTENT = QStringLiteral("initialExtent");
    // The place at which "mapInitialized" announces the layer to the map widget.
    static inline const QString INDEX = QStringLiteral("Index");
    static inline const QString HIDE_LAYER_STARTUP = QStringLiteral("HIDE_LAYER_STARTUP");
    // Vector layers.
    static inline const QString NAME = QStringLiteral("Nom du layer");
    // toString() leaves this entry out of the log text, whatever it holds.
    static inline const QString INITIAL_FEATURES = QStringLiteral("Tableau de features pour intialisation");
    static inline const QString RENDERER = QStringLiteral("Renderer vector du layer");
    static inline const QString SNAP_LAYER = QStringLiteral("Layer de Snap");
    static inline const QString MOD_GEOM_LAYER = QStringLiteral("Layer de Modification Géométrique");
    static inline const QString SELECTION_LAYER = QStringLiteral("Layer de Selection uniquement");
    // The accents are part of the key, so the file's encoding must be kept when it is saved.
    static inline const QString GEOMETRY_TYPES = QStringLiteral("Types de géométries");
    static inline const QString TOOLTIP_FORMAT = QStringLiteral("Format de la chaîne du tt");
    // Tiled layers.
    static inline const QString URLSERVICE = QStringLiteral("urlService");
    static inline const QString URL = QStringLiteral("url");
    static inline const QString ZOOMRESOLUTIONS = QStringLiteral("zoomResolutions");
    static inline const QString ZOOMURLS = QStringLiteral("zoomUrls");
    static inline const QString MAPORIGIN = QStringLiteral("mapOrigin");
    static inline const QString MAXEXTENT = QStringLiteral("maxExtent");
    // Present in a new set with DEFAULT_ZOOMMAX, so a reader finds 20 when the caller gave
    // nothing.
    static inline const QString ZOOMMAX = QStringLiteral("zoomMax");
    static inline const QString TILECACHEPROFILE = QStringLiteral("tileCacheProfile");
    static inline const QString PROFILE_MERCATOR = QStringLiteral("global-mercator");
    static inline const QString PROFILE_INVERSE = QStringLiteral("global-inverse");
    static inline const QString PROFILE_LOCAL_INVERSE = QStringLiteral("local-inverse");
    static inline const QString MAP_CACHE_MANAGER = QStringLiteral("MapCacheManager");
    // toString() recognises this key by its text and writes a mask in place of the value; an
    // access key stored under another name would be written out in full.
    static inline const QString GOOGLE_API_KEY = QStringLiteral("googleApiKey");
    static inline const QString GOOGLE_DEFAULT_MAP_TYPE = QStringLiteral("googleDefaultMapType");
    static inline const QString GOOGLE_API_URL = QStringLiteral("googleApiUrl");
    // Image layers.
    static inline const QString IMAGEFORMAT = QStringLiteral("imageFormat");
    static inline const QString PROJECTION = QStringLiteral("projection");
    // Present in a new set with DEFAULT_PORT, 1200, unless the entries replace it.
    static inline const QString PORT = QStringLiteral("port");
    static inline const QString LAYERS = QStringLiteral("layers");
    static inline const QString VERSION = QStringLiteral("version");
    static inline const QString RASTERIMAGE_PATH = QStringLiteral("Raster Image Path");
    static inline const QString RASTERIMAGE_ORIGINX = QStringLiteral("Raster Image origine X en projeté");
    static inline const QString RASTERIMAGE_ORIGINY = QStringLiteral("Raster Image origine Y en projeté");
    // The size is given in pixels here and in projected units below: 1000 units over 500 pixels
    // make 2 units a pixel.
    static inline const QString RASTERIMAGE_WIDTH_PX = QStringLiteral("Raster Image width en pixels");
    static inline const QString RASTERIMAGE_HEIGHT_PX = QStringLiteral("Raster Image height en pixels");
    static inline const QString RASTERIMAGE_WIDTH_PROJ = QStringLiteral("Raster Image width en projeté");
    static inline const QString RASTERIMAGE_HEIGHT_PROJ = QStringLiteral("Raster Image height en projeté");
    static inline const QString SCALE_TYPE = QStringLiteral("ScaleType");
    static inline const QString SCALE_POSITION_CORNER = QStringLiteral("ScalePositionCorner");
    static inline const QString SCALE_POSITION_PADDING = QStringLiteral("ScalePositionPadding");
    static inline const QString COPYRIGHTS_POSITION_PADDING = QStringLiteral("CopyrightsPositionPadding");
    // Declared, never read.
    static inline const QString HASCOPYRIGHTS = QStringLiteral("hasCopyrights");
    static inline const QString ZOOMMIN = QStringLiteral("zoomMin");

    static constexpr int DEFAULT_ZOOMMAX = 20;
    static constexpr int DEFAULT_PORT = 1200;
    // The default map id is "_" followed by a random integer below this.
    static constexpr int MAPID_RANGE = 10000000;

    // Explicit, so a plain QVariantMap is not silently turned into options. Called without
    // entries, it gives just the defaults.
    explicit MapTypeOptions(const QVariantMap& entries = {});

    // Copies every entry in; returns these options.
    MapTypeOptions& merge(const QVariantMap& entries);

    // The values joined by "," (the layer features left out), for the
    // factories' logs; the Google access key is masked.
    QString toString() const;
};

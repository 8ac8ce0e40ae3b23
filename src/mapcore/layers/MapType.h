/*
 * Gives fixed texts for the kinds of layer, and one ordered list of some of them; there is no
 * state and nothing to construct. The text is what is handed to a layer factory as the map type,
 * and it often differs from the constant's name, so code should use the constant and not spell the
 * text out.
 */
#pragma once

#include <QString>
#include <QStringList>

// The type names by which layers are requested from the layer factories.
class MapType {
public:
    // The text need not match the name: AERIAL is "SATELLITE" and, below, ROAD is "MAP".
    static inline const QString AERIAL = QStringLiteral("SATELLITE");
    static inline const QString TERRAIN = QStringLiteral("TERRAIN");
    static inline const QString HYBRID = QStringLiteral("HYBRID");
    static inline const QString ROAD = QStringLiteral("MAP");
    static inline const QString MS_AERIAL = QStringLiteral("Microsoft Aerial");
    static inline const QString MS_HYBRID = QStringLiteral("Microsoft Hybrid");
    static inline const QString MS_ROAD = QStringLiteral("Microsoft Road");
    static inline const QString YAHOO_AERIAL = QStringLiteral("Yahoo! Aerial");
    static inline const QString YAHOO_HYBRID = QStringLiteral("Yahoo! Hybrid");
    static inline const QString YAHOO_ROAD = QStringLiteral("Yahoo! Road");
    static inline const QString YAHOO_MERCATOR_AERIAL = QStringLiteral("Yahoo! Mercator Aerial");
    static inline const QString GOOGLE = QStringLiteral("Google");
    static inline const QString IGN_SERVER = QStringLiteral("ignServer");
    static inline const QString OPENSTREETMAP = QStringLiteral("OpenStreetMap");
    static inline const QString WMS_SERVER = QStringLiteral("Serveur WMS");
    static inline const QString TILECACHE_SERVER = QStringLiteral("Serveur TileCache");
    static inline const QString STATIC_RASTER = QStringLiteral("Carte Raster statique");
    static inline const QString WMS_IMAGE = QStringLiteral("Carte Orvik WMS Image");
    static inline const QString VY_SERVER_IMAGE = QStringLiteral("Carte Orvik Image Classique");
    static inline const QString WFS_LAYER = QStringLiteral("Layer WFS");
    static inline const QString BASIC_VECTOR = QStringLiteral("Basic Vector");
    static inline const QString TOOLTIP_VECTOR = QStringLiteral("Event Vector");
    static inline const QString DRAW_VECTOR = QStringLiteral("Layer de dessin");
    static inline const QString BASIC_ANALYSIS_VECTOR = QStringLiteral("Layer analyse");
    // The text of DRAW_VECTOR is the start of this one, so the two must be told apart by a full
    // comparison, not by a prefix.
    static inline const QString DRAW_VECTOR_SNAP = QStringLiteral("Layer de dessin snap (uniquement accrochage)");

    // The base-map type names, in the order the base-map choice lists them.
    static QStringList getMapTypes()
    {
        // Twelve of the types above, starting with the TileCache server. GOOGLE, IGN_SERVER,
        // STATIC_RASTER and the vector types from BASIC_VECTOR on are left out, while WFS_LAYER is
        // in. A call builds a new list, so the caller may change it.
        return {TILECACHE_SERVER, MS_AERIAL, MS_HYBRID, MS_ROAD, YAHOO_AERIAL, YAHOO_HYBRID,
                YAHOO_ROAD, OPENSTREETMAP, WMS_SERVER, WFS_LAYER, WMS_IMAGE, VY_SERVER_IMAGE};
    }
};

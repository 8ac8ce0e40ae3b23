/*
 * Holds the layer type strings of legend entries, which LegendManager and LegendManagerBase
 * compare by value to decide whether the map widget, a local store or the server handles a toggle.
 */
#pragma once

#include <QString>

// What draws the layer of a legend entry.
class LegendItemLayerType {
public:
    static inline const QString TMS = QStringLiteral("TMS");
    // Differs from LegendItemType::LAYER, which is "layer"; the two are not interchangeable.
    static inline const QString LAYER = QStringLiteral("COUCHE");
    static inline const QString ANALYSIS = QStringLiteral("analyse");
    static inline const QString DRAW = QStringLiteral("draw");
    static inline const QString SNAP = QStringLiteral("snap");
    static inline const QString MOD_GEOM = QStringLiteral("modificationGeometrique");
    static inline const QString SELECTION = QStringLiteral("selection");
    static inline const QString LOADING = QStringLiteral("loading");
    static inline const QString SELECTION_LAYER = QStringLiteral("SELECTION_LAYER");
};

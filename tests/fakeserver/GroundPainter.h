#pragma once

#include "SampleGround.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSet>
#include <QSize>
#include <QString>

// Draws the sample ground at an extent (west, south, width, height in map units) and a size in
// pixels, north up, in one of three styles:
// - Picture: the map server's picture, the legend's layers over a transparent background so
//   that the base map under it stays seen; labels, and the selected objects highlighted;
// - Plan: a plain base map (land, fields, woods, water, buildings, streets), opaque, no label;
// - Orthophoto: an aerial-looking base map (textured fields, tree crowns, roofs), opaque.
// Everything is computed from map positions, so neighbouring tiles join and the same request
// always gives the same pixels.
class GroundPainter {
public:
    enum class Style { Picture, Plan, Orthophoto };

    struct Options {
        // Layers of the legend that are not drawn (Picture only).
        QSet<QString> hiddenLayers;
        // "layer/id" keys of the selected objects (Picture only).
        QSet<QString> selected;
    };

    // Colours a test can look for.
    static inline const QColor PARCEL_EDGE = QColor(196, 98, 24);
    static inline const QColor PARCEL_FILL = QColor(255, 190, 110, 90);
    static inline const QColor STREET_FILL = QColor(255, 214, 92);
    static inline const QColor SCHOOL_FILL = QColor(206, 32, 48);
    static inline const QColor SELECTION = QColor(0, 214, 255);

    static QImage draw(const SampleGround& ground, const QRectF& extent, const QSize& size, Style style,
                       const Options& options = {});
    static QString key(const QString& layer, const QString& id) { return layer + QLatin1Char('/') + id; }
};

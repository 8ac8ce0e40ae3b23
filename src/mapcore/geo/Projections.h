#pragma once

#include "mapcore/geo/CoordinateTransform.h"

#include <QString>

#include <memory>

// The projection codes of the map and our one table of their definitions for
// the projection library. Codes without a definition of ours go to the
// library as they are ("EPSG:3857"); ours replace the library's own
// ("EPSG:2154") or name systems it lacks ("EPSG:900913").
class Projections {
public:
    static inline const QString EPSG_4326 = QStringLiteral("EPSG:4326");
    static inline const QString EPSG_900913 = QStringLiteral("EPSG:900913");

    // Spherical Mercator on a sphere of radius 6,378,137 m, in metres.
    static inline const QString DEFINITION_900913 = QStringLiteral(
        "+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m +nadgrids=@null "
        "+no_defs");

    // Registers (or replaces) the definition of a code; transformers built on
    // the old definition are dropped.
    static void define(const QString& code, const QString& definition);
    // True when the table holds a definition of ours for the code.
    static bool isDefined(const QString& code);
    // Our definition, or the code itself for the library to resolve.
    static QString definition(const QString& code);
    // Counts every `define`; lets callers see whether a registration happened.
    static int revision();

    // One transformer per pair, built on first use and then reused.
    static std::shared_ptr<const CoordinateTransform> transformer(const QString& fromCode, const QString& toCode);
};

#pragma once

#include "mapcore/render/GeometryStyle.h"
#include "mapcore/layers/MapTypeOptions.h"
#include "mapcore/vector/Point.h"
#include "storage/sql/PredicatePrinter.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class Feature;
class Geometry;
class PersistorBase;
class TableStructure;

// The row every geometry store shares (editable layers, offline layers,
// selections): the geometry's key, first point, type code, coordinate text,
// feature and geometry ids and, where declared, its bounding box; and the
// building of features from such rows.
class GeometryRow {
public:
    static inline const QString FIELD_ID = QStringLiteral("id");
    static inline const QString FIELD_CENTER_X = QStringLiteral("centerX");
    static inline const QString FIELD_CENTER_Y = QStringLiteral("centerY");
    static inline const QString FIELD_TYPE = QStringLiteral("type");
    // Kept for tables built elsewhere; never written or read here.
    static inline const QString FIELD_ALPHAJ = QStringLiteral("alphaj");
    static inline const QString FIELD_COORD = QStringLiteral("coord");
    static inline const QString FIELD_FEATURE_ID = QStringLiteral("featureId");
    static inline const QString FIELD_GEOMETRY_ID = QStringLiteral("geometryId");
    static inline const QString FIELD_MIN_X = QStringLiteral("minX");
    static inline const QString FIELD_MAX_X = QStringLiteral("maxX");
    static inline const QString FIELD_MIN_Y = QStringLiteral("minY");
    static inline const QString FIELD_MAX_Y = QStringLiteral("maxY");

    // The row's columns in order, the box columns last when asked for.
    static void addFields(TableStructure& structure, bool withBox);
    static bool hasBox(const TableStructure& structure);

    // The feature's id, "_", the geometry's id; null for a geometry without feature.
    static QString key(const Geometry& geometry);
    // 0 point (and any kind not below), 1 line, 2 polygon, 3 ellipse, 5 text and rich text.
    static int typeCode(const Geometry& geometry);
    // x and y of every point in order, joined by ","; a polygon's rings follow one another.
    static QString coordinateText(const Geometry& geometry);
    // In map units: the points' box, an ellipse's grown by its half sizes; none without a point.
    static std::optional<QRectF> boundingBox(const Geometry& geometry);
    // The written columns of one geometry (the box ones only when asked for).
    static QVariantMap values(const Geometry& geometry, bool withBox);
    // The first point and coordinate text (and box when asked for): what a move changes.
    static QVariantMap coordinateValues(const Geometry& geometry, bool withBox);

    // Consecutive (x, y) pairs; a trailing odd number and pairs that are not
    // two numbers are left out.
    static PointList parsePoints(const QString& coord);

    using StyleOfRow = std::function<GeometryStyle(const QVariantMap& row)>;
    // Rows in result order: a repeated key is skipped, one feature per feature
    // id in order of first row, one geometry per row of codes 0 to 3 (other
    // codes give none, their feature still made). The caller owns the features.
    static QList<Feature*> buildFeatures(const QList<QVariantMap>& rows, const StyleOfRow& styleOfRow);

    // Entry of a load's answer when its read failed or could not run: why.
    static inline const QString LOAD_ERROR = QStringLiteral("loadError");
    static inline const QString READ_FAILED = QStringLiteral("Lecture des géométries impossible");

    using LoadHandler = std::function<void(MapTypeOptions& options)>;
    // The rows read (none after a failure) made into the answer's features.
    using RowsToFeatures = std::function<QList<Feature*>(const QList<QVariantMap>& rows)>;
    // The load of a geometry store: one read, then `handler` once (when
    // given) with NAME and MAPID the layer name, INITIAL_FEATURES the
    // features (the handler takes them over) and, when the read failed or the
    // store cannot use its file, LOAD_ERROR.
    static void load(PersistorBase& store, const QStringList& columns, PredicatePrinter predicate,
                     const QString& layerName, RowsToFeatures toFeatures, LoadHandler handler);
};

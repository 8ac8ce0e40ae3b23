/*
 * Turns map geometries into table rows and rows back into features. On the way out, values adds
 * the identity columns to the coordinate columns, with a bounding box when the table has one. On
 * the way back, load runs the query, lets the caller's function make the features, usually a place
 * for buildFeatures, and hands them over in an options object. Coordinates travel as one
 * comma-separated text, so coordinateText and parsePoints must keep the same format.
 */
#include "storage/stores/GeometryRow.h"

#include "mapcore/vector/EllipseGeometry.h"
#include "mapcore/vector/Feature.h"
#include "mapcore/vector/Geometry.h"
#include "mapcore/vector/GeometryType.h"
#include "mapcore/vector/LineString.h"
#include "mapcore/vector/LineStringGeometry.h"
#include "mapcore/vector/PointGeometry.h"
#include "mapcore/vector/PolygonGeometry.h"
#include "protocol/util/NumberUtils.h"
#include "storage/stores/PersistorBase.h"
#include "storage/sql/TableStructure.h"

#include <QHash>
#include <QSet>

#include <cmath>

namespace {
// A null that still carries the type double, for a coordinate that does not exist; 0 would be a
// real position.
QVariant nullReal()
{
    return QVariant(QMetaType::fromType<double>());
}
}

void GeometryRow::addFields(TableStructure& structure, bool withBox)
{
    structure.addField(FIELD_ID, TableStructure::FIELD_TEXT, false, true);
    structure.addField(FIELD_CENTER_X, TableStructure::FIELD_FLOAT);
    structure.addField(FIELD_CENTER_Y, TableStructure::FIELD_FLOAT);
    structure.addField(FIELD_TYPE, TableStructure::FIELD_INTEGER);
    structure.addField(FIELD_ALPHAJ, TableStructure::FIELD_TEXT);
    structure.addField(FIELD_COORD, TableStructure::FIELD_TEXT);
    structure.addField(FIELD_FEATURE_ID, TableStructure::FIELD_INTEGER);
    structure.addField(FIELD_GEOMETRY_ID, TableStructure::FIELD_INTEGER);
    if (withBox) {
        structure.addField(FIELD_MIN_X, TableStructure::FIELD_FLOAT);
        structure.addField(FIELD_MAX_X, TableStructure::FIELD_FLOAT);
        structure.addField(FIELD_MIN_Y, TableStructure::FIELD_FLOAT);
        structure.addField(FIELD_MAX_Y, TableStructure::FIELD_FLOAT);
    }
}

// A table with only some of the four columns counts as having no box.
bool GeometryRow::hasBox(const TableStructure& structure)
{
    return structure.hasField(FIELD_MIN_X) && structure.hasField(FIELD_MAX_X) && structure.hasField(FIELD_MIN_Y)
           && structure.hasField(FIELD_MAX_Y);
}

// Feature 12 with geometry 3 gives "12_3". A geometry without a feature has no key and gets a null
// text.
QString GeometryRow::key(const Geometry& geometry)
{
    const Feature* feature = geometry.parentFeature();
    if (!feature)
        return {};
    return QString::number(feature->id()) + QLatin1Char('_') + QString::number(geometry.id());
}

int GeometryRow::typeCode(const Geometry& geometry)
{
    // Several kinds share a code: rich text is stored as text, and any kind not listed becomes a
    // point, so the original kind cannot be told from the row.
    switch (geometry.geometryType()) {
    case GeometryType::LINESTRING:
        return GeometryType::LINESTRING;
    case GeometryType::POLYGON:
        return GeometryType::POLYGON;
    case GeometryType::ELLIPSE:
        return GeometryType::ELLIPSE;
    case GeometryType::TEXT:
    case GeometryType::RICH_TEXT:
        return GeometryType::TEXT;
    default:
        return GeometryType::POINT;
    }
}

QString GeometryRow::coordinateText(const Geometry& geometry)
{
    QStringList numbers;
    for (const PointPtr& p : geometry.pointsSys()) {
        // A missing point is left out whole, so the text remains a run of x,y pairs: two points
        // give x1,y1,x2,y2.
        if (!p)
            continue;
        numbers << NumberUtils::toText(p->x) << NumberUtils::toText(p->y);
    }
    return numbers.join(QLatin1Char(','));
}

std::optional<QRectF> GeometryRow::boundingBox(const Geometry& geometry)
{
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool any = false;
    for (const PointPtr& p : geometry.pointsSys()) {
        // A NaN taken as the first value would stay, since every comparison with it is false and
        // std::min and std::max would keep it.
        if (!p || std::isnan(p->x) || std::isnan(p->y))
            continue;
        // The first usable point sets all four limits. Starting from 0 would pull the origin in:
        // points at x 5 and 7 would give 0 to 7 instead of 5 to 7.
        if (!any) {
            minX = maxX = p->x;
            minY = maxY = p->y;
            any = true;
            continue;
        }
        minX = std::min(minX, p->x);
        maxX = std::max(maxX, p->x);
        minY = std::min(minY, p->y);
        maxY = std::max(maxY, p->y);
    }
    if (!any)
        return std::nullopt;
    // An ellipse reaches beyond its point by half its size: width 10 around x 100 gives 95 to 105.
    // The absolute value keeps a negative size from turning the box inside out.
    if (const auto* ellipse = qobject_cast<const EllipseGeometry*>(&geometry)) {
        const double halfW = std::abs(ellipse->ellipseWidth()) / 2;
        const double halfH = std::abs(ellipse->ellipseHeight()) / 2;
        minX -= halfW;
        maxX += halfW;
        minY -= halfH;
        maxY += halfH;
    }
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}

QVariantMap GeometryRow::coordinateValues(const Geometry& geometry, bool withBox)
{
    QVariantMap values;
    const PointList points = geometry.pointsSys();
    // The centre columns take the first point, not a computed middle. They are null when the list
    // is empty or its first entry is missing, even if later points exist.
    const PointPtr first = points.isEmpty() ? PointPtr() : points.first();
    values.insert(FIELD_CENTER_X, first ? QVariant(first->x) : nullReal());
    values.insert(FIELD_CENTER_Y, first ? QVariant(first->y) : nullReal());
    values.insert(FIELD_COORD, coordinateText(geometry));
    if (withBox) {
        const std::optional<QRectF> box = boundingBox(geometry);
        values.insert(FIELD_MIN_X, box ? QVariant(box->left()) : nullReal());
        values.insert(FIELD_MAX_X, box ? QVariant(box->right()) : nullReal());
        // QRectF names its smaller y top, so top is the minimum here and bottom the maximum,
        // whichever way the map's y axis runs.
        values.insert(FIELD_MIN_Y, box ? QVariant(box->top()) : nullReal());
        values.insert(FIELD_MAX_Y, box ? QVariant(box->bottom()) : nullReal());
    }
    return values;
}

QVariantMap GeometryRow::values(const Geometry& geometry, bool withBox)
{
    QVariantMap values = coordinateValues(geometry, withBox);
    values.insert(FIELD_ID, key(geometry));
    const Feature* feature = geometry.parentFeature();
    // Without a parent feature the id is -1, in step with the null key above.
    values.insert(FIELD_FEATURE_ID, feature ? feature->id() : -1);
    values.insert(FIELD_GEOMETRY_ID, geometry.id());
    values.insert(FIELD_TYPE, typeCode(geometry));
    return values;
}

PointList GeometryRow::parsePoints(const QString& coord)
{
    PointList points;
    if (coord.isEmpty())
        return points;
    const QStringList parts = coord.split(QLatin1Char(','));
    // Numbers are taken two by two and a last one without partner is dropped: "1,2,3" gives the
    // single point (1,2).
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        bool okX = false;
        bool okY = false;
        const double x = parts.at(i).trimmed().toDouble(&okX);
        const double y = parts.at(i + 1).trimmed().toDouble(&okY);
        // One unreadable number drops its whole pair and the next pair is still read in place:
        // "1,x,3,4" gives (3,4).
        if (okX && okY)
            points << Point::create(x, y);
    }
    return points;
}

// The features are created with new and returned as plain pointers, so the caller takes them over.
// They come in the order of their first row: rows 7_1, 8_1, 7_2 give feature 7 with two
// geometries, then feature 8.
QList<Feature*> GeometryRow::buildFeatures(const QList<QVariantMap>& rows, const StyleOfRow& styleOfRow)
{
    QList<Feature*> features;
    QHash<int, Feature*> byId;
    QSet<QString> seen;
    for (const QVariantMap& row : rows) {
        const QString id = row.value(FIELD_ID).toString();
        // The first row with a given id wins. Rows read without the id column all have an empty
        // id, so only the first of them would be kept; the columns asked for must include it.
        if (seen.contains(id))
            continue;
        seen.insert(id);
        const int featureId = row.value(FIELD_FEATURE_ID).toInt();
        Feature* feature = byId.value(featureId);
        if (!feature) {
            feature = new Feature();
            feature->setId(featureId);
            byId.insert(featureId, feature);
            features << feature;
        }
        const PointList points = parsePoints(row.value(FIELD_COORD).toString());
        Geometry* geometry = nullptr;
        switch (row.value(FIELD_TYPE).toInt()) {
        case GeometryType::POINT:
            // The feature given to the constructor is the only link made here between geometry and
            // feature.
            geometry = new PointGeometry(feature, points);
            break;
        case GeometryType::LINESTRING:
            geometry = new LineStringGeometry(feature, points);
            break;
        case GeometryType::POLYGON: {
            // Every ring was written one after the other: they come back as the outer ring.
            auto* polygon = new PolygonGeometry(feature);
            polygon->setOuterRing(LineString(points));
            geometry = polygon;
            break;
        }
        case GeometryType::ELLIPSE:
            geometry = new EllipseGeometry(feature, points);
            break;
        default:
            // Text rows have no case above and end here without a geometry; their feature is
            // already in the list by then.
            continue;
        }
        geometry->setId(row.value(FIELD_GEOMETRY_ID).toInt());
        if (styleOfRow) {
            const GeometryStyle style = styleOfRow(row);
            geometry->setGeometryStyle(&style);
        }
    }
    return features;
}

void GeometryRow::load(PersistorBase& store, const QStringList& columns, PredicatePrinter predicate,
                       const QString& layerName, RowsToFeatures toFeatures, LoadHandler handler)
{
    // The store may be gone when the answer comes. It is only needed for the reason of a failure,
    // so the handler is still called without it.
    QPointer<PersistorBase> self(&store);
    store.doSelect(
        columns, std::move(predicate), [self, layerName, toFeatures, handler](const std::optional<SQLResult>& result) {
            // Nobody would own the features.
            if (!handler)
                return;
            // A failed read gives the conversion an empty list, so the handler receives the same
            // kind of answer either way; LOAD_ERROR alone tells a failure from an empty layer.
            const QList<Feature*> features
                = toFeatures ? toFeatures(result ? result->data : QList<QVariantMap>()) : QList<Feature*>();
            MapTypeOptions options;
            options.put(MapTypeOptions::NAME, layerName);
            options.put(MapTypeOptions::MAPID, layerName);
            options.put(MapTypeOptions::INITIAL_FEATURES, QVariant::fromValue(features));
            // A store that stopped using its file gives its own reason; any other failure, or a
            // store already destroyed, gives the general one.
            if (!result)
                options.put(LOAD_ERROR, self && self->isUnavailable() ? self->unavailableReason() : READ_FAILED);
            handler(options);
        });
}

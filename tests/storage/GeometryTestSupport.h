#pragma once

// Helpers of the geometry store tests: a map manager double, features made of
// the map core's geometry kinds, and the answer of a load.

#include "StorageTestSupport.h"

#include "mapcore/vector/EllipseGeometry.h"
#include "mapcore/vector/Feature.h"
#include "mapcore/vector/GeometryType.h"
#include "mapcore/vector/LineStringGeometry.h"
#include "mapcore/layers/MapTypeOptions.h"
#include "mapcore/vector/PointGeometry.h"
#include "mapcore/vector/PolygonGeometry.h"
#include "storage/stores/GeometryRow.h"
#include "storage/stores/IPersistorMapManager.h"

#include <memory>

class FakeMapManager : public IPersistorMapManager {
public:
    MapExtent extent{100, 0, 100, 0};
    double width = 480;
    int dpi = 240;

    MapExtent currentExtent() const override { return extent; }
    MapContainer* mapContainer() const override { return nullptr; }
    double mapWidth() const override { return width; }
    int applicationDPI() const override { return dpi; }
};

// A text or rich-text geometry as far as the stores see one.
class FakeTextGeometry : public Geometry {
public:
    FakeTextGeometry(Feature* feature, const PointList& points, int type) : Geometry(feature, points), m_type(type) {}
    int geometryType() const override { return m_type; }

private:
    int m_type;
};

inline PointList points(std::initializer_list<std::pair<double, double>> xy)
{
    PointList out;
    for (const auto& [x, y] : xy)
        out << Point::create(x, y);
    return out;
}

// One load's answer; owns the features it was given.
struct LoadAnswer {
    int calls = 0;
    QString name;
    QString mapId;
    // Why the load found nothing, when it failed.
    QString error;
    QList<Feature*> features;

    ~LoadAnswer() { clear(); }
    void clear()
    {
        qDeleteAll(features);
        features.clear();
    }
    std::function<void(MapTypeOptions&)> handler()
    {
        return [this](MapTypeOptions& options) {
            ++calls;
            name = options.getValue(MapTypeOptions::NAME).toString();
            mapId = options.getValue(MapTypeOptions::MAPID).toString();
            error = options.getValue(GeometryRow::LOAD_ERROR).toString();
            clear();
            features = options.getValue(MapTypeOptions::INITIAL_FEATURES).value<QList<Feature*>>();
        };
    }
    QList<int> featureIds() const
    {
        QList<int> ids;
        for (const Feature* f : features)
            ids << f->id();
        return ids;
    }
    int geometryCount() const
    {
        int n = 0;
        for (const Feature* f : features)
            n += f->getGeometriesNumber();
        return n;
    }
};

// "CREATE TABLE" of an offline layer or selection table as the server builds it.
inline QString layerTableSql(const QString& table)
{
    return QStringLiteral("CREATE TABLE \"%1\" (id TEXT PRIMARY KEY, centerX FLOAT, centerY FLOAT, type INTEGER, "
                          "alphaj TEXT, coord TEXT, featureId INTEGER, geometryId INTEGER, minX FLOAT, maxX FLOAT, "
                          "minY FLOAT, maxY FLOAT, fillColor TEXT, fillOpacity FLOAT, strokeColor TEXT, "
                          "strokeOpacity FLOAT, zoomMin INTEGER, zoomMax INTEGER)")
        .arg(table);
}

// One row of such a table: a point at (x, y) with a box of side 2 around it.
inline QString layerRowSql(const QString& table, const QString& id, int featureId, double x, double y,
                           int zoomMin = 0, int zoomMax = 1000000, const QString& fill = "255,0,0",
                           const QString& stroke = "0,0,255")
{
    return QStringLiteral("INSERT INTO \"%1\" VALUES('%2', %3, %4, 0, NULL, '%3,%4', %5, 0, %6, %7, %8, %9, '%10', "
                          "0.5, '%11', 0.8, %12, %13)")
        .arg(table, id)
        .arg(x)
        .arg(y)
        .arg(featureId)
        .arg(x - 1)
        .arg(x + 1)
        .arg(y - 1)
        .arg(y + 1)
        .arg(fill, stroke)
        .arg(zoomMin)
        .arg(zoomMax);
}

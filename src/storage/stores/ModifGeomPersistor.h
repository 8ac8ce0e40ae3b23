#pragma once

#include "mapcore/render/GeometryStyle.h"
#include "mapcore/geo/MapExtent.h"
#include "mapcore/layers/MapTypeOptions.h"
#include "storage/stores/GeometryRow.h"
#include "storage/sql/LayerTableName.h"
#include "storage/stores/QueuedPersistor.h"

#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>

#include <functional>

class Feature;
class Geometry;

// The local copy of one editable layer's geometries (a table of
// "app_modifgeom"): filled while online, read back by extent for an offline
// geometry edit, and brought up to date by that edit's moves and deletions.
class ModifGeomPersistor : public QueuedPersistor {
    Q_OBJECT
public:
    static inline const QString DATABASE_NAME = QStringLiteral("app_modifgeom");
    // Above this many rows in the extent an offline edit opens empty.
    static constexpr int MAX_FEATURES = 150;
    static inline const QString TOO_MANY_FEATURES_MESSAGE =
        QStringLiteral("Trop d'éléments à charger. Veuillez vous rapprocher");
    static inline const QString NO_FEATURE_MESSAGE = QStringLiteral("Aucune géométrie dans cette emprise");

    // The style of every geometry read back.
    static inline quint32 FILL_COLOR = 0x0066CC;
    static inline double FILL_OPACITY = 0.4;
    static inline quint32 STROKE_COLOR = 0x0066CC;
    static inline double STROKE_OPACITY = 1;
    static constexpr double STROKE_WIDTH = 3;

    // One queued geometry: its key as queued, the geometry while it lives
    // (its values are read when the row is written) and its values when queued.
    struct QueuedGeometry {
        QPointer<Geometry> geometry;
        QString key;
        QVariantMap values;
    };

    using LoadHandler = GeometryRow::LoadHandler;

    // The table's description is fixed here: with the geometry-extent option
    // on now, it has the box columns (added to an older table that lacks them).
    explicit ModifGeomPersistor(const QString& tableName, InitHandler initHandler = {}, QObject* parent = nullptr);

    bool hasBoxColumns() const { return m_hasBox; }
    // The table becomes the layer's in each file the store opens (now and at
    // every opening): its own, or the one a file written before, or
    // downloaded, named by the escape alone.
    void followLayer(const QString& layerName);

    // Every geometry of the features, inserted or updated by key.
    void insertFeatures(const QList<Feature*>& features);
    // The features' geometries as queued now, so that they are written even
    // when their features are gone by then.
    static QList<QueuedGeometry> queuedGeometries(const QList<Feature*>& features, bool withBox);
    void insertGeometries(const QList<QueuedGeometry>& geometries);
    // Once per load of an initialised store, or of one that cannot use its
    // file: NAME and MAPID the given name, INITIAL_FEATURES (a QList<Feature*>
    // the handler takes over) the geometries in the extent, none above
    // MAX_FEATURES rows, LOAD_ERROR when the read failed.
    void loadFeatures(const QString& layerName, const MapExtent& extent, LoadHandler handler);
    // One immediate delete; a successful one leaves the key cache.
    void removeGeometry(const QString& key);
    // One immediate update of the first point and coordinate text (and box).
    void updateCoordinates(const Geometry* geometry);

    // The condition and limit of a load: the box test with the box columns,
    // else the first point inside the extent; one row more than MAX_FEATURES.
    PredicatePrinter loadPredicate(const MapExtent& extent) const;
    // The first point inside the extent, bounds included.
    static std::shared_ptr<IPredicate> centerInExtentPredicate(const MapExtent& extent);
    static GeometryStyle storeStyle();

protected:
    void initDB(const QString& dbName, std::function<void()> handler = {}) override;
    void onInitDB() override;
    QString getObjectKey(const QVariant& object) override;
    std::optional<QVariantMap> getFieldAndValueForInsert(const QVariant& object) override;
    std::optional<std::pair<QVariantMap, PredicatePrinter>> getFieldAndValueAndPredicateForUpdate(
        const QVariant& object) override;

private:
    QVariantMap currentValues(const QueuedGeometry& queued) const;

    bool m_hasBox = false;
    // Null while the table name is fixed.
    QString m_layerName;
    // The file's tables when the store last looked.
    LayerTableName::Listing m_tables;
    void useLayerTable();
};

Q_DECLARE_METATYPE(ModifGeomPersistor::QueuedGeometry)

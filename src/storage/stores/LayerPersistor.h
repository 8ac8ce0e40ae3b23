#pragma once

#include "mapcore/render/GeometryStyle.h"
#include "mapcore/geo/MapExtent.h"
#include "mapcore/layers/MapTypeOptions.h"
#include "storage/sql/BooleanPredicate.h"
#include "storage/stores/GeometryRow.h"
#include "storage/stores/QueuedPersistor.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class IPersistorMapManager;
class TableStructure;

// One layer of the downloaded offline packages: a table of "app_layer", read
// by extent and scale band, never written.
class LayerPersistor : public QueuedPersistor {
    Q_OBJECT
public:
    static inline const QString DATABASE_NAME = QStringLiteral("app_layer");
    static inline const QString FIELD_FILL_COLOR = QStringLiteral("fillColor");
    static inline const QString FIELD_FILL_OPACITY = QStringLiteral("fillOpacity");
    static inline const QString FIELD_STROKE_COLOR = QStringLiteral("strokeColor");
    static inline const QString FIELD_STROKE_OPACITY = QStringLiteral("strokeOpacity");
    static inline const QString FIELD_ZOOM_MIN = QStringLiteral("zoomMin");
    static inline const QString FIELD_ZOOM_MAX = QStringLiteral("zoomMax");
    // The stroke width's share of a colour text without "|" and a number.
    static constexpr int DEFAULT_FILL_WIDTH = 0;
    static constexpr int DEFAULT_STROKE_WIDTH = 2;
    static constexpr double CM_PER_INCH = 2.54;

    using LoadHandler = GeometryRow::LoadHandler;

    LayerPersistor(const QString& tableName, InitHandler initHandler = {}, QObject* parent = nullptr);

    // Gives the map's width and density for the scale band; not owned.
    void setMapManager(IPersistorMapManager* mapManager) { m_mapManager = mapManager; }

    // Once per load of an initialised store, or of one that cannot use its
    // file: NAME and MAPID the given name, INITIAL_FEATURES (a QList<Feature*>
    // the handler takes over) at most maxOfflineGeometries geometries of the
    // extent and scale band, LOAD_ERROR when the read failed.
    void loadFeatures(const QString& layerName, const MapExtent& extent, LoadHandler handler);

    // A row passes when its box meets the extent, edges included: the union of
    // ten cases (a corner inside; spanning the height while crossing the west
    // or east edge or within the width; spanning the width likewise).
    static std::shared_ptr<BooleanPredicate> getFeatureInExtentPredicate(const MapExtent& extent);
    // Width in map units times the map's width in centimetres.
    static double bandValue(const MapExtent& extent, double mapWidthPixels, int dotsPerInch);

    // A colour text "r,g,b" with, when `withWidth`, an optional "|" and width.
    struct ColorText {
        quint32 color = GeometryStyle::DEFAULT_COLOR;
        std::optional<int> width;
    };
    static ColorText parseColorText(const QString& text, bool withWidth);
    // The style of an offline-layer row (widths read) or a selection row (width 2).
    static GeometryStyle styleOfRow(const QVariantMap& row, bool withWidths);

    // The geometry row with its box, then the colour and scale band columns.
    static void addLayerFields(TableStructure& structure);
    // The columns the geometry reads take.
    static QStringList readColumns();

private:
    IPersistorMapManager* m_mapManager = nullptr;
};

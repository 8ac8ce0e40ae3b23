/*
 * Reads the features of one downloaded selection that fall inside a map extent. The constructor
 * sets up the table from the shared layer fields, and loadFeatures selects those rows by extent.
 * The result is turned into features inside the query's callback and passed on as map type
 * options.
 */
#include "storage/SelectionLayerPersistor.h"

#include "mapcore/Feature.h"
#include "storage/GeometryRow.h"
#include "storage/StorageEnvironment.h"
#include "storage/TableStructure.h"

SelectionLayerPersistor::SelectionLayerPersistor(const QString& selectionId, InitHandler initHandler, QObject* parent)
    : QueuedPersistor(selectionId, std::move(initHandler), parent)
{
    // Prepared by the server and downloaded: never created or written here.
    readOnly = true;
    TableStructure structure(TABLE_NAME, dbName());
    LayerPersistor::addLayerFields(structure);
    setTableStruct(structure);
}

void SelectionLayerPersistor::loadFeatures(const QString& layerName, const MapExtent& extent,
                                           LayerPersistor::LoadHandler handler)
{
    // Before initialisation the call is dropped and the handler is never called.
    if (!isInit())
        return;
    PredicatePrinter predicate(LayerPersistor::getFeatureInExtentPredicate(extent));
    predicate.limit = StorageEnvironment::maxOfflineGeometries();
    doSelect(LayerPersistor::readColumns(), predicate, [layerName, handler](const std::optional<SQLResult>& result) {
        // Nobody would own the features.
        if (!handler)
            return;
        // A failed query leaves this list empty, and the handler still runs, so a caller cannot
        // tell failure from an extent without features.
        QList<Feature*> features;
        if (result)
            features = GeometryRow::buildFeatures(
                result->data, [](const QVariantMap& row) { return LayerPersistor::styleOfRow(row, false); });
        MapTypeOptions options;
        options.put(MapTypeOptions::NAME, layerName);
        options.put(MapTypeOptions::MAPID, layerName);
        options.put(MapTypeOptions::INITIAL_FEATURES, QVariant::fromValue(features));
        handler(options);
    });
}

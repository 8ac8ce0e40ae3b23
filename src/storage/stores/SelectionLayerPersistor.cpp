/*
 * Gives read access by map extent to the geometries of one downloaded selection. The constructor
 * declares the table with LayerPersistor's fields, and loadFeatures queries it with
 * LayerPersistor's columns and predicate before building features from the rows.
 */
#include "storage/stores/SelectionLayerPersistor.h"

#include "storage/stores/GeometryRow.h"
#include "storage/stores/StorageEnvironment.h"
#include "storage/sql/TableStructure.h"

SelectionLayerPersistor::SelectionLayerPersistor(const QString& selectionId, InitHandler initHandler, QObject* parent)
    : QueuedPersistor(selectionId, std::move(initHandler), parent)
{
    // Prepared by the server and downloaded: never created or written here.
    readOnly = true;
    // Downloaded again when damaged; the file itself is kept beside.
    setDamagedFilePolicy(DamagedFilePolicy::Rebuild);
    TableStructure structure(TABLE_NAME, dbName());
    LayerPersistor::addLayerFields(structure);
    setTableStruct(structure);
}

void SelectionLayerPersistor::loadFeatures(const QString& layerName, const MapExtent& extent,
                                           LayerPersistor::LoadHandler handler)
{
    // On this path the handler is not called from here.
    if (!answersReads())
        return;
    PredicatePrinter predicate(LayerPersistor::getFeatureInExtentPredicate(extent));
    // Read again at each load, so a new limit applies to the next load of an existing store.
    predicate.limit = StorageEnvironment::maxOfflineGeometries();
    GeometryRow::load(
        *this, LayerPersistor::readColumns(), predicate, layerName,
        [](const QList<QVariantMap>& rows) {
            return GeometryRow::buildFeatures(
                rows, [](const QVariantMap& row) { return LayerPersistor::styleOfRow(row, false); });
        },
        std::move(handler));
}

/*
 * Finds the files that belong to a selection and connects them to the stores, the map markers and
 * the proximity search. The formatted name is the selection's id: it keys the geometry store, and
 * replacing its prefix gives the companion database names. Loading points registers each file once
 * by path and remembers the table name, which the hide and show calls later use to rebuild the
 * marker group's name. Those calls therefore do nothing until the point file has been registered.
 */
#include "storage/stores/SelectionLayerPersistorManager.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/util/StringUtils.h"
#include "storage/sql/ConnectionPool.h"
#include "storage/sql/CustomSQLConnection.h"
#include "storage/stores/IPersistorMapManager.h"
#include "storage/stores/IPersistorMarkerManager.h"
#include "storage/stores/IPersistorProxSearchManager.h"
#include "storage/stores/ModifGeomPersistorManager.h"
#include "storage/sql/StatementPool.h"

#include <QFileInfo>

namespace {
const char* const ORIGIN = "SelectionLayerPersistorManager";
// In LIKE an underscore matches any character, hence the escape: "sqlite_sequence" is skipped,
// while a user table named "sqlites" is still found. Without the escape both would be left out.
const QString FIRST_TABLE_SQL = QStringLiteral(
    "SELECT name FROM main.sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
    "ORDER BY rowid LIMIT 1");

// Changes only the first occurrence, where QString::replace with two strings would change them
// all. "selection_selection_a" becomes "selectionpoi_selection_a" for the point prefix, and text
// without the prefix comes back unchanged.
QString replaceFirst(const QString& text, const QString& from, const QString& to)
{
    const int at = text.indexOf(from);
    if (at < 0)
        return text;
    QString out = text;
    return out.replace(at, from.size(), to);
}
}

void SelectionLayerPersistorManager::setMapManager(IPersistorMapManager* mapManager)
{
    // Since null is ignored, a map manager can be replaced here but not cleared.
    if (!mapManager || mapManager == m_mapManager)
        return;
    m_mapManager = mapManager;
}

QString SelectionLayerPersistorManager::poiDatabaseName(const QString& selectionId)
{
    return replaceFirst(selectionId, SELECTION_PREFIX, SELECTION_POI_PREFIX);
}

QString SelectionLayerPersistorManager::infoSheetDatabaseName(const QString& selectionId)
{
    return replaceFirst(selectionId, SELECTION_PREFIX, SELECTION_INFOSHEET_PREFIX);
}

QString SelectionLayerPersistorManager::poiFilePath(const QString& selectionId)
{
    // Where its points-of-interest store will open it.
    return ConnectionPool::getInstance()->lookupAsyncFile(poiDatabaseName(selectionId)).path;
}

QString SelectionLayerPersistorManager::infoSheetFilePath(const QString& selectionId)
{
    // Its sheet store reads it synchronously, always from the "offline" folder.
    return ConnectionPool::getInstance()->syncDatabasePath(infoSheetDatabaseName(selectionId));
}

void SelectionLayerPersistorManager::loadFeatures(const QString& name, LayerPersistor::LoadHandler handler)
{
    // Taken before the store is requested and captured by value, so the query uses the extent at
    // the time of the call even if the map moves before the store is ready.
    const MapExtent extent = ModifGeomPersistorManager::currentExtentOf(m_mapManager);
    m_stores.withStore(
        ModifGeomPersistorManager::format(name),
        [](const QString& id, QueuedPersistor::InitHandler init) {
            return std::make_unique<SelectionLayerPersistor>(id, std::move(init));
        },
        [name, extent, handler](SelectionLayerPersistor& store) { store.loadFeatures(name, extent, handler); });
}

// Failure is reported as a null string, which the callers test with isNull.
QString SelectionLayerPersistorManager::readFirstTableName(const QString& path)
{
    // A file downloaded or found on removable storage: only read, its table
    // name escaped before it names anything.
    ConnectionPtr connection = CustomSQLConnection::create(false);
    SQLError error;
    if (!connection->open(path, &error)) {
        DebugLogger::error(QStringLiteral("Error message: ") + error.message, ORIGIN, "readFirstTableName");
        DebugLogger::error(QStringLiteral("Details: ") + error.details, ORIGIN, "readFirstTableName");
        return {};
    }
    const std::optional<SQLResult> result = StatementPool::getInstance()->processStatement(connection, FIRST_TABLE_SQL);
    // Closed before the result is examined, so the success and failure paths below both leave the
    // connection closed.
    connection->close();
    if (!result || result->data.isEmpty()) {
        if (result)
            DebugLogger::error(QStringLiteral("Aucune table dans la base ") + path, ORIGIN, "readFirstTableName");
        return {};
    }
    const QString name = result->data.first().value(QStringLiteral("name")).toString();
    // An empty name is turned into a null string so that the callers' isNull test catches it too.
    return name.isEmpty() ? QString() : StringUtils::escapeSQL(name);
}

// Compares for equality, not for a later date: a file that failed with a time of 10:00 is skipped
// while it keeps that time, and is tried again even if its replacement is dated 09:00.
bool SelectionLayerPersistorManager::failedBefore(const QString& path) const
{
    const auto it = m_failedFiles.constFind(path);
    return it != m_failedFiles.constEnd() && *it == QFileInfo(path).lastModified();
}

void SelectionLayerPersistorManager::rememberFailure(const QString& path)
{
    m_failedFiles.insert(path, QFileInfo(path).lastModified());
}

// A missing point file ends the call before the sheet file is looked at. A point file that exists
// but cannot be read does not: the sheet file still gets its turn.
void SelectionLayerPersistorManager::loadSelectionPois(const QString& name)
{
    const QString id = ModifGeomPersistorManager::format(name);
    const QString poiPath = poiFilePath(id);
    if (!QFileInfo(poiPath).isFile()) {
        DebugLogger::warn(NO_POI_FILE + name + QStringLiteral(" à ") + poiPath, ORIGIN, "loadSelectionPois");
        return;
    }
    if (!m_registeredPoiFiles.contains(poiPath) && !failedBefore(poiPath))
        registerPoiFile(id, poiPath);

    const QString sheetPath = infoSheetFilePath(id);
    if (!QFileInfo(sheetPath).isFile()) {
        DebugLogger::warn(NO_INFOSHEET_FILE + name + QStringLiteral(" à ") + sheetPath, ORIGIN, "loadSelectionPois");
        return;
    }
    if (!m_registeredInfoSheetFiles.contains(sheetPath) && !failedBefore(sheetPath))
        registerInfoSheetFile(id, sheetPath);
}

void SelectionLayerPersistorManager::registerPoiFile(const QString& selectionId, const QString& path)
{
    const QString table = readFirstTableName(path);
    if (table.isNull()) {
        DebugLogger::error(QStringLiteral("Points de la sélection non chargés : ") + path, ORIGIN, "loadSelectionPois");
        rememberFailure(path);
        return;
    }
    m_registeredPoiFiles.insert(path);
    // Kept so that the marker group can be named later without opening the file again.
    m_poiTables.insert(path, table);
    // Id "selection_zone" with table "pts" gives "selection_zonepts". setGroupVisibility joins the
    // same two parts, so both places must change together.
    const QString searchName = selectionId + table;
    // Copied to a local so that the handler captures the pointer and not `this`. A proximity
    // manager set later does not reach handlers already made, and this one must outlive the stores
    // that hold the handler.
    IPersistorProxSearchManager* prox = m_prox;
    m_companions->addSelectionPoiPersistor(poiDatabaseName(selectionId), table, searchName, [prox] {
        if (prox)
            prox->launchToggledSelectionProxSearch();
    });
    if (m_prox)
        m_prox->reset();
    // The markers and the proximity search are each optional; a null one only skips its own steps.
    // The group is added before its visibility is set.
    if (m_markers) {
        m_markers->addMarkerGroup(searchName);
        m_markers->setVisibility(searchName, true);
    }
    if (m_prox) {
        m_prox->addFakeProxSearch(searchName);
        m_prox->getProxSearchResultsForSearchName(searchName, false);
    }
}

// Unlike the point file, no table name is remembered, as nothing here looks a sheet table up
// afterwards.
void SelectionLayerPersistorManager::registerInfoSheetFile(const QString& selectionId, const QString& path)
{
    const QString table = readFirstTableName(path);
    if (table.isNull()) {
        DebugLogger::error(QStringLiteral("Fiches de la sélection non chargées : ") + path, ORIGIN,
                           "loadSelectionPois");
        rememberFailure(path);
        return;
    }
    m_registeredInfoSheetFiles.insert(path);
    m_companions->addSelectionInfoSheetPersistor(infoSheetDatabaseName(selectionId), table);
}

// setGroupVisibility passes an id that is already formatted, so the lookup relies on format
// leaving such an id unchanged. An unknown path yields a null string.
QString SelectionLayerPersistorManager::poiTableName(const QString& selectionId) const
{
    return m_poiTables.value(poiFilePath(ModifGeomPersistorManager::format(selectionId)));
}

void SelectionLayerPersistorManager::setGroupVisibility(const QString& name, bool visible)
{
    const QString id = ModifGeomPersistorManager::format(name);
    const QString table = poiTableName(id);
    if (table.isNull() || !m_markers)
        return;
    m_markers->setVisibility(id + table, visible);
}

// Only hides the group: the store and the registration stay in place.
void SelectionLayerPersistorManager::unloadSelectionPois(const QString& name)
{
    setGroupVisibility(name, false);
}

// Needed to show a hidden group again, because loadSelectionPois skips a point file that is
// already registered and does not touch its visibility.
void SelectionLayerPersistorManager::reloadSelectionPois(const QString& name)
{
    setGroupVisibility(name, true);
}

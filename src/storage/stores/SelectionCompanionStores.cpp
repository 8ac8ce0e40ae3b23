/*
 * Builds a store for each companion database file of a selection and hands it to the manager that
 * keeps it. Points are registered under the search name, sheets under the table name. Both
 * managers are held through QPointer, so one that has been destroyed reads as null, and each add
 * method tests for that before it allocates anything.
 */
#include "storage/stores/SelectionCompanionStores.h"

#include "protocol/log/DebugLogger.h"
#include "storage/stores/InfoSheetPersistorManager.h"
#include "storage/stores/InfoSheetSyncPersistor.h"
#include "storage/stores/POIPersistorMaster.h"
#include "storage/stores/SelectionPOIPersistor.h"

namespace {
const char* const ORIGIN = "SelectionCompanionStores";
}

SelectionCompanionStores::SelectionCompanionStores(POIPersistorMaster* poiPersistorMaster,
                                                   InfoSheetPersistorManager* infoSheetPersistorManager)
    : m_poiPersistorMaster(poiPersistorMaster), m_infoSheetPersistorManager(infoSheetPersistorManager)
{
}

POIPersistorMaster* SelectionCompanionStores::poiPersistorMaster() const
{
    return m_poiPersistorMaster;
}

void SelectionCompanionStores::setPOIPersistorMaster(POIPersistorMaster* master)
{
    m_poiPersistorMaster = master;
}

InfoSheetPersistorManager* SelectionCompanionStores::infoSheetPersistorManager() const
{
    return m_infoSheetPersistorManager;
}

void SelectionCompanionStores::setInfoSheetPersistorManager(InfoSheetPersistorManager* manager)
{
    m_infoSheetPersistorManager = manager;
}

void SelectionCompanionStores::addSelectionPoiPersistor(const QString& poiDbName, const QString& tableName,
                                                        const QString& searchName, std::function<void()> initHandler)
{
    // Covers a master that was never set as well as one deleted since, because the QPointer clears
    // itself. Returning before the `new` below means no store is left without an owner.
    if (!m_poiPersistorMaster) {
        DebugLogger::warn(QStringLiteral("Aucun gestionnaire des points d'intérêt, points non enregistrés : ")
                              + poiDbName,
                          ORIGIN, "addSelectionPoiPersistor");
        return;
    }
    // The lambda fits a handler without arguments to the store's handler type, which receives the
    // store. It tests `initHandler` because calling an empty std::function throws.
    auto* store = new SelectionPOIPersistor(
        tableName, searchName,
        [initHandler](QueuedPersistor*) {
            if (initHandler)
                initHandler();
        },
        poiDbName, m_poiPersistorMaster);
    // The key is the search name, not the table name, so point files whose tables share a name
    // stay apart as long as their search names differ.
    m_poiPersistorMaster->addPersistor(searchName, store);
}

void SelectionCompanionStores::addSelectionInfoSheetPersistor(const QString& sheetDbName, const QString& tableName)
{
    if (!m_infoSheetPersistorManager) {
        DebugLogger::warn(QStringLiteral("Aucun gestionnaire des fiches d'information, fiches non enregistrées : ")
                              + sheetDbName,
                          ORIGIN, "addSelectionInfoSheetPersistor");
        return;
    }
    // The pool keeps these files in the "offline" folder whatever the work mode.
    auto* store = new InfoSheetSyncPersistor(tableName, sheetDbName, QString(), m_infoSheetPersistorManager);
    m_infoSheetPersistorManager->addSelectionInfoSheetPersistor(tableName, store);
}

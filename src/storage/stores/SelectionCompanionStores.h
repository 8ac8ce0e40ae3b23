#pragma once

#include "storage/stores/ISelectionCompanionStores.h"

#include <QPointer>
#include <QString>

#include <functional>

class InfoSheetPersistorManager;
class POIPersistorMaster;

// A selection's companion files as stores: its points as a selection
// points-of-interest store registered with the points-of-interest master, its
// sheets as a synchronous sheet store registered with the sheet stores; each
// of those two then owns the store it was given. Either may be set late in
// the run: a file that comes while it is missing is reported and left.
class SelectionCompanionStores : public ISelectionCompanionStores {
public:
    SelectionCompanionStores() = default;
    SelectionCompanionStores(POIPersistorMaster* poiPersistorMaster, InfoSheetPersistorManager* infoSheetPersistorManager);

    POIPersistorMaster* poiPersistorMaster() const;
    void setPOIPersistorMaster(POIPersistorMaster* master);
    InfoSheetPersistorManager* infoSheetPersistorManager() const;
    void setInfoSheetPersistorManager(InfoSheetPersistorManager* manager);

    // `initHandler` runs at the end of each of the store's initialisations.
    void addSelectionPoiPersistor(const QString& poiDbName, const QString& tableName, const QString& searchName,
                                  std::function<void()> initHandler) override;
    void addSelectionInfoSheetPersistor(const QString& sheetDbName, const QString& tableName) override;

private:
    QPointer<POIPersistorMaster> m_poiPersistorMaster;
    QPointer<InfoSheetPersistorManager> m_infoSheetPersistorManager;
};

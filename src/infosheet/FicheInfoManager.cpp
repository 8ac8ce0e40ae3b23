/*
 * Adds two persistor managers to the base manager and gives the storage operations neutral
 * results. The managers are plain settings here: no method in this code calls them, and each
 * getter returns what was last set, so set them before use.
 */
#include "infosheet/FicheInfoManager.h"

#include "storage/InfoSheetPersistorManager.h"
#include "storage/ModifGeomEdition.h"
#include "storage/ModifGeomPersistorManager.h"

FicheInfoManager::FicheInfoManager(QObject* parent) : FicheInfoManagerBase(parent) {}

FicheInfoManager::~FicheInfoManager() = default;

InfoSheetPersistorManager* FicheInfoManager::infoSheetPersistorManager() const
{
    return m_infoSheetPersistorManager;
}

void FicheInfoManager::setInfoSheetPersistorManager(InfoSheetPersistorManager* stores)
{
    m_infoSheetPersistorManager = stores;
}

ModifGeomPersistorManager* FicheInfoManager::modifGeomPersistorManager() const
{
    return m_modifGeomPersistorManager;
}

void FicheInfoManager::setModifGeomPersistorManager(ModifGeomPersistorManager* stores)
{
    m_modifGeomPersistorManager = stores;
}

void FicheInfoManager::removeMGEByHash(const QString&) {}

XmlAnswer FicheInfoManager::mergeUpdateFieldsWithXML(const ModifGeomEdition*, const XmlAnswer& model)
{
    // With nothing merged, the caller gets the model's content back unchanged.
    return model;
}

void FicheInfoManager::getDataFromOrvik(FicheInfoEvent&) {}

void FicheInfoManager::registerInfoSheet(const XmlAnswer&, bool) {}

bool FicheInfoManager::storeOfflinePostData(const QString&, const QString&, const QString&, const QString&,
                                            std::function<void()>, const QString&)
{
    // False tells the caller that nothing was stored; the callback is not run.
    return false;
}

void FicheInfoManager::readLocally(FicheInfoEvent&) {}

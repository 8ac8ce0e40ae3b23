/*
 * Turns layer names into table names and makes the pending-edit store when it is first asked for.
 */
#include "storage/ModifGeomPersistorManager.h"

#include "protocol/StringUtils.h"

ModifGeomPersistorManager::ModifGeomPersistorManager() = default;

ModifGeomPersistorManager::~ModifGeomPersistorManager() = default;

QString ModifGeomPersistorManager::format(const QString& name)
{
    // Blanks are already "_" after the escape: the split and join change nothing more.
    return StringUtils::escapeSQL(name.isNull() ? QString("") : name);
}

ModifGeomEditionPersistor* ModifGeomPersistorManager::getModifGeomEditionPersistor(
    QueuedPersistor::InitHandler initHandler)
{
    if (!m_editionPersistor)
        m_editionPersistor = std::make_unique<ModifGeomEditionPersistor>(std::move(initHandler));
    // The manager keeps ownership: the pointer is valid only as long as the manager lives.
    return m_editionPersistor.get();
}

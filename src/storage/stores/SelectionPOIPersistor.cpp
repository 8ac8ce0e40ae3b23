/*
 * Points-of-interest store tied to one selection's database, whose name is fixed at construction.
 */
#include "storage/stores/SelectionPOIPersistor.h"

SelectionPOIPersistor::SelectionPOIPersistor(const QString& tableName, const QString& searchName,
                                             InitHandler initHandler, const QString& dbName, QObject* parent)
    : POIPersistor(tableName, searchName, std::move(initHandler), parent), m_selectionDbName(dbName)
{
    updateIfExist = false;
    // A downloaded package is never removed behind the user's back.
    setDamagedFilePolicy(DamagedFilePolicy::Keep);
}

// The requested name is dropped, so a caller that passes a shared database name still reaches the
// selection's own file.
void SelectionPOIPersistor::initDB(const QString&, std::function<void()> handler)
{
    POIPersistor::initDB(m_selectionDbName, std::move(handler));
}

#pragma once

#include <QString>

#include <functional>

// Where a selection's companion files become stores: its points as a
// points-of-interest store registered with the points-of-interest master, its
// information sheets as a synchronous sheet store registered with the sheet
// stores. SelectionCompanionStores is the one over the stores of this
// library; the implementation makes the stores and sees to their owner.
class ISelectionCompanionStores {
public:
    virtual ~ISelectionCompanionStores() = default;

    // A store of the points on that table of the point database, for that
    // search name, with `initHandler` run at the end of each of its
    // initialisations, registered under the search name.
    virtual void addSelectionPoiPersistor(const QString& poiDbName, const QString& tableName,
                                          const QString& searchName, std::function<void()> initHandler) = 0;
    // A synchronous store of the sheets on that table of the sheet database
    // (always in the "offline" folder), registered under the table name.
    virtual void addSelectionInfoSheetPersistor(const QString& sheetDbName, const QString& tableName) = 0;
};

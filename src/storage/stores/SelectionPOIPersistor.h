#pragma once

#include "storage/stores/POIPersistor.h"

// The points of a downloaded selection, read from the selection's own
// database ("selectionpoi_..."); results already stored are never rewritten.
// For the shared bookkeeping (registry of stores, transaction flags) its
// database name stays "app_poi".
class SelectionPOIPersistor : public POIPersistor {
    Q_OBJECT
public:
    SelectionPOIPersistor(const QString& tableName, const QString& searchName, InitHandler initHandler,
                          const QString& dbName, QObject* parent = nullptr);

    const QString& selectionDbName() const { return m_selectionDbName; }

    // Opens the selection's database whatever name it is asked for.
    void initDB(const QString& dbName, std::function<void()> handler = {}) override;

private:
    QString m_selectionDbName;
};

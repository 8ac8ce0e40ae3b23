#pragma once

#include "storage/stores/InfoSheetModel.h"
#include "storage/sql/LayerTableName.h"
#include "storage/stores/QueuedPersistor.h"

#include <QList>
#include <QString>

// Writes the sheets of one information layer through the write queue, into
// "app_infosheet" (consultation) or "app_infosheet_edition" (edition).
class InfoSheetAsyncPersistor : public QueuedPersistor {
    Q_OBJECT
public:
    explicit InfoSheetAsyncPersistor(const QString& tableName, InitHandler initHandler = {}, QObject* parent = nullptr);

    bool isEdition() const { return m_isEdition; }
    const QString& tableName() const { return m_tableName; }

    // Each sheet is inserted or rewritten, and the write starts at once
    // unless a batch of the database is running.
    void addISMs(const QList<InfoSheetModel>& models);

protected:
    InfoSheetAsyncPersistor(const QString& tableName, bool isEdition, InitHandler initHandler, QObject* parent);

    std::unique_ptr<TableStructure> createTableStruct() override;
    void initDB(const QString& dbName, std::function<void()> handler = {}) override;
    void onInitDB() override;
    QString getObjectKey(const QVariant& object) override;
    std::optional<QVariantMap> getFieldAndValueForInsert(const QVariant& object) override;
    std::optional<std::pair<QVariantMap, PredicatePrinter>> getFieldAndValueAndPredicateForUpdate(
        const QVariant& object) override;

private:
    QString m_tableName;
    // The file's tables when the store last opened it.
    LayerTableName::Listing m_tables;
    bool m_isEdition;
};

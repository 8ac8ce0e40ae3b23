#pragma once

#include "storage/stores/IInfoSheetPersistor.h"
#include "storage/sql/LayerTableName.h"
#include "storage/stores/PersistorBase.h"

#include <QString>

// The synchronous base of the information-sheet stores: one table per
// information layer (alphaj key, the sheet as XML text, the write date).
class InfoSheetPersistorBase : public PersistorBase, public IInfoSheetPersistor {
    Q_OBJECT
public:
    static inline const QString CONSULTATION_DATABASE = PREFIX_DBNAME + QStringLiteral("infosheet");
    static inline const QString EDITION_DATABASE = PREFIX_DBNAME + QStringLiteral("infosheet_edition");
    static inline const QString FIELD_ALPHAJ = QStringLiteral("alphaj");
    static inline const QString FIELD_XML = QStringLiteral("xml");
    static inline const QString FIELD_DATE = QStringLiteral("date");
    // Removed from the front of a stored sheet before it is parsed: the text is
    // no longer in that encoding.
    static inline const QString ISO_DECLARATION = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");

    explicit InfoSheetPersistorBase(const QString& tableName, const QString& dbName = CONSULTATION_DATABASE,
                                    QObject* parent = nullptr);

    XmlAnswer getInfoSheet(const QString& alphaJ) override;
    void setInfoSheet(const XmlAnswer& sheet) override;

    const QString& tableName() const { return m_tableName; }
    // The database of this store.
    const QString& databaseName() const { return m_databaseName; }

    // The table of one information layer, shared by every sheet store.
    static std::unique_ptr<TableStructure> sheetTable(const QString& tableName, const QString& dbName);
    // The table of the layer `layerName` in a file holding `tables`, as a sheet table of `dbName`.
    static std::unique_ptr<TableStructure> layerSheetTable(const QString& layerName, const QString& dbName,
                                                           const LayerTableName::Listing& tables);
    // A stored sheet text as a document: the ISO-8859-1 declaration dropped
    // when it stands first; null when the rest does not parse.
    static XmlAnswer parseStoredSheet(const QString& text);

protected:
    std::unique_ptr<TableStructure> createTableStruct() override;

    QString m_tableName;
    QString m_databaseName;
};

/*
 * Defines the three-column table shared by the sheet stores and turns stored text back into
 * documents, while reading and writing a sheet are empty defaults for derived stores to override.
 */
#include "storage/stores/InfoSheetPersistorBase.h"

#include "storage/sql/LayerTableName.h"

// Only a null name selects the consultation database; an empty but non-null name is kept as given.
InfoSheetPersistorBase::InfoSheetPersistorBase(const QString& tableName, const QString& dbName, QObject* parent)
    : PersistorBase(parent), m_tableName(tableName), m_databaseName(dbName.isNull() ? CONSULTATION_DATABASE : dbName)
{
}

std::unique_ptr<TableStructure> InfoSheetPersistorBase::sheetTable(const QString& tableName, const QString& dbName)
{
    auto structure = std::make_unique<TableStructure>(tableName, dbName);
    structure->addField(FIELD_ALPHAJ, TableStructure::FIELD_TEXT, false, true);
    structure->addField(FIELD_XML, TableStructure::FIELD_XML);
    structure->addField(FIELD_DATE, TableStructure::FIELD_DATE);
    return structure;
}

std::unique_ptr<TableStructure> InfoSheetPersistorBase::layerSheetTable(const QString& layerName,
                                                                        const QString& dbName,
                                                                        const LayerTableName::Listing& tables)
{
    return sheetTable(LayerTableName::choose(layerName, tables), dbName);
}

std::unique_ptr<TableStructure> InfoSheetPersistorBase::createTableStruct()
{
    // The file decides once the connection is known.
    return layerSheetTable(m_tableName, m_databaseName, {});
}

XmlAnswer InfoSheetPersistorBase::parseStoredSheet(const QString& text)
{
    // Only an exact match at the very first character is cut. A declaration with other quotes, or
    // after a space, goes on to the parser.
    const QString body = text.startsWith(ISO_DECLARATION) ? text.mid(ISO_DECLARATION.size()) : text;
    const XmlAnswer sheet = XmlAnswer::parseText(body);
    // Text that does not parse becomes a null answer, so callers need only test isXml().
    return sheet.isXml() ? sheet : XmlAnswer();
}

XmlAnswer InfoSheetPersistorBase::getInfoSheet(const QString&)
{
    return {};
}

void InfoSheetPersistorBase::setInfoSheet(const XmlAnswer&) {}

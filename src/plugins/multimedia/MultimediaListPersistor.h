#pragma once

#include "protocol/net/XmlAnswer.h"
#include "storage/stores/QueuedPersistor.h"

#include <QString>

#include <functional>

// Image-list answers of the database variant, read offline: table
// "images_list" of "app_multimedia_storage" (current work mode's folder),
// keyed by the sheet name, "/" and the object's reference value.
class MultimediaListPersistor : public QueuedPersistor {
    Q_OBJECT
public:
    static inline const QString DATABASE_NAME = QStringLiteral("app_multimedia_storage");
    static inline const QString TABLE_NAME = QStringLiteral("images_list");
    static inline const QString FIELD_KEY = QStringLiteral("key");
    static inline const QString FIELD_XML = QStringLiteral("xml");
    // Dropped before parsing: the text is already decoded.
    static inline const QString XML_DECLARATION = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");

    using ListHandler = std::function<void(const XmlAnswer& list)>;

    // A name given is ignored.
    explicit MultimediaListPersistor(const QString& dbName = {}, InitHandler initHandler = {},
                                     QObject* parent = nullptr);

    // The stored answer of that key, parsed; null when there is no row, the
    // text does not parse or the read fails. Answered once the store is ready.
    void getList(const QString& key, ListHandler handler);

    // The stored text as XML: the declaration removed, then parsed.
    static XmlAnswer parseStoredList(const QString& text);

protected:
    std::unique_ptr<TableStructure> createTableStruct() override;
};

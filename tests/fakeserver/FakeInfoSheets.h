#pragma once

#include "FakeServer.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The information sheets of the sample application as the map server keeps
// them: "GetInfo" answers the sheet of one object (for viewing or, with
// "MAJ=yes", for editing), "GetInfoAddRecordForm" an empty form of a joined
// table, "Update" and "AddRecordAlpha" change the records, so the next
// "GetInfo" shows what was saved. A save with an empty required field or a
// number that does not read is refused (CODE 0) and changes nothing.
class FakeInfoSheets {
public:
    static inline const QString SCHOOLS = QStringLiteral("Ecoles");
    static inline const QString CLASSES = QStringLiteral("Classes");
    static inline const QString PARCELS = QStringLiteral("Parcelles");
    // The joined table of the schools' sheet, its records' sheet and join field.
    static inline const QString CLASSES_TABLE = QStringLiteral("classes");
    static inline const QString CLASS_SCHOOL_FIELD = QStringLiteral("ID_ECOLE");

    struct Field {
        QString name;
        QString title;
        QString fieldType;      // a value type name: "string", "integer", "date", "boolean"
        bool choice = false;    // a choice list ("filter")
        bool required = false;
        bool editable = true;
        QList<QPair<QString, QString>> choices; // value, shown text
    };
    struct Sheet {
        QString name;
        QList<Field> fields;
        // Records by id, each its field values by name.
        QMap<QString, QMap<QString, QString>> records;
    };

    FakeInfoSheets();

    // Wraps every handler in `session` (the session check of the server's answers).
    using SessionWrap = std::function<FakeServer::Handler(FakeServer::Handler)>;
    static void install(FakeServer& server, const SessionWrap& session);

    // The sheet that a name asks for; the schools' sheet for names it does not
    // know (the searches of the sample answer school records).
    const Sheet& sheetFor(const QString& name) const;
    Sheet* findSheet(const QString& name);

    // The sheet answer of one record; an unknown id answers empty values.
    QByteArray sheetAnswer(const QString& name, const QString& id, bool forEdition) const;
    // The empty form of a new record of `name`, its join field holding `joinValue`.
    QByteArray addFormAnswer(const QString& name, const QString& joinField, const QString& joinValue) const;
    // Writes the values into a record (created when missing); false with the
    // reason when a value is refused, changing nothing.
    bool save(const QString& name, const QString& id, const QMap<QString, QString>& values, QString* reason);
    // The id the next added record of `name` takes.
    QString nextId(const QString& name) const;

private:
    QByteArray fieldElement(const Field& field, const QString& table, const QStringList& values) const;

    QList<Sheet> m_sheets;
};

#pragma once

#include "FakeServer.h"
#include "SampleGround.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The information sheets of the sample application as the map server keeps
// them: "GetInfo" answers the sheet of one object (for viewing or, with
// "MAJ=yes", for editing), "GetInfoAddRecordForm" an empty form of a joined
// table, "Update" and "AddRecordAlpha" change the records, so the next
// "GetInfo" shows what was saved. A save with an empty required field, a
// number that does not read or an object the server does not have is refused
// (CODE 0) and changes nothing. The sheets of the map's layers read and write
// the objects of the ground (a new name is the object's label on the map);
// the joined table keeps its records here.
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
        // Records by id, each its field values by name; for a sheet of a layer
        // of the ground, its objects are the records and this stays empty.
        QMap<QString, QMap<QString, QString>> records;
        bool onGround = false;
        // The field whose value is the object's label on the map.
        QString labelField;
    };

    // On a copy of the ground as shipped.
    FakeInfoSheets();
    // On a server's ground, which the saves change.
    explicit FakeInfoSheets(SampleGround& ground);

    // Wraps every handler in `session` (the session check of the server's answers).
    using SessionWrap = std::function<FakeServer::Handler(FakeServer::Handler)>;
    static std::shared_ptr<FakeInfoSheets> install(FakeServer& server, const SessionWrap& session);

    // The sheet that a name asks for; the schools' sheet for names it does not
    // know (the searches of the sample answer school records).
    const Sheet& sheetFor(const QString& name) const;
    Sheet* findSheet(const QString& name);

    // The sheet answer of one record; an unknown id answers empty values.
    QByteArray sheetAnswer(const QString& name, const QString& id, bool forEdition) const;
    // The empty form of a new record of `name`, its join field holding `joinValue`.
    QByteArray addFormAnswer(const QString& name, const QString& joinField, const QString& joinValue) const;
    // Whether a text holds only characters an XML answer can carry; the others are refused.
    static bool carriedByXml(const QString& text);
    // The ids of the records of `name` (none for a name it does not know).
    QStringList ids(const QString& name) const;
    // The field values of one record; nullopt when there is none.
    std::optional<QMap<QString, QString>> record(const QString& name, const QString& id) const;
    // Writes the values of the sheet's fields into a record; false with the
    // reason when a value is refused or the record is unknown (unless
    // `create`), changing nothing. Other names are not fields: left out.
    bool save(const QString& name, const QString& id, const QMap<QString, QString>& values, QString* reason,
              bool create = false);
    // The id the next added record of `name` takes.
    QString nextId(const QString& name) const;

private:
    static QList<Sheet> sampleSheets();
    QByteArray fieldElement(const Field& field, const QString& table, const QStringList& values) const;

    std::shared_ptr<SampleGround> m_ownGround;
    SampleGround* m_ground = nullptr;
    QList<Sheet> m_sheets;
};

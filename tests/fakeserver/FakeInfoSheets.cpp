/*
 * Serves the information sheets of schools, classes and parcels as XML and saves the forms sent
 * back. A sheet keeps its records either on the SampleGround or in its own map, as `onGround`
 * says; ids(), record() and save() hide that difference from the rest. Answers are built from
 * sheetFor(), which falls back to the first sheet, whereas save() uses findSheet() and refuses an
 * unknown name. install() ties the four requests to one shared instance, so a saved value shows in
 * the next sheet asked for.
 */
#include "FakeInfoSheets.h"

#include "FakeCommandAnswers.h"

#include <QDate>

namespace {

// Tells a sheet's own fields from joined ones: fieldElement() adds the joined sheet and the table
// alias for any other table name.
const char* const OWN_TABLE = "_orvikinfo_";

QByteArray esc(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

FakeResponse xmlAnswer(const QByteArray& body)
{
    return FakeResponse{200, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body};
}

FakeResponse saveAnswer(bool accepted, const QString& reason = QString())
{
    QByteArray body = "<RESULT><CODE>" + QByteArray(accepted ? "1" : "0") + "</CODE>";
    // Without a reason the answer has no MESSAGE element, which is the case for an accepted save.
    if (!reason.isEmpty())
        body += "<MESSAGE>" + esc(reason) + "</MESSAGE>";
    return xmlAnswer(body + "</RESULT>");
}

bool readsAsValue(const QString& fieldType, const QString& value)
{
    if (!FakeInfoSheets::carriedByXml(value))
        return false;
    // An empty value reads as any type; save() decides separately whether the field may be empty.
    // Types not tested below, such as "string", accept any text XML can carry.
    if (value.isEmpty())
        return true;
    bool ok = true;
    if (fieldType == QLatin1String("int") || fieldType == QLatin1String("long"))
        value.toLongLong(&ok);
    else if (fieldType == QLatin1String("double"))
        value.toDouble(&ok);
    else if (fieldType == QLatin1String("date"))
        ok = QDate::fromString(value, QStringLiteral("dd/MM/yyyy")).isValid();
    return ok;
}

// The sheet name and object id a "GetInfo" asks for.
QPair<QString, QString> requestedSheet(const QHash<QString, QString>& items)
{
    // Two request forms exist. With SELECT, the id is the part of ALPHAJ before the first "@", so
    // "12@x" asks for object 12; otherwise INFONAME and IDENT are taken as they are.
    if (items.contains(QStringLiteral("SELECT")))
        return {items.value("SELECT"), items.value("ALPHAJ").section(QLatin1Char('@'), 0, 0)};
    return {items.value("INFONAME"), items.value("IDENT")};
}

} // namespace

// m_ground points into the ground held by m_ownGround. Copies of this object share that ground, so
// the pointer stays valid in them.
FakeInfoSheets::FakeInfoSheets()
    : m_ownGround(std::make_shared<SampleGround>(SampleGround::initial()))
    , m_ground(m_ownGround.get())
    , m_sheets(sampleSheets())
{
}

FakeInfoSheets::FakeInfoSheets(SampleGround& ground)
    : m_ground(&ground)
    , m_sheets(sampleSheets())
{
}

// Only the classes get records here, both tied to school 12 through CLASS_SCHOOL_FIELD. Schools
// and parcels are read from the ground, so their own record maps stay empty.
QList<FakeInfoSheets::Sheet> FakeInfoSheets::sampleSheets()
{
    const QList<QPair<QString, QString>> kinds{{"M", "Maternelle"}, {"P", "Primaire"}, {"E", "Élémentaire"}};
    Sheet schools{SCHOOLS,
                  {{"NOM", "Nom", "string", false, true, true, {}},
                   {"EFFECTIF", "Effectif", "int", false, false, true, {}},
                   {"TYPE", "Type", "string", true, false, true, kinds},
                   {"OUVERTURE", "Date d'ouverture", "date", false, false, true, {}},
                   {"CODE_UAI", "Code UAI", "string", false, false, false, {}}},
                  {}, true, QStringLiteral("NOM")};
    Sheet classes{CLASSES,
                  {{"NOM_CLASSE", "Classe", "string", false, true, true, {}},
                   {"ELEVES", "Élèves", "int", false, false, true, {}},
                   {CLASS_SCHOOL_FIELD, "École", "string", false, false, false, {}}},
                  {}, false, QString()};
    classes.records.insert("1", {{"NOM_CLASSE", "CP A"}, {"ELEVES", "24"}, {CLASS_SCHOOL_FIELD, "12"}});
    classes.records.insert("2", {{"NOM_CLASSE", "CE1 B"}, {"ELEVES", "26"}, {CLASS_SCHOOL_FIELD, "12"}});
    Sheet parcels{PARCELS,
                  {{"NUMERO", "Numéro", "string", false, true, true, {}},
                   {"SURFACE", "Surface (m²)", "double", false, false, true, {}},
                   {"PROPRIETAIRE", "Propriétaire", "string", false, false, true, {}}},
                  {}, true, QStringLiteral("NUMERO")};
    // The order matters: sheetFor() answers with the first sheet, the schools, when a name is
    // unknown.
    return {schools, classes, parcels};
}

const FakeInfoSheets::Sheet& FakeInfoSheets::sheetFor(const QString& name) const
{
    for (const Sheet& sheet : m_sheets) {
        if (sheet.name == name)
            return sheet;
    }
    // Relies on m_sheets not being empty, which sampleSheets() ensures. The reference points into
    // the list and must not outlive a change of it.
    return m_sheets.first();
}

FakeInfoSheets::Sheet* FakeInfoSheets::findSheet(const QString& name)
{
    for (Sheet& sheet : m_sheets) {
        if (sheet.name == name)
            return &sheet;
    }
    return nullptr;
}

// `values` is a column: one value for a field of the sheet itself, one per joined record for a
// field of the classes.
QByteArray FakeInfoSheets::fieldElement(const Field& field, const QString& table, const QStringList& values) const
{
    const bool own = table == QLatin1String(OWN_TABLE);
    QByteArray out = "<VALEUR_INFO><NAME>" + esc(field.name) + "</NAME><TABLEFROM";
    if (!own)
        out += " joinedInfosheet=\"" + esc(CLASSES) + "\"";
    out += ">" + esc(table) + "</TABLEFROM><TITRE>" + esc(field.title) + "</TITRE>";
    if (!own)
        out += "<TABLEALIAS>" + esc(CLASSES) + "</TABLEALIAS>";
    out += "<COL_VALEUR>";
    for (const QString& value : values) {
        QByteArray attributes = "fieldType=\"" + esc(field.fieldType) + "\" editable=\""
                                + QByteArray(field.editable ? "true" : "false") + "\" type=\""
                                + QByteArray(field.choice ? "filter" : "value") + "\"";
        if (field.required)
            attributes += " required=\"true\"";
        // A plain field carries its value directly in VAL; a choice field needs the current value
        // and the full list of choices, built below.
        if (!field.choice) {
            out += "<VAL " + attributes + ">" + esc(value) + "</VAL>";
            continue;
        }
        // The stored code and the displayed text differ: for TYPE, "P" is shown as "Primaire". A
        // value that matches no choice leaves the display empty but still goes into CUR_VAL.
        QString shown;
        QByteArray choices;
        for (const auto& [data, label] : field.choices) {
            if (data == value)
                shown = label;
            choices += "<VALEUR label=\"" + esc(label) + "\">" + esc(data) + "</VALEUR>";
        }
        out += "<VAL " + attributes + " display=\"" + esc(shown) + "\"><CUR_VAL>" + esc(value)
               + "</CUR_VAL><FILTER><CHOIX>" + choices + "</CHOIX></FILTER></VAL>";
    }
    return out + "</COL_VALEUR></VALEUR_INFO>";
}

QByteArray FakeInfoSheets::sheetAnswer(const QString& name, const QString& id, bool forEdition) const
{
    Q_UNUSED(forEdition);
    const Sheet& sheet = sheetFor(name);
    // An unknown id is not an error here: the record becomes an empty map and the sheet goes out
    // with blank fields under the id that was asked for.
    const QMap<QString, QString> values = record(sheet.name, id).value_or(QMap<QString, QString>());
    QByteArray out = "<INFOSHEET><COPYRIGHT>Commune de Démo</COPYRIGHT><PORT>8100</PORT><COUCHE><NAME>"
                     + esc(sheet.name) + "</NAME></COUCHE><INFO><IDENT>" + esc(id) + "</IDENT><ALPHAJ>" + esc(id)
                     + "</ALPHAJ><CAN_UPDATE>1</CAN_UPDATE><CAN_DELETE>0</CAN_DELETE>";
    const bool schools = sheet.name == SCHOOLS;
    out += "<JOINPARAMETERS>";
    // Gives the client what it needs to add a class to this school: the field to fill and the
    // school's id as its value. addFormAnswer() later receives both to prefill the form.
    if (schools)
        out += "<ITEMJOIN tablefrom=\"" + esc(CLASSES_TABLE) + "\" canadd=\"true\" joininfosheet=\"" + esc(CLASSES)
               + "\" joinfield=\"" + esc(CLASS_SCHOOL_FIELD) + "\" joinvalue=\"" + esc(id) + "\"/>";
    out += "</JOINPARAMETERS>";
    for (const Field& field : sheet.fields)
        out += fieldElement(field, QString::fromLatin1(OWN_TABLE), {values.value(field.name)});
    if (schools) {
        // The classes are joined by hand. Their ids are gathered first and then reused for each
        // column, so the nth value of a column belongs to the nth id. School 12 has ids 1 and 2,
        // hence "CP A", "CE1 B" for NOM_CLASSE and "24", "26" for ELEVES.
        const Sheet& classes = sheetFor(CLASSES);
        QStringList ids;
        for (auto record = classes.records.cbegin(); record != classes.records.cend(); ++record) {
            if (record.value().value(CLASS_SCHOOL_FIELD) == id)
                ids << record.key();
        }
        // A school without classes gets neither the id list nor the joined columns.
        if (!ids.isEmpty()) {
            out += "<VALEUR_IDENT><TABLEFROM joinedInfosheet=\"" + esc(CLASSES) + "\">" + esc(CLASSES_TABLE)
                   + "</TABLEFROM>";
            for (const QString& classId : ids)
                out += "<VAL>" + esc(classId) + "</VAL>";
            out += "</VALEUR_IDENT>";
            for (const Field& field : classes.fields) {
                // The school field is left out because it would repeat the id of the sheet being
                // shown on each row.
                if (field.name == CLASS_SCHOOL_FIELD)
                    continue;
                QStringList column;
                for (const QString& classId : ids)
                    column << classes.records.value(classId).value(field.name);
                out += fieldElement(field, CLASSES_TABLE, column);
            }
        }
    }
    return out + "</INFO></INFOSHEET>";
}

// Builds a blank sheet with an empty IDENT and the next id in ALPHAJ. That id is a proposal and
// reserves nothing: "AddRecordAlpha" works it out again when the form is saved.
QByteArray FakeInfoSheets::addFormAnswer(const QString& name, const QString& joinField,
                                         const QString& joinValue) const
{
    const Sheet& sheet = sheetFor(name);
    QByteArray out = "<INFOSHEET><COUCHE><NAME>" + esc(sheet.name) + "</NAME></COUCHE><INFO><IDENT></IDENT><ALPHAJ>"
                     + esc(nextId(sheet.name)) + "</ALPHAJ><CAN_UPDATE>1</CAN_UPDATE><CAN_DELETE>0</CAN_DELETE>"
                     + "<JOINPARAMETERS/>";
    // Only the field named by the join is prefilled; with an empty or unknown join field, every
    // value is blank.
    for (const Field& field : sheet.fields)
        out += fieldElement(field, QString::fromLatin1(OWN_TABLE),
                            {field.name == joinField ? joinValue : QString()});
    return out + "</INFO></INFOSHEET>";
}

bool FakeInfoSheets::carriedByXml(const QString& text)
{
    // XML 1.0 has no way to write these control characters, not even as references, so escaping
    // would not help and the text has to be refused. Tab, line feed and carriage return are
    // allowed.
    for (const QChar c : text) {
        if ((c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c.unicode() == 0xFFFE
            || c.unicode() == 0xFFFF)
            return false;
    }
    return true;
}

QStringList FakeInfoSheets::ids(const QString& name) const
{
    QStringList found;
    for (const Sheet& sheet : m_sheets) {
        if (sheet.name != name)
            continue;
        // Unlike sheetFor(), an unknown sheet name gives an empty list rather than the ids of the
        // first sheet.
        if (!sheet.onGround)
            return sheet.records.keys();
        for (const GroundObject& object : m_ground->objects(name))
            found << object.id;
    }
    return found;
}

std::optional<QMap<QString, QString>> FakeInfoSheets::record(const QString& name, const QString& id) const
{
    // The result is nullopt both for an unknown sheet and for an unknown id; save() tells the two
    // apart by looking up the sheet first.
    for (const Sheet& sheet : m_sheets) {
        if (sheet.name != name)
            continue;
        if (!sheet.onGround) {
            const auto found = sheet.records.constFind(id);
            return found == sheet.records.constEnd() ? std::nullopt : std::make_optional(found.value());
        }
        const std::optional<GroundObject> object = m_ground->object(name, id);
        return object ? std::make_optional(object->attributes) : std::nullopt;
    }
    return std::nullopt;
}

QString FakeInfoSheets::nextId(const QString& name) const
{
    // One more than the highest id present: classes 1 and 2 give "3", and an empty sheet gives
    // "1". An id that is not a number counts as 0.
    qint64 last = 0;
    for (const QString& id : ids(sheetFor(name).name))
        last = std::max(last, id.toLongLong());
    return QString::number(last + 1);
}

// Runs in two stages: every submitted field is checked into `changes`, then the record is written,
// so a bad value leaves nothing half saved. `reason` must not be null, since refusals write to it.
bool FakeInfoSheets::save(const QString& name, const QString& id, const QMap<QString, QString>& values,
                          QString* reason, bool create)
{
    Sheet* sheet = findSheet(name);
    if (!sheet) {
        *reason = QStringLiteral("Fiche inconnue : ") + name;
        return false;
    }
    const std::optional<QMap<QString, QString>> current = record(name, id);
    // A blank id is refused even when creating. `create` permits a missing record but does not
    // demand one: an id that already exists is updated.
    if (id.trimmed().isEmpty() || (!current && !create)) {
        *reason = QStringLiteral("Objet inconnu : ") + id;
        return false;
    }
    QMap<QString, QString> changes;
    // Going through the sheet's fields, not the submitted values, drops form entries such as
    // INFONAME that are no field of the sheet. A field absent from the form keeps its stored
    // value, and the required test applies only to fields that were sent.
    for (const Field& field : sheet->fields) {
        if (!values.contains(field.name))
            continue;
        const QString value = values.value(field.name);
        if (field.required && value.trimmed().isEmpty()) {
            *reason = QStringLiteral("Le champ ") + field.title + QStringLiteral(" est obligatoire");
            return false;
        }
        if (!readsAsValue(field.fieldType, value)) {
            *reason = QStringLiteral("Valeur illisible pour ") + field.title;
            return false;
        }
        changes.insert(field.name, value);
    }
    if (!sheet->onGround) {
        // The changes are laid over the current record, so fields that were not sent survive; a
        // new record starts from an empty map.
        QMap<QString, QString> merged = current.value_or(QMap<QString, QString>());
        merged.insert(changes);
        sheet->records.insert(id, merged);
        return true;
    }
    if (!current) {
        // A record without a place: it has no shape on the map until one is drawn.
        GroundObject added{sheet->name, id, changes.value(sheet->labelField), 0, {}, changes};
        // The save counts as done only if the ground kept the id that was asked for.
        return m_ground->add(added) == id;
    }
    m_ground->setAttributes(sheet->name, id, changes);
    if (!sheet->labelField.isEmpty() && changes.contains(sheet->labelField)) {
        // Read again after setAttributes(), because replace() writes the whole object: a copy
        // taken earlier would put the old attributes back. The name has to follow the label field,
        // as the ground stores it apart from the attributes.
        GroundObject renamed = *m_ground->object(sheet->name, id);
        renamed.name = changes.value(sheet->labelField);
        m_ground->replace(renamed);
    }
    return true;
}

// The handlers and the caller share one instance, which lives as long as any of them holds it.
std::shared_ptr<FakeInfoSheets> FakeInfoSheets::install(FakeServer& server, const SessionWrap& session)
{
    auto sheets = std::make_shared<FakeInfoSheets>(server.ground());
    const auto formValues = [](const FakeRequest& request) {
        // When a form sends the same name twice, the later value replaces the earlier one.
        QMap<QString, QString> values;
        for (const FakeRequest::Pair& pair : request.pairs)
            values.insert(pair.first, pair.second);
        return values;
    };
    server.setHandler("GetInfo", session([sheets](const FakeRequest& request) {
        const QHash<QString, QString> items = FakeCommandAnswers::actionItems(request);
        const auto [name, id] = requestedSheet(items);
        return xmlAnswer(sheets->sheetAnswer(name, id, items.value("MAJ") == QLatin1String("yes")));
    }));
    server.setHandler("GetInfoAddRecordForm", session([sheets](const FakeRequest& request) {
        const QHash<QString, QString> items = FakeCommandAnswers::actionItems(request);
        // The request names the join field in its action items and carries the value under that
        // very name, hence the second lookup.
        const QString joinField = items.value("JOINFIELD");
        return xmlAnswer(sheets->addFormAnswer(items.value("INFONAME"), joinField, request.value(joinField)));
    }));
    server.setHandler("Update", session([sheets, formValues](const FakeRequest& request) {
        QString reason;
        // `create` keeps its default here, unlike in "AddRecordAlpha" below, which passes true.
        const bool saved = sheets->save(request.value("INFONAME"), request.value("IDFIELD"), formValues(request),
                                        &reason);
        return saveAnswer(saved, reason);
    }));
    server.setHandler("AddRecordAlpha", session([sheets, formValues](const FakeRequest& request) {
        const QString name = FakeCommandAnswers::actionItems(request).value("INFONAME");
        QString reason;
        // The id is computed at the moment of saving, so two forms opened with the same proposed
        // id still become two records.
        const bool saved = sheets->save(name, sheets->nextId(name), formValues(request), &reason, true);
        return saveAnswer(saved, reason);
    }));
    return sheets;
}

/*
 * Drives one shape at a time through the geocoding queue. loadXML fills the model, whose change of
 * the added list leads the manager to call getInformationGeo; the answer is parsed into form rows,
 * and validateEntries checks and posts them. On success the shape is taken out of the added list,
 * and that write notifies again, which starts the next shape. The edited shape and the form rows
 * are the state shared between these steps, and both requests are asynchronous, so their callbacks
 * guard against a deleted controller.
 */
#include "infosheet/geocoding/GeocodingController.h"

#include "infosheet/geocoding/GeocodingEvent.h"
#include "infosheet/geocoding/GeocodingManagerBase.h"

#include "infosheet/rows/ChoiceEntry.h"
#include "infosheet/rows/IUIFicheInfoRow.h"
#include "infosheet/rows/UIFicheInfoFactory.h"
#include "infosheet/rows/UIFicheInfoTypes.h"
#include "infosheet/rows/UIFilterValueType.h"
#include "infosheet/validation/ValidatorChecker.h"

#include "protocol/log/DebugLogger.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/events/PropertyChangeEvent.h"
#include "protocol/net/RequestManager.h"
#include "protocol/ui/VyAlert.h"

GeocodingController::GeocodingController(QObject* parent)
    : ManagerBase(parent)
{
}

GeocodingController::~GeocodingController()
{
    // An empty list matches no current row, so each one is disposed.
    replaceForm({});
}

GeocodingManagerBase* GeocodingController::manager() const
{
    return m_manager;
}

void GeocodingController::setManager(GeocodingManagerBase* manager)
{
    m_manager = manager;
}

void GeocodingController::loadXML(const XmlAnswer& answer)
{
    const pugi::xml_node root = answer.root();
    GeocodingShapeList added;
    GeocodingShapeList modified;
    GeocodingShapeList deleted;
    for (const pugi::xml_node& shape : root.child("ADDED").children("SHAPE"))
        added.append(GeocodingShape::fromXml(shape));
    for (const pugi::xml_node& shape : root.child("UPDATED").children("SHAPE"))
        modified.append(GeocodingShape::fromXml(shape, true));
    for (const pugi::xml_node& id : root.child("DELETED").children("ID")) {
        // An id that is no number still adds a shape, with its default id: " 42 " gives a shape
        // with id 42, "abc" one whose id was never set.
        auto shape = std::make_shared<GeocodingShape>();
        bool ok = false;
        const int value = QString::fromUtf8(id.text().get()).trimmed().toInt(&ok);
        if (ok)
            shape->setId(value);
        deleted.append(shape);
    }
    // Each write notifies: the first added shape is taken before the others are written.
    m_model.setDataProviderAdded(added);
    m_model.setDataProviderModified(modified);
    m_model.setDataProviderDeleted(deleted);
}

void GeocodingController::removeGeocodingShape(const GeocodingShapePtr& shape)
{
    GeocodingShapeList added = m_model.dataProviderAdded();
    // removeOne compares shared pointers, so another object with the same id does not match. On
    // failure nothing is written, hence no notification and no move to the next shape.
    if (!shape || !added.removeOne(shape)) {
        DebugLogger::error(REMOVE_FAILED_LOG, this, QStringLiteral("removeGeocodingShape"));
        return;
    }
    m_model.setDataProviderAdded(added);
}

void GeocodingController::setEditedGeocodingShape(const GeocodingShapePtr& shape)
{
    // Setting the same shape again is no change and sends no event.
    if (m_editedGeocodingShape == shape)
        return;
    const QVariant before = QVariant::fromValue(m_editedGeocodingShape);
    // Stored before the dispatch, so a listener that reads editedGeocodingShape() already gets the
    // new shape.
    m_editedGeocodingShape = shape;
    PropertyChangeEvent event(PropertyChangeEvent::PROPERTY_CHANGE, EDITED_GEOCODING_SHAPE, before,
                              QVariant::fromValue(m_editedGeocodingShape));
    dispatchEvent(event);
}

void GeocodingController::getInformationGeo(const GeocodingShapePtr& shape)
{
    const QString method = QStringLiteral("getInformationGeo");
    if (!shape) {
        DebugLogger::error(NO_SHAPE_LOG, this, method);
        return;
    }
    if (shape->id() == GeocodingShape::NO_ID) {
        DebugLogger::error(NO_ID_LOG, this, method);
        return;
    }
    DebugLogger::info(ASK_LOG + QString::number(shape->id()) + ASK_EDIT_LOG + shape->editionName(), this, method);
    // Set before the request goes out: the answer does not name its shape, and validateEntries
    // writes for the edited one.
    setEditedGeocodingShape(shape);
    const QString command = FormatterFactory::getInstance()->createInformationGeoCommand(
        shape->id(), shape->editionName(), shape->isUpdate() ? QStringLiteral("1") : QStringLiteral("0"));
    // The controller may be deleted while the request is pending; the guarded pointer is then null
    // and the answer is dropped.
    QPointer<GeocodingController> self = this;
    RequestManager::getInstance()->sendRequest(command, [self](const XmlAnswer& answer, const QVariantList&) {
        if (self)
            self->getInformationGeoHandler(answer);
    });
}

bool GeocodingController::isEmptyAnswer(const XmlAnswer& answer)
{
    return answer.isNull() || answer.toString().trimmed().isEmpty();
}

void GeocodingController::getInformationGeoHandler(const XmlAnswer& answer)
{
    if (isEmptyAnswer(answer)) {
        DebugLogger::error(NO_FIELDS_ANSWER_LOG, this, QStringLiteral("getInformationGeoHandler"));
        // With no edited shape, a following validateEntries stops at its first check instead of
        // posting rows for a shape whose fields never came.
        setEditedGeocodingShape(nullptr);
        return;
    }
    parseGeocodingInformations(answer);
}

namespace {

// A list without any element and without any text but blanks.
bool isEmptyList(const pugi::xml_node& list)
{
    for (const pugi::xml_node& child : list.children()) {
        if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata)
            return false;
        if (!QString::fromUtf8(child.value()).trimmed().isEmpty())
            return false;
    }
    return true;
}

}

QString GeocodingController::elementTypeOf(const pugi::xml_node& field)
{
    // Only a field whose list is empty is typed by its value type.
    const pugi::xml_node list = field.child("LIST");
    // A missing LIST also gives a combo box. With an empty LIST, the DATE type gives a date input,
    // BOOLEAN a checkbox and any other type a text input.
    if (!list || !isEmptyList(list))
        return UIFicheInfoTypes::COMBOBOX;
    const QString type = QString::fromUtf8(field.attribute(TYPE_ATTRIBUTE).value());
    if (type == UIFilterValueType::DATE)
        return UIFicheInfoTypes::DATE_INPUT;
    if (type == UIFilterValueType::BOOLEAN)
        return UIFicheInfoTypes::CHECKBOX;
    return UIFicheInfoTypes::TEXT_INPUT;
}

bool GeocodingController::parseGeocodingInformations(const XmlAnswer& answer)
{
    const QString method = QStringLiteral("parseGeocodingInformations");
    GeocodingRows rows;
    for (const pugi::xml_node& group : answer.root().child("INFO").children()) {
        const QString groupName = QString::fromUtf8(group.name());
        // The group decides the name of its field nodes: COUCHE holds CHAMP_COUCHE, TABLE holds
        // CHAMP_TABLE. Other children of INFO are skipped.
        const char* fieldName = nullptr;
        if (groupName == QLatin1String("COUCHE"))
            fieldName = "CHAMP_COUCHE";
        else if (groupName == QLatin1String("TABLE"))
            fieldName = "CHAMP_TABLE";
        else
            continue;
        const pugi::xml_node tableNode = group.child("TABLENAME");
        // A null string marks a group without TABLENAME, and the row's table name is then left
        // alone; validateEntries puts DEFAULT_TABLE_NAME in place of an empty one.
        const QString tableName = tableNode ? QString::fromUtf8(tableNode.text().get()) : QString();
        if (!group.child(fieldName))
            DebugLogger::warn(NO_FIELD_GROUP_LOG, this, method);
        for (const pugi::xml_node& field : group.children(fieldName)) {
            const GeocodingRowPtr row
                = std::dynamic_pointer_cast<IUIFicheInfoRow>(UIFicheInfoFactory::createFicheInfoComp(elementTypeOf(field)));
            // Null when the factory makes nothing or makes an element that is no row; only this
            // field is lost, the others still get their rows.
            if (!row) {
                DebugLogger::error(CREATE_FAILED_LOG, this, method);
                continue;
            }
            // The title becomes the second half of the key under which validateEntries posts the
            // value.
            row->setName(QString::fromUtf8(field.attribute("Titre").value()));
            if (!tableName.isNull())
                row->setTableName(tableName);
            row->loadXML(field);
            rows.append(row);
        }
    }
    // Without a single row the result is false and m_form is not replaced.
    if (rows.isEmpty())
        return false;
    replaceForm(rows);
    return true;
}

void GeocodingController::replaceForm(const GeocodingRows& rows)
{
    // Rows that are not carried over are disposed before the list lets go of them, as other
    // holders may still keep the shared pointer. A row present in both lists stays usable.
    for (const GeocodingRowPtr& row : std::as_const(m_form))
        if (!rows.contains(row))
            row->dispose();
    m_form = rows;
}

void GeocodingController::validateEntries()
{
    const QString method = QStringLiteral("validateEntries");
    if (!m_editedGeocodingShape) {
        DebugLogger::error(NO_EDITED_SHAPE_LOG, this, method);
        errorEdition(NO_EDITED_SHAPE_TEXT);
        return;
    }
    // A local copy keeps the shape alive and the same for the whole method, even if the edited
    // shape is changed meanwhile.
    const GeocodingShapePtr shape = m_editedGeocodingShape;
    if (shape->editionName().isEmpty() || shape->id() == 0) {
        DebugLogger::error(MISSING_INFO_LOG, this, method);
        errorEdition(MISSING_INFO_LOG);
        return;
    }
    // A new runner for each validation, so validators of an earlier form are not checked again.
    m_checker = std::make_unique<ValidatorChecker>();
    for (const GeocodingRowPtr& row : std::as_const(m_form)) {
        // Rows that cannot be edited are not validated, yet their values are still posted below.
        if (!row->getIsEditable())
            continue;
        for (InputValidator* validator : row->getValidators())
            m_checker->addValidator(validator, row->getLabel());
    }
    if (!m_checker->checkValidation()) {
        // The runner has shown the faulty fields.
        DebugLogger::info(VALIDATION_FAILED_LOG, this, method);
        errorEdition(VALIDATION_FAILED_LOG, false);
        return;
    }
    IFormatterFactory::Pairs pairs;
    for (const GeocodingRowPtr& row : std::as_const(m_form)) {
        const QString table = row->getTableName().isEmpty() ? DEFAULT_TABLE_NAME : row->getTableName();
        const QString key = table + QLatin1Char('.') + row->getName();
        // One pair per value: a row "N" of table "T" with values a and b gives T.N=a and T.N=b,
        // and a row without values gives no pair.
        for (const QVariant& value : row->getValues()) {
            const QString posted = ChoiceEntry::postedValue(value);
            // A null posted value is sent as an empty string, so the key still appears in the
            // command.
            const QString text = posted.isNull() ? QStringLiteral("") : posted;
            DebugLogger::info(SEND_LOG + key + SEND_VALUE_LOG + text, this, method);
            pairs.append({key, text});
        }
    }
    const QString command = FormatterFactory::getInstance()->createGeoUpdateCommand(
        shape->id(), shape->editionName(), QStringLiteral("0"), pairs);
    // The shape travels with the request, so the handler removes the one that was written even if
    // the edited shape has changed by then.
    QPointer<GeocodingController> self = this;
    RequestManager::getInstance()->sendRequest(
        command,
        [self](const XmlAnswer& answer, const QVariantList& values) {
            if (self)
                self->validateEntriesHandler(answer, values);
        },
        QVariantList{QVariant::fromValue(shape)});
}

void GeocodingController::validateEntriesHandler(const XmlAnswer& answer, const QVariantList& callbackValues)
{
    if (answer.isNull()) {
        DebugLogger::error(NO_ANSWER_LOG, this, QStringLiteral("validateEntriesHandler"));
        errorEdition(NO_ANSWER_LOG);
        return;
    }
    // pugixml returns empty nodes for a missing path, so an answer without INFO/STATUS/VALUE
    // yields an empty value and counts as a failed write.
    const QString value
        = QString::fromUtf8(answer.root().child("INFO").child("STATUS").child("VALUE").text().get());
    if (value != SUCCESS) {
        errorEdition(WRITE_FAILED_TEXT + value);
        return;
    }
    const GeocodingShapePtr shape = callbackValues.value(0).value<GeocodingShapePtr>();
    // The next shape is asked at once, before the success is told.
    removeGeocodingShape(shape);
    // The edited shape may already be the next one here, so listeners should take the validated
    // shape from the event.
    if (m_manager) {
        GeocodingEvent valid(GeocodingEvent::GEOCODING_ELEMENTS_VALID_EDITION, {QVariant::fromValue(shape)});
        m_manager->dispatchEvent(valid);
    }
}

void GeocodingController::errorEdition(const QString& text, bool tellUser)
{
    if (tellUser)
        VyAlert::error(text);
    if (!m_manager)
        return;
    // The event carries no shape, and the queue is left as it was, so the same entries can be
    // validated again.
    GeocodingEvent error(GeocodingEvent::GEOCODING_ELEMENTS_ERROR_EDITION);
    m_manager->dispatchEvent(error);
}

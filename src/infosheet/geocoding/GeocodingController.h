#pragma once

#include "infosheet/geocoding/GeocodingElementsModel.h"
#include "infosheet/geocoding/GeocodingShape.h"
#include "protocol/events/ManagerBase.h"
#include "protocol/net/XmlAnswer.h"

#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <memory>

#include <pugixml.hpp>

class GeocodingManagerBase;
class IUIFicheInfoRow;
class ValidatorChecker;

using GeocodingRowPtr = std::shared_ptr<IUIFicheInfoRow>;
using GeocodingRows = QList<GeocodingRowPtr>;

// Works the geocoding queue for its manager: loads the new shapes of an edit,
// asks the field definitions of one shape, builds the form rows from them,
// validates the entries and writes them back. `editedGeocodingShape` is the
// shape whose fields were asked last; its changes are notified as
// "propertyChange". The controller owns the form rows until the next form.
class GeocodingController : public ManagerBase {
    Q_OBJECT
public:
    static inline const QString EDITED_GEOCODING_SHAPE = QStringLiteral("editedGeocodingShape");
    // The table a value is written to when its group names none.
    static inline const QString DEFAULT_TABLE_NAME = QStringLiteral("Couche_Pellar");
    static inline const QString SUCCESS = QStringLiteral("Success");

    static inline const QString NO_SHAPE_LOG = QStringLiteral("Impossible de déterminer l'objet GeocodingShape");
    static inline const QString NO_ID_LOG = QStringLiteral("L'identifiant du GeocodingShape n'a pu être récupéré");
    static inline const QString ASK_LOG = QStringLiteral("Demande de geocoding sur id ");
    static inline const QString ASK_EDIT_LOG = QStringLiteral(", pour la modification géométrique ");
    static inline const QString NO_FIELDS_ANSWER_LOG
        = QStringLiteral("Erreur lors de la récupération des infos de geocodage");
    static inline const QString NO_FIELD_GROUP_LOG = QStringLiteral("Noeud CHAMP_TABLE ou CHAMP_COUCHE non trouvé");
    static inline const QString CREATE_FAILED_LOG = QStringLiteral("Erreur lors de la création du composant");
    static inline const QString NO_EDITED_SHAPE_LOG
        = QStringLiteral("Impossible de valider les valeurs entrées, pas de editedGeocodingShape");
    static inline const QString NO_EDITED_SHAPE_TEXT = QStringLiteral("Impossible de valider les valeurs entrées");
    static inline const QString MISSING_INFO_LOG
        = QStringLiteral("Certaines informations nécessaires au Geocoding n'ont pas pu être récupérées");
    static inline const QString VALIDATION_FAILED_LOG = QStringLiteral("Validation échouée");
    static inline const QString SEND_LOG = QStringLiteral("Envoi Geocoding: completeTableName: ");
    static inline const QString SEND_VALUE_LOG = QStringLiteral(" / value: ");
    static inline const QString NO_ANSWER_LOG = QStringLiteral("Aucun retour XML");
    static inline const QString WRITE_FAILED_TEXT = QStringLiteral("Erreur lors de l'écriture ");
    static inline const QString REMOVE_FAILED_LOG
        = QStringLiteral("Impossible de supprimer le GeocodingShape de la liste des obejts à géocoder");

    // The element type of a field is read from this attribute when its list is empty.
    static inline const char* const TYPE_ATTRIBUTE = "Type";

    explicit GeocodingController(QObject* parent = nullptr);
    ~GeocodingController() override;

    GeocodingManagerBase* manager() const;
    void setManager(GeocodingManagerBase* manager);

    // Replaces the queue by the shapes of a new-shapes answer.
    void loadXML(const XmlAnswer& answer);
    // Takes the shape out of the added list and writes the shorter list back.
    void removeGeocodingShape(const GeocodingShapePtr& shape);
    // Asks the server the field definitions of the shape.
    void getInformationGeo(const GeocodingShapePtr& shape);
    // Validates the form and writes its values for the edited shape.
    void validateEntries();
    void validateEntriesHandler(const XmlAnswer& answer, const QVariantList& callbackValues);

    const GeocodingShapePtr& editedGeocodingShape() const { return m_editedGeocodingShape; }
    void setEditedGeocodingShape(const GeocodingShapePtr& shape);

    // The rows of the form; the rows to validate are the same list.
    const GeocodingRows& geocodingForm() const { return m_form; }
    const GeocodingRows& rowsToValidate() const { return m_form; }
    // The runner of the last validation, none before the first.
    ValidatorChecker* validatorChecker() const { return m_checker.get(); }

protected:
    GeocodingElementsModel& queue() { return m_model; }
    // The field definitions of the edited shape arrived.
    virtual void getInformationGeoHandler(const XmlAnswer& answer);
    // Builds the form from the field definitions; false when they hold no field.
    virtual bool parseGeocodingInformations(const XmlAnswer& answer);
    // Tells the manager that the validation or the write failed; `text` says
    // why to the user unless the validation runner already did.
    void errorEdition(const QString& text, bool tellUser = true);
    static bool isEmptyAnswer(const XmlAnswer& answer);
    // The element type of a geocoding field.
    static QString elementTypeOf(const pugi::xml_node& field);

private:
    void replaceForm(const GeocodingRows& rows);

    GeocodingElementsModel m_model;
    QPointer<GeocodingManagerBase> m_manager;
    GeocodingShapePtr m_editedGeocodingShape;
    GeocodingRows m_form;
    std::unique_ptr<ValidatorChecker> m_checker;
};

Q_DECLARE_METATYPE(GeocodingRows)

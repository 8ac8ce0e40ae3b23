#pragma once

#include "app/shell/MobileConstants.h"
#include "protocol/events/ManagerBase.h"
#include "protocol/net/XmlAnswer.h"

#include <QPointer>
#include <QString>

class Event;
class EventDispatcher;
class ExtrasManagerBase;
class IFicheInfoManager;
class IMapManager;
class MobileGeocodingController;
class ModifGeomEvent;

// Gives the shapes added by a validated geometry edit their attributes, one
// at a time: through the information sheet that the edit's menu entry names,
// opened as an edit form, or else through the geocoding form of the server's
// field definitions. Offline, an added shape's sheet is opened as an edit form
// of the offline addition. The geocoding events are dispatched on it.
class GeocodingManagerBase : public ManagerBase {
    Q_OBJECT
public:
    // Object ids of things added offline: the prefix, then the pending edit's
    // addition hash (or the multimedia part and the item's key).
    static inline const QString ID_ADDITION_PREFIX = MobileConstants::ID_ADDITION_PREFIX;
    static inline const QString ID_ADDITION_PREFIX_MULTIMEDIA_DB_PART = QStringLiteral("MULTIMEDIA_DB_");
    static inline const QString ID_ADDITION_PREFIX_MULTIMEDIA_DB
        = ID_ADDITION_PREFIX + ID_ADDITION_PREFIX_MULTIMEDIA_DB_PART;
    // The parameter of the sheet screen that opens its object as an edit form.
    static inline const QString IS_EDITION = QStringLiteral("isEdition");

    static inline const QString NO_XML_LOG = QStringLiteral("Aucun XML retourné par Orvik");
    static inline const QString NOTHING_TO_GEOCODE_LOG = QStringLiteral("Aucun élément à géocoder");
    static inline const QString NEW_FEATURES_LOG = QStringLiteral("Il y a de nouvelles features à géocoder");
    static inline const QString NO_ADDED_FEATURES_LOG = QStringLiteral("Impossible de récupérer les features ajoutées");
    static inline const QString MODIFIED_FEATURES_LOG = QStringLiteral("Il y a des features modifiée à géocoder");
    static inline const QString DELETED_FEATURES_LOG = QStringLiteral("Il y a des features supprimées du géocodage");
    static inline const QString NO_NAVIGATOR_LOG = QStringLiteral("Aucun navigateur pour ouvrir l'écran demandé");

    explicit GeocodingManagerBase(QObject* parent = nullptr);
    ~GeocodingManagerBase() override;

    void setExtrasManager(ExtrasManagerBase* manager);
    ExtrasManagerBase* extrasManager() const;
    void setFicheInfoManager(IFicheInfoManager* manager);
    IMapManager* mapManager() const { return m_mapManager; }
    void setMapManager(IMapManager* manager) { m_mapManager = manager; }
    // Where the sheet and the form screens are asked for (the application's navigator).
    EventDispatcher* navigator() const { return m_navigator; }
    void setNavigator(EventDispatcher* navigator) { m_navigator = navigator; }

    MobileGeocodingController* controller() const { return m_controller; }

    // A validated geometry edit: its answer online, its addition offline.
    void onModifGeomValidated(ModifGeomEvent& event);
    // Asks the server the new shapes of the session's edits.
    void displayGeoCodeNewShapesBack();
    void displayGeoCodeNewShapesBackCallback(const XmlAnswer& answer);
    // Validates the geocoding form and writes its values.
    void validateCurrentGeocoding();
    // Opens the information sheet of a new object as an edit form.
    void openInfoSheetForAddition(const QString& objectId, const QString& sheetName);

private:
    void onAddedChange(Event& event);
    void onModifiedChange(Event& event);
    void onDeletedChange(Event& event);
    // The sheet that the edit's menu entry names, null without one.
    QString sheetOfEdition(const QString& editionName) const;

    QPointer<ExtrasManagerBase> m_extrasManager;
    QPointer<IFicheInfoManager> m_ficheInfoManager;
    IMapManager* m_mapManager = nullptr;
    EventDispatcher* m_navigator = nullptr;
    MobileGeocodingController* m_controller;
};

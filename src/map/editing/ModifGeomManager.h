#pragma once

#include "map/editing/ModifGeomManagerBase.h"
#include "map/editing/ModifGeomReportPopUp.h"

#include <QPointer>
#include <QString>

class Event;
class Geometry;
class MapTypeOptions;
class MarkerManagerFactory;
class MenuOrvikEvent;
class ModifGeomEditionPersistor;
class ModifGeomMarkerManager;
class ModifGeomPersistorManager;
class POIPersistorMaster;
class PopUpCloseEvent;
class UserValidationEvent;

// The geometry edit as the user drives it: menu requests with the forced
// login, the vertex-marker manager, the report pop-up, the two server
// commands ("EditLayer", "EditionTool") and, in offline work, the editable-layer
// store and the pending-edit queue.
class ModifGeomManager : public ModifGeomManagerBase {
    Q_OBJECT
public:
    static inline const QString MODIF_GEOM_MARKER_MANAGER_ID = QStringLiteral("MODIF_GEOM_MARKER_MANAGER_ID");
    static inline QString USER_MESSAGE = QStringLiteral(
        "Ajoutez un point grâce à un appui long.\nEditez la position d'un point par un appui long sur la punaise");
    static inline QString CONFIRM_MESSAGE = QStringLiteral("Etes-vous sûr de vouloir valider?");
    static constexpr int USER_MESSAGE_DURATION_MS = 4000;

    static inline const QString NO_LOGIN_MANAGER_LOG = QStringLiteral("Aucun LoginManager passé");
    static inline const QString ALREADY_EDITING_LOG =
        QStringLiteral("Impossible de lancer une modification géométrique alors qu'une MG est déjà en cours");
    // Told when "EditionTool" fails; the edit stays so that it can be sent again.
    static inline const QString VALIDATION_FAILED_MESSAGE = QStringLiteral(
        "L'envoi de la modification géométrique a échoué. Vos modifications sont conservées : "
        "vous pouvez valider à nouveau.");

    // Told offline when there is no pending-edit store; the edit stays on the map.
    static inline const QString PENDING_STORE_MISSING_MESSAGE = QStringLiteral(
        "La modification géométrique ne peut pas être enregistrée hors connexion. Elle reste sur la carte.");

    explicit ModifGeomManager(QObject* parent = nullptr);
    ~ModifGeomManager() override;

    // Starts an edit unless one is on the map.
    void tryLoadModifGeom(const QString& layerName, const std::optional<QList<int>>& geometryTypes,
                          const std::optional<SpecificCommands>& specificCommands = std::nullopt);
    void loadModifGeom(const QString& layerName, const std::optional<QList<int>>& geometryTypes = std::nullopt,
                       const std::optional<SpecificCommands>& specificCommands = std::nullopt) override;
    void validateModGeom(const QString& layerName) override;
    void validateModGeomHandler(const XmlAnswer& answer, const QVariantList& callbackParams) override;

    // The kind of shape that holds create, from an edit entry's codes
    // (0 point, 1 polygon, 2 line; anything else a point).
    static int geometryTypeForCodes(const std::optional<QList<int>>& geometryTypes);

    // Null until the first edit is loaded, then reused.
    ModifGeomMarkerManager* modifGeomMarkerManager() const { return m_modifGeomMarkerManager; }
    ModifGeomPersistorManager* modifGeomPersistorManager() const { return m_modifGeomPersistorManager; }
    void setModifGeomPersistorManager(ModifGeomPersistorManager* manager) { m_modifGeomPersistorManager = manager; }
    // The pending-edit store of the editable-layer store manager; none without it.
    ModifGeomEditionPersistor* modifGeomEditionPersistor() const;
    POIPersistorMaster* poiPersistorMaster() const { return m_poiPersistorMaster; }
    void setPoiPersistorMaster(POIPersistorMaster* master) { m_poiPersistorMaster = master; }
    // Gives the vertex-marker manager its markers container.
    MarkerManagerFactory* markerManagerFactory() const { return m_markerManagerFactory; }
    void setMarkerManagerFactory(MarkerManagerFactory* factory) { m_markerManagerFactory = factory; }

    // The report pop-up while it is open; null otherwise.
    ModifGeomReportPopUp* reportPopUp() const { return m_reportPopUp; }
    // An "EditionTool" sent and not answered yet.
    bool isValidationInFlight() const { return m_validationInFlight; }
    // "EditionTool" ended without an answer (ERROR answer, exchanges given up).
    void onValidationFailed();

protected:
    void sendValidationModGeomToast() override;
    void prepareModifGeomMarkers(const QString& layerName, const std::optional<QList<int>>& geometryTypes) override;

private:
    void onModifGeomRequested(MenuOrvikEvent& event);
    void onLoginFinished(Event& event);
    void onValidationModGeom(UserValidationEvent& event);
    void onCancelModGeom(UserValidationEvent& event);
    void onReportClosed(PopUpCloseEvent& event);
    void relayDragEvent(Event& event);
    void loadOfflineModifGeom(const QString& layerName, const std::optional<QList<int>>& geometryTypes);
    void loadOfflineFeaturesHandler(MapTypeOptions& options);
    // "onModifGeomValidation", then the edit unloaded unless it is being sent.
    void confirmValidation();
    // Tells the user why, and brings the map screen back to the edit still on the map.
    void returnToEdit(const QString& message);
    void validateOffline(const QString& layerName, const QString& added, const QString& edited,
                         const QString& deleted, const QString& extent);
    void movePointsOfInterest(const QList<Geometry*>& editedGeometries, const QStringList& deletedIds);

    ModifGeomMarkerManager* m_modifGeomMarkerManager = nullptr;
    ModifGeomPersistorManager* m_modifGeomPersistorManager = nullptr;
    POIPersistorMaster* m_poiPersistorMaster = nullptr;
    MarkerManagerFactory* m_markerManagerFactory = nullptr;
    QPointer<ModifGeomReportPopUp> m_reportPopUp;
    std::optional<QList<int>> m_offlineGeometryTypes;
    bool m_validationInFlight = false;
    bool m_keepEditAfterValidation = false;
    bool m_listensToLogin = false;
};

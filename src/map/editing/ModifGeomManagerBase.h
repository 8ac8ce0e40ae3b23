#pragma once

#include "app/ports/FilterableManager.h"
#include "app/ports/IModifGeomManager.h"
#include "map/build/MapManagerBase.h"
#include "mapcore/view/MapContainer.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class Event;
class LoginManager;
class MapEvent;
class ModifGeomEvent;
class MultiMarkerManager;

// The state of a geometry edit and what does not depend on where the shapes
// come from: reading the "EditLayer" answer, the end of a validation,
// cancellation and unloading. Loading and validating are the derived class's.
class ModifGeomManagerBase : public FilterableManager, public IModifGeomManager {
    Q_OBJECT
public:
    static inline const QString NO_CURRENT_LAYER_TOAST_LOG = QStringLiteral(
        "Impossible d'envoyer le Toast, le nom de la modification géométrique courante n'a pas pu être récupéré");
    static inline const QString NOT_VISIBLE_AT_SCALE_TOAST = QStringLiteral("Edition non disponible à ce niveau de zoom");
    static inline const QString TOO_MANY_RESULTS_TOAST = QStringLiteral(
        "Edition non disponible à ce niveau de zoom, veuillez vous rapprocher de la zone à éditer");
    // The data of the map screen's edit state.
    static inline const QString MODIF_GEOM_VIEW_DATA = QStringLiteral("modifgeom");

    explicit ModifGeomManagerBase(QObject* parent = nullptr);
    ~ModifGeomManagerBase() override;

    MapManagerBase* mapManager() const { return m_mapManager; }
    // Follows the new manager's "layerDeleted", and takes its widget once it is set.
    void setMapManager(MapManagerBase* mapManager);
    MapContainer* mapContainer() const { return m_mapContainer; }
    MultiMarkerManager* multiMarkerManager() const { return m_multiMarkerManager; }
    void setMultiMarkerManager(MultiMarkerManager* manager) { m_multiMarkerManager = manager; }
    LoginManager* loginManager() const { return m_loginManager; }
    void setLoginManager(LoginManager* manager) { m_loginManager = manager; }
    // Where "goToView" goes (the application's navigator).
    EventDispatcher* navigator() const { return m_navigator; }
    void setNavigator(EventDispatcher* navigator) { m_navigator = navigator; }
    bool canEditAsAnonymous() const { return m_canEditAsAnonymous; }
    void setCanEditAsAnonymous(bool can) { m_canEditAsAnonymous = can; }

    // IModifGeomManager. validateModGeom and loadModifGeom do nothing here.
    void validateModGeom(const QString& layerName) override;
    void loadModifGeom(const QString& layerName, const std::optional<QList<int>>& geometryTypes = std::nullopt,
                       const std::optional<SpecificCommands>& specificCommands = std::nullopt) override;
    void loadModifGeomHandler(const XmlAnswer& answer, const QVariantList& callbackParams) override;
    void validateModGeomHandler(const XmlAnswer& answer, const QVariantList& callbackParams) override;
    void onModifGeomCancellationHandler(ModifGeomEvent& event) override;
    void unloadCurrentModGeom() override;
    void unloadModGeom(const QString& layerName) override;
    QString currentEditedLayer() const override { return m_currentEditedLayer; }
    void setCurrentEditedLayer(const QString& layerName) override { m_currentEditedLayer = layerName; }
    void setOnValidationCallback(ValidationCallback callback) override { m_onValidationCallback = std::move(callback); }
    const ValidationCallback& onValidationCallback() const { return m_onValidationCallback; }
    bool isEditing() const override { return m_duringModifGeom; }
    EventDispatcher* eventSource() override { return this; }

    // The edit waiting for the forced login; null when none.
    const QString& latestModGeomToLoad() const { return m_latestModGeomToLoad; }

    // Geometry codes as the callback parameters carry them: a list, or nothing.
    static QVariant codesParameter(const std::optional<QList<int>>& geometryTypes);

protected:
    // Every assignment dispatches "editionStarted" or "editionEnded".
    void setDuringModifGeom(bool during);
    virtual void closeToast() {}
    // Called when an edit layer arrives from the server.
    virtual void sendValidationModGeomToast();
    // Puts the vertex markers on the edit layer; nothing here.
    virtual void prepareModifGeomMarkers(const QString& layerName, const std::optional<QList<int>>& geometryTypes);
    // The map screen, with "modifgeom" for its edit state or nothing.
    void showMapView(const QString& data = QString());
    // The edit layer is on the map: tooltips off, "editionStarted", markers, edit state.
    void startEditing(const QString& layerName, const std::optional<QList<int>>& geometryTypes);
    void listenToFeatureComplete(bool listen);
    void hideServerToolTips(bool hide);

    QString m_latestModGeomToLoad;
    std::optional<QList<int>> m_latestGeometryTypes;
    std::optional<SpecificCommands> m_latestSpecificCommands;

private:
    void onValidateModifGeom(const QString& layerName);
    void onModifGeomValidation(ModifGeomEvent& event);
    void onLayerDeleted(MapEvent& event);
    void onMapContainerSet(Event& event);
    void onFeatureComplete(Event& event);

    QPointer<MapManagerBase> m_mapManager;
    QPointer<MapContainer> m_mapContainer;
    MultiMarkerManager* m_multiMarkerManager = nullptr;
    LoginManager* m_loginManager = nullptr;
    EventDispatcher* m_navigator = nullptr;
    bool m_canEditAsAnonymous = false;
    QString m_currentEditedLayer;
    bool m_duringModifGeom = false;
    bool m_listensToFeatureComplete = false;
    ValidationCallback m_onValidationCallback;
};

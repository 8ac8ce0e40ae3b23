/*
 * Keeps the state of the geometry edit, puts the layer to edit on the map and takes it off again.
 * A server answer passes through loadModifGeomHandler to startEditing, which raises the edit flag,
 * prepares the markers and shows the map. Validation and cancellation arrive as events this object
 * dispatches and listens to itself, with subclasses supplying the sending and the markers.
 * unloadModGeom undoes what startEditing set up, then starts the edit left waiting, if there is
 * one.
 */
#include "map/editing/ModifGeomManagerBase.h"

#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "layers/overlays/ComponentLayer.h"
#include "map/editing/ModifGeomEvent.h"
#include "map/editing/ModifGeomManager.h"
#include "map/editing/ModifGeomManagerEvent.h"
#include "map/markers/MultiMarkerManager.h"
#include "mapcore/vector/DrawVectorLayer.h"
#include "mapcore/vector/FeatureEvent.h"
#include "mapcore/layers/LayerManager.h"
#include "mapcore/view/MapEvent.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/ui/VyAlert.h"

namespace {

const QString UNLOAD_LOG = QStringLiteral("Déchargement de la modification géométrique: ");
const QString NO_DRAW_LAYER_LOG = QStringLiteral("DrawLayer pas encore instancié");
const QString NOT_EDITING_LOG = QStringLiteral("Pas encore en modification géométrique");
const QString NO_FEATURE_LOG = QStringLiteral("Aucune feature sur le layer");

// Codes travel in the callback parameters as a list of integers, or nothing.
std::optional<QList<int>> codesOf(const QVariant& value)
{
    // No codes and an empty list stay distinct: an invalid or null variant gives nullopt, a list
    // gives its integers.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    QList<int> codes;
    for (const QVariant& code : value.toList())
        codes.append(code.toInt());
    return codes;
}

}

ModifGeomManagerBase::ModifGeomManagerBase(QObject* parent)
    : FilterableManager(parent)
{
    // At first the callback goes through the validation event, so other listeners hear of it too;
    // a cancellation replaces it with a direct call.
    m_onValidationCallback = [this](const QString& layerName) { onValidateModifGeom(layerName); };
    // Registered first, so the validation runs before the map screen leaves its edit state.
    addEventListener(ModifGeomEvent::ON_MODIF_GEOM_VALIDATION, this, &ModifGeomManagerBase::onModifGeomValidation);
    addEventListener(ModifGeomEvent::ON_MODIF_GEOM_CANCELLATION, this,
                     &ModifGeomManagerBase::onModifGeomCancellationHandler);
}

ModifGeomManagerBase::~ModifGeomManagerBase()
{
    // The map objects keep listeners pointing at this manager, which must go before it does.
    if (m_mapManager)
        m_mapManager->removeEventListenersOf(this);
    if (m_mapContainer)
        m_mapContainer->removeEventListenersOf(this);
}

QVariant ModifGeomManagerBase::codesParameter(const std::optional<QList<int>>& geometryTypes)
{
    // The reverse of codesOf: nullopt becomes an invalid variant, and {1, 2} a list of the same
    // two integers.
    if (!geometryTypes)
        return QVariant();
    QVariantList codes;
    for (int code : *geometryTypes)
        codes.append(code);
    return codes;
}

void ModifGeomManagerBase::setMapManager(MapManagerBase* mapManager)
{
    // Setting the same manager again would otherwise drop and rebuild its listeners for nothing.
    if (m_mapManager == mapManager)
        return;
    if (m_mapManager)
        m_mapManager->removeEventListenersOf(this);
    m_mapManager = mapManager;
    if (!mapManager)
        return;
    mapManager->addEventListener(MapEvent::LAYER_DELETED, this, &ModifGeomManagerBase::onLayerDeleted);
    // The container may be created later than the manager; onMapContainerSet then picks it up.
    if (mapManager->mapContainer())
        m_mapContainer = mapManager->mapContainer();
    else
        mapManager->addEventListener(MapManagerBase::MAP_CONTAINER_SET, this, &ModifGeomManagerBase::onMapContainerSet);
}

void ModifGeomManagerBase::validateModGeom(const QString&) {}

void ModifGeomManagerBase::loadModifGeom(const QString&, const std::optional<QList<int>>&,
                                         const std::optional<SpecificCommands>&)
{
}

void ModifGeomManagerBase::loadModifGeomHandler(const XmlAnswer& answer, const QVariantList& callbackParams)
{
    const pugi::xml_node root = answer.root();
    // This answer and the next bring no layer: the user is told why and sees the plain map, and
    // startEditing is not reached.
    if (root.child("notvisibleatscale")) {
        VyAlert::infoLight(NOT_VISIBLE_AT_SCALE_TOAST);
        showMapView();
        return;
    }
    if (root.child("toomanyresults")) {
        VyAlert::infoLight(TOO_MANY_RESULTS_TOAST);
        showMapView();
        return;
    }
    sendValidationModGeomToast();

    QString layerName = m_currentEditedLayer;
    std::optional<QList<int>> codes;
    // With fewer than two parameters the current layer is used, without codes.
    if (callbackParams.size() >= 2) {
        layerName = callbackParams.at(0).toString();
        codes = codesOf(callbackParams.at(1));
    }
    if (!m_mapManager || !m_mapContainer) {
        DebugLogger::error(QStringLiteral("Aucune carte pour la modification géométrique ") + layerName, this,
                           QStringLiteral("loadModifGeomHandler"));
        return;
    }
    // The layer goes on the map before the edit starts, so that the markers and the edit view find
    // it there.
    m_mapManager->addModGeomLayer(layerName, root, codes);
    startEditing(layerName, codes);
}

void ModifGeomManagerBase::startEditing(const QString& layerName, const std::optional<QList<int>>& geometryTypes)
{
    // The map view comes last, once the flag, the listener and the markers are ready. The tooltips
    // hidden here come back in unloadModGeom.
    hideServerToolTips(true);
    setDuringModifGeom(true);
    listenToFeatureComplete(true);
    prepareModifGeomMarkers(layerName, geometryTypes);
    showMapView(MODIF_GEOM_VIEW_DATA);
}

void ModifGeomManagerBase::validateModGeomHandler(const XmlAnswer& answer, const QVariantList& callbackParams)
{
    closeToast();
    setDuringModifGeom(false);
    // One parameter names a layer to unload here, as after a server answer. An edit queued offline
    // comes with three, and its caller does the unloading.
    if (callbackParams.size() == 1 && !callbackParams.first().toString().isEmpty())
        unloadModGeom(callbackParams.first().toString());
    if (m_mapManager)
        m_mapManager->resetExtent();

    // Dispatched last, after the edit flag is down and the extent reset.
    ModifGeomEvent validated(ModifGeomEvent::ON_MODIF_GEOM_VALIDATED, answer);
    if (callbackParams.size() > 1) {
        const QVariant hash = callbackParams.at(1);
        // Only an addition with a hash fills these fields; otherwise isAdd stays false and the
        // name null.
        if (hash.isValid() && !hash.isNull()) {
            validated.setAdditionHash(hash.toString());
            validated.setIsAdd(true);
            validated.setEditionName(callbackParams.value(2).toString());
        }
    }
    dispatchEvent(validated);
}

void ModifGeomManagerBase::onModifGeomCancellationHandler(ModifGeomEvent& event)
{
    m_onValidationCallback = [this](const QString& layerName) { validateModGeom(layerName); };
    // An event without a layer name unloads nothing.
    if (!event.editionName().isEmpty())
        unloadModGeom(event.editionName());
}

void ModifGeomManagerBase::unloadCurrentModGeom()
{
    if (!m_currentEditedLayer.isNull())
        unloadModGeom(m_currentEditedLayer);
}

void ModifGeomManagerBase::unloadModGeom(const QString& layerName)
{
    if (m_multiMarkerManager) {
        // Empties the edit's own markers, then brings back the managers hidden when the edit
        // began.
        m_multiMarkerManager->emptyMarkerManager(ModifGeomManager::MODIF_GEOM_MARKER_MANAGER_ID);
        m_multiMarkerManager->refresh(ModifGeomManager::MODIF_GEOM_MARKER_MANAGER_ID);
        m_multiMarkerManager->temporaryShowMarkerManagers();
    }
    DebugLogger::info(UNLOAD_LOG + layerName, this, QStringLiteral("unloadModGeom"));
    closeToast();
    if (m_mapManager)
        m_mapManager->removeModGeomLayer(layerName);
    hideServerToolTips(false);
    setDuringModifGeom(false);
    // layerName may refer to this very member, as when unloadCurrentModGeom passes it, so it must
    // not be read below this line.
    m_currentEditedLayer = QString();

    // The waiting edit is loaded only after the state is reset, since loadModifGeom records its
    // own current layer, which would otherwise be wiped.
    if (!m_latestModGeomToLoad.isNull()) {
        const QString waiting = m_latestModGeomToLoad;
        loadModifGeom(waiting, m_latestGeometryTypes, m_latestSpecificCommands);
        m_latestModGeomToLoad = QString();
        m_latestSpecificCommands.reset();
    }
}

void ModifGeomManagerBase::setDuringModifGeom(bool during)
{
    // Set before the dispatch, so that listeners see the new state. The event goes out at each
    // call, even when the flag does not change.
    m_duringModifGeom = during;
    ModifGeomManagerEvent event(during ? ModifGeomManagerEvent::EDITION_STARTED : ModifGeomManagerEvent::EDITION_ENDED);
    dispatchEvent(event);
}

void ModifGeomManagerBase::sendValidationModGeomToast()
{
    if (m_currentEditedLayer.isNull())
        DebugLogger::warn(NO_CURRENT_LAYER_TOAST_LOG, this, QStringLiteral("sendValidationModGeomToast"));
}

void ModifGeomManagerBase::prepareModifGeomMarkers(const QString&, const std::optional<QList<int>>&) {}

void ModifGeomManagerBase::showMapView(const QString& data)
{
    if (!m_navigator) {
        DebugLogger::warn(QStringLiteral("Aucun navigateur pour afficher la carte"), this,
                          QStringLiteral("showMapView"));
        return;
    }
    // Null data opens the plain map, while MODIF_GEOM_VIEW_DATA brings up the edit state.
    NavigationEvent map(NavigationEvent::GO_TO_VIEW, MobileConstants::MAP_VIEW,
                        data.isNull() ? QVariant() : QVariant(data));
    m_navigator->dispatchEvent(map);
}

void ModifGeomManagerBase::listenToFeatureComplete(bool listen)
{
    if (!m_mapContainer)
        return;
    if (listen)
        m_mapContainer->addEventListener(FeatureEvent::ON_FEATURE_COMPLETE, this,
                                         &ModifGeomManagerBase::onFeatureComplete);
    else
        m_mapContainer->removeEventListener(FeatureEvent::ON_FEATURE_COMPLETE, this,
                                            &ModifGeomManagerBase::onFeatureComplete);
}

void ModifGeomManagerBase::hideServerToolTips(bool hide)
{
    // A component layer of another type casts to null, and the tooltips are then left alone.
    auto* overlay = m_mapContainer ? dynamic_cast<ComponentLayer*>(m_mapContainer->componentLayer()) : nullptr;
    if (overlay)
        overlay->setToolTipLayerVisibility(!hide, true);
}

void ModifGeomManagerBase::onValidateModifGeom(const QString& layerName)
{
    // Returns to this object through onModifGeomValidation, which calls validateModGeom with the
    // same name.
    ModifGeomEvent event(ModifGeomEvent::ON_MODIF_GEOM_VALIDATION, {layerName});
    dispatchEvent(event);
}

void ModifGeomManagerBase::onModifGeomValidation(ModifGeomEvent& event)
{
    validateModGeom(event.editionName());
}

void ModifGeomManagerBase::onLayerDeleted(MapEvent& event)
{
    const QString id = event.values().value(0).toString();
    // Only the deletion of the layer under edit ends the edit; the id test keeps an event without
    // one from matching.
    if (m_duringModifGeom && !id.isEmpty() && id == m_currentEditedLayer)
        unloadModGeom(id);
}

void ModifGeomManagerBase::onMapContainerSet(Event&)
{
    if (!m_mapManager)
        return;
    // Needed once only: the container is kept from here on.
    m_mapManager->removeEventListener(MapManagerBase::MAP_CONTAINER_SET, this, &ModifGeomManagerBase::onMapContainerSet);
    m_mapContainer = m_mapManager->mapContainer();
}

void ModifGeomManagerBase::onFeatureComplete(Event&)
{
    const QString method = QStringLiteral("onFeatureComplete");
    // This handler only logs and changes no state. A missing container, a missing layer and a
    // layer of another type all end in the first warning.
    IMapLayer* layer = m_mapContainer ? m_mapContainer->layerManager()->getLayerById(m_currentEditedLayer) : nullptr;
    auto* drawLayer = dynamic_cast<DrawVectorLayer*>(layer);
    if (!drawLayer)
        DebugLogger::warn(NO_DRAW_LAYER_LOG, this, method);
    else if (m_currentEditedLayer.isNull())
        DebugLogger::warn(NOT_EDITING_LOG, this, method);
    else if (drawLayer->getFeatures().isEmpty())
        DebugLogger::warn(NO_FEATURE_LOG, this, method);
}

/*
 * Routes the validation of a layer through an event. onValidateModifGeom() dispatches
 * ON_MODIF_GEOM_VALIDATION on the manager, which listens to itself and answers with
 * validateModGeom() for the named layer. The current layer name and the edition flag are the state
 * the methods share; the loading and marker steps are empty at this level.
 */
#include "map/ModifGeomManagerBase.h"

#include "map/MapManagerBase.h"
#include "map/ModifGeomEvent.h"
#include "map/ModifGeomManagerEvent.h"
#include "mapcore/MapEvent.h"
#include "protocol/DebugLogger.h"

ModifGeomManagerBase::ModifGeomManagerBase(QObject* parent)
    : FilterableManager(parent)
{
    // The lambda captures this, so no copy of the callback may be called once the manager is
    // destroyed.
    m_onValidationCallback = [this](const QString& layerName) { onValidateModifGeom(layerName); };
    addEventListener(ModifGeomEvent::ON_MODIF_GEOM_VALIDATION, this, &ModifGeomManagerBase::onModifGeomValidation);
}

ModifGeomManagerBase::~ModifGeomManagerBase() = default;

void ModifGeomManagerBase::setMapManager(MapManagerBase* mapManager)
{
    m_mapManager = mapManager;
}

void ModifGeomManagerBase::validateModGeom(const QString&) {}

void ModifGeomManagerBase::loadModifGeom(const QString&, const std::optional<QList<int>>&,
                                         const std::optional<SpecificCommands>&)
{
}

void ModifGeomManagerBase::loadModifGeomHandler(const XmlAnswer&, const QVariantList&) {}

void ModifGeomManagerBase::validateModGeomHandler(const XmlAnswer&, const QVariantList&) {}

void ModifGeomManagerBase::onModifGeomCancellationHandler(ModifGeomEvent&) {}

void ModifGeomManagerBase::unloadCurrentModGeom()
{
    // A null name means that no layer is being edited; an empty but non-null name would still be
    // passed on.
    if (!m_currentEditedLayer.isNull())
        unloadModGeom(m_currentEditedLayer);
}

void ModifGeomManagerBase::unloadModGeom(const QString&) {}

void ModifGeomManagerBase::setDuringModifGeom(bool during)
{
    // Set before the dispatch so that code run by the event finds the new state. The event goes
    // out on each call, even when the value has not changed.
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

void ModifGeomManagerBase::showMapView(const QString&) {}

void ModifGeomManagerBase::listenToFeatureComplete(bool) {}

void ModifGeomManagerBase::hideServerToolTips(bool) {}

// Going through the event lets other listeners on the manager learn of the validation too.
void ModifGeomManagerBase::onValidateModifGeom(const QString& layerName)
{
    ModifGeomEvent event(ModifGeomEvent::ON_MODIF_GEOM_VALIDATION, {layerName});
    dispatchEvent(event);
}

void ModifGeomManagerBase::onModifGeomValidation(ModifGeomEvent& event)
{
    validateModGeom(event.editionName());
}

void ModifGeomManagerBase::onLayerDeleted(MapEvent&) {}

void ModifGeomManagerBase::onMapContainerSet(Event&) {}

void ModifGeomManagerBase::onFeatureComplete(Event&) {}

/*
 * Gives the edition requests and event handlers empty bodies, so calling them changes no state and
 * raises no event. The one call that goes further is validateModGeomHandler(), which hands the
 * answer and its parameters to ModifGeomManagerBase. The two queries return fixed values whatever
 * they are given.
 */
#include "map/ModifGeomManager.h"

ModifGeomManager::ModifGeomManager(QObject* parent)
    : ModifGeomManagerBase(parent)
{
}

ModifGeomManager::~ModifGeomManager() = default;

void ModifGeomManager::tryLoadModifGeom(const QString&, const std::optional<QList<int>>&,
                                        const std::optional<SpecificCommands>&)
{
}

void ModifGeomManager::loadModifGeom(const QString&, const std::optional<QList<int>>&,
                                     const std::optional<SpecificCommands>&)
{
}

void ModifGeomManager::validateModGeom(const QString&) {}

void ModifGeomManager::validateModGeomHandler(const XmlAnswer& answer, const QVariantList& callbackParams)
{
    ModifGeomManagerBase::validateModGeomHandler(answer, callbackParams);
}

int ModifGeomManager::geometryTypeForCodes(const std::optional<QList<int>>&)
{
    return 0;
}

// The result is null, so a caller must test it before use.
ModifGeomEditionPersistor* ModifGeomManager::modifGeomEditionPersistor() const
{
    return nullptr;
}

// Does not call the base method, so the warning about a missing current layer is not logged from
// here.
void ModifGeomManager::sendValidationModGeomToast() {}

void ModifGeomManager::prepareModifGeomMarkers(const QString&, const std::optional<QList<int>>&) {}

void ModifGeomManager::onModifGeomRequested(MenuOrvikEvent&) {}
void ModifGeomManager::onLoginFinished(Event&) {}
void ModifGeomManager::onValidationModGeom(UserValidationEvent&) {}
void ModifGeomManager::onCancelModGeom(UserValidationEvent&) {}
void ModifGeomManager::onReportClosed(PopUpCloseEvent&) {}
void ModifGeomManager::relayDragEvent(Event&) {}

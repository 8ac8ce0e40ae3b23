/*
 * Takes a feature off its layer and out of the selection, and puts it back in both on undo. The
 * command stores the guid and looks up the feature, then its layer, at each step; once the
 * selection's owner is destroyed both lookups give null and no step changes anything. The layer's
 * deleted reference is added and removed along with the feature.
 */
#include "mapcore/commands/DeleteFeatureCommand.h"

#include "mapcore/vector/BasicVectorLayer.h"
#include "mapcore/vector/Feature.h"
#include "mapcore/vector/FeatureHashMap.h"
#include "mapcore/vector/ISelectionManager.h"
#include "protocol/log/DebugLogger.h"

DeleteFeatureCommand::DeleteFeatureCommand(ISelectionManager* selectionManager, CommandManager* commandManager,
                                           const QString& guid)
    : UndoRedoCommand(commandManager), m_selectionManager(selectionManager),
      m_selectionOwner(selectionManager ? selectionManager->featureOwner() : nullptr), m_guid(guid)
{
    m_hold.reset(feature());
}

Feature* DeleteFeatureCommand::feature() const
{
    ISelectionManager* selection = selectionManager();
    return selection ? selection->getFeatureHashMap().getFeatureByGuid(m_guid) : nullptr;
}

BasicVectorLayer* DeleteFeatureCommand::layer() const
{
    Feature* f = feature();
    return f ? dynamic_cast<BasicVectorLayer*>(f->getParentLayer()) : nullptr;
}

void DeleteFeatureCommand::execute()
{
    Feature* f = feature();
    BasicVectorLayer* l = layer();
    if (!f || !l) {
        DebugLogger::error(QStringLiteral("Impossible de récupérer la feature à supprimer: ") + m_guid,
                           "DeleteFeatureCommand", "execute");
        return;
    }
    // Held before the removal, which could otherwise free the feature while the lines below still
    // use it.
    m_hold.reset(f);
    selectionManager()->removeSelectable(f);
    l->removeFeature(f);
    l->addDeletedFeatureReference(m_guid);
    f->redrawMe(true);
}

void DeleteFeatureCommand::undo()
{
    Feature* f = feature();
    // The layer is reached through the feature, so undo relies on a removed feature still giving
    // its parent layer.
    BasicVectorLayer* l = layer();
    if (!f || !l)
        return;
    l->addFeature(f);
    l->removeDeletedFeatureReference(m_guid);
    selectionManager()->addSelectable(f);
}

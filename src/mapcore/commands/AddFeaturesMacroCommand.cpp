/*
 * Puts a list of existing features on a layer and treats them as one undoable step. setFeatures()
 * makes a shape macro for each feature, and endMacro() registers this outer macro with the manager
 * and redraws the features. undo() and cleanMacro() both take the features off the layer, while
 * redo() adds them again before it runs the collected commands.
 */
#include "mapcore/commands/AddFeaturesMacroCommand.h"

#include "mapcore/commands/AddFeatureMacroCommand.h"
#include "mapcore/commands/CommandManager.h"
#include "mapcore/vector/DrawVectorLayer.h"
#include "mapcore/vector/Feature.h"
#include "mapcore/view/LiveObjects.h"

AddFeaturesMacroCommand::AddFeaturesMacroCommand(CommandManager* manager, DrawVectorLayer* layer)
    : MacroCommand(manager), m_layer(layer)
{
}

QList<Feature*> AddFeaturesMacroCommand::features() const
{
    return LiveObjects::of(m_features);
}

void AddFeaturesMacroCommand::setFeatures(const QList<Feature*>& features)
{
    // The features are held by QPointer, so one destroyed elsewhere turns null instead of
    // dangling.
    m_features.clear();
    for (Feature* f : features) {
        if (!f)
            continue;
        m_features.append(f);
        // Constructing the shape macro already adds the feature to the layer, through its
        // beginMacro().
        auto shape = std::make_shared<AddFeatureMacroCommand>(getCommandManager(), m_layer.data(),
                                                              AddFeatureMacroCommand::EXISTING_FEATURE, f);
        if (m_layer)
            f->setParentLayer(m_layer.data());
        addCommand(shape);
    }
}

void AddFeaturesMacroCommand::endMacro(bool redo)
{
    removeMacroCommandsFromManager();
    if (!redo)
        if (CommandManager* manager = getCommandManager())
            manager->addCommand(shared_from_this());
    for (Feature* f : features())
        f->resetEnveloppe();
    refresh();
}

void AddFeaturesMacroCommand::refresh()
{
    for (Feature* f : features())
        f->redrawMe(true);
}

void AddFeaturesMacroCommand::removeAll()
{
    if (!m_layer)
        return;
    for (Feature* f : features())
        m_layer->removeFeature(f);
}

void AddFeaturesMacroCommand::undo()
{
    removeAll();
}

void AddFeaturesMacroCommand::cleanMacro()
{
    removeAll();
}

void AddFeaturesMacroCommand::redo()
{
    if (m_layer)
        for (Feature* f : features())
            m_layer->addFeature(f);
    // The features are back on the layer by now, and endMacro(true) then redraws them without
    // registering the macro again.
    execute();
    endMacro(true);
}

#pragma once

#include "mapcore/commands/MacroCommand.h"

#include <QList>
#include <QPointer>

class DrawVectorLayer;
class Feature;

// Adds existing features (pasted copies) to a draw layer, one shape macro each.
class AddFeaturesMacroCommand : public MacroCommand {
public:
    static inline const QString LABEL = QStringLiteral("Ajout Nouvelles Feature");

    AddFeaturesMacroCommand(CommandManager* manager, DrawVectorLayer* layer);

    QList<Feature*> features() const;
    // Each feature joins the layer at once, through a shape macro of its own.
    void setFeatures(const QList<Feature*>& features);

    void endMacro(bool redo = false);
    void refresh();
    void undo() override;
    void redo() override;
    void cleanMacro() override;
    QString getLabel() const override { return LABEL; }

private:
    void removeAll();

    QPointer<DrawVectorLayer> m_layer;
    QList<QPointer<Feature>> m_features;
};

#pragma once

#include "mapcore/commands/FeatureHold.h"
#include "mapcore/commands/MacroCommand.h"

#include <QPointer>
#include <QString>

class DrawVectorLayer;
class Feature;
class Geometry;

// The macro of one shape drawn on a draw layer: it creates the feature and its
// geometry (or takes an existing feature, kind -1), adds the feature to the
// layer and collects the vertex commands of the shape. Ending it completes the
// shape and announces "onFeatureComplete" on the map widget.
class AddFeatureMacroCommand : public MacroCommand {
public:
    static inline const QString LABEL = QStringLiteral("Création Nouvelle Feature");
    static constexpr int EXISTING_FEATURE = -1;

    AddFeatureMacroCommand(CommandManager* manager, DrawVectorLayer* layer, int type, Feature* feature = nullptr);

    DrawVectorLayer* layer() const;
    int type() const { return m_type; }
    Feature* feature() const;
    void setFeature(Feature* feature);
    // None when the macro was given a feature.
    Geometry* geometry() const;
    // Of the feature the macro created; null before.
    const QString& guid() const { return m_guid; }

    void undo() override;
    // The feature back on its layer and its vertices added once more, without
    // registering the macro again.
    void redo() override;
    QString getLabel() const override { return LABEL; }
    void endMacro(bool redo = false);
    void cleanMacro() override;
    // Repaints the feature, brought to the top of its layer.
    void refresh();
    void traceMacroStack() const;

private:
    void beginMacro();

    QPointer<DrawVectorLayer> m_layer;
    int m_type;
    FeatureHold m_feature;
    QPointer<Geometry> m_geometry;
    QString m_guid;
};

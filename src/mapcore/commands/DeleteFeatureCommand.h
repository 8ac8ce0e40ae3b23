#pragma once

#include "mapcore/commands/FeatureHold.h"
#include "mapcore/commands/UndoRedoCommand.h"

#include <QPointer>
#include <QString>

class BasicVectorLayer;
class Feature;
class ISelectionManager;

// Deletes one feature, found by its guid in the guid map at every step. Executing
// it does not register it: whoever wants it undoable registers it, or its macro.
class DeleteFeatureCommand : public UndoRedoCommand {
public:
    static inline const QString LABEL = QStringLiteral("Suppression Feature");

    DeleteFeatureCommand(ISelectionManager* selectionManager, CommandManager* commandManager, const QString& guid);

    Feature* feature() const;
    BasicVectorLayer* layer() const;
    const QString& guid() const { return m_guid; }

    void execute() override;
    // The feature comes back, selected.
    void undo() override;
    void redo() override { execute(); }
    QString getLabel() const override { return LABEL; }

private:
    // None once the selection is gone.
    ISelectionManager* selectionManager() const { return m_selectionOwner ? m_selectionManager : nullptr; }

    ISelectionManager* m_selectionManager;
    QPointer<QObject> m_selectionOwner;
    QString m_guid;
    // The feature stays while the command can bring it back.
    FeatureHold m_hold;
};

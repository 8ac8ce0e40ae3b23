#pragma once

#include "mapcore/geo/MapExtent.h"
#include "mapcore/view/MapViewPointer.h"
#include "mapcore/commands/UndoRedoCommand.h"

#include <QPointer>

class IMapView;

// An extent change of the navigation tools: registers itself, then sets the
// new extent on the container.
class ModifyExtentCommand : public UndoRedoCommand {
public:
    ModifyExtentCommand(CommandManager* manager, IMapView* container, const MapExtent& oldExtent,
                        const MapExtent& newExtent);

    void execute() override;
    void undo() override;
    void redo() override;
    QString getLabel() const override;

    const MapExtent& oldExtent() const { return m_oldExtent; }
    const MapExtent& newExtent() const { return m_newExtent; }

private:
    MapViewPointer m_receiver;
    MapExtent m_oldExtent;
    MapExtent m_newExtent;
};

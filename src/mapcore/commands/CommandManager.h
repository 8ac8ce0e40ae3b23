#pragma once

#include "mapcore/commands/ICommand.h"
#include "mapcore/view/MapViewPointer.h"
#include "protocol/events/ManagerBase.h"

#include <QList>
#include <QPointer>

#include <memory>

class IMapView;
class MapContainer;

// The undo and redo register of one map widget. It keeps the most recent
// command only, so the extent commands of every pan and zoom step do not pile
// up, and announces its lists with "undo" and "redo" events.
class CommandManager : public ManagerBase {
    Q_OBJECT
public:
    explicit CommandManager(IMapView* view = nullptr, QObject* parent = nullptr);

    MapContainer* mapContainer() const;
    IMapView* mapView() const { return m_view.data(); }
    // Another container empties both lists; none or the same one changes nothing.
    void setMapContainer(IMapView* view);

    void clear();
    void addCommand(const std::shared_ptr<ICommand>& command);
    void removeLastCommand();
    void removeCommand(const std::shared_ptr<ICommand>& command);
    void removeCommand(const ICommand* command);
    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }
    std::shared_ptr<ICommand> getLastUndoCommand() const;
    std::shared_ptr<ICommand> getLastRedoCommand() const;
    void undo();
    void redo();
    void clearRedos();
    void raiseCommandEvent(const QString& type, const std::shared_ptr<ICommand>& command);

    // A flag, not a count: the first unLockAdd ends it.
    void lockAdd() { m_addLocked = true; }
    void unLockAdd() { m_addLocked = false; }
    bool isAddLocked() const { return m_addLocked; }

    const QList<std::shared_ptr<ICommand>>& undoList() const { return m_undo; }
    const QList<std::shared_ptr<ICommand>>& redoList() const { return m_redo; }

private:
    void fireListEvents();

    bool m_addLocked = false;
    MapViewPointer m_view;
    QList<std::shared_ptr<ICommand>> m_undo;
    QList<std::shared_ptr<ICommand>> m_redo;
};

#pragma once

#include "protocol/events/ManagerBase.h"

#include <QList>
#include <QPointer>
#include <Qt>

#include <functional>
#include <optional>

class CommandManager;
class Event;
class MapContainer;
class MapEvent;
class Tool;

// The registry of the tools of one map widget: gives each tool the widget and
// the command manager, keeps the current tool, activates the persistent tools
// and the default tool, and switches the draw layers' own pointer handling off
// while a navigation or click tool is current. Tools are not owned.
class ToolManager : public ManagerBase {
    Q_OBJECT
public:
    explicit ToolManager(MapContainer* mapContainer = nullptr, CommandManager* commandManager = nullptr,
                         QObject* parent = nullptr);
    ~ToolManager() override;

    Tool* currentTool() const;
    // Deactivates the current tool unless it is persistent, and then empties
    // the widget's selection; the new tool becomes current.
    void setCurrentTool(Tool* tool);
    MapContainer* mapContainer() const;
    // None and the value held are ignored; otherwise init() runs.
    void setMapContainer(MapContainer* container);
    CommandManager* commandManager() const;
    void setCommandManager(CommandManager* manager);
    // Each tool gets this manager.
    void setTools(const QList<Tool*>& tools);
    // Each tool gets this manager; init() activates them.
    void setPersistentTools(const QList<Tool*>& tools);
    QList<Tool*> tools() const;
    QList<Tool*> persistentTools() const;

    // Once both the widget and the command manager are set: listens on the
    // widget, activates the persistent tools in order, then the default tool.
    void init();
    void switchDefaultTool();
    // Activates the first registered tool that is a T.
    template <class T>
    void setTool()
    {
        for (Tool* tool : tools())
            if (dynamic_cast<T*>(tool)) {
                activateTool(tool);
                return;
            }
    }
    void addTool(Tool* tool);
    // Deactivates and unregisters it; a tool never added is logged. The
    // current tool stays as it is.
    void removeTool(Tool* tool);
    // Called by Tool::activate.
    void onActivate(Tool* tool);
    // Dispatches "onSetCursor" on the manager; none asks for no particular cursor.
    void setCursor(std::optional<Qt::CursorShape> cursor, bool dontWait = false);

    // Empties the selection of a widget; without one the widget's own selection
    // manager selects nothing.
    using SelectionReset = std::function<void(MapContainer*)>;
    void setSelectionReset(SelectionReset reset) { m_selectionReset = std::move(reset); }

private:
    void activateTool(Tool* tool);
    bool isPersistent(const Tool* tool) const;
    void onLayerSelected(MapEvent& event);
    void onRemoveAllFeature(Event& event);

    QPointer<Tool> m_currentTool;
    QPointer<MapContainer> m_mapContainer;
    QPointer<CommandManager> m_commandManager;
    QList<QPointer<Tool>> m_tools;
    QList<QPointer<Tool>> m_persistentTools;
    SelectionReset m_selectionReset;
};

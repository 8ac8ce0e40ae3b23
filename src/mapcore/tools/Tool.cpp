/*
 * Ties a tool's listening to its activation and to one widget. activate() informs the manager,
 * takes the widget and then has the subclass add its listeners; deactivate() has them removed from
 * that same widget, even if the manager has been given another since.
 */
#include "mapcore/tools/Tool.h"

#include "mapcore/view/FrameTicker.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/tools/ToolManager.h"

Tool::Tool(ToolManager* toolManager, QObject* parent) : ManagerBase(parent)
{
    setToolManager(toolManager);
}

Tool::~Tool()
{
    // A virtual removeListeners() called here would run only the empty version of this class, so
    // listeners are dropped by owner.
    FrameTicker::getInstance()->removeFrameListenersOf(this);
    if (MapContainer* container = m_inputContainer.data())
        container->removeEventListenersOf(this);
}

void Tool::setDefaultCursor(std::optional<Qt::CursorShape> cursor)
{
    if (!cursor || cursor == m_defaultCursor)
        return;
    m_defaultCursor = cursor;
}

void Tool::setToolManager(ToolManager* manager)
{
    if (!manager || manager == m_toolManager)
        return;
    m_toolManager = manager;
}

ToolManager* Tool::toolManager() const
{
    return m_toolManager.data();
}

MapContainer* Tool::inputContainer() const
{
    return m_inputContainer.data();
}

MapContainer* Tool::mapContainer() const
{
    return m_toolManager ? m_toolManager->mapContainer() : nullptr;
}

CommandManager* Tool::commandManager() const
{
    return m_toolManager ? m_toolManager->commandManager() : nullptr;
}

void Tool::activate()
{
    if (!m_toolManager)
        return;
    // The manager deactivates the former tool in this call, and that may be this very tool, so it
    // must come before the widget is replaced and listeners are added.
    m_toolManager->onActivate(this);
    m_toolManager->setCursor(m_defaultCursor);
    m_inputContainer = mapContainer();
    addListeners();
    m_active = true;
}

void Tool::deactivate()
{
    removeListeners();
    m_active = false;
}

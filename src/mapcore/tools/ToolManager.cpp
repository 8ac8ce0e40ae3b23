/*
 * Holds the tools and the current one, and switches the former tool off when another takes over.
 * Activation goes through the tool and back: activateTool() calls the tool's activate(), which
 * calls onActivate() here, which sets the draw layers' mouse events and ends in setCurrentTool().
 * Persistent tools take the same path but are not deactivated when another tool follows. init()
 * starts tools only once both the widget and the command manager are held.
 */
#include "mapcore/tools/ToolManager.h"

#include "mapcore/tools/BaseMappingTool.h"
#include "mapcore/tools/ClickMapTool.h"
#include "mapcore/commands/CommandManager.h"
#include "mapcore/vector/IDrawVectorLayer.h"
#include "mapcore/tools/IEditionTool.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/tools/Tool.h"
#include "mapcore/tools/ToolManagerEvent.h"
#include "protocol/log/DebugLogger.h"

namespace {
// Sent by a vector layer on the widget once it has removed all its features.
const QString kRemoveAllFeature = QStringLiteral("onRemoveAllFeature");

// Entries of destroyed tools stay in the lists as null and are filtered out here. The result is a
// separate list, so a loop over it is not disturbed if the member list changes meanwhile.
QList<Tool*> alive(const QList<QPointer<Tool>>& list)
{
    QList<Tool*> out;
    for (const QPointer<Tool>& tool : list)
        if (tool)
            out.append(tool.data());
    return out;
}
}

ToolManager::ToolManager(MapContainer* mapContainer, CommandManager* commandManager, QObject* parent)
    : ManagerBase(parent)
{
    // When both are given, init() returns early at the first call and runs through at the second.
    // The tool lists are still empty then, so no tool is activated from here.
    setMapContainer(mapContainer);
    setCommandManager(commandManager);
}

ToolManager::~ToolManager()
{
    if (m_mapContainer)
        m_mapContainer->removeEventListenersOf(this);
}

Tool* ToolManager::currentTool() const
{
    return m_currentTool.data();
}

MapContainer* ToolManager::mapContainer() const
{
    return m_mapContainer.data();
}

CommandManager* ToolManager::commandManager() const
{
    return m_commandManager.data();
}

void ToolManager::setMapContainer(MapContainer* container)
{
    if (!container || container == m_mapContainer)
        return;
    m_mapContainer = container;
    init();
}

void ToolManager::setCommandManager(CommandManager* manager)
{
    if (!manager || manager == m_commandManager)
        return;
    m_commandManager = manager;
    init();
}

void ToolManager::setTools(const QList<Tool*>& tools)
{
    // Only the list is replaced: a tool dropped from it is not deactivated, and none of the new
    // ones is activated.
    m_tools.clear();
    for (Tool* tool : tools) {
        if (!tool)
            continue;
        tool->setToolManager(this);
        m_tools.append(tool);
    }
}

void ToolManager::setPersistentTools(const QList<Tool*>& tools)
{
    m_persistentTools.clear();
    for (Tool* tool : tools) {
        if (!tool)
            continue;
        tool->setToolManager(this);
        m_persistentTools.append(tool);
    }
}

QList<Tool*> ToolManager::tools() const
{
    return alive(m_tools);
}

QList<Tool*> ToolManager::persistentTools() const
{
    return alive(m_persistentTools);
}

void ToolManager::init()
{
    if (!m_mapContainer || !m_commandManager)
        return;
    // Listeners on an earlier widget stay where they are.
    m_mapContainer->addEventListener(MapEvent::LAYER_SELECTED, this, &ToolManager::onLayerSelected);
    m_mapContainer->addEventListener(kRemoveAllFeature, this, &ToolManager::onRemoveAllFeature);
    // Persistent tools go first so that the default tool, if there is one, ends up as the current
    // one; its activation leaves them listening.
    for (Tool* tool : alive(m_persistentTools))
        tool->activate();
    switchDefaultTool();
}

void ToolManager::switchDefaultTool()
{
    // The first default tool in list order wins; with none, the current tool stays as it is.
    for (Tool* tool : alive(m_tools))
        if (tool->isDefault()) {
            activateTool(tool);
            return;
        }
}

void ToolManager::activateTool(Tool* tool)
{
    // The tool must not be null. The former tool is dealt with in the callback to onActivate(),
    // not here.
    tool->activate();
}

void ToolManager::addTool(Tool* tool)
{
    if (!tool)
        return;
    tool->setToolManager(this);
    m_tools.append(tool);
}

void ToolManager::removeTool(Tool* tool)
{
    // Only m_tools is searched, so a persistent tool that is not also in it ends in the warning,
    // as null does.
    const qsizetype index = tool ? m_tools.indexOf(tool) : -1;
    if (index < 0) {
        DebugLogger::warn(QStringLiteral("Impossible de supprimer cet outil (n'a jamais été ajouté)"), this,
                          "removeTool");
        return;
    }
    tool->deactivate();
    m_tools.removeAt(index);
}

bool ToolManager::isPersistent(const Tool* tool) const
{
    for (const QPointer<Tool>& p : m_persistentTools)
        if (p.data() == tool)
            return true;
    return false;
}

void ToolManager::onActivate(Tool* tool)
{
    // Navigation and click tools take the pointer; the draw layers' features
    // must not catch it meanwhile.
    const bool navigation = dynamic_cast<BaseMappingTool*>(tool) || dynamic_cast<ClickMapTool*>(tool);
    // This works both ways: activating a tool of neither kind gives the draw layers their mouse
    // events back.
    if (m_mapContainer) {
        const QList<IMapLayer*> layers = m_mapContainer->layerManager()->getLayers();
        for (IMapLayer* layer : layers)
            if (auto* draw = dynamic_cast<IDrawVectorLayer*>(layer))
                draw->enableDisableMouseEvents(!navigation);
    }
    setCurrentTool(tool);
}

void ToolManager::setCurrentTool(Tool* tool)
{
    // Activating the current tool again passes here too: it is deactivated first, and its
    // activate() then adds the listeners back.
    if (m_currentTool && !isPersistent(m_currentTool)) {
        m_currentTool->deactivate();
        // m_selectionReset, when set, replaces selectNone() rather than adding to it. The
        // selection is left alone when there was no former tool or a persistent one.
        if (m_selectionReset && m_mapContainer)
            m_selectionReset(m_mapContainer);
        else if (m_mapContainer && m_mapContainer->selectionManager())
            m_mapContainer->selectionManager()->selectNone();
    }
    m_currentTool = tool;
}

void ToolManager::setCursor(std::optional<Qt::CursorShape> cursor, bool dontWait)
{
    // The cursor is only announced, none included; applying it is up to whoever listens for
    // ON_SET_CURSOR.
    ToolManagerEvent event(ToolManagerEvent::ON_SET_CURSOR, cursor, dontWait);
    dispatchEvent(event);
}

void ToolManager::onLayerSelected(MapEvent& event)
{
    auto* layer = dynamic_cast<IDrawVectorLayer*>(event.mapLayer);
    // A snap layer is passed over, so selecting one leaves the edition tool on the draw layer it
    // had.
    if (!layer || layer->isSnapLayer())
        return;
    if (auto* edition = dynamic_cast<IEditionTool*>(m_currentTool.data()))
        edition->setDrawLayer(layer);
}

void ToolManager::onRemoveAllFeature(Event&)
{
    // Given the current tool itself, setCurrentTool() runs its leaving steps on it: deactivation,
    // then the selection reset. A persistent tool is left untouched.
    setCurrentTool(m_currentTool);
}

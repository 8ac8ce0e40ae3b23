#include "mapcore/tools/MouseWheelTool.h"

#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapInputEvent.h"

MouseWheelTool::MouseWheelTool(ToolManager* toolManager, QObject* parent) : BaseMappingTool(toolManager, parent)
{
    m_mouseWheelFixer.setInterval(WHEEL_FIXER_INTERVAL);
}

void MouseWheelTool::addListeners()
{
    if (MapContainer* container = inputContainer())
        container->addEventListener(MapInputEvent::MOUSE_WHEEL, this, &MouseWheelTool::onMouseWheel);
    if (m_activateTimer)
        connect(&m_mouseWheelFixer, &QTimer::timeout, this, &MouseWheelTool::onFixerTick, Qt::UniqueConnection);
}

void MouseWheelTool::removeListeners()
{
    if (MapContainer* container = inputContainer())
        container->removeEventListener(MapInputEvent::MOUSE_WHEEL, this, &MouseWheelTool::onMouseWheel);
    disconnect(&m_mouseWheelFixer, &QTimer::timeout, this, &MouseWheelTool::onFixerTick);
    m_mouseWheelFixer.stop();
}

void MouseWheelTool::onMouseWheel(MapInputEvent& event)
{
    MapContainer* container = inputContainer();
    if (!container)
        return;
    int delta = event.delta;
    if (delta > 10 || delta == 1)
        delta = 3;
    else if (delta < -10 || delta == -1)
        delta = -3;
    if (container->getZoomLevel() == 0 && delta < 0)
        return;
    // A step of 0 would zoom to an empty extent.
    const int step = delta / 3;
    if (step != 0)
        zoomBy(step, container->pointerPosition().value_or(event.localPos));

    if (m_activateTimer) {
        m_mouseWheelFixer.start();
        container->removeEventListener(MapInputEvent::MOUSE_WHEEL, this, &MouseWheelTool::onMouseWheel);
    }
}

void MouseWheelTool::onFixerTick()
{
    m_mouseWheelFixer.stop();
    if (MapContainer* container = inputContainer())
        container->addEventListener(MapInputEvent::MOUSE_WHEEL, this, &MouseWheelTool::onMouseWheel);
}

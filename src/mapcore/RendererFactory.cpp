/*
 * Picks a renderer class by comparing the name with the known constants in turn and hands the new
 * object, with its ownership, to the caller. An unknown name is logged and gives null, so the
 * result must be tested.
 */
#include "mapcore/RendererFactory.h"

#include "mapcore/BasicAnalysisRenderer.h"
#include "mapcore/BasicRenderer.h"
#include "mapcore/EventRenderer.h"
#include "mapcore/RendererConstants.h"
#include "mapcore/ToolTipRenderer.h"
#include "protocol/DebugLogger.h"

std::unique_ptr<IRenderer> RendererFactory::createRenderer(IMapView* view, const QString& name)
{
    if (name == RendererConstants::BASIC_RENDERER)
        return std::make_unique<BasicRenderer>(view);
    if (name == RendererConstants::EVENT_RENDERER)
        return std::make_unique<EventRenderer>(view);
    if (name == RendererConstants::TOOLTIP_RENDERER)
        return std::make_unique<ToolTipRenderer>(view);
    if (name == RendererConstants::BASIC_ANALYSIS_RENDERER)
        return std::make_unique<BasicAnalysisRenderer>(view);
    // A null name is spelled out, which tells it from an empty one.
    DebugLogger::error(UNKNOWN_RENDERER + (name.isNull() ? QStringLiteral("null") : name), "RendererFactory",
                       "createRenderer");
    return nullptr;
}

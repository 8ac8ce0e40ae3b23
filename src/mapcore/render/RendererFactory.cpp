/*
 * Compares the name with the known constants in turn and hands the caller sole ownership of a new
 * renderer, built for the given view.
 */
#include "mapcore/render/RendererFactory.h"

#include "mapcore/render/BasicAnalysisRenderer.h"
#include "mapcore/render/BasicRenderer.h"
#include "mapcore/render/EventRenderer.h"
#include "mapcore/render/RendererConstants.h"
#include "mapcore/render/ToolTipRenderer.h"
#include "protocol/log/DebugLogger.h"

std::unique_ptr<IRenderer> RendererFactory::createRenderer(IMapView* view, const QString& name)
{
    // The match is exact, case included.
    if (name == RendererConstants::BASIC_RENDERER)
        return std::make_unique<BasicRenderer>(view);
    if (name == RendererConstants::EVENT_RENDERER)
        return std::make_unique<EventRenderer>(view);
    if (name == RendererConstants::TOOLTIP_RENDERER)
        return std::make_unique<ToolTipRenderer>(view);
    if (name == RendererConstants::BASIC_ANALYSIS_RENDERER)
        return std::make_unique<BasicAnalysisRenderer>(view);
    // A null name is logged as "null", since appending a null string would leave nothing after the
    // message prefix.
    DebugLogger::error(UNKNOWN_RENDERER + (name.isNull() ? QStringLiteral("null") : name), "RendererFactory",
                       "createRenderer");
    return nullptr;
}

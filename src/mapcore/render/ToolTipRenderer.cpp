/*
 * Shows and hides one tooltip, shared by all renderers of this class, as the pointer enters and
 * leaves geometries. The creator and the tip live in function-local statics, so the renderer that
 * first needs the tip has it created under its own view and the others reuse it.
 */
#include "mapcore/render/ToolTipRenderer.h"

#include "mapcore/vector/Feature.h"
#include "mapcore/vector/Geometry.h"
#include "mapcore/layers/IToolTip.h"
#include "mapcore/view/PointerEvent.h"
#include "mapcore/render/IRenderTarget.h"

namespace {
ToolTipRenderer::ToolTipCreator& creator()
{
    static ToolTipRenderer::ToolTipCreator instance;
    return instance;
}

IToolTip*& sharedTip()
{
    static IToolTip* tip = nullptr;
    return tip;
}
}

void ToolTipRenderer::setToolTipCreator(ToolTipCreator c)
{
    // A tip that exists already stays in use; the new creator is called only while there is no
    // shared tip.
    creator() = std::move(c);
}

void ToolTipRenderer::resetToolTipInstance()
{
    // Only the pointer is dropped; the tip itself is not deleted here.
    sharedTip() = nullptr;
}

IToolTip* ToolTipRenderer::getToolTipInstance()
{
    if (!sharedTip() && creator()) {
        IMapView* view = mapView();
        sharedTip() =
            creator()(view ? view->viewNode() : nullptr, TIP_COLOR, TIP_ALPHA, TIP_SHAPE, TEXT_COLOR, FONT_SIZE, false);
    }
    return sharedTip();
}

void ToolTipRenderer::rollOverHandler(PointerEvent& event)
{
    IRenderTarget* layer = this->layer();
    auto* geometry = dynamic_cast<Geometry*>(event.currentTarget());
    if (!layer || !geometry || !geometry->parentFeature())
        return;
    const QString text = layer->getFormattedStringFromFeature(geometry->parentFeature());
    if (text.isEmpty())
        return;
    if (IToolTip* tip = getToolTipInstance())
        tip->addTip(text);
}

void ToolTipRenderer::rollOutHandler(PointerEvent&)
{
    if (IToolTip* tip = getToolTipInstance())
        tip->removeTip();
}

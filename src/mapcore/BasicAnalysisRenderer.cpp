/*
 * Casts the renderer's layer to IAnalysisVectorLayer; any other layer gives null.
 */
#include "mapcore/BasicAnalysisRenderer.h"

#include "mapcore/IAnalysisVectorLayer.h"
#include "mapcore/IRenderTarget.h"

IAnalysisVectorLayer* BasicAnalysisRenderer::getParentLayerSubType() const
{
    return dynamic_cast<IAnalysisVectorLayer*>(layer());
}

/*
 * Asks the current layer at run time, so a layer of another kind gives null.
 */
#include "mapcore/render/BasicAnalysisRenderer.h"

#include "mapcore/vector/IAnalysisVectorLayer.h"
#include "mapcore/render/IRenderTarget.h"

IAnalysisVectorLayer* BasicAnalysisRenderer::getParentLayerSubType() const
{
    return dynamic_cast<IAnalysisVectorLayer*>(layer());
}

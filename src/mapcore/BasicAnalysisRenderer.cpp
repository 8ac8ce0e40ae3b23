/*
 * Looks up the layer with a dynamic cast, giving null when there is no layer or it is not an
 * analysis layer.
 */
#include "mapcore/BasicAnalysisRenderer.h"

#include "mapcore/IAnalysisVectorLayer.h"
#include "mapcore/VectorLayer.h"

IAnalysisVectorLayer* BasicAnalysisRenderer::getParentLayerSubType() const
{
    return dynamic_cast<IAnalysisVectorLayer*>(layer());
}

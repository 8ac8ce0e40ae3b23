/*
 * Picks the scale bar class for a style name and returns a new object created with the given
 * container. The comparisons are case-sensitive, and an empty name takes the last return.
 */
#include "layers/ScaleTypes.h"

#include "layers/NotStaticScaleBase.h"
#include "layers/NotStaticScaleVector.h"
#include "layers/NotStaticScaleVectorGMaps.h"
#include "layers/NotStaticScaleVectorMapquest.h"
#include "layers/NotStaticScaleVectorYahoo.h"

NotStaticScaleBase* ScaleTypes::create(const QString& type, MapContainer* container)
{
    if (type == VECTOR_CLASSIC)
        return new NotStaticScaleVector(container);
    if (type == VECTOR_GOOGLE)
        return new NotStaticScaleVectorGMaps(container);
    if (type == VECTOR_YAHOO)
        return new NotStaticScaleVectorYahoo(container);
    if (type == VECTOR_MAPQUEST)
        return new NotStaticScaleVectorMapquest(container);
    // IMAGE has no test of its own because it ends here too.
    return new NotStaticScaleBase(container);
}

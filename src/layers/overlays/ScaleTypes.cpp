#include "layers/overlays/ScaleTypes.h"

#include "layers/overlays/NotStaticScaleBase.h"
#include "layers/overlays/NotStaticScaleVector.h"
#include "layers/overlays/NotStaticScaleVectorGMaps.h"
#include "layers/overlays/NotStaticScaleVectorMapquest.h"
#include "layers/overlays/NotStaticScaleVectorYahoo.h"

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
    return new NotStaticScaleBase(container);
}

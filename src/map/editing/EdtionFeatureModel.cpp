/*
 * Holds the data of one vertex and finds its layer id by climbing from geometry to feature to
 * parent layer.
 */
#include "map/editing/EdtionFeatureModel.h"

#include "mapcore/vector/Feature.h"
#include "mapcore/vector/Geometry.h"
#include "mapcore/layers/IMapLayer.h"
#include "mapcore/vector/IVectorLayer.h"

EdtionFeatureModel::EdtionFeatureModel(Geometry* g, PointPtr p, int pointIdx, QString uniqueId)
    : m_g(g)
    , m_p(std::move(p))
    , m_pointIdx(pointIdx)
    , m_uniqueId(std::move(uniqueId))
{
}

QString EdtionFeatureModel::layerId() const
{
    Feature* feature = m_g ? m_g->parentFeature() : nullptr;
    // A parent that is not an IMapLayer casts to null, as a missing one does.
    auto* layer = feature ? dynamic_cast<IMapLayer*>(feature->getParentLayer()) : nullptr;
    return layer ? layer->id() : QString();
}

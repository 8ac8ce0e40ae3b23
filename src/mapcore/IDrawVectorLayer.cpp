/*
 * Both selection-box queries answer nullopt, which a caller can tell from an empty list.
 */
#include "mapcore/IDrawVectorLayer.h"

#include "mapcore/PointReference.h"

std::optional<QList<Feature*>> IDrawVectorLayer::selectionBoxFeatures(QGraphicsItem*, bool)
{
    return std::nullopt;
}

std::optional<QList<PointReference>> IDrawVectorLayer::selectionBoxPoints(QGraphicsItem*)
{
    return std::nullopt;
}

#pragma once

#include "mapcore/vector/Geometry.h"
#include "mapcore/vector/Point.h"

#include <QPointer>
#include <QString>

#include <memory>

class EdtionFeatureModel;
using EdtionFeatureModelPtr = std::shared_ptr<EdtionFeatureModel>;

// One vertex of a shape under edit, as the model of its vertex marker. `p` is
// the very point the geometry holds, so a move of the vertex changes it in
// place and a removal finds it by reference.
class EdtionFeatureModel {
public:
    EdtionFeatureModel() = default;
    EdtionFeatureModel(Geometry* g, PointPtr p, int pointIdx, QString uniqueId);

    Geometry* g() const { return m_g.data(); }
    void setG(Geometry* g) { m_g = g; }
    const PointPtr& p() const { return m_p; }
    void setP(PointPtr p) { m_p = std::move(p); }
    // Place of the vertex in the geometry's flat point list.
    int pointIdx() const { return m_pointIdx; }
    void setPointIdx(int index) { m_pointIdx = index; }
    // Feature id, geometry id and vertex number joined by "_".
    const QString& uniqueId() const { return m_uniqueId; }
    void setUniqueId(const QString& id) { m_uniqueId = id; }

    // The id of the map layer holding the feature that owns the geometry; null
    // when the geometry, its feature or its layer is gone.
    QString layerId() const;

private:
    QPointer<Geometry> m_g;
    PointPtr m_p;
    int m_pointIdx = -1;
    QString m_uniqueId;
};

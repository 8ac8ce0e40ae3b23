#pragma once

#include "map/markers/IMarkerClusterizable.h"

#include <optional>
#include <type_traits>

// The cluster fields of a marker as plain values, and its id: computed on
// first read from the cluster's members while clustered, else from the model,
// and kept for the marker's life once there is one. `Base` is a marker class
// meeting IMarkerClusterizable.
template <class Base>
class MarkerClusterFields : public Base {
    static_assert(std::is_base_of_v<IMarkerClusterizable, Base>);

public:
    using Base::Base;

    QString uniqueId() const override
    {
        if (!m_uniqueId) {
            const QString id = m_clustered ? MarkerModel::clusterUniqueId(m_clusteredData) : this->model().markerId();
            if (id.isNull())
                return id;
            m_uniqueId = id;
        }
        return *m_uniqueId;
    }

    bool clustered() const override { return m_clustered; }
    void setClustered(bool clustered) override { m_clustered = clustered; }
    int numClusters() const override { return m_numClusters; }
    void setNumClusters(int count) override { m_numClusters = count; }
    double clusterCenterX() const override { return m_clusterCenterX; }
    void setClusterCenterX(double x) override { m_clusterCenterX = x; }
    double clusterCenterY() const override { return m_clusterCenterY; }
    void setClusterCenterY(double y) override { m_clusterCenterY = y; }
    QList<MarkerModel> clusteredData() const override { return m_clusteredData; }
    void setClusteredData(const QList<MarkerModel>& data) override { m_clusteredData = data; }
    QStringList clusteredIds() const override { return m_clusteredIds; }
    void setClusteredIds(const QStringList& ids) override { m_clusteredIds = ids; }
    IMarkerList clusteredMarkers() const override { return m_clusteredMarkers; }
    void setClusteredMarkers(const IMarkerList& markers) override { m_clusteredMarkers = markers; }

private:
    mutable std::optional<QString> m_uniqueId;
    bool m_clustered = false;
    int m_numClusters = -1;
    double m_clusterCenterX = 0;
    double m_clusterCenterY = 0;
    QList<MarkerModel> m_clusteredData;
    QStringList m_clusteredIds;
    IMarkerList m_clusteredMarkers;
};

#pragma once

#include "map/markers/IMarker.h"

#include <QStringList>

// A marker that can stand for a group of markers; its manager fills the six
// cluster fields when it makes it a cluster, members in the group's order.
class IMarkerClusterizable : public IMarker {
public:
    virtual bool clustered() const = 0;
    virtual void setClustered(bool clustered) = 0;
    virtual int numClusters() const = 0;
    virtual void setNumClusters(int count) = 0;
    // Mean of the members' map positions.
    virtual double clusterCenterX() const = 0;
    virtual void setClusterCenterX(double x) = 0;
    virtual double clusterCenterY() const = 0;
    virtual void setClusterCenterY(double y) = 0;
    virtual QList<MarkerModel> clusteredData() const = 0;
    virtual void setClusteredData(const QList<MarkerModel>& data) = 0;
    virtual QStringList clusteredIds() const = 0;
    virtual void setClusteredIds(const QStringList& ids) = 0;
    virtual IMarkerList clusteredMarkers() const = 0;
    virtual void setClusteredMarkers(const IMarkerList& markers) = 0;
};

#pragma once

#include "map/DisplayMarker.h"
#include "map/IMarkerClusterizable.h"
#include "mapcore/MapExtent.h"

#include <optional>

class ImageLoader;

// The pin of a proximity result: its search's icon, with a plus sign at the
// top-right corner while it stands for a cluster.
class BasicMarker : public DisplayMarker<IMarkerClusterizable> {
public:
    static inline const QString CAST_ERROR = QStringLiteral("Impossible de caster le model en ProxSearchSRM");
    static constexpr double MIN_WIDTH = 16;
    static constexpr double MIN_HEIGHT = 15;

    explicit BasicMarker(QGraphicsItem* parent = nullptr);
    ~BasicMarker() override;

    // Computed on first read and kept.
    QString uniqueId() const override;
    MarkerModel model() const override { return m_model; }
    // Anything but a proximity result leaves no model (logged).
    void setModel(const MarkerModel& model) override;
    // The result's position, or the cluster centre while clustered.
    double centerX() const override;
    double centerY() const override;

    bool clustered() const override { return m_clustered; }
    void setClustered(bool clustered) override;
    int numClusters() const override { return m_numClusters; }
    void setNumClusters(int count) override { m_numClusters = count; }
    double clusterCenterX() const override { return m_clusterCenterX; }
    void setClusterCenterX(double x) override { m_clusterCenterX = x; }
    double clusterCenterY() const override { return m_clusterCenterY; }
    void setClusterCenterY(double y) override { m_clusterCenterY = y; }
    QList<MarkerModel> clusteredData() const override { return m_clusteredData; }
    // The first member's search icon is shown.
    void setClusteredData(const QList<MarkerModel>& data) override;
    QStringList clusteredIds() const override { return m_clusteredIds; }
    void setClusteredIds(const QStringList& ids) override { m_clusteredIds = ids; }
    IMarkerList clusteredMarkers() const override { return m_clusteredMarkers; }
    void setClusteredMarkers(const IMarkerList& markers) override { m_clusteredMarkers = markers; }

    // The URL of the icon shown in the pin.
    const QString& iconUrl() const { return m_iconUrl; }
    // The members' extent, each side moved out by 1.3 times its size.
    std::optional<MapExtent> clusterExtent() const;
    // Dispatches "onZoomCluster" with clusterExtent().
    void zoomOnCluster();

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    void showIcon(const QString& url);

    MarkerModel m_model;
    mutable std::optional<QString> m_uniqueId;
    bool m_clustered = false;
    int m_numClusters = -1;
    double m_clusterCenterX = 0;
    double m_clusterCenterY = 0;
    QList<MarkerModel> m_clusteredData;
    QStringList m_clusteredIds;
    IMarkerList m_clusteredMarkers;
    QString m_iconUrl;
    ImageLoader* m_loader = nullptr;
};

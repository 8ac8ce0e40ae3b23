#pragma once

#include "map/markers/DisplayMarker.h"
#include "map/markers/MarkerClusterFields.h"
#include "mapcore/geo/MapExtent.h"

#include <optional>

class ImageLoader;

// The pin of a proximity result: its search's icon, with a plus sign at the
// top-right corner while it stands for a cluster.
class BasicMarker : public MarkerClusterFields<DisplayMarker<IMarkerClusterizable>> {
public:
    static inline const QString CAST_ERROR = QStringLiteral("Impossible de caster le model en ProxSearchSRM");
    static constexpr double MIN_WIDTH = 16;
    static constexpr double MIN_HEIGHT = 15;

    explicit BasicMarker(QGraphicsItem* parent = nullptr);
    ~BasicMarker() override;

    MarkerModel model() const override { return m_model; }
    // Anything but a proximity result leaves no model (logged).
    void setModel(const MarkerModel& model) override;
    // The result's position, or the cluster centre while clustered.
    double centerX() const override;
    double centerY() const override;

    // The plus sign shows while clustered.
    void setClustered(bool clustered) override;
    // The first member's search icon is shown.
    void setClusteredData(const QList<MarkerModel>& data) override;

    // The URL of the icon shown in the pin.
    const QString& iconUrl() const { return m_iconUrl; }
    // The members' extent, each side moved out by 1.3 times its size.
    std::optional<MapExtent> clusterExtent() const;
    // Dispatches "onZoomCluster" with clusterExtent().
    void zoomOnCluster();

    // Takes in the plus sign while clustered.
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    void showIcon(const QString& url);
    QRectF badgeRect() const;

    MarkerModel m_model;
    QString m_iconUrl;
    ImageLoader* m_loader = nullptr;
};

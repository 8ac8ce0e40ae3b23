#pragma once

#include "map/markers/IMulipleMarkerManaged.h"
#include "map/markers/MarkerManagerBase.h"

#include "mapcore/geo/MapExtent.h"

#include <QPointer>

#include <optional>

class ClusterMarkerEvent;
class InfoBubbleManagerBase;
class MarkerEvent;

// The clustered set of the registry: its markers come from the registry's
// factory, a tap on a cluster zooms in on its members and a tap on any other
// marker opens its bubble.
class MarkerManager : public MarkerManagerBase, public IMulipleMarkerManaged {
    Q_OBJECT
public:
    static inline const QString NO_CLUSTER_EXTENT = QStringLiteral("Impossible de déterminer l'emprise du cluster");
    // A tap on a cluster zooms in rather than opening a bubble.
    static inline bool ZOOM_AUTOMATIC_ON_CLUSTER = true;
    // Each side of the members' extent moves out by this times its size.
    static constexpr double CLUSTER_EXTENT_INFLATE = 1.3;
    // Map units: a forced-extent map does not zoom on a smaller cluster.
    static constexpr double MIN_CLUSTER_ZOOM_SIZE = 5;

    explicit MarkerManager(QObject* parent = nullptr);
    ~MarkerManager() override;

    InfoBubbleManagerBase* infoBubbleManager() const { return m_infoBubbleManager; }
    void setInfoBubbleManager(InfoBubbleManagerBase* manager) { m_infoBubbleManager = manager; }
    IMultiMarkerManager* multiMarkerManager() const { return m_multiMarkerManager; }
    void setMultiMarkerManager(IMultiMarkerManager* registry) override { m_multiMarkerManager = registry; }

    // Reports "onCount" after every refresh while the set is shown.
    void refreshMarkersPosition(Event* event = nullptr) override;

    void onMarkerClick(MarkerEvent& event);
    // Zooms the map so that the extent fills it along its longer side.
    void onZoomCluster(ClusterMarkerEvent& event);

    double paddingTop() const override { return 10; }
    double paddingLeft() const override { return 10; }
    double paddingRight() const override { return 10; }
    double paddingBottom() const override { return -10; }

protected:
    IMarkerPtr getMarkerInstance() override;
    QString getClusterUniqueId(const IMarkerList& group) override;
    void dispatchCount();
    // Asks the bubble manager, when set, to show the marker's bubble.
    virtual void openBubble(const IMarkerPtr& marker);

private:
    // The enlarged extent of a cluster to zoom to; none when it is not zoomed.
    std::optional<MapExtent> clusterZoomExtent(const IMarkerPtr& marker) const;

    InfoBubbleManagerBase* m_infoBubbleManager = nullptr;
    IMultiMarkerManager* m_multiMarkerManager = nullptr;
};

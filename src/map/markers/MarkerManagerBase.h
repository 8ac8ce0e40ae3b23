#pragma once

#include "map/markers/IMarkerManager.h"

#include <QHash>
#include <QPointF>
#include <QPointer>

#include <limits>
#include <memory>
#include <optional>

class MapContainer;
class MapManagerBase;
class MarkerClusterer;
class OverlayCanvas;

using MarkerIdIndex = QHash<QString, IMarkerPtr>;

// The generic marker set: at every refresh each marker's map position becomes
// a screen anchor, markers outside the container (less the paddings) or
// without position are hidden, close ones are grouped into cluster markers
// when clustered, and what remains is placed.
class MarkerManagerBase : public IMarkerManager {
    Q_OBJECT
public:
    static inline const QString NO_MARKER_INSTANCE = QStringLiteral("Impossible de récupérer une instance de Marker");
    static inline const QString NO_CLUSTER = QStringLiteral("Impossible de créer le Cluster...");
    static inline const QString NOT_A_DISPLAY_OBJECT =
        QStringLiteral("Impossible d'ajouter le Marker au conteneur, cast en DisplayObject échoué");

    // The most markers one refresh places.
    static inline double NB_RESULTS_MAX = std::numeric_limits<double>::infinity();
    // Pixels: a display marker is not moved by less.
    static constexpr double MIN_DIFF_THRESHOLD = 1;
    static constexpr double CLUSTER_ZOOM_COEFF = 1;

    explicit MarkerManagerBase(QObject* parent = nullptr);
    ~MarkerManagerBase() override;

    QString id() const override { return m_id; }
    virtual void setId(const QString& id);

    IMarkerPtr getMarkerById(const QString& id) const override;
    IMarkerPtr addMarker(const MarkerModel& model, const QString& id, bool noRefresh = false,
                         bool returnExisting = false) override;
    void removeMarker(const QString& id) override;
    void removeAllMarkers() override;
    void setVisibility(bool visible) override;
    bool markersShown() const { return m_markersShown; }
    void switchPinsVisibility(Event* event = nullptr) override;
    // Skipped while the map has no extent yet or the map or container has no size.
    void refreshMarkersPosition(Event* event = nullptr) override;
    void hideAll(Event* event = nullptr) override;

    bool clustered() const { return m_clustered; }
    // True makes a new clusterer, false drops it.
    void setClustered(bool clustered);
    // None unless clustered; made on first read.
    MarkerClusterer* clusterer();

    const IMarkerList& getMarkers() const { return m_markers; }
    const IMarkerList& displayedMarkers() const { return m_displayedMarkers; }
    // Visible displayed markers; a cluster counts its members.
    int numVisibleMarkers() const;
    virtual void addDisplayedMarker(const IMarkerPtr& marker);
    void removeDisplayedMarker(const IMarkerPtr& marker);
    bool isMarkerAlreadyPresent(const QString& id) const;
    IMarkerPtr isDisplayedMarkerAlreadyPresent(const QString& id) const;

    OverlayCanvas* markersContainer() const;
    virtual void setMarkersContainer(OverlayCanvas* container);
    MapManagerBase* mapManager() const;
    // Takes the map manager's widget now or on its "mapContainerSet", and
    // refreshes on its "scaleChanged" and "onExtentChanged".
    void setMapManager(MapManagerBase* mapManager);
    MapContainer* mapContainer() const;
    virtual void setMapContainer(MapContainer* container);

    // Adds again, once, the models whose marker could not be made.
    void processInErrorMarkers();
    bool keepMarkersInError() const { return m_keepMarkersInError; }
    const QHash<QString, MarkerModel>& markersInError() const { return m_markersInError; }
    void bringMarkerOnTop(const IMarkerPtr& marker);

    // An anchor is a candidate only strictly inside the container less these.
    virtual double paddingTop() const { return 30; }
    virtual double paddingLeft() const { return 0; }
    virtual double paddingRight() const { return 10; }
    virtual double paddingBottom() const { return 10; }

    // The screen anchor of a map position; none while the map has no extent.
    std::optional<QPointF> toAnchor(double x, double y) const;

protected:
    // A new marker for this set; none here.
    virtual IMarkerPtr getMarkerInstance();
    // The id a cluster of these members carries; null here.
    virtual QString getClusterUniqueId(const IMarkerList& group);
    virtual void placeMarker(const IMarkerPtr& marker);
    virtual void addToContainer(const IMarkerPtr& marker);
    virtual void removeFromContainer(const IMarkerPtr& marker);
    // The markers placed by the last refresh, clusters included, in order.
    // Gives false when the refresh was skipped.
    bool refreshPositions();
    // Leaves the request queue's "ReleaseApplication" to others.
    void withdrawReleaseRefresh();

private:
    void onMapContainerSet(Event& event);
    void onRefreshEvent(Event& event);
    // The markers to place, clusters made; empty when none.
    IMarkerList clusterCandidates(const IMarkerList& candidates);
    bool canRefresh() const;

    QString m_id;
    IMarkerList m_markers;
    IMarkerList m_displayedMarkers;
    // Both lists by id, in step with them.
    MarkerIdIndex m_markersById;
    MarkerIdIndex m_displayedById;
    bool m_markersShown = true;
    bool m_clustered = false;
    std::unique_ptr<MarkerClusterer> m_clusterer;
    QHash<QString, MarkerModel> m_markersInError;
    bool m_keepMarkersInError = true;
    QPointer<OverlayCanvas> m_markersContainer;
    QPointer<MapManagerBase> m_mapManager;
    QPointer<MapContainer> m_mapContainer;
    ListenerId m_releaseListener;
};

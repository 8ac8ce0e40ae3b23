#pragma once

#include "map/markers/IMultiMarkerManager.h"
#include "map/markers/MarkerModel.h"
#include "map/markers/MultiMarkerManagerEvent.h"
#include "protocol/events/ManagerBase.h"

#include <QHash>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <limits>

class Event;
class IMapProxSearchManager;
class IMarkerFactory;
class IMarkerManager;
class InfoBubbleManagerBase;
class MapContainer;
class MapEvent;
class MapManagerBase;
class MarkerManagerCountEvent;
class MarkerManagerEvent;
class MarkerManagerFactory;
class OverlayCanvas;

// The one registry of marker sets, each a marker manager under a text id.
// Callers add markers, refresh, empty, show and hide sets here; adding never
// redraws, so a batch of additions is followed by one refresh. The registry
// also routes plain taps (the shown bubble first, then the nearest painted
// pin), moves the markers and bubble groups with the finger during a drag, and
// keeps at most NB_SIMULT_SEARCH sets shown.
class MultiMarkerManager : public ManagerBase, public IMultiMarkerManager {
    Q_OBJECT
public:
    // Ids of the fixed sets; each value is its own name. Any other id is the
    // label of a proximity search.
    static inline const QString SEARCH_MARKER_MANAGER_ID = QStringLiteral("SEARCH_MARKER_MANAGER_ID");
    static inline const QString ITINERAIRE_MARKER_MANAGER_ID = QStringLiteral("ITINERAIRE_MARKER_MANAGER_ID");
    static inline const QString GEOCODING_MARKER_MANAGER_ID = QStringLiteral("GEOCODING_MARKER_MANAGER_ID");
    static inline const QString GEOLOCATION_MARKER_MANAGER_ID = QStringLiteral("GEOLOCATION_MARKER_MANAGER_ID");
    static inline const QString MODIF_GEOM_MARKER_MANAGER_ID = QStringLiteral("MODIF_GEOM_MARKER_MANAGER_ID");
    static inline const QString OFFLINE_MARKER_MANAGER_ID = QStringLiteral("OFFLINE_MARKER_MANAGER_ID");

    // Pixels: the tap radius, compared squared.
    static constexpr int TOUCH_PERIMETER = 50;
    // The most sets shown at once; -1 switches the limit and the shown list off.
    static inline int NB_SIMULT_SEARCH = 6;
    // Priority of the tap listener, so that it runs before the other listeners of plain taps.
    static constexpr int CLICK_PRIORITY = 10;

    static inline const QString ADDING_LOG = QStringLiteral("Ajout du MarkerManager à l'id: ");
    static inline const QString ALREADY_ADDED = QStringLiteral("MarkerManager déjà ajouté");
    static inline const QString NOT_MANAGED =
        QStringLiteral("Impossible d'ajouter l'instance de MarkerManager, elle n'implémente pas");
    static inline const QString NO_MARKER_FACTORY =
        QStringLiteral("Impossible de générer une instance de IMarker, aucune MarkerFactory");
    static inline const QString CREATION_ERROR = QStringLiteral("Erreur pendant la création du MarkerManager");
    static inline const QString EMPTYING_LOG = QStringLiteral("Suppression des Marker sur le MarkerManager ");
    static inline const QString VISIBILITY_LOG = QStringLiteral("Visibilité des Marker sur le MarkerManager ");
    static inline const QString NO_PROX_SEARCH_MANAGER = QStringLiteral("Impossible de déterminer le ProxSearchManager");
    static inline const QString NO_MARKER_MANAGER = QStringLiteral("Impossible de déterminer le MarkerManager");

    explicit MultiMarkerManager(QObject* parent = nullptr);
    ~MultiMarkerManager() override;

    // References; the map screen sets the two groups when it is created.
    IMarkerFactory* markerFactory() const { return m_markerFactory; }
    void setMarkerFactory(IMarkerFactory* factory) { m_markerFactory = factory; }
    MarkerManagerFactory* markerManagerFactory() const { return m_markerManagerFactory; }
    void setMarkerManagerFactory(MarkerManagerFactory* factory) { m_markerManagerFactory = factory; }
    IMapProxSearchManager* proxSearchManager() const { return m_proxSearchManager; }
    void setProxSearchManager(IMapProxSearchManager* manager) { m_proxSearchManager = manager; }
    InfoBubbleManagerBase* infoBubbleManager() const { return m_infoBubbleManager; }
    void setInfoBubbleManager(InfoBubbleManagerBase* manager) { m_infoBubbleManager = manager; }
    MapManagerBase* mapManager() const;
    // A new map manager is followed: its widget is taken on its "mapContainerSet".
    void setMapManager(MapManagerBase* manager);
    MapContainer* mapContainer() const;
    // Taken once: listens to its plain taps, drags and drag ends.
    void setMapContainer(MapContainer* container);
    OverlayCanvas* markersContainer() const;
    void setMarkersContainer(OverlayCanvas* container);
    OverlayCanvas* infoBubbleContainer() const;
    void setInfoBubbleContainer(OverlayCanvas* container);

    // The registered sets by id. Managers the registry created belong to it;
    // the others to whoever registered them.
    QHash<QString, IMarkerManager*> markerManagers() const;
    void setMarkerManagers(const QHash<QString, IMarkerManager*>& managers);
    // Ids in the order of registration: the order taps ask the sets in.
    const QStringList& markerManagerIds() const { return m_order; }
    IMarkerManager* markerManager(const QString& id) const;

    void addMarkerManager(const QString& id, IMarkerManager* manager);
    IMarkerPtr getMarkerInstance(IMarkerManager* manager) override;
    // Creates and registers the set when needed; never redraws. None when the
    // marker id was already there (its model is replaced) or nothing was made.
    IMarkerPtr addMarker(const QString& managerId, const MarkerModel& model = {}, const QString& markerId = {});
    IMarkerPtr getMarker(const QString& managerId, const QString& markerId) const;
    // Refreshes the set when registered, then keeps the shown bubble on top.
    void refresh(const QString& managerId);
    void refreshAll(Event* event = nullptr);
    // Removes every marker of the set and closes the bubble; the device position stays.
    void emptyMarkerManager(const QString& managerId);
    void reset();
    void setVisibility(const QString& managerId, bool visible);
    void temporaryHideMarkerManagers();
    void temporaryShowMarkerManagers();

    // Oldest first; empty while NB_SIMULT_SEARCH is -1.
    const QStringList& shownIds() const { return m_shownIds; }
    const QStringList& temporarilyHiddenIds() const { return m_temporarilyHiddenIds; }

    // The nearest painted pin within the tap radius of a point in the map's
    // pixels, over the bitmap sets in registration order; none when nothing is
    // strictly within it.
    struct Hit {
        IMarkerPtr marker;
        IMarkerManager* manager = nullptr;
        double squaredDistance = std::numeric_limits<double>::infinity();
    };
    Hit nearestMarker(const QPointF& point) const;

    // Tap handling, public so that a screen can route a tap it caught itself.
    void onClickedNoPan(MapEvent& event);

private:
    void onMapContainerSet(Event& event);
    void onPanned(MapEvent& event);
    void onStopPanning(MapEvent& event);
    void onMarkerRemoved(MarkerManagerEvent& event);
    void onCount(MarkerManagerCountEvent& event);
    void onMarkersTooMany(MarkerManagerEvent& event);
    // The registered set, or a new one from the factory, registered; none (logged) when it cannot be made.
    IMarkerManager* getOrCreateMarkerManager(const QString& id, const QString& method);
    void moveContainersBy(const QPointF& delta);
    void putContainersBack();

    IMarkerFactory* m_markerFactory = nullptr;
    MarkerManagerFactory* m_markerManagerFactory = nullptr;
    IMapProxSearchManager* m_proxSearchManager = nullptr;
    InfoBubbleManagerBase* m_infoBubbleManager = nullptr;
    QPointer<MapManagerBase> m_mapManager;
    QPointer<MapContainer> m_mapContainer;
    QPointer<OverlayCanvas> m_markersContainer;
    QPointer<OverlayCanvas> m_infoBubbleContainer;
    QHash<QString, QPointer<IMarkerManager>> m_markerManagers;
    QStringList m_order;
    QStringList m_shownIds;
    QStringList m_temporarilyHiddenIds;
    ListenerId m_mapContainerSetListener;
};

#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class InfoBubbleManagerBase;
class MapManagerBase;
class MarkerManagerBase;
class OverlayCanvas;

// Makes the marker manager of a set the first time its id is used. The class
// follows the id: ids registered with setMarkerManagerClass get their own
// class (the results, device-position and offline-edit sets), any other id
// the basic class.
class MarkerManagerFactory {
public:
    static inline const QString NOT_READY =
        QStringLiteral("Impossible de générer un MarkerManager, mapManager ou markersContainer non défini");

    // Makes a manager; its owner is set by the caller.
    using Creator = std::function<MarkerManagerBase*()>;

    MarkerManagerFactory();

    OverlayCanvas* markersContainer() const;
    void setMarkersContainer(OverlayCanvas* container);
    MapManagerBase* mapManager() const;
    void setMapManager(MapManagerBase* mapManager);
    InfoBubbleManagerBase* infoBubbleManager() const { return m_infoBubbleManager; }
    void setInfoBubbleManager(InfoBubbleManagerBase* manager) { m_infoBubbleManager = manager; }

    // The class for ids with no class of their own; MarkerManager at first.
    const Creator& basicMarkerManager() const { return m_basicMarkerManager; }
    void setBasicMarkerManager(Creator creator);
    // The class of one id; an empty creator gives the id back to the basic class.
    void setMarkerManagerClass(const QString& id, Creator creator);

    // A new manager given the container, the map manager, the bubble manager
    // and the id, in that order; none (logged) without a map manager or
    // container. The caller owns it.
    MarkerManagerBase* getMarkerManager(const QString& id = QString());

private:
    QPointer<OverlayCanvas> m_markersContainer;
    QPointer<MapManagerBase> m_mapManager;
    InfoBubbleManagerBase* m_infoBubbleManager = nullptr;
    Creator m_basicMarkerManager;
    QHash<QString, Creator> m_classes;
};

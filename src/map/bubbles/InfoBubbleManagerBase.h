#pragma once

#include "protocol/events/ManagerBase.h"
#include "protocol/net/XmlAnswer.h"

#include <QPointF>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class BaseMappingTool;
class CommandManager;
class Event;
class IFicheInfoManager;
class IInfoBubble;
class IInfoBubbleFactory;
class IMarker;
class InfoBubbleEvent;
class MapContainer;
class MapManagerBase;
class MarkerManagerEvent;
class OverlayCanvas;
using IMarkerPtr = std::shared_ptr<IMarker>;

// Keeps one bubble per marker and shows at most one at a time, placed so that
// its arrow points at the marker; pans the map when the bubble would be hard to
// see, asks the server to highlight a proximity result and answers a tap on the
// map before the markers do.
class InfoBubbleManagerBase : public ManagerBase {
    Q_OBJECT
public:
    static inline const QString NO_FACTORY_LOG = QStringLiteral("InfoBubbleFactory introuvable, abort");
    static inline const QString NO_SHEET_LOG = QStringLiteral("Aucune fiche info associée à l'élément");
    // Room kept between the bubble's tallest and the map's height.
    static constexpr int MAX_HEIGHT_ROOM = 130;
    // How far the marker may lie from the group's centre before the map is recentred.
    static constexpr int MIN_CENTER_OFFSET = 120;
    static inline int MIN_TOP_PADDING = 60;
    static inline int MIN_LEFT_PADDING = 10;
    static inline int MIN_RIGHT_PADDING = 10;
    static inline int MIN_BOTTOM_PADDING = 10;
    // Delay between making a bubble and showing it; tests may shorten it.
    static inline int SHOW_DELAY_MS = 100;

    explicit InfoBubbleManagerBase(QObject* parent = nullptr);
    ~InfoBubbleManagerBase() override;

    // Extra upward pan when the bubble passes the bottom margin.
    int offsetInfoBubbleYArrow() const { return m_offsetInfoBubbleYArrow; }
    void setOffsetInfoBubbleYArrow(int pixels) { m_offsetInfoBubbleYArrow = pixels; }

    OverlayCanvas* infoBubbleContainer() const;
    void setInfoBubbleContainer(OverlayCanvas* container);
    MapManagerBase* mapManager() const;
    void setMapManager(MapManagerBase* manager);
    BaseMappingTool* mappingTool() const;
    void setMappingTool(BaseMappingTool* tool);
    // Without a mapping tool, the map is panned through these commands.
    CommandManager* commandManager() const { return m_commandManager; }
    void setCommandManager(CommandManager* manager) { m_commandManager = manager; }
    IInfoBubbleFactory* infoBubbleFactory() const { return m_infoBubbleFactory; }
    void setInfoBubbleFactory(IInfoBubbleFactory* factory) { m_infoBubbleFactory = factory; }
    IFicheInfoManager* ficheInfoManager() const;
    void setFicheInfoManager(IFicheInfoManager* manager);
    IInfoBubble* shownInfoBubble() const { return m_shownInfoBubble; }

    // Shows the bubble of a marker, making it when needed.
    void addInfoBubble(const IMarkerPtr& marker, bool updateMapIfNeeded = true);
    // The cached bubble of the marker, or none.
    IInfoBubble* getInfoBubble(const IMarkerPtr& marker) const;
    // Highlights the bubble's proximity result on the server's map image.
    void selectObjectOnMap(IInfoBubble* bubble);
    // Places the shown bubble over its marker again; with updateMap, also holds it in view.
    void refreshInfoBubblePosition(bool updateMap = false);
    void bringBubbleOnTop();
    // A tap at `point` (bubble group pixels) on the shown bubble opens what it opens.
    bool hitTest(const QPointF& point, double tolerance);
    // Hides the shown bubble; it stays cached.
    void onCloseBubble();
    // Forgets the bubble of a removed marker.
    void onMarkerRemoved(MarkerManagerEvent& event);
    // Closes the shown bubble and forgets every bubble.
    void reset();

protected:
    void selectObjectOnMapHandler(const XmlAnswer& answer);

private:
    void showInfoBubble(IInfoBubble* bubble, bool updateMapIfNeeded);
    void whenCreated(IInfoBubble* bubble, std::function<void()> then);
    void holdInView(IInfoBubble* bubble);
    void forget(const QString& uniqueId);
    void adopt(IInfoBubble* bubble);
    MapContainer* mapContainer() const;
    void onExtentChanged(Event& event);
    void onRefreshPosition(InfoBubbleEvent& event);
    void onCloseBubbleEvent(InfoBubbleEvent& event);
    void onGetInfo(InfoBubbleEvent& event);
    void onAddToRouting(InfoBubbleEvent& event);
    void onLinkClicked(InfoBubbleEvent& event);

    int m_offsetInfoBubbleYArrow = 45;
    QPointer<OverlayCanvas> m_infoBubbleContainer;
    QPointer<MapManagerBase> m_mapManager;
    QPointer<BaseMappingTool> m_mappingTool;
    CommandManager* m_commandManager = nullptr;
    IInfoBubbleFactory* m_infoBubbleFactory = nullptr;
    QPointer<IFicheInfoManager> m_ficheInfoManager;
    IInfoBubble* m_shownInfoBubble = nullptr;
    std::map<QString, std::unique_ptr<IInfoBubble>> m_bubbles;
};

/*
 * Keeps the pointers a bubble manager works with and gives each bubble operation a neutral
 * default. The setters only store what they are handed: no listener is attached and nothing is
 * redrawn. The operations ignore their arguments, send nothing and leave the stored pointers as
 * they are, so they can be called in any order.
 */
#include "map/InfoBubbleManagerBase.h"

#include "app/IFicheInfoManager.h"
#include "map/IInfoBubble.h"
#include "map/IInfoBubbleFactory.h"
#include "map/MapManagerBase.h"
#include "mapcore/MapContainer.h"
#include "mapcore/BaseMappingTool.h"

InfoBubbleManagerBase::InfoBubbleManagerBase(QObject* parent) : ManagerBase(parent) {}

InfoBubbleManagerBase::~InfoBubbleManagerBase() = default;

OverlayCanvas* InfoBubbleManagerBase::infoBubbleContainer() const { return m_infoBubbleContainer; }
void InfoBubbleManagerBase::setInfoBubbleContainer(OverlayCanvas* container) { m_infoBubbleContainer = container; }
MapManagerBase* InfoBubbleManagerBase::mapManager() const { return m_mapManager.data(); }
void InfoBubbleManagerBase::setMapManager(MapManagerBase* manager) { m_mapManager = manager; }
BaseMappingTool* InfoBubbleManagerBase::mappingTool() const { return m_mappingTool.data(); }
void InfoBubbleManagerBase::setMappingTool(BaseMappingTool* tool) { m_mappingTool = tool; }
IFicheInfoManager* InfoBubbleManagerBase::ficheInfoManager() const { return m_ficheInfoManager.data(); }
void InfoBubbleManagerBase::setFicheInfoManager(IFicheInfoManager* manager) { m_ficheInfoManager = manager; }

void InfoBubbleManagerBase::addInfoBubble(const IMarkerPtr&, bool) {}
// Null means that the marker has no bubble, so a caller must test the result before using it.
IInfoBubble* InfoBubbleManagerBase::getInfoBubble(const IMarkerPtr&) const { return nullptr; }
void InfoBubbleManagerBase::selectObjectOnMap(IInfoBubble*) {}
void InfoBubbleManagerBase::refreshInfoBubblePosition(bool) {}
void InfoBubbleManagerBase::bringBubbleOnTop() {}
// False tells the caller that the point was not taken, whatever its position.
bool InfoBubbleManagerBase::hitTest(const QPointF&, double) { return false; }
void InfoBubbleManagerBase::onCloseBubble() {}
void InfoBubbleManagerBase::onMarkerRemoved(MarkerManagerEvent&) {}
void InfoBubbleManagerBase::reset() {}
void InfoBubbleManagerBase::selectObjectOnMapHandler(const XmlAnswer&) {}

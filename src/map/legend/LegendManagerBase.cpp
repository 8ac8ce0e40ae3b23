/*
 * Carries a tick in the legend to the map widget, to the server, or to both. A menu toggle is
 * wrapped in a temporary entry and event, so it takes the same virtual onToggleVisibility path as
 * a legend event and a subclass can intercept either. Client layers are switched by id on the
 * widget; the others become a state string that refreshLegendState sends with the current extent
 * and output size. Without a map, widget changes are skipped silently, whereas a server refresh
 * without a map manager is logged.
 */
#include "map/legend/LegendManagerBase.h"

#include "app/menu/IAnalysisManager.h"
#include "app/ports/IMapManager.h"
#include "mapcore/layers/IMapLayer.h"
#include "mapcore/layers/LayerManager.h"
#include "mapcore/view/MapContainer.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/IFormatterFactory.h"
#include "protocol/net/RequestManager.h"

namespace {

// Layers drawn by the client itself: the server knows nothing of them.
bool isClientLayer(const QString& layerType)
{
    // SELECTION_LAYER is not listed: LegendManager handles "layer" entries of that type before the
    // base method is reached.
    return layerType == LegendItemLayerType::DRAW || layerType == LegendItemLayerType::SNAP
        || layerType == LegendItemLayerType::MOD_GEOM || layerType == LegendItemLayerType::SELECTION;
}

} // namespace

LegendManagerBase::LegendManagerBase(QObject* parent)
    : ILegendManager(parent)
{
}

void LegendManagerBase::setMapManager(IMapManager* mapManager)
{
    m_mapManager = mapManager;
}

void LegendManagerBase::setAnalysisManager(IAnalysisManager* analysisManager)
{
    if (analysisManager)
        m_analysisManager = analysisManager;
}

MapContainer* LegendManagerBase::mapContainer() const
{
    // The map manager is held in a QPointer, so this also gives null after that object has been
    // destroyed.
    return m_mapManager ? m_mapManager->mapContainer() : nullptr;
}

void LegendManagerBase::toggleLayerVisibility(const QString& layerType, const QString& label, bool checked)
{
    // The entry has no children, so a menu toggle touches no web service layers beneath it.
    auto item = std::make_shared<LegendItem>();
    item->setType(LegendItemType::LAYER);
    item->setLayerType(layerType);
    item->setLabel(label);
    item->setState(checked ? CheckTreeType::CHECKED : CheckTreeType::UNCHECKED);
    LegendEvent event(LegendEvent::ON_TOGGLE_VISIBILITY, item, false);
    onToggleVisibility(event);
}

void LegendManagerBase::onToggleVisibility(LegendEvent& event)
{
    const LegendItemPtr& item = event.legendItem();
    if (!item)
        return;
    const bool ticked = item->state() == CheckTreeType::CHECKED;
    if (isClientLayer(item->layerType())) {
        updateMapLayerVisibility(item->label(), ticked);
    } else {
        // A web service entry is switched on both sides: its layer on the widget, and its state on
        // the server.
        if (item->type() == LegendItemType::WEB_SERVICE)
            updateMapLayerVisibility(item->label(), ticked);
        // A ticked entry labelled "Routes" sends "Routes=1", an unticked one "Routes=0".
        refreshLegendState(item->label() + (ticked ? QStringLiteral("=1") : QStringLiteral("=0")));
    }
    // Web service children follow the parent's tick on the widget only, with no server request of
    // their own. Just one level is visited, and the children's own states stay as they were.
    if (item->type() == LegendItemType::LAYER) {
        for (const LegendItemPtr& child : item->children()) {
            if (child && child->type() == LegendItemType::WEB_SERVICE)
                updateMapLayerVisibility(child->label(), ticked);
        }
    }
}

void LegendManagerBase::refreshLegendState(const QString& state)
{
    if (!m_mapManager) {
        DebugLogger::error(NO_MAP_MANAGER_LOG + state, this, QStringLiteral("refreshLegendState"));
        return;
    }
    // The extent is followed by an empty parameter: the server expects "!TOOLTIPS=0!" there.
    const QString extent = m_mapManager->currentExtentFormattedOrvik() + QStringLiteral("!TOOLTIPS=0!");
    // The map manager supplies the extent, the output size and the callback, which is why it is
    // checked before anything is built.
    const QString command = FormatterFactory::getInstance()->createUpdateLegendCommand(
        extent, state, m_mapManager->outputSize(), m_dontGetLegendXMLBack);
    RequestManager::getInstance()->sendRequest(command, m_mapManager->sendToMapCallback(), std::nullopt, false,
                                               false);
}

void LegendManagerBase::updateMapLayerVisibility(const QString& layerId, bool shown)
{
    MapContainer* map = mapContainer();
    if (!map)
        return;
    // Callers in this class pass the entry's label as the id, so a widget layer is found only if
    // its id equals the label.
    IMapLayer* layer = map->layerManager()->getLayerById(layerId);
    if (!layer)
        return;
    if (shown)
        layer->show();
    else
        layer->hide();
}

void LegendManagerBase::onDeleteAnalysis(LegendEvent& event)
{
    if (!m_analysisManager) {
        DebugLogger::warn(NO_ANALYSIS_MANAGER_LOG, this, QStringLiteral("onDeleteAnalysis"));
        return;
    }
    if (event.legendItem())
        m_analysisManager->removeAnalysis(event.legendItem()->label());
}

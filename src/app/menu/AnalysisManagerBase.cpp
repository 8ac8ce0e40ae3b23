/*
 * Sends analysis commands built from the map's current extent and size, then reads the classes of
 * the last requested analysis from the legend of a map answer. A bus request records the entry and
 * its name before launching; a later legend that contains the name fills the entry and ends the
 * wait. Launching and removing both need a map manager set beforehand, and otherwise log an error
 * and send nothing.
 */
#include "app/menu/AnalysisManagerBase.h"

#include "app/menu/AnalysisEvent.h"
#include "app/menu/AnalysisManagerEvent.h"
#include "app/ports/IMapManager.h"
#include "app/menu/MenuOrvikEvent.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/events/EventBroker.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/IFormatterFactory.h"
#include "protocol/net/RequestManager.h"

AnalysisManagerBase::AnalysisManagerBase(QObject* parent) : FilterableManager(parent)
{
    EventBroker::subscribe(MenuOrvikEvent::ON_ANALYSIS_REQUESTED, this, &AnalysisManagerBase::onAnalysisRequested);
}

AnalysisManagerBase::~AnalysisManagerBase()
{
    EventBroker::unsubscribe(MenuOrvikEvent::ON_ANALYSIS_REQUESTED, this, &AnalysisManagerBase::onAnalysisRequested);
}

void AnalysisManagerBase::setMapManager(IMapManager* mapManager)
{
    if (!mapManager || mapManager == m_mapManager)
        return;
    m_mapManager = mapManager;
    // The map answers of a new map manager are heard from its first launch on.
    m_listensToMapAnswers = false;
}

void AnalysisManagerBase::onAnalysisRequested(MenuOrvikEvent& event)
{
    if (!m_mapManager) {
        DebugLogger::error(NO_MAP_MANAGER_LOG, this, QStringLiteral("onAnalysisRequested"));
        return;
    }
    const MenuItemPtr& entry = event.menuItem();
    if (!entry)
        return;
    // One request is remembered at a time: if A and then B are requested before a legend arrives,
    // B alone is waited for. Recorded before the launch, so even an immediate answer finds it.
    m_latestMenuItem = entry;
    m_latestAnalysisName = entry->label();
    launchAnalysis(entry->label(), entry->itemType(), false);
}

void AnalysisManagerBase::launchAnalysis(const QString& name, int type, bool filterMode)
{
    const QString method = QStringLiteral("launchAnalysis");
    // Every caller needs the map's extent; without a map there is nothing to send.
    if (!m_mapManager) {
        DebugLogger::error(NO_MAP_MANAGER_LOG, this, method);
        return;
    }
    // The flag keeps later launches from registering the same handler again on this map manager.
    if (!m_listensToMapAnswers) {
        m_listensToMapAnswers = true;
        m_mapManager->listenToMapReceived(this, [this](const pugi::xml_node& legend) { onMapReceived(legend); });
    }
    const QString command = FormatterFactory::getInstance()->createAnalysisCommand(
        name, type, m_mapManager->currentExtentFormattedOrvik(), m_mapManager->outputSize(), filterMode, false,
        IFormatterFactory::NULL_XSL, false);
    // The mode decides who reads the answer: the filter loader, or the map manager, which treats
    // it as a map. Without a reader the command is not sent.
    const RequestCallback callback = filterMode ? loadFiltersCallback() : m_mapManager->sendToMapCallback();
    if (!callback) {
        DebugLogger::error(NO_CALLBACK_LOG, this, method);
        return;
    }
    // Listeners hear of the launch before the command is sent; a launch for filters stays silent.
    if (!filterMode) {
        AnalysisEvent launched(AnalysisEvent::ANALYSIS_LAUNCHED, name);
        EventBroker::broadcast(launched);
    }
    RequestManager::getInstance()->sendRequest(command, callback);
}

void AnalysisManagerBase::removeAnalysis(const QString& name)
{
    if (!m_mapManager) {
        DebugLogger::error(NO_MAP_MANAGER_LOG, this, QStringLiteral("removeAnalysis"));
        return;
    }
    const QString command = FormatterFactory::getInstance()->createRemoveAnalysisCommand(
        m_mapManager->currentExtentFormattedOrvik(), m_mapManager->outputSize(), name);
    // The answer itself tells nothing: the map is asked for again without the analysis.
    QPointer<IMapManager> map = m_mapManager;
    // Captures a guarded pointer to the map manager and not this object, so the answer may arrive
    // after either is gone.
    RequestManager::getInstance()->sendRequest(command, [map](const XmlAnswer&) {
        if (map)
            map->resetExtent();
    });
}

void AnalysisManagerBase::onMapReceived(const pugi::xml_node& legend)
{
    // A null name means nothing is awaited. A legend without the named layer leaves the name in
    // place, so the next map answer is searched too.
    if (m_latestAnalysisName.isNull() || !legend)
        return;
    const pugi::xml_node layer = findLegendLayer(legend, m_latestAnalysisName);
    if (!layer)
        return;
    // Cleared before the event goes out; done afterwards, it would wipe the name of a new request
    // made by a listener.
    m_latestAnalysisName = QString();
    fillMenuItemsForItemAnalysisNode(m_latestMenuItem, layer, true);
}

void AnalysisManagerBase::fillMenuItemsForItemAnalysisNode(const MenuItemPtr& entry, const pugi::xml_node& layer,
                                                           bool withEvent)
{
    // A layer without classes leaves the entry's present children alone.
    if (!entry || !layer.child("ITEMANALYSE"))
        return;
    MenuItemList classes;
    for (const pugi::xml_node& item : layer.children("ITEMANALYSE")) {
        const QString text = QString::fromUtf8(item.attribute("texte").value());
        const QString gif = QString::fromUtf8(item.attribute("gif").value());
        auto entryClass = std::make_shared<MenuItem>();
        // Label and icon each have a fallback attribute: with an empty "texte" and a "libelle" of
        // "0 - 10", the label is "0 - 10".
        entryClass->setLabel(text.isEmpty() ? QString::fromUtf8(item.attribute("libelle").value()) : text);
        entryClass->setIconPath(gif.isEmpty() ? QString::fromUtf8(item.attribute("pathIcon").value()) : gif);
        classes.append(entryClass);
    }
    // Replaces the children, so reading the same legend twice does not duplicate classes.
    entry->setChildren(classes);
    if (withEvent) {
        AnalysisManagerEvent event(AnalysisManagerEvent::ON_ADD_CHILDREN, entry, classes);
        dispatchEvent(event);
    }
}

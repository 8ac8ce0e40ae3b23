/*
 * Sends a query for the object under a tap on the map and hands the answer to the results
 * controller. The map manager announces its container through an event, after which the handler
 * listens to that container for taps. The answer is read into groups; each non-null group becomes
 * a text search and the first one supplies the shown results. The results controller and the
 * reader must be set before an answer with results arrives, otherwise its results are dropped with
 * a log entry.
 */
#include "map/build/ClickMapToolHandler.h"

#include "app/config/CapabilitiesConfig.h"
#include "app/ports/IMapManager.h"
#include "app/menu/TextSearch.h"
#include "map/search/IMainResultsController.h"
#include "map/search/IResultController.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/IFormatterFactory.h"
#include "protocol/net/RequestManager.h"
#include "protocol/util/XMLUtils.h"
#include "protocol/net/XmlAnswer.h"

ClickMapToolHandler::ClickMapToolHandler(QObject* parent) : QObject(parent) {}

ClickMapToolHandler::~ClickMapToolHandler()
{
    if (m_mapManager)
        m_mapManager->removeEventListener(MAP_CONTAINER_SET, this, &ClickMapToolHandler::onMapContainerSet);
    if (m_mapContainer)
        m_mapContainer->removeEventListener(MapEvent::ON_CLICK_MAP_INFO, this, &ClickMapToolHandler::onClickMapInfo);
}

void ClickMapToolHandler::setResultReader(std::unique_ptr<IResultController> reader)
{
    m_resultReader = std::move(reader);
}

void ClickMapToolHandler::setMapManager(IMapManager* manager)
{
    if (manager == m_mapManager)
        return;
    if (m_mapManager)
        m_mapManager->removeEventListener(MAP_CONTAINER_SET, this, &ClickMapToolHandler::onMapContainerSet);
    m_mapManager = manager;
    if (manager)
        manager->addEventListener(MAP_CONTAINER_SET, this, &ClickMapToolHandler::onMapContainerSet);
}

void ClickMapToolHandler::onMapContainerSet(Event&)
{
    if (!m_mapManager)
        return;
    // Stops listening after the first announcement; setMapManager with another manager starts
    // again.
    m_mapManager->removeEventListener(MAP_CONTAINER_SET, this, &ClickMapToolHandler::onMapContainerSet);
    setMapContainer(m_mapManager->mapContainer());
}

void ClickMapToolHandler::setMapContainer(MapContainer* container)
{
    if (container == m_mapContainer)
        return;
    if (m_mapContainer)
        m_mapContainer->removeEventListener(MapEvent::ON_CLICK_MAP_INFO, this, &ClickMapToolHandler::onClickMapInfo);
    m_mapContainer = container;
    if (container)
        container->addEventListener(MapEvent::ON_CLICK_MAP_INFO, this, &ClickMapToolHandler::onClickMapInfo);
}

QString ClickMapToolHandler::activeLayer() const
{
    return m_activeLayer.isEmpty() ? CapabilitiesConfig::clickActiveLayer : m_activeLayer;
}

void ClickMapToolHandler::onClickMapInfo(MapEvent& event)
{
    // A tap that another listener has claimed, or one without a coordinate, sends nothing, and
    // neither does a tap while offline.
    if (event.isDefaultPrevented() || !RequestManager::IS_ONLINE || !event.clickCoord)
        return;
    const QString layer = activeLayer();
    const QString command =
        FormatterFactory::getInstance()->createObjectClickCommand(*event.clickCoord, event.tolerance, layer);
    // The answer may arrive after the handler is gone; the guarded pointer is then null and the
    // answer is ignored.
    QPointer<ClickMapToolHandler> self(this);
    // With an active layer the user keeps tapping while the query runs.
    RequestManager::getInstance()->sendRequest(
        command,
        [self](const XmlAnswer& xml) {
            if (self)
                self->readClickAnswer(xml.root());
        },
        std::nullopt, !layer.isEmpty(), false);
}

void ClickMapToolHandler::readClickAnswer(const pugi::xml_node& answer)
{
    // Returns before touching the controller, so the earlier results stay.
    if (answer.child("RESULTAT").child("TOOMANY"))
        return;
    if (!m_mainResultController) {
        DebugLogger::warn(QStringLiteral("Aucun contrôleur de résultats, réponse ignorée"), this, "readClickAnswer");
        return;
    }
    m_mainResultController->setCurrentTextSearch(nullptr);
    // An answer without hits clears both lists, unlike TOOMANY.
    if (XMLUtils::descendants(answer, "RECHERCHE").isEmpty() || XMLUtils::descendants(answer, "ITEM").isEmpty()) {
        m_mainResultController->setTextSearches(std::nullopt);
        m_mainResultController->setSearchResults(std::nullopt);
        return;
    }
    if (!m_resultReader) {
        DebugLogger::error(NO_RESULT_READER, this, "readClickAnswer");
        return;
    }
    // Empties the reader before loading, as the same one is reused for each answer.
    m_resultReader->clear();
    m_resultReader->loadResults(answer);

    IMainResultsController::TextSearchList searches;
    std::shared_ptr<SearchResults> first;
    for (const std::shared_ptr<SearchResults>& group : m_resultReader->searchResults()) {
        if (!group)
            continue;
        auto search = std::make_shared<TextSearch>();
        search->setToggled(true);
        search->setLabel(group->searchName());
        QVariantList results;
        for (const SearchResultModelPtr& result : group->content())
            results << QVariant::fromValue(result);
        search->setResults(results);
        searches << search;
        // Null groups are skipped above, so this is the first usable group and matches
        // searches.first().
        if (!first)
            first = group;
    }
    // With no usable group the lists stay as they were; only the current search has been cleared
    // above.
    if (searches.isEmpty())
        return;
    // The list goes in before the current search, which is its first entry, and the results belong
    // to that same entry.
    m_mainResultController->setTextSearches(searches);
    m_mainResultController->setCurrentTextSearch(searches.first());
    m_mainResultController->setSearchResults(first->content());
}

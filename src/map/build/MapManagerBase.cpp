/*
 * Holds the state of the map shared by the rest of the application and drives its construction.
 * getFirstExtentHandler() stores the extent, the legend and the layer order; getServicesHandler()
 * then filters the services and hands all of this to a builder, so the extent answer must be
 * handled first. When the builder reports its end, onMapBuilt() connects the request handler,
 * unlocks the map and announces it. Container, builder and handler can each be absent, so methods
 * check for them before use. Subclasses supply the builder and, if they wish, the storing and the
 * start-up visibility.
 */
#include "map/build/MapManagerBase.h"

#include "map/build/IMapBuilder.h"
#include "map/build/MapBuildSteps.h"
#include "map/build/MapBuilderEvent.h"
#include "map/build/MapManagerEvent.h"
#include "map/build/RequestHandlerEvent.h"
#include "mapcore/vector/BasicVectorLayer.h"
#include "layers/overlays/ComponentLayer.h"
#include "mapcore/commands/CommandManager.h"
#include "mapcore/commands/DeleteFeatureCommand.h"
#include "mapcore/commands/DeleteFeatureMacroCommand.h"
#include "mapcore/layers/IRequestHandler.h"
#include "mapcore/layers/LayerManager.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/vector/SelectionManager.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/util/XMLUtils.h"

#include <algorithm>

namespace {
const QString FIRST_EXTENT_METHOD = QStringLiteral("getFirstExtentHandler");
const QString SERVICES_METHOD = QStringLiteral("getServicesHandler");

// Spaces around the number are accepted, so " 12.5 " gives 12.5. A missing element or unreadable
// text gives 0, which the caller cannot tell from a real 0.
double childNumber(const pugi::xml_node& answer, const char* name)
{
    bool ok = false;
    const double value = QString::fromUtf8(answer.child(name).text().get()).trimmed().toDouble(&ok);
    return ok ? value : 0;
}
}

MapManagerBase::MapManagerBase(QObject* parent)
    : IMapManager(parent)
{
}

MapManagerBase::~MapManagerBase() = default;

MapContainer* MapManagerBase::mapContainer() const
{
    return m_mapContainer.data();
}

// Setting the same container again does nothing, which avoids a second listener on it. Null
// detaches the current container and is announced like any other change.
void MapManagerBase::setMapContainer(MapContainer* container)
{
    if (container == m_mapContainer)
        return;
    if (m_mapContainer)
        m_mapContainer->removeEventListener(MapEvent::ON_EXTENT_CHANGED, this,
                                            &MapManagerBase::onContainerExtentChanged);
    m_mapContainer = container;
    // Announced before the extent listener is added, so extent changes made by listeners of this
    // event are not relayed.
    Event set(MAP_CONTAINER_SET);
    dispatchEvent(set);
    if (container)
        container->addEventListener(MapEvent::ON_EXTENT_CHANGED, this, &MapManagerBase::onContainerExtentChanged);
}

// The change is sent again as an event of the manager, so its listeners need not follow the
// container when it is replaced.
void MapManagerBase::onContainerExtentChanged(MapEvent& event)
{
    MapEvent relayed(MapEvent::ON_EXTENT_CHANGED, event.values());
    dispatchEvent(relayed);
}

// Null is ignored, so a manager once set can be replaced but not cleared.
void MapManagerBase::setCommandManager(CommandManager* manager)
{
    if (manager && manager != m_commandManager)
        m_commandManager = manager;
}

QString MapManagerBase::currentExtentFormattedOrvik() const
{
    const std::optional<MapExtent> extent = currentExtent();
    return extent ? extent->toVYServString() : QString();
}

// Empty until the container exists and has an extent; callers that move the map rely on this to do
// nothing before then.
std::optional<MapExtent> MapManagerBase::currentExtent() const
{
    if (!m_mapContainer || !m_mapContainer->hasExtent())
        return std::nullopt;
    return m_mapContainer->getExtent();
}

// The form is width@height in whole pixels: 1023.6 by 768 gives "1024@768". Empty without a
// container.
QString MapManagerBase::outputSize() const
{
    if (!m_mapContainer)
        return QString();
    return QString::number(qRound(m_mapContainer->mapWidth())) + QLatin1Char('@')
        + QString::number(qRound(m_mapContainer->mapHeight()));
}

RequestCallback MapManagerBase::sendToMapCallback()
{
    // Resolved when the answer arrives: the handler of that moment shows it.
    QPointer<MapManagerBase> self(this);
    return RequestCallback([self](const XmlAnswer& answer) {
        if (!self)
            return;
        if (!self->m_requestHandler) {
            DebugLogger::warn(QStringLiteral("Réponse de carte ignorée: la carte n'est pas construite"), self.data(),
                              QStringLiteral("sendToMapCallback"));
            return;
        }
        self->m_requestHandler->sendToMapCallback()(answer.root());
    });
}

// An empty value is logged and refused, so the previous extent stays in place.
void MapManagerBase::setInitialExtent(const QString& extent)
{
    if (extent.isEmpty()) {
        DebugLogger::error(QStringLiteral("Erreur lors de la modification de l'emprise initiale (vide)"), this,
                           QStringLiteral("initialExtent"));
        return;
    }
    m_initialExtent = extent;
    DebugLogger::info(QStringLiteral("Modification de l'emprise initiale: ") + extent, this,
                      QStringLiteral("initialExtent"));
}

void MapManagerBase::setInitialLegendStatus(const QString& status)
{
    if (status.isEmpty()) {
        DebugLogger::error(QStringLiteral("Erreur lors de la modification de la légende initiale (vide)"), this,
                           QStringLiteral("initialLegendStatus"));
        return;
    }
    m_initialLegendStatus = status;
    DebugLogger::info(QStringLiteral("Modification de l'état de légende initiale: ") + status, this,
                      QStringLiteral("initialLegendStatus"));
}

void MapManagerBase::setRequestHandler(IRequestHandler* handler)
{
    // Without this check, setting the same handler again would add a second ON_MAP_RECEIVED
    // listener to it.
    if (handler == m_requestHandler)
        return;
    m_requestHandler = handler;
    if (!handler)
        return;
    handler->addEventListener(RequestHandlerEvent::ON_MAP_RECEIVED, this,
                              [this](Event& event) { onMapReceived(event); });
    // The configuration may have been set before any handler existed; it is kept until now and
    // handed over here.
    if (m_toolTipConfiguration)
        handler->setToolTipConfiguration(m_toolTipConfiguration);
}

// Works in either order with setRequestHandler(): the configuration goes to the current handler at
// once, or waits for the next one.
void MapManagerBase::setToolTipConfiguration(std::shared_ptr<ToolTipConfiguration> configuration)
{
    m_toolTipConfiguration = std::move(configuration);
    if (m_requestHandler && m_toolTipConfiguration)
        m_requestHandler->setToolTipConfiguration(m_toolTipConfiguration);
}

void MapManagerBase::onMapReceived(Event& event)
{
    auto* received = dynamic_cast<RequestHandlerEvent*>(&event);
    if (!received)
        return;
    // Listeners may go away while the list is walked.
    const auto listeners = m_mapReceivedListeners;
    // Entries whose owner has been destroyed are skipped. The listeners run before the new scale
    // is recorded, so m_currentScaleMemory still holds the previous one while they work.
    for (const auto& [owner, listener] : listeners)
        if (owner)
            listener(received->legend());
    // Compared exactly: two answers in a row at 5000 announce the scale once, while 5000 followed
    // by 5000.5 announces a change.
    if (received->currentScale() == m_currentScaleMemory)
        return;
    m_currentScaleMemory = received->currentScale();
    MapEvent changed(MapEvent::SCALE_CHANGED, {m_currentScaleMemory});
    dispatchEvent(changed);
}

void MapManagerBase::listenToMapReceived(QObject* owner, MapReceivedListener listener)
{
    // Entries of destroyed owners are dropped at each registration, so the list does not keep
    // growing as screens come and go.
    std::erase_if(m_mapReceivedListeners, [](const auto& entry) { return !entry.first; });
    m_mapReceivedListeners.emplace_back(owner, std::move(listener));
}

// Takes ownership, and a null builder leaves the current one in place. Listeners of
// MAP_BUILDER_SET can attach to the new builder before it starts, because instanciateMapBuilder()
// calls instanciateLayers() only after this returns.
void MapManagerBase::setMapBuilder(std::unique_ptr<IMapBuilder> builder)
{
    if (!builder)
        return;
    if (m_mapBuilder)
        m_mapBuilder->removeEventListenersOf(this);
    m_mapBuilder = std::move(builder);
    Event set(MAP_BUILDER_SET);
    dispatchEvent(set);
    // onMapBuilt() is virtual, so this base-class pointer still calls a subclass's override.
    // onMapBuilt() removes the listener with the same pointer.
    m_mapBuilder->addEventListener(MapBuilderEvent::MAP_BUILT, this, &MapManagerBase::onMapBuilt);
}

// A subclass has to override this; the base version logs an error and returns null, and no builder
// is then set.
std::unique_ptr<IMapBuilder> MapManagerBase::getMapBuilder(MapContainer*, const std::optional<MapExtent>&,
                                                           const XmlAnswer&, const QStringList&)
{
    DebugLogger::error(QStringLiteral("La méthode getMapBuilder() doit être surchargée pour renvoyer un IMapBuilder"),
                       this, QStringLiteral("getMapBuilder"));
    return nullptr;
}

pugi::xml_node MapManagerBase::initialLegend() const
{
    return m_initialLegend;
}

pugi::xml_node MapManagerBase::services() const
{
    return m_services.root();
}

void MapManagerBase::setServiceNamesToLoad(const QStringList& names)
{
    m_serviceNamesToLoad = names;
}

// m_firstExtent is the extent from the server until the map is built; after that it is the one the
// container had at the end of the build.
void MapManagerBase::fitAll(Event*)
{
    if (m_firstExtent)
        setExtent(*m_firstExtent);
}

// Moves a copy and goes through setExtent(), so the container sees one change of extent.
void MapManagerBase::setCenter(double x, double y)
{
    std::optional<MapExtent> extent = currentExtent();
    if (!extent)
        return;
    MapExtent moved = extent->clone();
    moved.recenter(x, y);
    setExtent(moved);
}

// The extent for a scale depends on the size of the map, so the container's width and height are
// passed along, rounded to whole pixels.
void MapManagerBase::jumpToScale(double scale)
{
    const std::optional<MapExtent> extent = currentExtent();
    if (!extent)
        return;
    setExtent(extent->getCurrentExtentFromScale(qRound(m_mapContainer->mapWidth()),
                                                qRound(m_mapContainer->mapHeight()), scale));
}

void MapManagerBase::resetExtent()
{
    if (m_mapContainer)
        m_mapContainer->resetExtent();
}

void MapManagerBase::setExtent(const MapExtent& extent)
{
    if (m_mapContainer)
        m_mapContainer->setExtent(extent);
}

void MapManagerBase::jumpToNextBounds(Event*)
{
    if (m_mapContainer)
        m_mapContainer->jumpToNextBounds();
}

void MapManagerBase::jumpToPreviousBounds(Event*)
{
    if (m_mapContainer)
        m_mapContainer->jumpToPreviousBounds();
}

// An id without a layer is ignored, so the current selection is kept.
void MapManagerBase::selectLayerById(const QString& id)
{
    if (m_mapContainer && m_mapContainer->layerManager()->getLayerById(id))
        m_mapContainer->layerManager()->selectLayerById(id);
}

void MapManagerBase::addModGeomLayer(const QString& id, const pugi::xml_node& geometry,
                                     const std::optional<QList<int>>& geometryTypes)
{
    // One guard covers a missing container, a missing builder and an id already in use. In all
    // three cases nothing is added and no event goes out.
    if (!m_mapContainer || !m_mapBuilder || m_mapContainer->layerManager()->getLayerById(id)) {
        DebugLogger::warn(QStringLiteral("Impossible d'ajouter le layer de modification géométrique (déjà ajouté)"),
                          this, QStringLiteral("addModGeomLayer"));
        return;
    }
    m_mapBuilder->addXMLGeometryLayer(id, geometry, true, geometryTypes);
    MapEvent added(MapEvent::LAYER_ADDED, {id, LAYER_TYPE_MOD_GEOM});
    dispatchEvent(added);
}

void MapManagerBase::removeModGeomLayer(const QString& id)
{
    // A false result from removeLayerById() is logged as a failure, just like a missing container.
    if (!m_mapContainer || !m_mapContainer->layerManager()->removeLayerById(id))
        DebugLogger::warn(QStringLiteral("Impossible de supprimer le layer de modification géométrique"), this,
                          QStringLiteral("removeModGeomLayer"));
}

void MapManagerBase::addDrawLayer(const QString& id, const pugi::xml_node& geometry, bool replace)
{
    const QString method = QStringLiteral("addDrawLayer");
    if (!m_mapContainer || !m_mapBuilder) {
        DebugLogger::warn(QStringLiteral("Impossible d'ajouter le layer de dessin (carte non construite)"), this,
                          method);
        return;
    }
    IMapLayer* existing = m_mapContainer->layerManager()->getLayerById(id);
    // Replacing sends LAYER_DELETED before the later LAYER_ADDED, so listeners see the old layer
    // go before the new one comes under the same id. The old pointer is not dereferenced after the
    // removal.
    if (replace && dynamic_cast<BasicVectorLayer*>(existing)) {
        m_mapContainer->layerManager()->removeLayerById(id);
        MapEvent deleted(MapEvent::LAYER_DELETED, {id, LAYER_TYPE_DRAW});
        dispatchEvent(deleted);
    }
    // Without replace, an id in use is refused whatever the type of its layer.
    if (existing && !replace) {
        DebugLogger::warn(QStringLiteral("Impossible d'ajouter le layer de dessin (déjà ajouté)"), this, method);
        return;
    }
    m_mapBuilder->addXMLGeometryLayer(id, geometry);
    MapEvent added(MapEvent::LAYER_ADDED, {id, LAYER_TYPE_DRAW});
    dispatchEvent(added);
}

// Does nothing by default, so a manager without a store needs no override.
void MapManagerBase::storeAnswer(const QString&, const XmlAnswer&)
{
}

// Serves both server answers and replayed copies. Only those from the server are stored, under the
// key the subclass gives.
void MapManagerBase::getFirstExtentHandler(const XmlAnswer& answer, bool fromServer)
{
    if (fromServer)
        storeAnswer(firstExtentKey(), answer);
    // The answer is kept because m_initialLegend below is a pugixml node, a handle that does not
    // own the document it points into.
    m_firstExtentAnswer = answer;
    const pugi::xml_node root = answer.root();
    const double west = childNumber(root, "LEFT");
    const double east = childNumber(root, "RIGHT");
    const double north = childNumber(root, "TOP");
    const double south = childNumber(root, "BOTTOM");
    // The constructor takes north, south, east, west, which is not the order in which the values
    // are read above.
    m_firstExtent = MapExtent(north, south, east, west);
    m_initialLegend = root.child("LEGENDE");
    // getServicesHandler() adds to this order later, so it is rebuilt from the legend with each
    // extent answer.
    m_legendOrder = MapBuildSteps::legendOrder(m_initialLegend);
    DebugLogger::debug(QStringLiteral("Emprise initiale: ") + m_firstExtent->toString(), this, FIRST_EXTENT_METHOD);
    MapManagerEvent done(MapManagerEvent::ON_FIRST_EXTENT);
    dispatchEvent(done);
}

void MapManagerBase::filterServices(pugi::xml_document& answer) const
{
    // No list at all means that every service is kept, while an empty list drops them all.
    if (!m_serviceNamesToLoad)
        return;
    const QStringList& names = *m_serviceNamesToLoad;
    pugi::xml_node root = answer.document_element();
    // Collected first: removing while walking would cut the walk short.
    std::vector<pugi::xml_node> dropped;
    // Titles must match exactly: with only "Plan" in the list, a TileMap titled "Plan" stays and
    // one titled "plan" or "Ortho" goes.
    for (const pugi::xml_node& found : XMLUtils::descendants(root, "TileMap"))
        if (!names.contains(QString::fromUtf8(found.attribute("title").value())))
            dropped.push_back(found);
    // Inner ones first, so that no node is removed after its ancestor; and
    // leaves first inside each, as pugixml would free a deep subtree by recursion.
    for (auto node = dropped.rbegin(); node != dropped.rend(); ++node)
        XMLUtils::removeNode(*node);
    // The Google services have a node of their own under the root, and are kept only if their id
    // is in the list.
    if (!names.contains(GOOGLE_MAPS_SERVICE_ORVIK_ID))
        if (pugi::xml_node google = root.child("GMapsServices"))
            XMLUtils::removeNode(google);
}

// The answer is stored before filtering, so a replayed copy passes through the filter again with
// the list of that moment.
void MapManagerBase::getServicesHandler(const XmlAnswer& answer, bool fromServer)
{
    if (fromServer)
        storeAnswer(servicesKey(), answer);
    if (!answer.isXml())
        DebugLogger::error(QStringLiteral("Réponse des services illisible, la carte est construite sans eux"), this,
                           SERVICES_METHOD);
    // The filter removes nodes, so it works on a copy and leaves the received answer as it was. An
    // answer without a document leaves the copy empty, and the map is still built.
    pugi::xml_document filtered;
    if (const pugi::xml_document* document = answer.document())
        filtered.reset(*document);
    filterServices(filtered);
    m_services = XmlAnswer::parseText(XmlAnswer::nodeText(filtered.document_element()));
    // Done after the filter, so the entry is decided from the services that were kept, and before
    // the builder receives the order.
    MapBuildSteps::appendGoogleEntry(m_legendOrder, services(), m_excludeGoogleMaps);
    instanciateMapBuilder();
}

void MapManagerBase::instanciateMapBuilder()
{
    // The builder takes the order as it stands.
    setMapBuilder(getMapBuilder(m_mapContainer, m_firstExtent, m_services, m_legendOrder));
    // The MAP_BUILT listener is already in place here, so a build that ends within this call is
    // still noticed.
    if (m_mapBuilder)
        m_mapBuilder->instanciateLayers();
}

// A hook for subclasses; onMapBuilt() calls it only when the extent answer held a legend.
void MapManagerBase::applyStartupVisibility()
{
}

void MapManagerBase::onMapBuilt(MapBuilderEvent& event)
{
    const QString method = QStringLiteral("onMapBuilt");
    if (m_mapContainer)
        m_mapContainer->setForceExtent(true);
    // The end of a build is handled once per builder; setMapBuilder() adds the listener again for
    // the next one.
    if (m_mapBuilder)
        m_mapBuilder->removeEventListener(MapBuilderEvent::MAP_BUILT, this, &MapManagerBase::onMapBuilt);
    if (m_initialLegend)
        applyStartupVisibility();
    // The handler is attached before it is unlocked, so this manager already listens when the
    // first map arrives. Without a handler the method logs a warning and carries on to the end.
    if (IRequestHandler* handler = event.requestHandler()) {
        setRequestHandler(handler);
        handler->unlock();
    } else {
        DebugLogger::warn(
            QStringLiteral("Impossible de récupérer une référence vers le handler qui va faire la liaison avec Orvik"),
            this, method);
    }
    if (m_mapContainer)
        m_mapContainer->unlockMapExtentHistory();
    m_initialized = true;
    // Recorded before resetExtent() is called, so fitAll() returns to the extent the build ended
    // with. If the container has no extent, the one from the server stays.
    if (const std::optional<MapExtent> extent = currentExtent())
        m_firstExtent = extent->clone();
    resetExtent();
    Event built(MAP_BUILT);
    dispatchEvent(built);
    DebugLogger::debug(QStringLiteral("Fin de la construction / instanciation de la carte"), this, method);
    // Sent last, after the state is complete; the start-up chain waits for this event.
    MapManagerEvent done(MapManagerEvent::ON_MAP_BUILT);
    dispatchEvent(done);
}

IMapLayer* MapManagerBase::mapLayer() const
{
    return m_requestHandler ? m_requestHandler->mapLayer() : nullptr;
}

void MapManagerBase::modifyFillColorOnSelection(quint32 color)
{
    if (m_mapContainer)
        m_mapContainer->modifyFillColorOnSelection(color);
}

// The whole deletion forms one macro command, so the command manager gets a single entry however
// many features were selected. An empty selection adds none.
void MapManagerBase::deleteSelectedFeatures()
{
    SelectionManager* selection = m_mapContainer ? m_mapContainer->selectionManager() : nullptr;
    if (!selection || selection->getIDs().isEmpty())
        return;
    // Built with m_commandManager even if it is null; the macro still runs then, but is not
    // recorded.
    auto macro = std::make_shared<DeleteFeatureMacroCommand>(m_commandManager);
    // The commands are built from the list before any of them runs.
    const QStringList ids = selection->getIDs();
    for (const QString& id : ids)
        macro->addCommand(std::make_shared<DeleteFeatureCommand>(selection, m_commandManager, id));
    macro->execute();
    if (m_commandManager)
        m_commandManager->addCommand(macro);
    // Called once after all the deletions rather than for each feature.
    selection->onSelectionChanged();
}

// With force, the tooltip layer takes the value of visible; without it, visible is ignored and the
// layer is toggled. So (false, true) hides a layer that is shown.
void MapManagerBase::showHideToolTip(bool force, bool visible)
{
    auto* overlay = m_mapContainer ? dynamic_cast<ComponentLayer*>(m_mapContainer->componentLayer()) : nullptr;
    if (overlay)
        overlay->setToolTipLayerVisibility(force ? visible : !overlay->isToolTipLayerVisible(), true);
}

// False also when there is no container or when its overlay is not a ComponentLayer.
bool MapManagerBase::isToolTipLayerVisible() const
{
    auto* overlay = m_mapContainer ? dynamic_cast<ComponentLayer*>(m_mapContainer->componentLayer()) : nullptr;
    return overlay && overlay->isToolTipLayerVisible();
}

/*
 * Adds server requests, offline replay and tap handling to the base manager. getFirstExtent() and
 * getServices() each choose between a request and replayStored(), and both ways end in the same
 * base-class handler, whose flag says whether the answer came from the server and must be stored.
 * The base class calls back the overrides here for the store keys, the storing, the builder and
 * the end of the build. Once the map is built, taps are counted over a short window, and a lone
 * tap becomes an ON_CLICK_MAP_INFO event on the container.
 */
#include "map/build/MapManager.h"

#include "app/config/ApplicationTheme.h"
#include "app/config/CapabilitiesConfig.h"
#include "app/shell/OrvikMobileGP.h"
#include "map/build/MapBuildSteps.h"
#include "map/build/MapBuilder.h"
#include "map/build/MapBuilderEvent.h"
#include "map/build/RequestHandler.h"
#include "mapcore/view/Constants.h"
#include "mapcore/layers/IMapLayer.h"
#include "mapcore/layers/LayerManager.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/IXmlLoaderPersistor.h"
#include "protocol/net/RequestManager.h"
#include "protocol/model/User.h"
#include "protocol/ui/VyAlert.h"
#include "protocol/util/XMLUtils.h"
#include "storage/stores/FilePersistor.h"
#include "storage/stores/PersistorBase.h"

#include <QGraphicsScene>
#include <QGraphicsView>

MapManager::MapManager(OrvikMobileGP* application, QObject* parent)
    : MapManagerBase(parent)
    , m_application(application)
{
    // The persistor is fetched at each use, so one that the application gets after this
    // constructor is still found. Without an application or another provider there is no store,
    // and isOffline() goes by the network flag alone.
    if (application)
        m_fileStore = [application]() -> IXmlLoaderPersistor* { return application->filePersistor(); };
    setServiceNamesToLoad({DEFAULT_SERVICE});
    m_tapTimer.setSingleShot(true);
    m_tapTimer.setInterval(TAP_WINDOW_MS);
    connect(&m_tapTimer, &QTimer::timeout, this, &MapManager::onTapWindowEnded);
}

MapManager::~MapManager() = default;

// The user's name is part of the key, so two users of one device do not replay each other's
// answers. For a user "anna" the first-extent key is the prefix followed by "_anna_FIRST_EXTENT";
// with no user the name is empty and the key ends in "__FIRST_EXTENT".
QString MapManager::persistorId(const QString& suffix) const
{
    IFormatterFactory* builder = FormatterFactory::getInstance();
    const std::shared_ptr<User> user = builder ? builder->user() : nullptr;
    return PersistorBase::PREFIX_APPNAME + QLatin1Char('_') + (user ? user->name() : QString()) + suffix;
}

QString MapManager::persistorFirstExtentId() const
{
    return persistorId(FIRST_EXTENT_SUFFIX);
}

QString MapManager::persistorServicesId() const
{
    return persistorId(SERVICES_SUFFIX);
}

// When there is a store its useMe() decides, even if the network flag says otherwise.
bool MapManager::isOffline() const
{
    IXmlLoaderPersistor* store = m_fileStore ? m_fileStore() : nullptr;
    return store ? store->useMe() : !RequestManager::IS_ONLINE;
}

void MapManager::getFirstExtent()
{
    if (isOffline()) {
        replayStored(persistorFirstExtentId(), &MapManagerBase::getFirstExtentHandler);
        return;
    }
    // The widget takes the size of the view that hosts it.
    if (MapContainer* container = mapContainer(); container && container->scene()
                                                   && !container->scene()->views().isEmpty()) {
        // Must be done before the request body is built, because outputSize() reads the
        // container's size.
        const QWidget* viewport = container->scene()->views().first()->viewport();
        container->setSize(viewport->width(), viewport->height());
    }
    // When online, a configured legend status replaces the one set earlier; an empty one leaves it
    // alone.
    const QString legend = CapabilitiesConfig::initialLegendStatic;
    if (!legend.isEmpty() && RequestManager::IS_ONLINE)
        setInitialLegendStatus(legend);
    // The legend status travels inside the extent string: extent "E" with status "L" is sent as
    // "E!LEGEND=L".
    if (!initialLegendStatus().isEmpty())
        setInitialExtent(initialExtent() + QStringLiteral("!LEGEND=") + initialLegendStatus());
    IFormatterFactory* builder = FormatterFactory::getInstance();
    if (!builder)
        return;
    const QString body = builder->createCartoCommand(initialExtent(), outputSize(), IFormatterFactory::NULL_XSL,
                                                     false, false, QString(), QString(), QString(), true, true);
    // The answer can arrive after the manager is destroyed; the QPointer is then null and the
    // answer is dropped.
    QPointer<MapManager> self(this);
    RequestManager::getInstance()->sendRequest(body, [self](const XmlAnswer& answer) {
        if (self)
            self->getFirstExtentHandler(answer, true);
    });
}

void MapManager::getServices()
{
    if (isOffline()) {
        replayStored(persistorServicesId(), &MapManagerBase::getServicesHandler);
        return;
    }
    IFormatterFactory* builder = FormatterFactory::getInstance();
    if (!builder)
        return;
    QPointer<MapManager> self(this);
    RequestManager::getInstance()->sendRequest(builder->createGetServices(), [self](const XmlAnswer& answer) {
        if (self)
            self->getServicesHandler(answer, true);
    });
}

// START_FAILED goes out last, after the log and the alert; the listener added in MapInstaller then
// ends the loading state.
void MapManager::startFailed(const QString& why, const QString& key)
{
    DebugLogger::error(why + key, this, QStringLiteral("replayStored"));
    VyAlert::error(NOTHING_STORED_ALERT + key);
    Event failed(START_FAILED);
    dispatchEvent(failed);
}

// The handler is passed as a base-class member pointer, so one function serves both answers. It is
// called with false, which keeps the copy from being written back to the store it came from.
void MapManager::replayStored(const QString& key, void (MapManagerBase::*handler)(const XmlAnswer&, bool))
{
    IXmlLoaderPersistor* store = m_fileStore ? m_fileStore() : nullptr;
    if (!store) {
        startFailed(QStringLiteral("Aucun stockage local pour "), key);
        return;
    }
    QPointer<MapManager> self(this);
    store->getFile(key, [self, key, handler](const QString& foundKey, const QString& data) {
        if (!self)
            return;
        // A null key is how the store reports that nothing was found, so the messages use the key
        // that was asked for.
        if (foundKey.isNull()) {
            self->startFailed(QStringLiteral("Aucune copie locale pour "), key);
            return;
        }
        QString error;
        const XmlAnswer answer = XmlAnswer::parseText(data, &error);
        if (!answer.isXml()) {
            self->startFailed(QStringLiteral("Copie locale illisible (") + error + QStringLiteral(") pour "), key);
            return;
        }
        (self.data()->*handler)(answer, false);
    });
}

void MapManager::storeAnswer(const QString& key, const XmlAnswer& answer)
{
    IXmlLoaderPersistor* store = m_fileStore ? m_fileStore() : nullptr;
    if (!store)
        return;
    DebugLogger::info(WRITING_LOG + key, this, QStringLiteral("storeAnswer"));
    store->putFile(key, answer.toString());
    // A store that queues its writes is flushed at once, so the answer does not wait in the queue.
    if (auto* queued = dynamic_cast<QueuedPersistor*>(store))
        queued->flush();
}

// The application is set here because the base class starts the builder as soon as it has taken
// it.
std::unique_ptr<IMapBuilder> MapManager::getMapBuilder(MapContainer* container,
                                                       const std::optional<MapExtent>& extent,
                                                       const XmlAnswer& services, const QStringList& legendOrder)
{
    auto builder = std::make_unique<MapBuilder>(container, extent, services, legendOrder);
    builder->setApplication(m_application);
    return builder;
}

// Empty when the theme or its capabilities are absent, which keeps onMapBuilt() from listening to
// taps.
QString MapManager::activeLayer() const
{
    const CapabilitiesConfig* capabilities =
        m_application && m_application->applicationTheme ? m_application->applicationTheme->capabilitiesConfig()
                                                          : nullptr;
    return capabilities ? capabilities->activeLayer : QString();
}

void MapManager::applyStartupVisibility()
{
    MapBuildSteps::applyStartupVisibility(mapContainer(), initialLegend(), CapabilitiesConfig::initialLegendStatic);
}

// The base class goes first, so ON_MAP_BUILT has already been dispatched when the tap listener is
// added. m_countingTaps keeps a second build from adding that listener again.
void MapManager::onMapBuilt(MapBuilderEvent& event)
{
    MapManagerBase::onMapBuilt(event);
    if (MapContainer* container = mapContainer(); container && !activeLayer().isEmpty() && !m_countingTaps) {
        m_countingTaps = true;
        container->addEventListener(MapEvent::ON_CLICKED_NO_PAN, this, &MapManager::onClickedNoPan);
    }
}

void MapManager::onClickedNoPan(MapEvent& event)
{
    // A tap on a marker or its bubble was taken before us.
    if (event.isDefaultPrevented())
        return;
    ++m_tapCount;
    m_lastTap = event.clickCoord;
    // The window runs from the first tap and is not restarted by later ones. Taps at 0 and 150 ms
    // are both counted when the timer fires at about 200 ms, so no query is made; taps at 0 and
    // 300 ms fall in two windows and make two queries.
    if (!m_tapTimer.isActive())
        m_tapTimer.start();
}

void MapManager::onTapWindowEnded()
{
    // Count and position are taken and cleared before any return, so the next window starts from
    // zero whatever happens to this one.
    const int taps = std::exchange(m_tapCount, 0);
    const std::optional<QPointF> tap = std::exchange(m_lastTap, std::nullopt);
    m_tapTimer.stop();
    MapContainer* container = mapContainer();
    if (taps != 1 || !tap || !container)
        return;
    const std::optional<QPointF> point = container->convertViewToSys(tap);
    if (!point)
        return;
    // The event carries the point in map coordinates and the tolerance multiplied by the current
    // zoom.
    MapEvent info(MapEvent::ON_CLICK_MAP_INFO, {*point, Constants::TOLERANCE * container->getZoom()});
    container->dispatchEvent(info);
}

RequestHandler* MapManager::requestHandlerTyped() const
{
    return dynamic_cast<RequestHandler*>(requestHandler());
}

void MapManager::centerOnAlphaJs(const QString& searchName, const QString& alphaJs)
{
    RequestHandler* handler = requestHandlerTyped();
    const std::optional<MapExtent> extent = currentExtent();
    if (!handler || !extent) {
        DebugLogger::warn(QStringLiteral("Sélection impossible: la carte n'est pas construite"), this,
                          QStringLiteral("centerOnAlphaJs"));
        return;
    }
    handler->setSearchName(searchName);
    handler->setAlphaJs(alphaJs);
    // The name and the selection are set for this one call and cleared right after it, so later
    // map requests do not carry them.
    handler->getMapFromExtent(*extent);
    handler->setSearchName(QString());
    handler->setAlphaJs(QString());
}

int MapManager::isLayerVisibleAtCurrentScale(const QString& label) const
{
    const pugi::xml_node legend = initialLegend();
    if (label.isEmpty() || !legend)
        return -1;
    for (const pugi::xml_node& layer : XMLUtils::descendants(legend, "COUCHE")) {
        if (QString::fromUtf8(layer.attribute("libelle").value()) != label)
            continue;
        // The first layer with the label decides. Both bounds count as visible: with a minimum of
        // 1000 and a maximum of 25000, a scale of 25000 gives 0, 30000 gives 1 and 500 gives 2. A
        // missing STYLE or attribute reads as 0.
        const pugi::xml_node style = layer.child("STYLE");
        const auto number = [&style](const char* name) {
            return QString::fromUtf8(style.attribute(name).value()).toDouble();
        };
        const double max = number("dblZoomMax");
        const double min = number("dblZoomMin");
        const double scale = currentScaleMemory();
        if (scale > max)
            return 1;
        if (scale < min)
            return 2;
        return 0;
    }
    return -1;
}

void MapManager::reset()
{
    MapContainer* container = mapContainer();
    if (!container)
        return;
    // The ids are collected first because removing layers changes the list being walked.
    QStringList ids;
    for (IMapLayer* layer : container->layerManager()->getLayers())
        ids << layer->id();
    for (const QString& id : ids)
        if (id != MapContainer::COMPONENT_LAYER_ID)
            container->layerManager()->removeLayerById(id);
}

/*
 * Runs the build as a small state machine driven by widget events. A loop takes the next id,
 * starts its layer and returns as soon as that layer has to be waited for; an announcement, an
 * error or the silence timer then brings control back to the loop until the order is empty.
 * m_waiting lets one outcome through per started layer, and m_inCreation separates an announcement
 * made inside the factory call from a later one. Vector layers added on request use the same
 * widget but stay out of this sequence.
 */
#include "map/build/MapBuilderBase.h"

#include "layers/overlays/PositionnedComponent.h"
#include "layers/overlays/ScaleTypes.h"
#include "layers/tiles/TileLayerFactory.h"
#include "layers/images/UntiledLayerFactory.h"
#include "layers/providers/XmlParserTileCache.h"
#include "map/build/MapBuildSteps.h"
#include "map/build/MapBuilderEvent.h"
#include "mapcore/layers/IRequestHandler.h"
#include "mapcore/vector/IVectorLayer.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/view/MapEvent.h"
#include "mapcore/layers/MapType.h"
#include "mapcore/render/RendererConstants.h"
#include "mapcore/vector/VectorLayerFactory.h"
#include "mapcore/exchange/XmlParserVYGeometry.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/util/XMLUtils.h"

#include <QTimer>

#include <string_view>

namespace {
const char* const ORIGIN = "MapBuilderBase";
// Shared by all builders and read when a wait begins, so a change applies from the next layer on
// and not to a timer already running.
int s_layerTimeout = MapBuilderBase::LAYER_TIMEOUT;

QString text(const pugi::xml_node& node)
{
    return QString::fromUtf8(node.text().get());
}

bool isLayerElement(const pugi::xml_node& node)
{
    return node.type() == pugi::node_element && std::string_view(node.name()) == "layer";
}

// The texts of the layer elements under node, at any depth, in document order.
void collectLayerTexts(const pugi::xml_node& node, QStringList& texts)
{
    for (const pugi::xml_node& layer : XMLUtils::descendants(node, "layer"))
        texts.append(text(layer));
}
}

int MapBuilderBase::layerTimeout()
{
    return s_layerTimeout;
}

void MapBuilderBase::setLayerTimeout(int ms)
{
    s_layerTimeout = ms > 0 ? ms : LAYER_TIMEOUT;
}

MapBuilderBase::MapBuilderBase(MapContainer* container, const std::optional<MapExtent>& firstExtent,
                               const XmlAnswer& services, const QStringList& legendOrder, QObject* parent)
    : IMapBuilder(parent),
      m_container(container),
      m_firstExtent(firstExtent),
      m_services(services),
      m_legendOrder(legendOrder)
{
    m_silenceTimer = std::make_unique<QTimer>();
    m_silenceTimer->setSingleShot(true);
    QObject::connect(m_silenceTimer.get(), &QTimer::timeout, this, [this] { onLayerSilent(); });
    // Listening begins here, before the build is started; until a layer is awaited, m_waiting is
    // false and announcements change nothing. Without a widget there is nothing to listen to, and
    // a started build stops at its first round.
    if (container) {
        container->addEventListener(MapEvent::INITIALIZED, this, &MapBuilderBase::onMapInitialized);
        container->addEventListener(MapEvent::ERROR_INITIALIZING, this, &MapBuilderBase::onErrorInitializing);
        m_listening = true;
    }
}

MapBuilderBase::~MapBuilderBase()
{
    stopListening();
}

MapContainer* MapBuilderBase::mapContainer() const
{
    return m_container.data();
}

void MapBuilderBase::stopListening()
{
    // Both the end of the build and the destructor come here, so the flag makes the second call do
    // nothing.
    if (!m_listening)
        return;
    m_listening = false;
    if (MapContainer* container = m_container.data()) {
        container->removeEventListener(MapEvent::INITIALIZED, this, &MapBuilderBase::onMapInitialized);
        container->removeEventListener(MapEvent::ERROR_INITIALIZING, this, &MapBuilderBase::onErrorInitializing);
    }
}

void MapBuilderBase::instanciateLayers()
{
    // m_started is never set back, so a second call is ignored even after the build has ended; the
    // first run uses up the legend order.
    if (m_started)
        return;
    m_started = true;
    m_building = true;
    DebugLogger::debug(ORDER_LOG + m_legendOrder.join(u','), ORIGIN, QStringLiteral("instanciateLayers"));
    loadNextLayers();
}

void MapBuilderBase::loadNextLayers()
{
    // Skipped ids and layers announced during their creation are handled by another round rather
    // than by recursion, so a long legend does not deepen the stack. The widget is tested in each
    // round because it may be destroyed during a wait.
    while (m_building) {
        if (!m_container) {
            // The widget went with the run; nobody is left to hear the end.
            DebugLogger::warn(QStringLiteral("La carte a disparu pendant sa construction"), ORIGIN,
                              QStringLiteral("loadNextLayer"));
            m_building = false;
            m_factory.reset();
            stopListening();
            return;
        }
        if (m_legendOrder.isEmpty()) {
            finishBuild();
            return;
        }
        m_pendingId = m_legendOrder.takeFirst();
        m_factory.reset();
        // The flags must be set before the layer is started, since a factory may announce it
        // before returning. Set afterwards, they would let that announcement pass as an extra one,
        // and the build would sit out the whole timeout.
        m_waiting = true;
        m_inCreation = true;
        m_announcedInCreation = false;
        const bool started = startLayer(m_pendingId);
        m_inCreation = false;
        // Either the id was skipped, with m_waiting still set, or the layer was announced during
        // the call, with m_waiting already cleared. Neither needs the timer.
        if (!started || m_announcedInCreation) {
            m_waiting = false;
            continue;
        }
        // Each layer gets the full period: with 30000 ms, three silent layers hold the build up
        // for about 90 seconds.
        m_silenceTimer->start(layerTimeout());
        return;
    }
}

bool MapBuilderBase::startLayer(const QString& id)
{
    if (id == ORVIK_ID)
        return startOrvikLayer();
    if (id == GOOGLE_LAYER_ID)
        return startGoogleLayer();
    // Any id that is not one of the two constants is taken as the title of a tile service.
    return startTileService(id);
}

IRequestHandler* MapBuilderBase::requestHandler() const
{
    if (m_ownedHandler)
        return m_ownedHandler.get();
    // A raw interface pointer does not notice that the widget has deleted the handler; the guard
    // does, so the result becomes null from then on.
    return m_handlerGuard ? m_requestHandler : nullptr;
}

bool MapBuilderBase::startOrvikLayer()
{
    if (m_requestHandler) {
        // One server layer per map: a second would leave the first without its handler.
        DebugLogger::warn(QStringLiteral("Le layer Orvik est déjà construit"), ORIGIN, QStringLiteral("loadNextLayer"));
        return false;
    }
    // The code is static, hence common to all map widgets, and is set before the server layer is
    // created. An empty or missing attribute leaves the current value alone.
    const QString epsg = QString::fromUtf8(
        MapBuildSteps::rootOf(m_services.root()).child("OrvikService").attribute("epsg").value());
    if (!epsg.isEmpty())
        MapContainer::EPSG_CODE = epsg;

    MapTypeOptions options = getMapTypeOptionsForOrvik();
    options.put(MapTypeOptions::MAPID, ORVIK_ID);
    if (m_firstExtent)
        options.put(MapTypeOptions::INITIALEXTENT, QVariant::fromValue(*m_firstExtent));

    std::unique_ptr<IRequestHandler> handler = getRequestHandler(m_container.data());
    // The cast decides who owns the handler. A QObject gets the widget as parent and is released
    // from the unique_ptr, which would otherwise delete it a second time; anything else stays with
    // the builder. A null handler fails the cast, takes the second branch and leaves the layer
    // without one.
    if (auto* object = dynamic_cast<QObject*>(handler.get())) {
        object->setParent(m_container.data());
        m_handlerGuard = object;
        m_requestHandler = handler.release();
    } else {
        m_ownedHandler = std::move(handler);
        m_requestHandler = m_ownedHandler.get();
    }
    // No image is asked for before the map manager has ended the build.
    if (m_requestHandler)
        m_requestHandler->lock();
    m_factory = UntiledLayerFactory::createFactory();
    m_factory->createNewMapLayer(m_container.data(), MapType::VY_SERVER_IMAGE, options, m_requestHandler);
    return true;
}

bool MapBuilderBase::startGoogleLayer()
{
    const pugi::xml_node google = MapBuildSteps::rootOf(m_services.root()).child("GMapsServices");
    if (!google) {
        DebugLogger::warn(NO_GOOGLE_CONFIG + GOOGLE_LAYER_ID, ORIGIN, QStringLiteral("loadNextLayer"));
        return false;
    }
    MapTypeOptions options;
    // find_node searches depth first, so the default is the first layer element of the service:
    // "roadmap" followed by "satellite" gives "roadmap". When there is no text the option is left
    // out instead of being set to an empty type.
    const QString defaultType = text(google.find_node(isLayerElement));
    if (!defaultType.isEmpty())
        options.put(MapTypeOptions::GOOGLE_DEFAULT_MAP_TYPE, defaultType);
    options.put(MapTypeOptions::MAPID, GOOGLE_LAYER_ID);
    options.put(MapTypeOptions::GOOGLE_API_KEY, text(google.child("key")));
    m_factory = TileLayerFactory::createFactory();
    m_factory->createNewMapLayer(m_container.data(), MapType::GOOGLE, options);
    return true;
}

bool MapBuilderBase::startTileService(const QString& id)
{
    const pugi::xml_node service = MapBuildSteps::rootOf(m_services.root()).child("TileMapService");
    pugi::xml_node tileMap;
    // The legend label has to equal the title exactly, case included; of several entries with the
    // same title the first is used.
    for (const pugi::xml_node& candidate : service.children("TileMap")) {
        if (QString::fromUtf8(candidate.attribute("title").value()) == id) {
            tileMap = candidate;
            break;
        }
    }
    if (!tileMap) {
        DebugLogger::warn(NO_LAYER_CONFIG + id, ORIGIN, QStringLiteral("loadNextLayer"));
        return false;
    }
    MapTypeOptions options = getMapTypeOptionsForTC(id);
    options.put(MapTypeOptions::MAPID, id);
    options.put(MapTypeOptions::URLSERVICE, QString::fromUtf8(tileMap.attribute("href").value()));
    // MapBuildSteps::applyStartupVisibility decides after the build which of these layers are
    // shown.
    options.put(MapTypeOptions::HIDE_LAYER_STARTUP, true);

    m_factory = TileLayerFactory::createFactory();
    // When the answer already holds the tile sets, the parsed description goes straight into
    // createMapLayer(). If it cannot be parsed, the code falls through to createNewMapLayer(), the
    // same path as for an entry without tile sets.
    if (tileMap.child("TileSets")) {
        if (const std::optional<QVariantMap> descriptor = XmlParserTileCache::parseTileMap(tileMap)) {
            options.merge(*descriptor);
            m_factory->createMapLayer(m_container.data(), MapType::TILECACHE_SERVER, options, nullptr);
            return true;
        }
        DebugLogger::warn(BAD_INLINE_DESCRIPTOR + id, ORIGIN, QStringLiteral("loadNextLayer"));
    }
    m_factory->createNewMapLayer(m_container.data(), MapType::TILECACHE_SERVER, options);
    return true;
}

void MapBuilderBase::finishBuild()
{
    // The state is closed before the event goes out, so a listener sees isBuilding() false, and
    // layers it adds are no longer heard by the build. The event lives on the stack: a listener
    // may not keep a pointer to it. Its handler is null when no server layer got one.
    m_building = false;
    m_silenceTimer->stop();
    stopListening();
    MapBuilderEvent built(MapBuilderEvent::MAP_BUILT, requestHandler());
    dispatchEvent(built);
}

void MapBuilderBase::onMapInitialized(MapEvent& event)
{
    // The build makes no vector layer: one announced now is some other part's.
    if (m_ownVectorCreation || dynamic_cast<IVectorLayer*>(event.mapLayer))
        return;
    layerAnnounced();
}

void MapBuilderBase::onErrorInitializing(MapEvent&)
{
    if (m_ownVectorCreation)
        return;
    // A failed layer ends its wait just as a ready one does, and the build goes on without it. The
    // warning is kept for a layer the build is waiting for.
    if (m_waiting)
        DebugLogger::warn(LAYER_ERROR, ORIGIN, QStringLiteral("onErrorInitializing"));
    layerAnnounced();
}

void MapBuilderBase::layerAnnounced()
{
    if (!m_waiting) {
        DebugLogger::debug(EXTRA_ANNOUNCEMENT, ORIGIN, QStringLiteral("layerAnnounced"));
        return;
    }
    m_waiting = false;
    m_silenceTimer->stop();
    // Only a note is left here, and the loop that called the factory reads it on return. Entering
    // the loop from this point would nest it and destroy the factory in the middle of its own
    // call.
    if (m_inCreation) {
        m_announcedInCreation = true;
        return;
    }
    // The factory is still inside its own announcement: go on once it returned.
    QMetaObject::invokeMethod(this, [this] { loadNextLayers(); }, Qt::QueuedConnection);
}

void MapBuilderBase::onLayerSilent()
{
    if (!m_waiting)
        return;
    DebugLogger::warn(LAYER_SILENT + m_pendingId, ORIGIN, QStringLiteral("onLayerSilent"));
    // Cleared before the factory goes, so that an announcement made during its destruction is not
    // taken for a second outcome.
    m_waiting = false;
    // Whatever it still loads would come too late.
    m_factory.reset();
    // A direct call will do here, unlike after an announcement, because control comes from the
    // timer and not from a factory's announcement.
    loadNextLayers();
}

std::unique_ptr<IRequestHandler> MapBuilderBase::getRequestHandler(MapContainer*)
{
    // With no handler from a subclass, the server layer is created with a null one and there is
    // nothing to lock.
    return nullptr;
}

MapTypeOptions MapBuilderBase::getMapTypeOptionsForOrvik() const
{
    MapTypeOptions options;
    options.put(MapTypeOptions::SCALE_TYPE, ScaleTypes::VECTOR_CLASSIC);
    options.put(MapTypeOptions::SCALE_POSITION_CORNER, PositionnedComponent::BOTTOMRIGHT);
    options.put(MapTypeOptions::SCALE_POSITION_PADDING, SCALE_PADDING);
    options.put(MapTypeOptions::COPYRIGHTS_POSITION_PADDING, COPYRIGHTS_PADDING);
    return options;
}

MapTypeOptions MapBuilderBase::getMapTypeOptionsForTC(const QString&) const
{
    return MapTypeOptions();
}

void MapBuilderBase::createVectorLayer(const QString& mapType, const MapTypeOptions& options)
{
    MapContainer* container = m_container.data();
    if (!container) {
        DebugLogger::error(QStringLiteral("Aucune carte pour le layer ") + options.getValue(MapTypeOptions::MAPID).toString(),
                           ORIGIN, QStringLiteral("createVectorLayer"));
        return;
    }
    // The old value is restored rather than false: a listener may react to the announcement by
    // adding another vector layer, and the inner call must not clear the flag while the outer one
    // is still creating.
    const bool wasOwn = m_ownVectorCreation;
    m_ownVectorCreation = true;
    VectorLayerFactory::createFactory()->createNewMapLayer(container, mapType, options);
    m_ownVectorCreation = wasOwn;
}

void MapBuilderBase::addDrawLayerOnTop(const QString& id, bool selection)
{
    MapTypeOptions options;
    options.put(MapTypeOptions::RENDERER, RendererConstants::EVENT_RENDERER);
    options.put(MapTypeOptions::MAPID, id);
    if (selection) {
        options.put(MapTypeOptions::SELECTION_LAYER, true);
        options.put(MapTypeOptions::GEOMETRY_TYPES, QVariantList{0, 1, 2});
    }
    createVectorLayer(MapType::DRAW_VECTOR, options);
}

void MapBuilderBase::addSnapLayer(const QString& id, const pugi::xml_node& geometryXml)
{
    const std::optional<QList<MapTypeOptions>> sets = XmlParserVYGeometry::parse(geometryXml);
    if (!sets)
        return;
    // Each set is copied because the parsed list is const. All of them get the same id, so an
    // answer with two sets makes two layers under it.
    for (MapTypeOptions options : *sets) {
        options.put(MapTypeOptions::SNAP_LAYER, true);
        options.put(MapTypeOptions::INDEX, MapEvent::BOTTOM);
        options.put(MapTypeOptions::OPACITY, 0.5);
        options.put(MapTypeOptions::MAPID, id);
        options.put(MapTypeOptions::RENDERER, RendererConstants::BASIC_RENDERER);
        createVectorLayer(MapType::DRAW_VECTOR_SNAP, options);
    }
}

QList<MapTypeOptions> MapBuilderBase::addXMLGeometryLayer(const QString& id, const pugi::xml_node& geometryXml,
                                                          bool modGeom,
                                                          const std::optional<QList<int>>& geometryTypes)
{
    QList<MapTypeOptions> used;
    const std::optional<QList<MapTypeOptions>> sets = XmlParserVYGeometry::parse(geometryXml);
    if (!sets)
        return used;
    for (MapTypeOptions options : *sets) {
        options.put(MapTypeOptions::MOD_GEOM_LAYER, modGeom);
        // The type list matters only for edit layers, and an empty list counts as none given,
        // leaving the set's geometry types as parsed.
        if (modGeom && geometryTypes && !geometryTypes->isEmpty()) {
            QVariantList types;
            for (int type : *geometryTypes)
                types.append(type);
            options.put(MapTypeOptions::GEOMETRY_TYPES, types);
        }
        options.put(MapTypeOptions::MAPID, id);
        if (!modGeom)
            options.put(MapTypeOptions::OPACITY, 0.6);
        options.put(MapTypeOptions::RENDERER, RendererConstants::EVENT_RENDERER);
        createVectorLayer(MapType::DRAW_VECTOR, options);
        // Appended after the last put, so the caller gets the options as the layer received them;
        // MapBuilder reads the initial features from these sets.
        used.append(options);
    }
    return used;
}

std::optional<QStringList> MapBuilderBase::getGMapsLayers() const
{
    const pugi::xml_node google = MapBuildSteps::rootOf(m_services.root()).child("GMapsServices");
    // No Google service gives nullopt, while a service without layer elements gives an empty list;
    // callers can tell the two apart.
    if (!google)
        return std::nullopt;
    QStringList types;
    collectLayerTexts(google, types);
    return types;
}

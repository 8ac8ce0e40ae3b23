#pragma once

// A shown 400 by 300 map with its component layer and a server image layer
// whose request handler is the application's, talking to the fake server's
// picture service through the command queue. The handler starts locked, as
// the map build leaves it.

#include "FakeCommandAnswers.h"
#include "FakeMapImages.h"
#include "FakeServer.h"
#include "MapTestSession.h"

#include "layers/overlays/ComponentLayer.h"
#include "layers/images/NotStaticImage.h"
#include "layers/images/UntiledLayerFactory.h"
#include "layers/images/VYServerImageLayer.h"
#include "map/build/RequestHandler.h"
#include "map/build/RequestHandlerEvent.h"
#include "mapcore/view/FxMapContainer.h"
#include "mapcore/layers/LayerManager.h"
#include "mapcore/layers/MapType.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/events/EventBroker.h"

#include <QtTest>

class RequestHandlerFixture {
public:
    // 2 map units per pixel over the sample town.
    static inline const MapExtent START{6860600, 6860000, 650800, 650000};

    explicit RequestHandlerFixture(FakeServer& server, bool online = true) : images(server)
    {
        server.clearRequests();
        server.clearFaults();
        FakeCommandAnswers::install(server);
        images.install();
        openTestSession(server, online);

        map = showTestMap(view, START);

        handler = std::make_unique<RequestHandler>(map);
        handler->lock();
        MapTypeOptions options(serverImageLayerOptions());
        factory = UntiledLayerFactory::createFactory();
        factory->createNewMapLayer(map, MapType::VY_SERVER_IMAGE, options, handler.get());
        layer = dynamic_cast<VYServerImageLayer*>(map->layerManager()->getLayerById("OrvikID"));
        component = qobject_cast<ComponentLayer*>(map->componentLayer());

        for (const QString& type : {RequestHandlerEvent::ON_MAP_RECEIVED, RequestHandlerEvent::ON_NO_MAP_OBJECTS})
            handler->addEventListener(type, [this](Event& e) {
                auto& event = static_cast<RequestHandlerEvent&>(e);
                events << event.type();
                scales << event.currentScale();
                legends << (event.legend() ? QString::fromUtf8(event.legend().name()) : QString());
            });
    }
    // Unlocks the handler and asks for the map of the current extent, as the
    // map manager does once the map is built.
    void start()
    {
        handler->unlock();
        map->resetExtent();
    }
    bool waitForPicture(int timeoutMs = 5000) { return waitForServerPicture(layer, timeoutMs); }
    bool waitForEvents(int count, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([this, count] { return events.size() >= count; }, timeoutMs);
    }

    FakeMapImages images;
    // Outlives the map, whose layer holds it.
    std::unique_ptr<RequestHandler> handler;
    FxMapContainer view;
    MapContainer* map = nullptr;
    std::unique_ptr<UntiledLayerFactory> factory;
    VYServerImageLayer* layer = nullptr;
    ComponentLayer* component = nullptr;
    QStringList events;
    QList<double> scales;
    QStringList legends;
};

#pragma once

#include "FakeServer.h"

#include "layers/overlays/ComponentLayer.h"
#include "layers/images/NotStaticImage.h"
#include "layers/images/VYServerImageLayer.h"
#include "mapcore/view/FxMapContainer.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/layers/MapType.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/RequestManager.h"
#include "protocol/model/ServerConfig.h"
#include "protocol/model/User.h"

#include <QtTest>

// Commands go to the fake server as those of the logged-in user "demo", with
// a fresh command queue.
inline void openTestSession(FakeServer& server, bool online = true)
{
    auto config = std::make_shared<ServerConfig>();
    config->setServerAddress(server.baseUrl().toString().chopped(1));
    config->setFolder("/demo/");
    config->setServerPort("8100");
    FormatterFactory::getInstance()->setServerConfig(config);
    auto user = std::make_shared<User>("demo", "demo");
    user->setId("D3M0S3SS10N");
    FormatterFactory::getInstance()->setUser(user);
    RequestManager::resetInstance();
    RequestManager::IS_ONLINE = online;
}

// Waits for the next picture the server image layer puts on display.
inline bool waitForServerPicture(VYServerImageLayer* layer, int timeoutMs = 5000)
{
    bool loaded = false;
    const ListenerId id =
        layer->vyServerImage()->addEventListener(NotStaticImage::IMAGE_LOADED, [&loaded](Event&) { loaded = true; });
    const bool ok = QTest::qWaitFor([&loaded] { return loaded; }, timeoutMs);
    layer->vyServerImage()->removeEventListener(NotStaticImage::IMAGE_LOADED, id);
    return ok;
}

// A new map with the component layer, shown in `view` at 400 by 300 pixels on `start`.
inline MapContainer* showTestMap(FxMapContainer& view, const MapExtent& start)
{
    ComponentLayer::registerKind();
    auto* map = new MapContainer();
    view.setMapContainer(map);
    view.setFrameShape(QFrame::NoFrame);
    view.resize(400, 300);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        qWarning("map view not exposed");
    map->setExtent(start);
    return map;
}

// The options the sample application gives its server image layer.
inline QVariantMap serverImageLayerOptions()
{
    return QVariantMap{{"ScaleType", "Vector Gmaps Style"},
                       {"ScalePositionCorner", "bottomleft"},
                       {"ScalePositionPadding", "15 15 15 10"},
                       {"CopyrightsPositionPadding", "0 20 0 0"},
                       {"mapId", "OrvikID"}};
}

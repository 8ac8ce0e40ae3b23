#pragma once

#include "FakeServer.h"

#include "layers/NotStaticImage.h"
#include "layers/VYServerImageLayer.h"
#include "protocol/FormatterFactory.h"
#include "protocol/RequestManager.h"
#include "protocol/ServerConfig.h"
#include "protocol/User.h"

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

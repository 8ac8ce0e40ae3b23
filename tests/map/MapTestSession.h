#pragma once

#include "FakeServer.h"

#include "protocol/FormatterFactory.h"
#include "protocol/RequestManager.h"
#include "protocol/ServerConfig.h"
#include "protocol/User.h"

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

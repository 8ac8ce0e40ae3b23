#pragma once

#include "app/plugins/PluginManager.h"
#include "protocol/net/RequestManager.h"
#include "storage/sql/ConnectionPool.h"

#include "../infosheet/RecordingFicheInfoManager.h"
#include "../layers/TestSession.h"
#include "FakeCommandAnswers.h"
#include "FakeServer.h"

#include <QtTest>

#include <memory>

// A plugin host whose sheet manager records what reaches it, in online work,
// with the commands of the session "demo" answered by the fake server.
struct PluginHostFixture {
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<PluginManager> host;
    std::unique_ptr<RecordingFicheInfoManager> sheets;

    void setUp()
    {
        server = std::make_unique<FakeServer>();
        FakeCommandAnswers::install(*server);
        QVERIFY(server->listen());
        openTestSession(*server);
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
        sheets = std::make_unique<RecordingFicheInfoManager>();
        host = std::make_unique<PluginManager>();
        host->setFicheInfoManager(sheets.get());
    }
    void tearDown()
    {
        host.reset();
        sheets.reset();
        RequestManager::resetInstance();
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
        server.reset();
    }
};

#pragma once

#include "../app/TempStorage.h"
#include "MapClientRun.h"

#include "app/shell/UrlMonitor.h"
#include "map/view/MapView.h"
#include "protocol/ui/BasicPopUp.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/FormatterFactory.h"
#include "protocol/net/RequestManager.h"
#include "protocol/model/ServerConfig.h"

#include "FakeCommandAnswers.h"
#include "FakeMapImages.h"
#include "FakeServer.h"
#include "FakeTileService.h"

#include <QtTest>

#include <functional>
#include <list>
#include <memory>

// Base of the test classes that run the client against the sample
// application on the fake server: each starts from fresh storage and
// run-wide settings, and puts them back afterwards.
class SampleClientRunTest : public QObject {
protected:
    // Fresh storage and settings, then the server with its map pictures and,
    // unless told otherwise, its tiles (they snap the map to their scales).
    void setUpRun(bool withTiles = true)
    {
        m_storage = std::make_unique<TempStorage>();
        DebugLogger::reset();
        ServerConfig::resetRunState();
        UrlMonitor::setPollInterval(50);
        RequestManager::resetInstance();
        FormatterFactory::reset();
        BasicPopUp::setDefaultHideDelay(60000);
        // The run does not depend on the machine's screen or system.
        MapView::multiTouchOverride = false;
        MapView::operatingSystemOverride = QStringLiteral("Debian GNU/Linux");
        startServer(withTiles);
    }
    void startServer(bool withTiles = true)
    {
        m_server = std::make_unique<FakeServer>(FakeServer::sampleRoot());
        FakeCommandAnswers::install(*m_server);
        m_images = std::make_unique<FakeMapImages>(*m_server);
        m_images->install();
        QVERIFY(m_server->listen());
        if (withTiles)
            for (const QString& name : FakeTileService::SAMPLE_NAMES)
                m_tiles.emplace_back(*m_server, FakeTileService::SAMPLE_LEVELS, name, u'/' + FakeServer::SAMPLE_APPLICATION);
        m_url = m_server->applicationUrl().toString();
    }
    // Logs the sample account in and waits for the first server picture and
    // the end of the start-up; `install` adds the libraries above the map
    // first, as the program does before the login.
    void runToMap(const std::function<void(OrvikMobileGP&)>& install = {})
    {
        m_run = std::make_unique<MapClientRun>();
        if (install)
            install(*m_run->app);
        QVERIFY(m_run->openApplication(m_url));
        m_run->logIn(QStringLiteral("demo"), QStringLiteral("demo"));
        QVERIFY(MapClientRun::waitFor([this] { return m_run->app->loggedOnce() && m_run->imageShown(); }));
        QVERIFY(MapClientRun::waitFor([this] { return !m_run->app->isLoading(); }));
    }
    // Ends the run and the server; a failed test shows the run's log.
    void tearDownRun()
    {
        if (QTest::currentTestFailed())
            for (const DebugMessage& m : DebugLogger::cacheLog())
                qInfo() << m.message();
        m_run.reset();
        m_tiles.clear();
        m_images.reset();
        m_server.reset();
        RequestManager::resetInstance();
        FormatterFactory::reset();
        UrlMonitor::resetIntervals();
        ServerConfig::resetRunState();
        BasicPopUp::setDefaultHideDelay(BasicPopUp::HIDE_DELAY);
        MapView::multiTouchOverride.reset();
        MapView::operatingSystemOverride = QString();
        m_storage.reset();
    }

    std::unique_ptr<TempStorage> m_storage;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<FakeMapImages> m_images;
    std::list<FakeTileService> m_tiles;
    std::unique_ptr<MapClientRun> m_run;
    QString m_url;
};

#pragma once

#include "plugins/multimedia/MultimediaComponent.h"
#include "plugins/multimedia/MultimediaImageCarousel.h"
#include "plugins/multimedia/MultimediaPopUp.h"

#include "app/shell/OrvikMobileGP.h"
#include "protocol/ui/BasicPopUp.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/net/RequestManager.h"
#include "protocol/ui/VyAlert.h"
#include "storage/sql/ConnectionPool.h"

#include "../layers/TestSession.h"
#include "FakeCommandAnswers.h"
#include "FakeMultimedia.h"
#include "FakeServer.h"

#include <QVBoxLayout>
#include <QtTest>

#include <memory>

// A phone-sized window holding the application object (and so the pop-up
// host), the sample server with its multimedia extension, and a column where
// panels sit as in a sheet.
struct MultimediaFixture {
    static constexpr int WIDTH = 400;
    static constexpr int HEIGHT = 760;

    std::unique_ptr<QWidget> window;
    std::unique_ptr<OrvikMobileGP> application;
    std::unique_ptr<FakeServer> server;
    std::shared_ptr<FakeMultimedia> media;
    QVBoxLayout* column = nullptr;

    void setUp()
    {
        DebugLogger::reset();
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
        MultimediaPopUp::IS_POPUP_OPENED = false;
        BasicPopUp::setDefaultHideDelay(600000);
        window = std::make_unique<QWidget>();
        window->resize(WIDTH, HEIGHT);
        // The application lays its screens out in the window; the column
        // lies over them in a widget of its own.
        application = std::make_unique<OrvikMobileGP>(window.get());
        auto* sheet = new QWidget(window.get());
        sheet->setGeometry(0, 0, WIDTH, HEIGHT);
        sheet->setAutoFillBackground(true);
        column = new QVBoxLayout(sheet);
        server = std::make_unique<FakeServer>();
        FakeCommandAnswers::install(*server);
        media = FakeMultimedia::install(*server, [](FakeServer::Handler handler) { return handler; });
        QVERIFY(server->listen());
        openTestSession(*server);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void tearDown()
    {
        application.reset();
        window.reset();
        RequestManager::resetInstance();
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
        MultimediaPopUp::IS_POPUP_OPENED = false;
        server.reset();
    }

    // A panel of the sample object, added to the column and initialised.
    MultimediaComponent* panelOf(const QString& key)
    {
        auto* panel = new MultimediaComponent(application.get(), window.get());
        column->addWidget(panel);
        panel->setChampGeo(key);
        panel->init();
        return panel;
    }

    // The extension's commands of one action, in order.
    QList<FakeRequest> actions(const QString& action) const
    {
        QList<FakeRequest> found;
        for (const FakeRequest& request : server->commands(QStringLiteral("Plugin")))
            if (request.value(QStringLiteral("PLUGIN_ACTION")) == action)
                found << request;
        return found;
    }

    bool waitForActions(const QString& action, int count) const
    {
        return QTest::qWaitFor([&] { return actions(action).size() >= count && RequestManager::getInstance()->requestsLeft() == 0; },
                               5000);
    }

    QStringList alerts() const
    {
        QStringList texts;
        for (BasicPopUp* popUp : window->findChildren<BasicPopUp*>())
            if (popUp->isOpen())
                texts << popUp->label() + QStringLiteral(": ") + popUp->alertText();
        return texts;
    }

    static bool logged(int level, const QString& start)
    {
        for (const DebugMessage& message : DebugLogger::cacheLog())
            if (message.type() == level && message.message().startsWith(start))
                return true;
        return false;
    }
};

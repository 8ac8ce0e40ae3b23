#pragma once

#include "app/shell/ActionEvent.h"
#include "app/login/ILoginView.h"
#include "app/login/LoginManager.h"
#include "app/login/LoginUserEvent.h"
#include "app/shell/MobileConstants.h"
#include "app/shell/NavigationEvent.h"
#include "app/shell/OrvikMobileGP.h"
#include "app/shell/ViewNavigator.h"
#include "layers/images/NotStaticImage.h"
#include "layers/images/VYServerImageLayer.h"
#include "map/build/MapInstaller.h"
#include "map/build/MapManager.h"
#include "map/view/MapView.h"
#include "mapcore/layers/LayerManager.h"
#include "mapcore/view/MapContainer.h"
#include "protocol/model/ApplicationModel.h"
#include "storage/stores/UserPersistor.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// The login screen's place: the login manager only needs something to lock.
struct SilentLoginView : ILoginView {
    QWidget widget;
    void setApplicationManager(IApplicationManager*) override {}
    void setLoginManager(ILoginManager*) override {}
    void lock() override {}
    void unlock() override {}
    QWidget* loginWidget() override { return &widget; }
};

// One run of the client with the map library in a phone-sized window: the
// application object with the installer's managers and screens, from the
// choice of an application to its map.
class MapClientRun {
public:
    MapClientRun()
    {
        window.resize(400, 700);
        app = std::make_unique<OrvikMobileGP>(&window);
        MapInstaller::install(*app);
        app->initialize();
        app->loginManager->setLoginView(&loginView);
        app->navigator()->addEventListener(NavigationEvent::GO_TO_VIEW, [this](Event& e) {
            const auto& go = static_cast<NavigationEvent&>(e);
            views << go.viewId() + (go.data().isValid() ? QLatin1Char(':') + go.data().toString() : QString());
        }, 10);
        app->navigator()->addEventListener(ActionEvent::EXECUTE_ACTION, [this](Event& e) {
            actions << static_cast<ActionEvent&>(e).actionId();
        }, 10);
        app->applicationComplete();
        window.show();
    }
    ~MapClientRun() { app.reset(); }

    // Runs the event loop until done() or the time is up; false on time-out.
    // The events still queued when the loop is told to quit run before it
    // returns and may undo done() (a store given new work): it then goes on.
    static bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (done() || clock.elapsed() > timeoutMs)
                loop.quit();
        });
        tick.start(1);
        while (!done() && clock.elapsed() <= timeoutMs)
            loop.exec();
        return done();
    }

    // Opens the application and waits for the login choice.
    bool openApplication(const QString& url)
    {
        if (!waitFor([this] { return app->userPersistor() && app->userPersistor()->keysLoaded(); }))
            return false;
        ApplicationModel model;
        model.setUrl(url);
        model.setName(QStringLiteral("Démo"));
        ActionEvent connect(ActionEvent::EXECUTE_ACTION, MobileConstants::CONNECT_TO_WEB, QVariant::fromValue(model));
        app->navigator()->dispatchEvent(connect);
        return waitFor([this] { return views.contains(MobileConstants::LOGIN_VIEW); });
    }

    void logIn(const QString& name, const QString& password)
    {
        LoginUserEvent request(LoginUserEvent::LOGIN_USER, name, password);
        app->loginManager->dispatchEvent(request);
    }

    MapManager* mapManager() const { return static_cast<MapManager*>(app->mapManager); }
    MapView* mapView() const { return qobject_cast<MapView*>(app->viewNavigator()->activeView()); }
    VYServerImageLayer* serverLayer() const
    {
        MapContainer* map = mapManager()->mapContainer();
        return map ? dynamic_cast<VYServerImageLayer*>(map->layerManager()->getLayerById(QStringLiteral("OrvikID")))
                   : nullptr;
    }
    // A server picture is on the map.
    bool imageShown() const
    {
        VYServerImageLayer* layer = serverLayer();
        return layer && layer->vyServerImage() && !layer->vyServerImage()->displayedImage().isNull();
    }

    QWidget window;
    std::unique_ptr<OrvikMobileGP> app;
    SilentLoginView loginView;
    QStringList views;
    QStringList actions;
};

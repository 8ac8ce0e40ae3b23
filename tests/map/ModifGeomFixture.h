/*
 * Sets up a geometry edit that tests can drive without the full application, either on a bare map
 * or against a fake server. The test broadcasts a request through the EventBroker, changes
 * features on the edit layer, then broadcasts a validation or a cancellation. Listeners on the
 * manager and the navigator write what happens into public fields. The online variant inherits the
 * server session first and the edit second, so the session exists before the manager and outlives
 * it.
 */
#pragma once

#include "MapTestSession.h"

#include "app/login/LoginManager.h"
#include "app/menu/MenuItem.h"
#include "app/menu/MenuOrvikEvent.h"
#include "app/shell/NavigationEvent.h"
#include "map/build/MapBuilderBase.h"
#include "map/build/MapManagerBase.h"
#include "map/editing/ModifGeomEvent.h"
#include "map/editing/ModifGeomManager.h"
#include "map/editing/ModifGeomManagerEvent.h"
#include "map/view/UserValidationEvent.h"
#include "mapcore/commands/AddFeatureMacroCommand.h"
#include "mapcore/commands/AddPointCommand.h"
#include "mapcore/commands/CommandManager.h"
#include "mapcore/vector/DrawVectorLayer.h"
#include "mapcore/vector/Feature.h"
#include "mapcore/vector/Geometry.h"
#include "mapcore/vector/GeometryType.h"
#include "mapcore/layers/LayerManager.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/exchange/OrvikGeometryFormatter.h"
#include "mapcore/vector/Point.h"
#include "protocol/events/EventBroker.h"
#include "protocol/ui/IPopUpHost.h"
#include "protocol/ui/OverlayPopUpHost.h"
#include "protocol/net/RequestManager.h"
#include "protocol/net/XmlAnswer.h"
#include "storage/sql/ConnectionPool.h"

#include "FakeCommandAnswers.h"
#include "FakeEditableLayer.h"
#include "FakeServer.h"

#include <QGraphicsScene>
#include <QWidget>

#include <memory>

// A geometry edit of the sample's editable layer on a bare map: the map
// manager with the real map builder, a navigator that records where the
// manager sends the user, a pop-up host, and the manager's events written down.
struct ModifGeomFixture {
    ModifGeomFixture()
    {
        window.resize(400, 600);
        popUps = std::make_unique<OverlayPopUpHost>(&window);
        // The current host is a global raw pointer to an object this fixture owns, which is why
        // the destructor has to clear it.
        IPopUpHost::setCurrent(popUps.get());
        OrvikGeometryFormatter::installOnMapContainer();
        scene.addItem(map);
        // As tall as the map for its width, so that pixels and map units convert both ways alike.
        map->setExtent(MapExtent(6864500, 6860000, 653000, 650000), false);
        commands.setMapContainer(map);
        mapManager.setMapContainer(map);
        mapManager.setMapBuilder(std::make_unique<MapBuilderBase>(map, std::nullopt, XmlAnswer(), QStringList()));
        manager = std::make_unique<ModifGeomManager>();
        manager->setMapManager(&mapManager);
        manager->setNavigator(&navigator);
        navigator.addEventListener(NavigationEvent::GO_TO_VIEW, [this](Event& e) {
            const auto& go = static_cast<NavigationEvent&>(e);
            // An entry is the view's id, followed by a colon and the data as text when the event
            // carries valid data.
            views << go.viewId() + (go.data().isValid() ? QLatin1Char(':') + go.data().toString() : QString());
        });
        // These types and the validated event below go into one list, so a test can check their
        // relative order.
        for (const QString& type : {ModifGeomManagerEvent::EDITION_STARTED, ModifGeomManagerEvent::EDITION_ENDED,
                                    ModifGeomEvent::ON_MODIF_GEOM_VALIDATION, ModifGeomEvent::ON_MODIF_GEOM_CANCELLATION})
            manager->addEventListener(type, [this](Event& e) { events << e.type(); });
        // The event's contents are copied out for checks after the dispatch. A second validation
        // overwrites these fields, while events keeps an entry for each.
        manager->addEventListener(ModifGeomEvent::ON_MODIF_GEOM_VALIDATED, [this](Event& e) {
            events << e.type();
            auto& validated = static_cast<ModifGeomEvent&>(e);
            validatedAnswer = validated.xmlReturned();
            validatedHash = validated.additionHash();
            validatedIsAdd = validated.isAdd();
            validatedName = validated.editionName();
        });
    }
    ~ModifGeomFixture()
    {
        // Done here rather than left to member destruction, which would destroy the recording
        // fields declared after the manager before the manager itself. An event sent during its
        // teardown still finds them alive, and the pop-up host is still current.
        manager.reset();
        IPopUpHost::setCurrent(nullptr);
    }

    static MenuItemPtr editEntry(const QString& layerName = FakeEditableLayer::LAYER_NAME,
                                 const QList<int>& codes = {1})
    {
        auto entry = std::make_shared<MenuItem>();
        entry->setLabel(layerName);
        entry->setItemType(6);
        entry->setGeometryTypes(codes);
        return entry;
    }
    static void request(const MenuItemPtr& entry)
    {
        MenuOrvikEvent event(MenuOrvikEvent::ON_MODIF_GEOM_REQUESTED, entry);
        EventBroker::broadcast(event);
    }
    static void pressValidate(const QString& layerName)
    {
        UserValidationEvent event(UserValidationEvent::ON_VALIDATION_MOD_GEOM, {layerName});
        EventBroker::broadcast(event);
    }
    static void pressCancel(const QString& layerName)
    {
        UserValidationEvent event(UserValidationEvent::ON_CANCEL_MOD_GEOM, {layerName});
        EventBroker::broadcast(event);
    }

    // Null when the map has no layer of that id or the layer is not a DrawVectorLayer, as before
    // an edit has opened it.
    DrawVectorLayer* editLayer(const QString& layerName = FakeEditableLayer::LAYER_NAME) const
    {
        return dynamic_cast<DrawVectorLayer*>(map->layerManager()->getLayerById(layerName));
    }
    Feature* feature(int id) const
    {
        DrawVectorLayer* layer = editLayer();
        // Without an edit layer, or with no feature of that id, the result is null.
        if (layer)
            for (Feature* f : layer->getFeatures())
                if (f->id() == id)
                    return f;
        return nullptr;
    }
    // A new polygon drawn on the edit layer as the vertex pins draw one.
    void drawPolygon(std::initializer_list<QPointF> vertices)
    {
        // All the vertices share this one macro, so they build a single polygon. endMacro()
        // follows every point and not just the last: three vertices mean three executed commands
        // and three endMacro() calls. The edit layer has to be open by now, or the macro is given
        // a null layer.
        auto macro = std::make_shared<AddFeatureMacroCommand>(&commands, editLayer(), GeometryType::POLYGON);
        for (const QPointF& v : vertices) {
            AddPointCommand::create(&commands, macro, Point::create(v))->execute();
            macro->endMacro();
        }
    }
    // The first vertex of an object moved, as a dropped pin moves it.
    void moveFirstVertex(int featureId, const QPointF& to)
    {
        // The feature must exist and hold a geometry with at least one point, as nothing is
        // checked on the way.
        Geometry* geometry = feature(featureId)->geometries().first();
        const PointPtr first = geometry->pointsSys().first();
        // The coordinates are written through the shared point and not by a command, so both
        // edited flags are set by hand below.
        first->x = to.x();
        first->y = to.y();
        geometry->setIsEdited(true);
        feature(featureId)->setIsEdited(true);
    }

    QWidget window;
    std::unique_ptr<OverlayPopUpHost> popUps;
    QGraphicsScene scene;
    // The scene owns the map once the constructor has added it. The extent set there is 3000 units
    // wide and 4500 high, which gives 7.5 units per pixel both ways: 3000 / 400 and 4500 / 600.
    MapContainer* map = new MapContainer(400, 600);
    CommandManager commands;
    MapManagerBase mapManager;
    ManagerBase navigator;
    std::unique_ptr<ModifGeomManager> manager;
    QStringList views;
    QStringList events;
    XmlAnswer validatedAnswer;
    QString validatedHash;
    bool validatedIsAdd = false;
    QString validatedName;
};

// The fake server with the sample's answers, a session open on it and a login
// manager; made before the edit and gone after it.
struct OnlineModifGeomSession {
    OnlineModifGeomSession()
    {
        // The answers are in place before the server listens, and it listens before the session is
        // opened on it. The outcome of listen() is only stored, for the test to check.
        FakeCommandAnswers::install(server);
        listening = server.listen();
        openTestSession(server);
        RequestManager::getInstance()->setResendDelays(5, 5);
        // A static setting, so it stays ONLINE after this object is gone.
        ConnectionPool::CONNECTION_POOL_TYPE = ConnectionPool::ONLINE;
    }
    ~OnlineModifGeomSession()
    {
        // The login manager goes before the request manager's shared instance is reset.
        login.reset();
        RequestManager::resetInstance();
    }

    FakeServer server;
    bool listening = false;
    std::unique_ptr<LoginManager> login = std::make_unique<LoginManager>(nullptr);
};

// The edit online against the fake server, the anonymous user allowed to edit.
struct OnlineModifGeomFixture : OnlineModifGeomSession, ModifGeomFixture {
    OnlineModifGeomFixture()
    {
        manager->setCanEditAsAnonymous(true);
        manager->setLoginManager(login.get());
    }
};

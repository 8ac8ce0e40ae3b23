#pragma once

// A shown 400 by 300 map with the component layer, talking to the fake
// server's picture service through the command queue, and a server image
// layer made by the untiled layer factory.

#include "FakeMapImages.h"
#include "FakeServer.h"
#include "TestRequestHandler.h"
#include "TestSession.h"

#include "layers/overlays/ComponentLayer.h"
#include "layers/images/NotStaticImage.h"
#include "layers/images/UntiledLayerFactory.h"
#include "layers/images/VYServerImageLayer.h"
#include "mapcore/view/FxMapContainer.h"
#include "mapcore/layers/MapType.h"
#include "protocol/log/DebugLogger.h"
#include "protocol/events/EventBroker.h"
#include "protocol/model/ServerConfig.h"
#include "protocol/model/User.h"

#include <QDir>
#include <QPainter>
#include <QtTest>

class MapImageFixture {
public:
    // 2 map units per pixel over the sample town.
    static inline const MapExtent START{6860600, 6860000, 650800, 650000};

    explicit MapImageFixture(FakeServer& server, const FakeMapImages::Answer& answer = {},
                             const QVariantMap& options = {})
        : images(server)
    {
        // The chequer tells where on the ground each pixel of the picture lies.
        server.setChequer(true);
        images.answer = answer;
        server.clearRequests();
        server.clearFaults();
        images.install();
        openTestSession(server);

        map = showTestMap(view, START);
        handler.setMapContainer(map);

        MapTypeOptions layerOptions(serverImageLayerOptions());
        layerOptions.merge(options);
        factory = UntiledLayerFactory::createFactory();
        factory->createNewMapLayer(map, MapType::VY_SERVER_IMAGE, layerOptions, &handler);
        layer = dynamic_cast<VYServerImageLayer*>(map->layerManager()->getLayerById("OrvikID"));
        component = qobject_cast<ComponentLayer*>(map->componentLayer());
    }

    // Waits for the next picture on display.
    bool waitForPicture(int timeoutMs = 5000) { return waitForServerPicture(layer, timeoutMs); }
    // Waits until the queue has handled that many answers.
    bool waitForAnswers(int count, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([this, count] { return handler.answers >= count; }, timeoutMs);
    }

    // What the view shows.
    QImage grab()
    {
        QImage out(view.viewport()->size(), QImage::Format_ARGB32);
        out.fill(Qt::white);
        QPainter painter(&out);
        view.render(&painter, QRectF(), view.viewport()->rect());
        return out;
    }
    // The ground colour the picture should show at a view pixel (its centre).
    QColor groundAt(const QPoint& pixel) const
    {
        const QPointF p = *map->convertViewToSys(QPointF(pixel) + QPointF(0.5, 0.5));
        return FakeMapImages::colourAt(p.x(), p.y());
    }

    FakeMapImages images;
    // Outlives the map, whose layer holds it.
    TestRequestHandler handler;
    FxMapContainer view;
    MapContainer* map = nullptr;
    std::unique_ptr<UntiledLayerFactory> factory;
    VYServerImageLayer* layer = nullptr;
    ComponentLayer* component = nullptr;
};

#pragma once

// A map widget in a scene with vector layers and features built in a few calls,
// shared by the tests of the vector layers, renderers, selection and commands.

#include "mapcore/vector/BasicVectorLayer.h"
#include "mapcore/vector/DrawVectorLayer.h"
#include "mapcore/vector/EllipseGeometry.h"
#include "mapcore/vector/Feature.h"
#include "mapcore/render/FillPattern.h"
#include "mapcore/view/FrameTicker.h"
#include "mapcore/vector/LineStringGeometry.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/layers/MapTypeOptions.h"
#include "mapcore/vector/PointGeometry.h"
#include "mapcore/vector/PolygonGeometry.h"
#include "mapcore/render/RendererConstants.h"

#include <QGraphicsScene>
#include <QPointF>

#include <initializer_list>
#include <memory>

class VectorFixture {
public:
    // A map of width x height pixels showing map units 0..width and 0..height:
    // one unit per pixel, the pixel of (x, y) being (x, height - y).
    explicit VectorFixture(double width = 400, double height = 300)
    {
        scene.setItemIndexMethod(QGraphicsScene::NoIndex);
        map = new MapContainer(width, height);
        scene.addItem(map);
        map->setExtent(MapExtent(height, 0, width, 0));
    }

    static MapTypeOptions options(const QString& renderer = RendererConstants::EVENT_RENDERER, const QString& id = "L")
    {
        MapTypeOptions o;
        o.put(MapTypeOptions::RENDERER, renderer);
        o.put(MapTypeOptions::MAPID, id);
        return o;
    }

    // A layer on the map, given its id and the option flags.
    template <class L>
    L* layer(const QString& id = "L", const QString& renderer = RendererConstants::EVENT_RENDERER,
             std::initializer_list<QString> flags = {})
    {
        MapTypeOptions o = options(renderer, id);
        for (const QString& flag : flags)
            o.put(flag, true);
        auto* l = new L(map, o);
        l->setId(id);
        map->addLayerAt(l);
        return l;
    }

    static PointList points(std::initializer_list<QPointF> list)
    {
        PointList result;
        for (const QPointF& p : list)
            result.append(Point::create(p));
        return result;
    }

    // A feature on the layer holding one polygon (outer ring, optional holes).
    static Feature* polygon(BasicVectorLayer* layer, std::initializer_list<QPointF> outer,
                            std::initializer_list<std::initializer_list<QPointF>> holes = {})
    {
        auto* f = new Feature(layer);
        auto* g = new PolygonGeometry(f, points(outer));
        for (const auto& hole : holes)
            g->pushInnerRing(LineString(points(hole)));
        layer->addFeature(f);
        return f;
    }

    // An axis-aligned square polygon with its lower-left corner at (x, y).
    static Feature* square(BasicVectorLayer* layer, double x, double y, double side)
    {
        return polygon(layer, {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}});
    }

    // A polygon whose third vertex lies 4 pixels from the second, painted: the
    // renderer did not draw that vertex, so its pixel list has three vertices for four.
    static Feature* paintedPolygonWithAVertexTooClose(BasicVectorLayer* layer)
    {
        Feature* f = polygon(layer, {{100, 100}, {200, 100}, {200, 104}, {150, 200}});
        layer->paint();
        return f;
    }

    static Feature* line(BasicVectorLayer* layer, std::initializer_list<QPointF> vertices)
    {
        auto* f = new Feature(layer);
        new LineStringGeometry(f, points(vertices));
        layer->addFeature(f);
        return f;
    }

    static Feature* point(BasicVectorLayer* layer, QPointF at)
    {
        auto* f = new Feature(layer);
        new PointGeometry(f, points({at}));
        layer->addFeature(f);
        return f;
    }

    static Feature* ellipse(BasicVectorLayer* layer, QPointF centre, double width, double height)
    {
        auto* f = new Feature(layer);
        auto* g = new EllipseGeometry(f, points({centre}));
        g->setEllipseWidth(width);
        g->setEllipseHeight(height);
        layer->addFeature(f);
        return f;
    }

    static Geometry* first(Feature* f) { return f->getGeometryAt(0); }

    // Runs frames of the per-frame tick until it stops or `limit` frames ran.
    static int runFrames(int limit = 100)
    {
        int frames = 0;
        while (FrameTicker::getInstance()->isRunning() && frames < limit) {
            FrameTicker::getInstance()->tick();
            ++frames;
        }
        return frames;
    }

    QGraphicsScene scene;
    MapContainer* map = nullptr;
};

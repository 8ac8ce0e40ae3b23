/*
 * Provides bare tile providers and layers that record what the map asks of them instead of drawing
 * or fetching tiles. TestLayer carries the shared recording: extents, transition steps and call
 * counts, which tests read straight from public fields. The classes derived from it add one
 * interface each, so code that looks for that interface finds it, while the MapLayer side stays
 * the same. The two vector ones take their feature methods from one macro, and the drawing one
 * answers questions about its kind from fields a test can set.
 */
#pragma once

// Small layers and tile sources of the tests' own, standing in for the layer
// families of the base map and vector layer libraries.

#include "mapcore/layers/ICustomTiledProviders.h"
#include "mapcore/vector/IDrawVectorLayer.h"
#include "mapcore/layers/IGoogleMapLayer.h"
#include "mapcore/layers/IGoogleProvider.h"
#include "mapcore/layers/IMapProvider.h"
#include "mapcore/layers/ITileCacheLayer.h"
#include "mapcore/layers/IVYServerImageLayer.h"
#include "mapcore/layers/IWMSMapLayer.h"
#include "mapcore/view/MapContainer.h"
#include "mapcore/layers/MapLayer.h"

#include <QPointF>
#include <QStringList>

#include <functional>
#include <optional>

class TestProvider : public IMapProvider {
public:
    std::optional<QStringList> getTileUrls(const Coordinate&) override { return QStringList(); }
    Coordinate locationCoordinate(const Location&) const override { return {}; }
    Location coordinateLocation(const Coordinate&) const override { return {}; }
    QList<Coordinate> outerLimits() const override { return {}; }
    QString geometry() const override { return QStringLiteral("test"); }
    QString toString() const override { return QStringLiteral("TestProvider"); }
    Coordinate sourceCoordinate(const Coordinate& c) const override { return c; }
    double tileWidth() const override { return 256; }
    double tileHeight() const override { return 256; }
    // Gives back whatever the test put in coordinate, nullopt until then, and keeps the locations
    // asked about; lastLocations is mutable because this method is const.
    std::optional<Coordinate> locationsCoordinate(const QList<Location>& locations, double, double) const override
    {
        lastLocations = locations;
        return coordinate;
    }
    std::optional<QList<double>> getZoomResolutions() const override { return std::nullopt; }
    // Only the resolutions are kept, one entry per call, so the size of constraints is also the
    // number of calls.
    void setConstraints(const QList<double>& resolutions, const QPointF&, const MapExtent&) override
    {
        constraints.append(resolutions);
    }

    std::optional<Coordinate> coordinate;
    mutable QList<Location> lastLocations;
    QList<QList<double>> constraints;
};

class TestResolutionProvider : public TestProvider, public ICustomTiledProviders {};
class TestGoogleProvider : public TestProvider, public IGoogleProvider {};

class TestLayer : public MapLayer {
public:
    // The provider is kept as a plain pointer and not deleted here, so it must outlive the layer's
    // use of it; null is the default and means a layer without provider.
    TestLayer(MapContainer* container, const QString& id, IMapProvider* provider = nullptr)
        : MapLayer(container), provider(provider)
    {
        setId(id);
    }

    QGraphicsItem* getMapSprite() override { return this; }
    IMapProvider* getMapProvider() override { return provider; }
    QString getLabel() const override { return QStringLiteral("TestLayer"); }
    // Records the extent without applying it. Several layers may share one log, and the id in
    // front of the entry then shows the order they were reached in: layers a and b give
    // "a:setExtent", then "b:setExtent".
    void setExtent(const MapExtent& extent) override
    {
        extents.append(extent);
        if (log)
            log->append(id() + QStringLiteral(":setExtent"));
    }
    void setNoCachedTileLayers() override { ++dropped; }
    // Without a constrain function the layer answers nullopt, so it sets no limit; calling an
    // empty std::function would throw.
    std::optional<MapExtent> getConstrainedExtent(const MapExtent& extent) override
    {
        return constrain ? std::optional<MapExtent>(constrain(extent)) : std::nullopt;
    }
    // Counts the call and leaves the object alive, so a test can still read the fields afterwards.
    void destroy() override { ++destroyed; }

    // Collects the values the transition hands out in steps, so a test can compare its whole
    // course.
    void runTransition(const QVariant& from, const QVariant& to)
    {
        startTransition(from, to, [this](const QVariant& v) { steps.append(v); });
    }
    bool transitionRunning() const { return isTransitionRunning(); }

    IMapProvider* provider;
    QList<MapExtent> extents;
    QStringList* log = nullptr;
    std::function<MapExtent(const MapExtent&)> constrain;
    int dropped = 0;
    int destroyed = 0;
    QVariantList steps;
};

// The features' side of a vector layer, left empty: these layers only count paints.
#define TEST_VECTOR_SIDE                                                                                  \
    void paint(const std::optional<QList<Feature*>>& = std::nullopt) override { ++painted; }          \
    void addFeature(Feature*) override {}                                                              \
    void removeFeature(Feature*, bool = true) override {}                                              \
    void onModification(const VectorLayerEventType&) override {}                                       \
    bool mouseEnabled() const override { return false; }                                               \
    bool isBasicVectorLayer() const override { return true; }                                          \
    QStringList removeAllEditionFeatures(Feature* = nullptr) override { return {}; }                   \
    ShapeInformations getAllFeaturesCumulShapeInformations() override { return ShapeInformations(); }

class TestVectorLayer : public TestLayer, public IVectorLayer {
public:
    using TestLayer::TestLayer;
    // The macro body uses painted before its declaration below, which is allowed because member
    // function bodies are compiled with the whole class known.
    TEST_VECTOR_SIDE
    int painted = 0;
};

class TestDrawLayer : public TestLayer, public IDrawVectorLayer {
public:
    using TestLayer::TestLayer;
    TEST_VECTOR_SIDE
    bool isSnapLayer() const override { return snap; }
    bool isSelection() const override { return selection; }
    bool isModGeomLayer() const override { return modGeom; }
    bool isSnappable() const override { return snappable; }
    int painted = 0;
    bool snap = false;
    bool selection = false;
    bool modGeom = false;
    bool snappable = true;
};

class TestTmsLayer : public TestLayer, public ITileCacheLayer {
public:
    using TestLayer::TestLayer;
};

class TestGoogleLayer : public TestLayer, public IGoogleMapLayer {
public:
    using TestLayer::TestLayer;
    int getZoom() const override { return zoom; }
    void setMapTypeLitteral(const QString& name) override { mapType = name; }
    int zoom = 7;
    QString mapType;
};

class TestServerImageLayer : public TestLayer, public IVYServerImageLayer {
public:
    using TestLayer::TestLayer;
    void moveNotStaticElements(double dx, double dy) override { moves.append(QPointF(dx, dy)); }
    QList<QPointF> moves;
};

class TestWmsLayer : public TestLayer, public IWMSMapLayer {
public:
    using TestLayer::TestLayer;
};

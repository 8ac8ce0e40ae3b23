#pragma once

#include "mapcore/layers/ComponentLayerBase.h"

#include <pugixml.hpp>

#include <QList>
#include <QPointer>

#include <memory>

class Event;
class MapEvent;
class ToolTipConfiguration;
class ToolTipLayer;

// The map's topmost layer. It carries the fixed overlays (scale bar,
// copyright lines), placed again on every resize, and the children that move
// with a drag until the next server picture puts them back (the hover zones).
// It also decides whether the hover zones show, and remembers whether the
// user's work allows them to show again after a new picture.
class ComponentLayer : public ComponentLayerBase {
    Q_OBJECT
public:
    explicit ComponentLayer(MapContainer* container);
    ~ComponentLayer() override;

    // Makes every map container built from now on carry a ComponentLayer.
    static void registerKind();

    ToolTipLayer* toolTipLayer() const { return m_toolTipLayer; }
    bool isToolTipLayerUserVisible() const { return m_isToolTipLayerUserVisible; }
    bool isToolTipLayerVisible() const;

    // Pointer input comes back and the hover zones hide until a picture is at rest.
    void setExtent(const MapExtent& extent) override;
    void addStaticChild(QGraphicsObject* child);
    void addNotStaticChild(QGraphicsItem* child);
    const QList<QPointer<QGraphicsObject>>& staticComponents() const { return m_staticComponents; }
    const QList<QGraphicsItem*>& notStaticComponents() const { return m_notStaticComponents; }
    // The fixed overlay of that object name, or none.
    QGraphicsObject* getStaticChildByName(const QString& name) const;
    void resetNotStaticElementsPosition();

    void onMapPanned(MapEvent& event);
    void onMapResized(MapEvent& event);

    void setToolTipConfiguration(std::shared_ptr<ToolTipConfiguration> configuration);
    // A MAPIMAGE element; resetToolTipData removes every zone.
    void setToolTipData(const pugi::xml_node& mapImage);
    void resetToolTipData();
    // With byUser, the value also becomes the remembered choice.
    void setToolTipLayerVisibility(bool visible, bool byUser = false);
    // Shows the hover zones only; hide() hides the whole layer.
    void show() override;

private:
    void onHideToolTipLayer(Event& event);
    void onShowToolTipLayer(Event& event);

    ToolTipLayer* m_toolTipLayer;
    bool m_isToolTipLayerUserVisible = true;
    QList<QPointer<QGraphicsObject>> m_staticComponents;
    QList<QGraphicsItem*> m_notStaticComponents;
};

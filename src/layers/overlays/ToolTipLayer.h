#pragma once

#include "layers/images/UntiledLayer.h"

#include <pugixml.hpp>

#include <QList>
#include <QPointer>

#include <memory>

class OBO_ToolTip;
class ToolTipConfiguration;
class ToolTipEvent;
class ToolTipObject;

// The hover zones of the server picture: one transparent shape per zone of
// the answer's MAPIMAGE element, lit up with its object under the pointer.
// A moving child of the component layer.
class ToolTipLayer : public UntiledLayer {
    Q_OBJECT
public:
    static inline const QString ID = QStringLiteral("ToolTipLayer");
    static constexpr double TIP_ALPHA = 0.7;

    ToolTipLayer(MapContainer* container, IMapLayer* owner);
    ~ToolTipLayer() override;

    void setExtent(const MapExtent&) override {}
    // Zones made from now on take this look; the first request for the
    // balloon in the process also fixes the balloon's look.
    void setToolTipConfiguration(std::shared_ptr<ToolTipConfiguration> configuration);
    std::shared_ptr<ToolTipConfiguration> toolTipConfiguration() const { return m_ttC; }
    // Rebuilds every zone from a MAPIMAGE element; an empty node removes them all.
    void loadXMLData(const pugi::xml_node& mapImage);
    // Lights up every zone of the zone's object (same id, same layer name) and
    // puts the others out; off puts every zone out. Nothing for a zone
    // without a layer name.
    void highlightObjectsWithID(ToolTipObject* zone, bool on = true);
    // The balloon, asked for on first use.
    OBO_ToolTip* getToolTipInstance();
    void show() override;
    void hide() override;
    // Whether the zones react to the pointer.
    void setTakesPointerInput(bool on);
    bool takesPointerInput() const { return m_takesPointerInput; }

    IMapLayer* mapLayer() const { return m_owner; }
    const QList<ToolTipObject*>& toolTipObjets() const { return m_toolTipObjets; }

    // The one way a zone's link leaves the application, for the screens that
    // offer it to the user: only http and https addresses go to the browser;
    // anything else is refused and logged. True when handed to the browser.
    static bool openHyperLink(const QString& link);

private:
    void requestToolTip();
    void onOpenHyperLink(ToolTipEvent& event);
    void removeZones();

    IMapLayer* m_owner;
    QPointer<OBO_ToolTip> m_toolTip;
    QList<ToolTipObject*> m_toolTipObjets;
    std::shared_ptr<ToolTipConfiguration> m_ttC;
    bool m_takesPointerInput = true;
};

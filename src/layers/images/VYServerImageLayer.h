#pragma once

#include "layers/overlays/NotStaticCopyrights.h"
#include "layers/overlays/NotStaticScaleBase.h"
#include "layers/images/UntiledLayer.h"
#include "mapcore/layers/IVYServerImageLayer.h"
#include "mapcore/layers/MapTypeOptions.h"

#include <pugixml.hpp>

#include <QList>
#include <QPointF>
#include <QPointer>

#include <memory>
#include <optional>

class ComponentLayer;
class Event;
class IRequestHandler;
class NotStaticImage;
class ToolTipConfiguration;

// The picture the map server renders for the current extent. Every extent
// goes to the request handler, which calls back loadImage, setScaleData and
// setCopyrightData. Until the new picture arrives the old one is stretched
// and moved so that it stays over the same ground; during a drag or a pinch
// it only moves as one cached bitmap and nothing is asked of the server.
class VYServerImageLayer : public UntiledLayer, public IVYServerImageLayer {
    Q_OBJECT
public:
    static inline const QString LABEL = QStringLiteral("VYServerImageLayer");
    static inline const QString SCALE_COMPONENT_NAME = QStringLiteral("SCALE_COMPONENT_NAME");
    static inline const QString NO_HANDLER =
        QStringLiteral("Layer Orvik crée mais aucun handler n'a été passé. Pensez à faire un override de la "
                       "méthode getRequestHandler(..) dans le MapBuilder de l'application");

    VYServerImageLayer(MapContainer* container, const MapTypeOptions& options,
                       const std::optional<MapExtent>& extent, IRequestHandler* handler);
    ~VYServerImageLayer() override;

    // Nothing while FREEZE is set.
    void setExtent(const MapExtent& extent) override;
    // One or two URLs: the picture and its mask.
    void loadImage(const QStringList& urls);
    // An ECHELLE element; an empty node leaves the scale bar as it is.
    void setScaleData(const pugi::xml_node& echelle);
    // A METADATA element, or an empty node: the lines are removed.
    void setCopyrightData(const pugi::xml_node& metadata);

    bool isScaleDisplayed() const { return m_displayScale; }
    void setScaleDisplayed(bool displayed) { m_displayScale = displayed; }
    bool isCopyrightsDisplayed() const { return m_displayCopyrights; }
    void setCopyrightDisplayed(bool displayed) { m_displayCopyrights = displayed; }

    NotStaticScaleBase* getScaleComponent();
    NotStaticCopyrights* getCopyrightComponent();
    NotStaticScaleBase* scaleComponent() const { return m_scaleComponent; }
    void setScaleComponent(NotStaticScaleBase* component) { m_scaleComponent = component; }

    void setToolTipConfiguration(std::shared_ptr<ToolTipConfiguration> configuration);
    void moveNotStaticElements(double dx, double dy) override;
    const QList<QGraphicsItem*>& getNotStaticComponents() const { return m_notStaticComponents; }
    NotStaticImage* vyServerImage() const { return m_vyServerImage; }
    IRequestHandler* handler() const { return m_handler; }
    bool wasPannedDuringLoading() const { return m_wasPannedDuringLoading; }
    const MapTypeOptions& savedMapTypeOptions() const { return m_savedMapTypeOptions; }

    // The picture and the layer become visible; the hover zones show when
    // the user's choice allows it and the picture is at rest.
    void show() override;

    void onMapPanned(MapEvent& event) override;
    void onMapStopPanned(MapEvent& event);
    void onMapResized(MapEvent& event);

private:
    void onMapZoomed(MapEvent& event);
    void onExtentChanged(MapEvent& event);
    void onImageLoaded(Event& event);
    void onImageError(Event& event);
    void cancelRequests();
    void showToolTipsWhenAtRest();
    ComponentLayer* component() const;
    // The overlay joins the component layer (or, on a map without one, this layer).
    void addOverlay(QGraphicsObject* overlay);

    bool m_displayScale = true;
    bool m_displayCopyrights = true;
    NotStaticImage* m_vyServerImage = nullptr;
    bool m_wasPannedDuringLoading = false;
    IRequestHandler* m_handler = nullptr;
    // Owned by the component layer, which may go first.
    QPointer<NotStaticScaleBase> m_scaleComponent;
    QPointer<NotStaticCopyrights> m_copyrightComponent;
    MapTypeOptions m_savedMapTypeOptions;
    std::optional<QPointF> m_previousFinalPosition;
    double m_previousFinalFactScale = -1;
    QList<QGraphicsItem*> m_notStaticComponents;
    MapExtent m_latestPreviousExtent;
    MapExtent m_latestNewExtent;
};

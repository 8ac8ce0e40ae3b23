#pragma once

#include "layers/images/UntiledLayer.h"
#include "mapcore/layers/MapTypeOptions.h"

#include <QList>
#include <QPair>

class Event;
class NotStaticImage;

// One WMS GetMap picture of the whole view, asked again for every extent;
// the old picture follows a drag, hidden, until the next one arrives.
class WMSImageLayer : public UntiledLayer {
    Q_OBJECT
public:
    static inline const QString LABEL = QStringLiteral("VYWMSImageLayer");

    // The extent is not used: each request takes the map's current one.
    WMSImageLayer(MapContainer* container, const MapTypeOptions& options, const MapExtent& extent = MapExtent());
    ~WMSImageLayer() override;

    void setExtent(const MapExtent& extent) override;
    void onMapPanned(MapEvent& event) override;
    void onMapStopPanned(MapEvent& event);
    void killCurrentRequests();

    NotStaticImage* notStaticImage() const { return m_notStaticImage; }
    bool wasPannedDuringLoading() const { return m_wasPannedDuringLoading; }
    // The GetMap address of the latest request.
    QString latestUrl() const { return m_latestUrl; }

private:
    void positionImage(Event& event);

    NotStaticImage* m_notStaticImage;
    QList<QPair<QString, QString>> m_urlVars;
    QString m_projectionSRS;
    QString m_imageFormat;
    double m_port = MapTypeOptions::DEFAULT_PORT;
    QString m_layers;
    QString m_url;
    bool m_wasPannedDuringLoading = false;
    QString m_latestUrl;
};

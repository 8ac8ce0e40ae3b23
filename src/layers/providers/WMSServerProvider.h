#pragma once

#include "layers/providers/CustomTiledProviders.h"

#include <QPair>

// Tiles of 256 pixels cut from a WMS server by GetMap requests, in the map's
// projection or a global one. Follows the map's TMS pyramid once the map has one.
class WMSServerProvider : public CustomTiledProviders {
public:
    static inline const QString DEFAULT_VERSION = QStringLiteral("1.1.1");
    // Where the access key sent with every tile ("gppkey") is configured.
    static inline const QString ACCESS_KEY_SETTING = QStringLiteral("wms/gppkey");
    static inline const QString DEFAULT_ACCESS_KEY = QString();
    static constexpr int GENERATED_LEVELS = 20;

    // The access key in force; it never reaches the log.
    static QString accessKey();
    static void setAccessKey(const QString& key);

    WMSServerProvider(MapContainer* container, const MapTypeOptions& options);

    QString toString() const override;
    void setConstraints(const QList<double>& resolutions, const QPointF& origin, const MapExtent& maxExtent) override;
    void setZoomResolutions(const QList<double>& resolutions) { _zoomResolutions = resolutions; }
    // Level 0 shows the larger side of the maximum extent on one tile.
    QList<double> generateZoomResolutions() const;
    std::optional<QStringList> getTileUrls(const Coordinate& coordinate) override;
    int getNbTilesConstrained(int level) const override;
    Location coordinateLocation(const Coordinate& coordinate) const override;

    const QList<QPair<QString, QString>>& urlVars() const { return _urlVars; }

    bool isConstrained = false;

private:
    QString _projectionSRS;
    QString _imageFormat;
    double _port = MapTypeOptions::DEFAULT_PORT;
    QList<QPair<QString, QString>> _urlVars;
    QString _layers;
    std::optional<MapExtent> _initialExtent;
    QString _version = DEFAULT_VERSION;
};

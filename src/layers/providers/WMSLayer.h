#pragma once

#include "mapcore/geo/MapExtent.h"

#include <QPointF>
#include <QString>
#include <QStringList>

#include <optional>

// The description of a layer a WMS server offers, and the two projection
// tests the tiled WMS source relies on.
class WMSLayer {
public:
    // False for spherical Mercator only.
    static bool isLinear(const QString& srs);
    // False for degrees and spherical Mercator.
    static bool isLocalProjection(const QString& srs);

    const QString& getName() const { return _name; }
    void setName(const QString& name) { _name = name; }
    const QString& getTitle() const { return _title; }
    void setTitle(const QString& title) { _title = title; }
    const QString& getBaseUrl() const { return _baseUrl; }
    void setBaseUrl(const QString& url) { _baseUrl = url; }
    const QStringList& getAvailableSrs() const { return _availableSRS; }
    const QStringList& getAvailableImageFormats() const { return _availableImageFormats; }
    void setAvailableImageFormats(const QStringList& formats) { _availableImageFormats = formats; }
    void setBoundingBox(const MapExtent& box) { _boundingBox = box; }
    void setBoundingBoxLatLon(const MapExtent& box) { _boundingBoxLatLon = box; }
    void setOrigin(double x, double y) { _origin = QPointF(x, y); }

    // Appended unless already listed.
    void addSRS(const QString& srs);
    // Appended as they are, duplicates included.
    void concatSRS(const QStringList& list) { _availableSRS.append(list); }
    // The projected box for a local projection or when there is no box in degrees.
    std::optional<MapExtent> getBoundingBox(const QString& srs) const;

private:
    QString _name;
    QString _title;
    QString _baseUrl;
    QStringList _availableSRS;
    QStringList _availableImageFormats;
    std::optional<QPointF> _origin;
    std::optional<MapExtent> _boundingBox;
    std::optional<MapExtent> _boundingBoxLatLon;
};

#pragma once

#include "FakeServer.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class FakeEditableLayer;

// The geocoding of the shapes added to the sample's editable layer:
// "GetGeocodeInfo" gives the layer's field definitions for a shape of the
// layer, "Geocode" keeps the values written for it, and
// "GetGeometryModification" lists the added shapes not geocoded yet.
class FakeGeocoding {
public:
    explicit FakeGeocoding(std::shared_ptr<FakeEditableLayer> layer);

    static void install(FakeServer& server, const std::function<FakeServer::Handler(FakeServer::Handler)>& session,
                        std::shared_ptr<FakeEditableLayer> layer);

    FakeResponse geocodeInfo(const FakeRequest& request) const;
    FakeResponse geocode(const FakeRequest& request);
    FakeResponse newShapes() const;

private:
    std::shared_ptr<FakeEditableLayer> m_layer;
    QSet<int> m_initialShapes;
    // The values written for each geocoded shape, in order.
    QHash<int, QList<QPair<QString, QString>>> m_values;
};
